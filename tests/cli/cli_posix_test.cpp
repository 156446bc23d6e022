// The command line on what only a POSIX system has: a program started with descriptor 0, 1 or 2
// closed (Windows starts none so), and a reader that closes its pipe early (Windows' broken pipe is
// the same failed write in writer_win.cpp).

#include "cli_test_support.h"
#include "common/fake_home.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace itemed::test {
namespace {

constexpr const char* ПеременнаяСостояния = "XDG_STATE_HOME";

// ---- Standard streams closed at start -----------------------------------------------------------

struct СлучайПотока {
    const char* Описание;
    std::vector<std::string> Аргументы;
};

void PrintTo(const СлучайПотока& с, std::ostream* поток) { *поток << с.Описание; }

class ЗакрытыйПоток : public ::testing::TestWithParam<СлучайПотока> {};

// Started with stdin, stdout or stderr closed, a command must not take that descriptor for the item
// file: the file ends as it ends when the command runs with all three open.
TEST_P(ЗакрытыйПоток, ФайлКакПослеОбычногоЗапуска) {
    const auto& с = GetParam();
    ВременнаяПапка состояние;
    ПеременнаяОкружения xdg(ПеременнаяСостояния, состояние.Строка().c_str());
    Игра обычная;
    обычная.Выполнить(с.Аргументы);
    for (int fd : {0, 1, 2}) {
        Игра игра;
        игра.Выполнить(с.Аргументы, fd);
        EXPECT_EQ(игра.Байты(), обычная.Байты()) << "descriptor " << fd << " closed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, ЗакрытыйПоток,
    ::testing::Values(СлучайПотока{"index", {"index", "{DIR}"}}, СлучайПотока{"show", {"show", "{DIR}", "1"}},
                      СлучайПотока{"show json", {"show", "{DIR}", "1", "--json"}},
                      СлучайПотока{"find", {"find", "{DIR}", "меч"}},
                      СлучайПотока{"find nothing", {"find", "{DIR}", "топор"}},
                      СлучайПотока{"dump", {"dump", "{DIR}"}},
                      СлучайПотока{"dump json", {"dump", "{DIR}", "--json"}},
                      СлучайПотока{"set", {"set", "{DIR}", "1", "Доспех=9"}},
                      СлучайПотока{"set refused", {"set", "{DIR}", "1", "Доспех=x"}},
                      СлучайПотока{"set with backup", {"set", "{DIR}", "1", "Доспех=9", "--backup"}},
                      СлучайПотока{"backup", {"backup", "{DIR}"}}, СлучайПотока{"backups", {"backups", "{DIR}"}},
                      СлучайПотока{"restore without backups", {"restore", "{DIR}"}},
                      СлучайПотока{"usage error", {"show", "{DIR}"}}, СлучайПотока{"help", {"--help"}}),
    ИмяСлучая<СлучайПотока>);

#ifdef ITEMED_WINDOW_PATH  // the window is built
// The window cannot be made to open a save without a click, so this checks what makes the hole
// impossible: started with 0, 1 and 2 closed, the running program holds all three on /dev/null, so
// no file it opens later (items.000 included) can be one of them.
TEST(КоманднаяСтрока, ОкноСЗакрытымиПотокамиДержитИхНаDevNull) {
    Игра игра;
    ПеременнаяОкружения платформа("QT_QPA_PLATFORM", "offscreen");
    std::string путь = ITEMED_WINDOW_PATH;
    char* argv[] = {путь.data(), nullptr};
    posix_spawn_file_actions_t действия;
    posix_spawn_file_actions_init(&действия);
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_addclose(&действия, fd);
    posix_spawn_file_actions_addchdir_np(&действия, игра.папка.Строка().c_str());
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, путь.c_str(), &действия, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&действия);

    const auto Цель = [pid](int fd) {
        std::error_code код;
        return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), код)
            .string();
    };
    bool всеНаМесте = false;
    for (int попытка = 0; попытка < 200 && !всеНаМесте; ++попытка) {
        всеНаМесте = Цель(0) == "/dev/null" && Цель(1) == "/dev/null" && Цель(2) == "/dev/null";
        if (!всеНаМесте) usleep(50'000);
    }
    // Let it run on into its event loop, where Qt may warn, before looking at the file.
    usleep(300'000);
    kill(pid, SIGTERM);
    int статус = 0;
    waitpid(pid, &статус, 0);
    EXPECT_TRUE(всеНаМесте) << Цель(0) << ' ' << Цель(1) << ' ' << Цель(2);
    EXPECT_EQ(игра.Байты(), игра.файл.Байты);
}
#endif

// ---- A reader that goes away ------------------------------------------------------------------

// Many items, the last one cut short by the end of the file: walking to it is a file error (exit 4).
// A run that stops at its first failed write never gets there.
TEST(КоманднаяСтрока, ЗакрытыйКаналСразуИТихоЗавершаетЗапуск) {
    std::vector<ВещьДляФайла> вещи;
    for (int i = 0; i < 400; ++i) вещи.push_back(ВещьДляФайла{Cp("Вещь " + std::to_string(i))});
    СобранныйФайл файл = СобратьФайл(вещи);
    файл.Байты.resize(static_cast<std::size_t>(файл.Позиции.back().Данные) + 5);
    ВременнаяПапка папка, выводы;
    папка.ЗаписатьВещи(файл.Байты);

    const Итог весь = ЗапуститьВ(папка, {"dump", "{DIR}", "--json"}, выводы);
    ASSERT_EQ(весь.Код, 4) << "the fixture must end in an item that cannot be shown";

    int труба[2];
    ASSERT_EQ(pipe(труба), 0);
    std::string путь = ITEMED_CLI_PATH, dump = "dump", json = "--json", dir = папка.Строка();
    char* argv[] = {путь.data(), dump.data(), dir.data(), json.data(), nullptr};
    const auto путьСообщений = выводы.Путь() / "pipe-stderr.txt";
    posix_spawn_file_actions_t действия;
    posix_spawn_file_actions_init(&действия);
    posix_spawn_file_actions_adddup2(&действия, труба[1], 1);
    posix_spawn_file_actions_addclose(&действия, труба[0]);
    posix_spawn_file_actions_addclose(&действия, труба[1]);
    posix_spawn_file_actions_addopen(&действия, 2, путьСообщений.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, путь.c_str(), &действия, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&действия);
    close(труба[1]);
    char начало[10];
    ASSERT_EQ(read(труба[0], начало, sizeof начало), 10);  // head -c 10
    close(труба[0]);
    int статус = 0;
    waitpid(pid, &статус, 0);
    ASSERT_TRUE(WIFEXITED(статус)) << "ended by signal " << WTERMSIG(статус);
    EXPECT_EQ(WEXITSTATUS(статус), 0);
    EXPECT_EQ(ПрочестьТекст(путьСообщений), "");
}

}  // namespace
}  // namespace itemed::test
