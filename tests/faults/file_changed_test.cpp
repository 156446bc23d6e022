// The game rewrites items.000 while the editor holds it. Before every search, display and write the
// model checks that the path still names the file it indexed, and before a write that the item on
// display still holds what it showed; when not, it refuses, lets the file go, asks for the folder
// again and writes nothing: neither into the new file nor into the old one.

#include "common/case_names.h"
#include "fault_support.h"
#include "file/utf8_path.h"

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

// What the game did to the file between the display and the action.
enum class Изменение {
    Нет,
    Заменен,        // a new file renamed over the path: other values, the same layout
    ЗамененДругой,  // a new file renamed over the path: another game, one item after a longer header
    Усечен,         // cut 200 bytes short: the last item is gone
    УсеченДо100,    // cut to its first 100 bytes: the item on display is gone too
    Переписан,      // rewritten in place with other values: the same size, a later time
    Тронут,         // the same bytes, a later time: what matters is that someone else wrote the file
    ПереписанТихо,  // rewritten in place and the time put back: only the bytes of the item on display tell
    Удален,
};
enum class Действие { Искать, Показать, Записать };

struct СлучайИзменения {
    std::string Имя;
    Изменение Как;
    Действие Что;
    bool ЧерезСбойныйИсточник;  // the file wrapped as in the fault tests, with no fault armed
    Исход Снова;                // choosing the folder again afterwards
    int ЗаписейСнова;           // and the items it then indexes
};

void PrintTo(const СлучайИзменения& с, std::ostream* os) { *os << с.Имя; }

class ИзменениеФайла : public ::testing::TestWithParam<СлучайИзменения> {};

TEST_P(ИзменениеФайла, ОтказИНичегоНеПишетсяКогдаФайлУжеДругой) {
    const auto& случай = GetParam();
    ВременнаяПапка папка;
    const auto исходный = СобратьФайл(МечКольчугаЩит()).Байты;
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
    auto вещи = МечКольчугаЩит();
    вещи[1].С(Ряд::Доспех, 99);
    const auto игровой = СобратьФайл(вещи).Байты;
    std::vector<std::uint8_t> ждём = игровой;  // what the path must hold afterwards
    const auto заменить = [&](const std::vector<std::uint8_t>& новый) {
        const fs::path рядом = папка.Путь() / "items.000.tmp";
        ЗаписатьФайл(рядом, новый);
        std::error_code отказ;
        fs::rename(рядом, ПутьИзUtf8(путь), отказ);
        ждём = новый;
        return отказ;
    };
    switch (случай.Как) {
    case Изменение::Нет: ждём = исходный; break;
    case Изменение::Заменен:
    case Изменение::ЗамененДругой: {
        const auto отказ = заменить(случай.Как == Изменение::Заменен
                                        ? игровой
                                        : СобратьФайл({ВещьДляФайла{.Название = "New sword"}}, 40).Байты);
        if (отказ) GTEST_SKIP() << "this system renames nothing over an open file: " << отказ.message();
        break;
    }
    case Изменение::Усечен:
    case Изменение::УсеченДо100:
        ждём.assign(исходный.begin(),
                    случай.Как == Изменение::Усечен ? исходный.end() - 200 : исходный.begin() + 100);
        fs::resize_file(ПутьИзUtf8(путь), ждём.size());
        break;
    case Изменение::Переписан:
    case Изменение::Тронут: {
        // In place, same size, and a modification time clearly apart from the one the editor saw.
        if (случай.Как == Изменение::Тронут) ждём = исходный;
        const auto время = fs::last_write_time(ПутьИзUtf8(путь));
        {
            std::fstream f(ПутьИзUtf8(путь), std::ios::binary | std::ios::in | std::ios::out);
            f.write(reinterpret_cast<const char*>(ждём.data()), static_cast<std::streamsize>(ждём.size()));
            ASSERT_TRUE(f.good());
        }
        fs::last_write_time(ПутьИзUtf8(путь), время + std::chrono::seconds(2));
        break;
    }
    case Изменение::ПереписанТихо: {
#ifndef _WIN32  // the time is put back with futimens; a Windows counterpart would use SetFileTime
        // A file system with one-second times, or a program that puts the time back: the same size,
        // the same inode and the same time, so the fingerprint cannot tell.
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
#endif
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
            const Ответ щит = ред.ИскатьСНачала("щит");
            EXPECT_EQ(щит.Итог, Исход::Готово);
            ASSERT_TRUE(щит.Вывести);
            // The shield's boxes as shown: its name field is too short for the other item's new name.
            EXPECT_EQ(ред.Записать(ТекстыВида(*щит.Вывести)).Известить->Текст("\n"), "Параметры записаны");
        }
        return;
    }

    EXPECT_EQ(ответ.Итог, Исход::ОшибкаФайла);
    EXPECT_EQ(ответ.Известить, (Сообщение{{"Файл " + путь +
                                           " изменился на диске после открытия (возможно, его перезаписала игра). "
                                           "Выберите папку с сохраненной игрой еще раз."},
                                          Значок::Ошибка}));
    EXPECT_FALSE(ответ.Вывести);
    // Nothing is written, neither at the path nor into the inode the editor had opened.
    if (случай.Как == Изменение::Удален) {
        EXPECT_FALSE(fs::exists(путь));
    } else {
        EXPECT_TRUE(ПрочестьВесьФайл(путь) == ждём) << ПерваяРазница(ПрочестьВесьФайл(путь), ждём);
    }
    if (случай.Как == Изменение::Заменен || случай.Как == Изменение::ЗамененДругой ||
        случай.Как == Изменение::Удален) {
        EXPECT_EQ(ПрочестьВесьФайл(прежний.string()), исходный);
    }

    // The stale index is gone: a later write has nothing to write into, until the folder is chosen again.
    EXPECT_FALSE(ред.ФайлОткрыт());
    EXPECT_FALSE(ред.ПоказаннаяВещь());
    EXPECT_EQ(ред.Записать(Правка(*показ.Вывести)).Известить->Текст("\n"),
              "Сохранять нечего - Вы не выбрали папку с игрой");
    const Ответ снова = ред.ВыбратьПапку(папка.Строка());
    EXPECT_EQ(снова.Итог, случай.Снова);
    if (случай.Снова == Исход::Готово) {
        EXPECT_EQ(ред.ЧислоЗаписей(), случай.ЗаписейСнова);
    }
    if (случай.Как == Изменение::Удален) {
        EXPECT_FALSE(fs::exists(путь));
    } else {
        EXPECT_TRUE(ПрочестьВесьФайл(путь) == ждём) << ПерваяРазница(ПрочестьВесьФайл(путь), ждём);
    }
}

std::vector<СлучайИзменения> Случаи() {
    struct Вид {
        const char* Имя;
        Изменение Как;
        Исход Снова;
        int ЗаписейСнова;
    };
    const Вид изменения[] = {
        {"unchanged", Изменение::Нет, Исход::Готово, 3},
        {"replaced", Изменение::Заменен, Исход::Готово, 3},
        {"replaced_by_another_game", Изменение::ЗамененДругой, Исход::Готово, 1},
        {"truncated", Изменение::Усечен, Исход::Готово, 2},
        {"truncated_to_100", Изменение::УсеченДо100, Исход::Готово, 1},
        {"rewritten", Изменение::Переписан, Исход::Готово, 3},
        {"touched", Изменение::Тронут, Исход::Готово, 3},
#ifndef _WIN32
        {"rewritten_quietly", Изменение::ПереписанТихо, Исход::Готово, 3},
#endif
        {"deleted", Изменение::Удален, Исход::НетФайла, 0},
    };
    const std::pair<const char*, Действие> действия[] = {
        {"search", Действие::Искать}, {"display", Действие::Показать}, {"write", Действие::Записать}};
    std::vector<СлучайИзменения> итог;
    for (const bool обертка : {false, true})
        for (const auto& в : изменения)
            for (const auto& [д, ч] : действия) {
                // A quiet rewrite shows only in the bytes of the item on display, which a write reads back.
                if (в.Как == Изменение::ПереписанТихо && ч != Действие::Записать) continue;
                итог.push_back({std::string(в.Имя) + "_then_" + д + (обертка ? "_wrapped" : ""), в.Как, ч, обертка,
                                в.Снова, в.ЗаписейСнова});
            }
    return итог;
}

INSTANTIATE_TEST_SUITE_P(Игра, ИзменениеФайла, ::testing::ValuesIn(Случаи()), test::ИмяИзСлучая{});

}  // namespace
}  // namespace itemed::test
