// Item files at the edges that only a POSIX system makes: in a folder the user may not search, behind
// a symbolic link the user made, on a read-only mount.

#include "common/system_support.h"
#include "fault_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace itemed::test {
namespace {

namespace fs = std::filesystem;
// A folder the user may not search: the file is there but cannot be reached. Root searches every
// folder, so the editor then runs in a child process that gave up its privileges.
TEST(КрайниеФайлы, ПапкаБезПоискаОшибкаФайлаСПричиной) {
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
TEST(КрайниеФайлы, СсылкаНаФайлВДругомМестеПравитЕгоЦель) {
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
TEST(КрайниеФайлы, ФайловаяСистемаТолькоДляЧтенияОтказСПричиной) {
    ВременнаяПапка папка, точка;
    const auto исходный = СобратьФайл(МечКольчугаЩит()).Байты;
    папка.ЗаписатьВещи(исходный);
    const МонтированиеТолькоДляЧтения монтирование(папка.Путь(), точка.Путь());
    if (!монтирование.Отказ().empty()) GTEST_SKIP() << монтирование.Отказ();

    Редактор ред;
    const Ответ ответ = ред.ВыбратьПапку(точка.Строка());
    EXPECT_EQ(ответ.Итог, Исход::ОшибкаФайла);
    ASSERT_TRUE(ответ.Известить);
    EXPECT_EQ(ответ.Известить->Значок, Значок::Ошибка);
    EXPECT_NE(ответ.Известить->Текст("\n").find(std::strerror(EROFS)), std::string::npos)
        << ответ.Известить->Текст("\n");
    EXPECT_FALSE(ред.ФайлОткрыт());
    EXPECT_EQ(ПрочестьВесьФайл(папка.Строка() + "/items.000"), исходный);
}

}  // namespace
}  // namespace itemed::test
