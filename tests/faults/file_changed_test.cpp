// The game rewrites items.000 while the editor holds it. Before every search, display and write the
// model checks that the path still names the file it indexed; when not, it refuses, asks for the
// folder again and writes nothing: neither into the new file nor into the old one.

#include "fault_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace itemed::test {
namespace {

namespace fs = std::filesystem;

enum class Изменение { Нет, Заменен, Усечен, Переписан, Удален };
enum class Действие { Искать, Показать, Записать };

struct СлучайИзменения {
    const char* Имя;
    Изменение Как;
    Действие Что;
    bool ЧерезСбойныйИсточник;  // the file wrapped as in the fault tests, with no fault armed
};

void PrintTo(const СлучайИзменения& с, std::ostream* os) { *os << с.Имя; }

void ЗаписатьФайл(const fs::path& путь, const std::vector<std::uint8_t>& байты) {
    std::ofstream f(путь, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(байты.data()), static_cast<std::streamsize>(байты.size()));
    ASSERT_TRUE(f.good());
}

class ИзменениеФайла : public ::testing::TestWithParam<СлучайИзменения> {};

TEST_P(ИзменениеФайла, RefusesAndWritesNothingWhenTheFileIsNoLongerTheOneIndexed) {
    const auto& случай = GetParam();
    ВременнаяПапка папка;
    const auto исходный = СобратьФайл(ТриВещи()).Байты;
    const std::string путь = папка.ЗаписатьВещи(исходный);
    // A second name for the inode the editor opened, to see what becomes of it.
    const fs::path прежний = папка.Путь() / "held-inode";
    fs::create_hard_link(путь, прежний);

    // The wrapped file must be checked exactly as the bare one: its identity comes from the file.
    Редактор ред(ЧисловойФормат{},
                 случай.ЧерезСбойныйИсточник ? ОткрытиеСоСбоями(std::make_shared<ПланСбоев>()) : ОткрытиеФайла{});
    ASSERT_EQ(ред.ВыбратьПапку(папка.Строка()).Итог, Исход::Готово);
    const Ответ показ = ред.Показать(1);
    ASSERT_TRUE(показ.Вывести);

    // The game's version: other values, the same layout.
    auto вещи = ТриВещи();
    вещи[1].С(0, 99);
    const auto игровой = СобратьФайл(вещи).Байты;
    std::vector<std::uint8_t> ждём = игровой;  // what the path must hold afterwards
    switch (случай.Как) {
    case Изменение::Нет: ждём = исходный; break;
    case Изменение::Заменен: {
        const fs::path новый = папка.Путь() / "items.000.tmp";
        ЗаписатьФайл(новый, игровой);
        std::error_code отказ;
        fs::rename(новый, ПутьИзUtf8(путь), отказ);
        if (отказ) GTEST_SKIP() << "this system renames nothing over an open file: " << отказ.message();
        break;
    }
    case Изменение::Усечен:
        ждём.assign(исходный.begin(), исходный.end() - 200);
        fs::resize_file(ПутьИзUtf8(путь), ждём.size());
        break;
    case Изменение::Переписан: {
        // In place, same size, and a modification time clearly apart from the one the editor saw.
        const auto время = fs::last_write_time(ПутьИзUtf8(путь));
        {
            std::fstream f(ПутьИзUtf8(путь), std::ios::binary | std::ios::in | std::ios::out);
            f.write(reinterpret_cast<const char*>(игровой.data()), static_cast<std::streamsize>(игровой.size()));
            ASSERT_TRUE(f.good());
        }
        fs::last_write_time(ПутьИзUtf8(путь), время + std::chrono::seconds(2));
        break;
    }
    case Изменение::Удален:
        fs::remove(ПутьИзUtf8(путь));
        if (fs::exists(ПутьИзUtf8(путь)))
            GTEST_SKIP() << "this system keeps a deleted file's name while it is open";
        break;
    }

    Ответ ответ;
    switch (случай.Что) {
    case Действие::Искать: ответ = ред.ИскатьСНачала("щит"); break;
    case Действие::Показать: ответ = ред.Показать(2); break;
    case Действие::Записать: ответ = ред.Записать(Правка(*показ.Вывести)); break;
    }

    if (случай.Как == Изменение::Нет) {
        // The editor's own actions never trip the check.
        EXPECT_NE(ответ.Итог, Исход::ОшибкаФайла);
        if (случай.Что == Действие::Записать) {
            EXPECT_EQ(ответ.Известить->Текст("\n"), "Параметры записаны");
            EXPECT_EQ(ред.ИскатьСНачала("щит").Итог, Исход::Готово);
            EXPECT_EQ(ред.Записать(Правка(*показ.Вывести)).Известить->Текст("\n"), "Параметры записаны");
        }
        return;
    }

    EXPECT_EQ(ответ.Итог, Исход::ОшибкаФайла);
    ASSERT_TRUE(ответ.Известить);
    EXPECT_EQ(ответ.Известить->Вид, Значок::Ошибка);
    EXPECT_NE(ответ.Известить->Текст("\n").find("Выберите папку с сохраненной игрой еще раз"), std::string::npos)
        << ответ.Известить->Текст("\n");
    EXPECT_FALSE(ответ.Вывести);
    // Nothing is written, neither at the path nor into the inode the editor had opened.
    if (случай.Как == Изменение::Удален) {
        EXPECT_FALSE(fs::exists(путь));
    } else {
        EXPECT_EQ(ПрочестьФайл(путь), ждём);
    }
    if (случай.Как == Изменение::Заменен || случай.Как == Изменение::Удален) {
        EXPECT_EQ(ПрочестьФайл(прежний.string()), исходный);
    }

    // The stale index is gone: a later write has nothing to write into, until the folder is chosen again.
    EXPECT_FALSE(ред.ФайлОткрыт());
    EXPECT_EQ(ред.Записать(Правка(*показ.Вывести)).Известить->Текст("\n"),
              "Сохранять нечего - Вы не выбрали папку с игрой");
    if (случай.Как == Изменение::Удален) {
        EXPECT_EQ(ред.ВыбратьПапку(папка.Строка()).Итог, Исход::НетФайла);
        EXPECT_FALSE(fs::exists(путь));
    } else {
        const Ответ снова = ред.ВыбратьПапку(папка.Строка());
        EXPECT_EQ(снова.Итог, Исход::Готово);
        EXPECT_EQ(ред.ЧислоЗаписей(), случай.Как == Изменение::Усечен ? 2 : 3);
    }
    if (случай.Как != Изменение::Удален) {
        EXPECT_EQ(ПрочестьФайл(путь), ждём);
    }
}

#ifndef _WIN32  // the rewrite keeps the time with futimens; a Windows counterpart would use SetFileTime
// The game rewrites the file in place between the display and the write, with the same size, and
// the modification time ends up as it was (a file system with one-second times, or a program that
// puts the time back): the fingerprint cannot tell, the bytes of the item on display can.
TEST(ТихаяПерезапись, SameSizeRewriteWithTheTimeRestoredIsRefusedAndWritesNothing) {
    for (const bool обертка : {false, true}) {
        SCOPED_TRACE(обертка ? "wrapped" : "bare");
        ВременнаяПапка папка;
        const std::string путь = папка.ЗаписатьВещи(СобратьФайл(ТриВещи()).Байты);
        Редактор ред(ЧисловойФормат{},
                     обертка ? ОткрытиеСоСбоями(std::make_shared<ПланСбоев>()) : ОткрытиеФайла{});
        ASSERT_EQ(ред.ВыбратьПапку(папка.Строка()).Итог, Исход::Готово);
        const Ответ показ = ред.Показать(1);
        ASSERT_TRUE(показ.Вывести);

        auto вещи = ТриВещи();
        вещи[1].С(0, 99);
        const auto игровой = СобратьФайл(вещи).Байты;
        struct stat до {};
        ASSERT_EQ(stat(путь.c_str(), &до), 0);
        const int fd = open(путь.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, игровой.data(), игровой.size(), 0), static_cast<ssize_t>(игровой.size()));
        const timespec времена[2] = {до.st_atim, до.st_mtim};
        ASSERT_EQ(futimens(fd, времена), 0);
        close(fd);
        struct stat после {};
        ASSERT_EQ(stat(путь.c_str(), &после), 0);
        ASSERT_EQ(после.st_size, до.st_size);
        ASSERT_EQ(после.st_ino, до.st_ino);
        ASSERT_EQ(после.st_mtim.tv_sec, до.st_mtim.tv_sec);
        ASSERT_EQ(после.st_mtim.tv_nsec, до.st_mtim.tv_nsec);

        const Ответ ответ = ред.Записать(Правка(*показ.Вывести));
        EXPECT_EQ(ответ.Итог, Исход::ОшибкаФайла);
        ASSERT_TRUE(ответ.Известить);
        EXPECT_NE(ответ.Известить->Текст("\n").find("изменился на диске"), std::string::npos)
            << ответ.Известить->Текст("\n");
        EXPECT_TRUE(ПрочестьФайл(путь) == игровой);
        EXPECT_FALSE(ред.ФайлОткрыт());
    }
}
#endif

std::vector<СлучайИзменения> Случаи() {
    static std::vector<std::string> имена;
    std::vector<СлучайИзменения> итог;
    const std::pair<const char*, Изменение> изменения[] = {{"unchanged", Изменение::Нет},
                                                           {"replaced", Изменение::Заменен},
                                                           {"truncated", Изменение::Усечен},
                                                           {"rewritten", Изменение::Переписан},
                                                           {"deleted", Изменение::Удален}};
    const std::pair<const char*, Действие> действия[] = {
        {"search", Действие::Искать}, {"display", Действие::Показать}, {"write", Действие::Записать}};
    имена.reserve(64);
    for (const bool обертка : {false, true})
        for (const auto& [и, к] : изменения)
            for (const auto& [д, ч] : действия) {
                имена.push_back(std::string(и) + "_then_" + д + (обертка ? "_wrapped" : ""));
                итог.push_back({имена.back().c_str(), к, ч, обертка});
            }
    return итог;
}

INSTANTIATE_TEST_SUITE_P(Игра, ИзменениеФайла, ::testing::ValuesIn(Случаи()),
                         [](const auto& info) { return std::string(info.param.Имя); });

}  // namespace
}  // namespace itemed::test
