// Item files at the edges of what a folder can hold: beyond 2 GiB, in a folder the user may not
// search, behind a symbolic link, on a read-only file system. A directory, a FIFO or a broken link by
// the file's name are among the failed openings in tests/edit/open_test.cpp, a single byte among the
// damaged files there.

#include "common/system_support.h"
#include "fault_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace itemed::test {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t ДваГиБ = std::int64_t{1} << 31;

void ЗаписатьВ(std::fstream& f, std::int64_t смещение, const std::vector<std::uint8_t>& байты) {
    f.seekp(смещение);
    f.write(reinterpret_cast<const char*>(байты.data()), static_cast<std::streamsize>(байты.size()));
    ASSERT_TRUE(f.good());
}

std::vector<std::uint8_t> ПрочестьИз(const std::string& путь, std::int64_t смещение, std::size_t длина) {
    std::vector<std::uint8_t> итог(длина);
    std::ifstream f(ПутьИзUtf8(путь), std::ios::binary);
    f.seekg(смещение);
    f.read(reinterpret_cast<char*>(итог.data()), static_cast<std::streamsize>(длина));
    EXPECT_EQ(f.gcount(), static_cast<std::streamsize>(длина));
    return итог;
}

// A sparse file a little over 2 GiB (it costs no disk): three items at the start, one that ends just
// below the last byte a 32-bit position names, one beyond it. The last cannot be indexed; the others
// are found, shown and written where they lie.
TEST(КрайниеФайлы, SparseFileOverTwoGiBIndexesAndWritesItemsBelowTheLimitOnly) {
    ВременнаяПапка папка;
    const std::string путь = папка.ЗаписатьВещи({});
    const auto начало = СобратьФайл(МечКольчугаЩит(), 16);
    ВещьДляФайла у_края;
    у_края.Название = Cp("Посох");
    у_края.Номер = 524;
    у_края.С(7, 25).С(0, 3);
    const auto край = СобратьФайл({у_края}, 0);
    ВещьДляФайла за_краем;
    за_краем.Название = Cp("Дальний");
    за_краем.Номер = 525;
    const auto даль = СобратьФайл({за_краем}, 0);

    // Item 524's last value byte at position 2147483647 less a few bytes of slack.
    const std::int64_t смещениеКрая = ДваГиБ - 1 - static_cast<std::int64_t>(край.Байты.size()) - 3;
    const std::int64_t смещениеДали = ДваГиБ + 4096;
    const std::int64_t размер = ДваГиБ + (std::int64_t{1} << 20);
    fs::resize_file(ПутьИзUtf8(путь), static_cast<std::uintmax_t>(размер));
    {
        std::fstream f(ПутьИзUtf8(путь), std::ios::binary | std::ios::in | std::ios::out);
        ЗаписатьВ(f, 0, начало.Байты);
        ЗаписатьВ(f, смещениеКрая, край.Байты);
        ЗаписатьВ(f, смещениеДали, даль.Байты);
    }

    Редактор ред;
    ASSERT_EQ(ред.ВыбратьПапку(папка.Строка()).Итог, Исход::Готово);
    ASSERT_EQ(ред.ЧислоЗаписей(), 4);
    EXPECT_EQ(ред.Записи()[3].Начало, смещениеКрая + край.Позиции[0].Начало);
    EXPECT_EQ(ред.Записи()[3].Данные, смещениеКрая + край.Позиции[0].Данные);

    const Ответ найдено = ред.ИскатьСНачала("посох");
    ASSERT_TRUE(найдено.Вывести);
    EXPECT_EQ(ред.ТекЗапись(), 3);
    EXPECT_EQ(найдено.Вывести->Поля[7].Текст, "25");
    EXPECT_EQ(ред.ИскатьСНачала("дальний").Известить->Текст("\n"), "Ничего не найдено");

    ASSERT_TRUE(ред.Показать(3).Вывести);
    ТекстыПолей т = ТекстыВида(*ред.Показать(3).Вывести);
    т.Значения[7] = "26";
    ASSERT_EQ(ред.Записать(т).Известить->Текст("\n"), "Параметры записаны");

    auto ждём = край.Байты;
    ЗаписатьЗначение(
        std::span<std::uint8_t, РазмерБлокаДанных>(ждём.data() + край.Позиции[0].Данные - 1, РазмерБлокаДанных),
        Параметры[7].Смещение, 26);
    EXPECT_EQ(ПрочестьИз(путь, смещениеКрая, ждём.size()), ждём);
    EXPECT_EQ(ПрочестьИз(путь, смещениеДали, даль.Байты.size()), даль.Байты);
    EXPECT_EQ(ПрочестьИз(путь, 0, начало.Байты.size()), начало.Байты);
    EXPECT_EQ(fs::file_size(ПутьИзUtf8(путь)), static_cast<std::uintmax_t>(размер));
}

#ifndef _WIN32
// A folder the user may not search: the file is there but cannot be reached. Root searches every
// folder, so the editor then runs in a child process that gave up its privileges.
TEST(КрайниеФайлы, UnsearchableFolderIsAFileErrorWithTheReason) {
    ВременнаяПапка корень;
    const fs::path игра = корень.Путь() / "game";
    fs::create_directory(игра);
    ЗаписатьФайл(игра / "items.000", СобратьФайл(МечКольчугаЩит()).Байты);
    fs::permissions(корень.Путь(), fs::perms::all);  // the child must reach "game" itself
    fs::permissions(игра, fs::perms::owner_read | fs::perms::owner_write);

    // 0: refused as a file error that names the reason; 1: another answer; 2: could not drop root.
    const auto Проверить = [&]() -> int {
        Редактор ред;
        const Ответ ответ = ред.ВыбратьПапку(игра.string());
        if (ответ.Итог != Исход::ОшибкаФайла || !ответ.Известить) return 1;
        const std::string& т = ответ.Известить->Текст("\n");
        return т.find("Не удалось открыть файл") == 0 && т.find("нет прав доступа") != std::string::npos ? 0 : 1;
    };
    int итог;
    if (geteuid() != 0) {
        итог = Проверить();
    } else {
        const pid_t дитя = fork();
        ASSERT_GE(дитя, 0);
        if (дитя == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
            _exit(Проверить());
        }
        int статус = 0;
        ASSERT_EQ(waitpid(дитя, &статус, 0), дитя);
        ASSERT_TRUE(WIFEXITED(статус));
        итог = WEXITSTATUS(статус);
    }
    fs::permissions(игра, fs::perms::owner_all);
    if (итог == 2) GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(итог, 0);
}

// A symbolic link to a file elsewhere works as the file itself; the link stays a link.
TEST(КрайниеФайлы, SymbolicLinkToAFileElsewhereIsEditedInItsTarget) {
    ВременнаяПапка игра, где;
    const auto исходный = СобратьФайл(МечКольчугаЩит()).Байты;
    const std::string цель = где.ЗаписатьВещи(исходный);
    fs::create_symlink(цель, игра.Путь() / "items.000");

    Редактор ред;
    ASSERT_EQ(ред.ВыбратьПапку(игра.Строка()).Итог, Исход::Готово);
    const Ответ показ = ред.ИскатьСНачала("кольч");
    ASSERT_TRUE(показ.Вывести);
    ASSERT_EQ(ред.Записать(Правка(*показ.Вывести)).Известить->Текст("\n"), "Параметры записаны");
    EXPECT_TRUE(fs::is_symlink(игра.Путь() / "items.000"));
    EXPECT_NE(ПрочестьВесьФайл(цель), исходный);
    // The written name is found, and a second write is not taken for the game's.
    const Ответ снова = ред.ИскатьСНачала("кирас");
    ASSERT_TRUE(снова.Вывести);
    EXPECT_EQ(ред.Записать(Правка(*снова.Вывести)).Известить->Текст("\n"), "Параметры записаны");
}

// A read-only bind mount of the game's folder: as root, permissions would not stop a write, the
// mount does. The file cannot be opened for writing; it is refused with the reason and left alone.
TEST(КрайниеФайлы, ReadOnlyFileSystemIsRefusedWithTheReason) {
    ВременнаяПапка папка, точка;
    const auto исходный = СобратьФайл(МечКольчугаЩит()).Байты;
    папка.ЗаписатьВещи(исходный);
    const МонтированиеТолькоДляЧтения монтирование(папка.Путь(), точка.Путь());
    if (!монтирование.Отказ().empty()) GTEST_SKIP() << монтирование.Отказ();

    Редактор ред;
    const Ответ ответ = ред.ВыбратьПапку(точка.Строка());
    EXPECT_EQ(ответ.Итог, Исход::ОшибкаФайла);
    ASSERT_TRUE(ответ.Известить);
    EXPECT_EQ(ответ.Известить->Вид, Значок::Ошибка);
    EXPECT_NE(ответ.Известить->Текст("\n").find(std::strerror(EROFS)), std::string::npos)
        << ответ.Известить->Текст("\n");
    EXPECT_FALSE(ред.ФайлОткрыт());
    EXPECT_EQ(ПрочестьВесьФайл(папка.Строка() + "/items.000"), исходный);
}
#endif

}  // namespace
}  // namespace itemed::test
