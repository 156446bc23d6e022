// The command line on what only a POSIX system has: a program started with descriptor 0, 1 or 2
// closed (Windows starts none so), and a reader that closes its pipe early (Windows' broken pipe is
// the same failed write in writer_win.cpp); store commands run at once, a store's lock held by a
// process that is then killed, a store behind a bind mount of the save folder; a store that cannot
// be read and an old backup that cannot be removed, met in-process by a thread without the
// capabilities that override file modes.

#include "cli_test_support.h"
#include "common/fake_home.h"
#include "backup/backup_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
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

// ---- Store commands at once ---------------------------------------------------------------------

namespace fs = std::filesystem;

// A save folder with its own state folder, and the store's files.
struct ИграСХранилищем : Игра {
    ВременнаяПапка состояние;
    ПеременнаяОкружения xdg{ПеременнаяСостояния, состояние.Строка().c_str()};

    fs::path Хранилище() const {
        std::error_code нет;  // no store yet
        for (const auto& п : fs::directory_iterator(состояние.Путь() / "itemed" / "backups", нет)) return п.path();
        return {};
    }
    std::vector<std::string> Файлы() const {
        std::vector<std::string> итог;
        std::error_code нет;
        for (const auto& п : fs::directory_iterator(Хранилище(), нет))
            итог.push_back(п.path().filename().string());
        return итог;
    }
    std::vector<fs::path> Копии() const {
        std::vector<fs::path> итог;
        for (const auto& имя : Файлы())
            if (имя.starts_with("items.000.")) итог.push_back(Хранилище() / имя);
        return итог;
    }
    // Each command in its own process, all started at once; their exit codes and messages.
    std::vector<Итог> ВсеСразу(const std::vector<std::vector<std::string>>& команды) const {
        std::vector<Итог> итоги(команды.size());
        std::vector<std::unique_ptr<ВременнаяПапка>> выводы;
        for (std::size_t i = 0; i < команды.size(); ++i) выводы.push_back(std::make_unique<ВременнаяПапка>());
        std::vector<std::thread> потоки;
        for (std::size_t i = 0; i < команды.size(); ++i)
            потоки.emplace_back([&, i] { итоги[i] = ЗапуститьВ(папка, команды[i], *выводы[i]); });
        for (auto& п : потоки) п.join();
        return итоги;
    }
};

struct СлучайОдновременных {
    const char* Описание;
    std::vector<std::vector<std::string>> Подготовка;  // run one after another first
    std::vector<std::vector<std::string>> Команды;     // then all at once
};

void PrintTo(const СлучайОдновременных& с, std::ostream* поток) { *поток << с.Описание; }

class Одновременно : public ::testing::TestWithParam<СлучайОдновременных> {};

// Commands on one store at once never step on each other: each waits for the one before and all
// succeed, the store holds one copy per state with its checksum, no temporary file stays, and the
// save holds one of its states whole.
TEST_P(Одновременно, КомандыХранилищаЖдутДругДруга) {
    const СлучайОдновременных& с = GetParam();
    for (int попытка = 0; попытка < 5; ++попытка) {
        SCOPED_TRACE(попытка);
        ИграСХранилищем игра;
        std::set<std::vector<std::uint8_t>> состояния{игра.Байты()};
        for (const auto& команда : с.Подготовка) {
            const Итог итог = игра.Выполнить(команда);
            ASSERT_EQ(итог.Код, 0) << команда[0] << ": " << итог.Сообщения;
            состояния.insert(игра.Байты());
        }
        for (const Итог& итог : игра.ВсеСразу(с.Команды)) EXPECT_EQ(итог.Код, 0) << итог.Сообщения;
        EXPECT_EQ(состояния.count(игра.Байты()), 1u) << "the save holds one of its states";
        std::set<std::vector<std::uint8_t>> вХранилище;
        for (const auto& к : игра.Копии()) вХранилище.insert(ПрочестьВесьФайл(к.string()));
        EXPECT_EQ(вХранилище.size(), игра.Копии().size()) << "one copy per state";
        for (const auto& имя : игра.Файлы()) EXPECT_FALSE(имя.ends_with(".tmp")) << имя;
        const Итог проверка = игра.Выполнить({"backups", "{DIR}", "--check"});
        EXPECT_EQ(проверка.Код, 0) << проверка.Вывод << проверка.Сообщения;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, Одновременно,
    ::testing::Values(
        СлучайОдновременных{
            "first backups of a new folder", {}, std::vector<std::vector<std::string>>(6, {"backup", "{DIR}"})},
        СлучайОдновременных{
            "two restores",
            {{"set", "{DIR}", "1", "Доспех=8", "--backup"}, {"set", "{DIR}", "1", "Доспех=9", "--backup"}},
            {{"restore", "{DIR}"}, {"restore", "{DIR}"}}},
        СлучайОдновременных{
            "a backup during restores",
            {{"set", "{DIR}", "1", "Доспех=8", "--backup"}, {"set", "{DIR}", "1", "Доспех=9", "--backup"}},
            {{"restore", "{DIR}"}, {"backup", "{DIR}"}, {"restore", "{DIR}"}, {"backup", "{DIR}"}}}),
    ИмяСлучая<СлучайОдновременных>);

// Another process holding the store: a command waits a few seconds, then refuses in Russian and
// writes nothing; once the holder is killed, its lock is gone with it.
TEST(КоманднаяСтрока, ЗанятоеХранилищеОтказываетИОсвобождаетсяСПроцессом) {
    ИграСХранилищем игра;
    ASSERT_EQ(игра.Выполнить({"set", "{DIR}", "1", "Доспех=8", "--backup"}).Код, 0);
    const auto правленый = игра.Байты();
    const fs::path замок = игра.Хранилище() / "lock";
    int канал[2];
    ASSERT_EQ(pipe(канал), 0);
    const pid_t держатель = fork();
    ASSERT_GE(держатель, 0);
    if (держатель == 0) {
        const int fd = open(замок.c_str(), O_RDWR | O_CREAT, 0600);
        char готов = fd >= 0 && flock(fd, LOCK_EX) == 0 ? '1' : '0';
        (void)!write(канал[1], &готов, 1);
        for (;;) pause();
    }
    close(канал[1]);
    char готов = 0;
    ASSERT_EQ(read(канал[0], &готов, 1), 1);
    close(канал[0]);
    ASSERT_EQ(готов, '1');

    for (const auto& команда : std::vector<std::vector<std::string>>{{"backup", "{DIR}"}, {"restore", "{DIR}"}}) {
        const auto начало = std::chrono::steady_clock::now();
        const Итог итог = игра.Выполнить(команда);
        const auto прошло = std::chrono::steady_clock::now() - начало;
        EXPECT_EQ(итог.Код, 4) << итог.Сообщения;
        EXPECT_NE(итог.Сообщения.find("занят другой командой itemed-cli"), std::string::npos) << итог.Сообщения;
        EXPECT_GE(прошло, std::chrono::seconds(2)) << "it waited";
        EXPECT_LT(прошло, std::chrono::seconds(10)) << "briefly";
        EXPECT_EQ(игра.Байты(), правленый);
    }
    kill(держатель, SIGKILL);
    int статус = 0;
    waitpid(держатель, &статус, 0);
    const Итог итог = игра.Выполнить({"restore", "{DIR}"});
    EXPECT_EQ(итог.Код, 0) << итог.Сообщения;
    EXPECT_EQ(игра.Байты(), игра.файл.Байты);
}

// A backup killed at any moment (in its copy, which hashes as it reads, or in naming it) leaves
// nothing the next command trips on: a listing passes over the temporary file, the next backup
// removes it, the lock died with the process, and every backup listed passes its check.
TEST(КоманднаяСтрока, УбитыйBackupУбираетсяСледующейКомандой) {
    ИграСХранилищем игра;
    auto байты = игра.Байты();
    байты.resize(std::size_t{48} << 20, 0x5A);  // large enough for a kill to land inside the work
    std::string путь = ITEMED_CLI_PATH, backup = "backup", папка = игра.папка.Строка();
    char* argv[] = {путь.data(), backup.data(), папка.data(), nullptr};
    for (const int мс : {0, 20, 100, 250, 400, 550, 700, 900, 1200}) {
        SCOPED_TRACE(мс);
        байты[байты.size() - 1] = static_cast<std::uint8_t>(мс);  // a new state each time
        ЗаписатьФайл(игра.путь, байты);
        posix_spawn_file_actions_t действия;
        posix_spawn_file_actions_init(&действия);
        posix_spawn_file_actions_addopen(&действия, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&действия, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, путь.c_str(), &действия, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&действия);
        std::this_thread::sleep_for(std::chrono::milliseconds(мс));
        kill(pid, SIGKILL);
        int статус = 0;
        waitpid(pid, &статус, 0);

        const Итог проверка = игра.Выполнить({"backups", "{DIR}", "--check"});
        EXPECT_EQ(проверка.Код, 0) << проверка.Вывод << проверка.Сообщения;
        EXPECT_EQ(проверка.Вывод.find("damaged"), std::string::npos) << проверка.Вывод;
    }
    const Итог итог = игра.Выполнить({"backup", "{DIR}"});
    EXPECT_EQ(итог.Код, 0) << итог.Сообщения;
    for (const auto& имя : игра.Файлы()) EXPECT_FALSE(имя.ends_with(".tmp")) << имя;
}

// An item file that is a FIFO (as a device, opening it could have effects of its own) is refused
// by `backup` and `restore` from its type, never opened: a writer waiting on the FIFO is never let
// through by them.
TEST(КоманднаяСтрока, КопииНеОткрываютFifoВместоФайла) {
    // With a rollback journal beside it too: its playback opens the item file for writing.
    for (const bool сЖурналом : {false, true}) {
        SCOPED_TRACE(сЖурналом ? "with a journal" : "without a journal");
        ИграСХранилищем игра;
        ASSERT_EQ(игра.Выполнить({"backup", "{DIR}"}).Код, 0);
        fs::remove(игра.путь);
        ASSERT_EQ(mkfifo(игра.путь.c_str(), 0600), 0);
        if (сЖурналом) ЗаписатьФайл(игра.путь + ".itemed-journal", {'x'});
        std::atomic<bool> отпущен{false}, открыт{false};
        std::thread писатель([&] {
            const int fd = open(игра.путь.c_str(), O_WRONLY);  // returns once a reader opens the FIFO
            if (!отпущен) открыт = true;
            if (fd >= 0) close(fd);
        });
        for (const auto& команда :
             std::vector<std::vector<std::string>>{{"backup", "{DIR}"}, {"restore", "{DIR}"}}) {
            const Итог итог = игра.Выполнить(команда);
            EXPECT_NE(итог.Код, 0) << команда[0];
            EXPECT_NE(итог.Сообщения.find("не обычный файл"), std::string::npos)
                << команда[0] << ": " << итог.Сообщения;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        отпущен = true;
        const int читатель = open(игра.путь.c_str(), O_RDONLY | O_NONBLOCK);
        писатель.join();
        if (читатель >= 0) close(читатель);
        EXPECT_FALSE(открыт) << "the FIFO was opened";
    }
}

// The state folder reached through a bind mount of the save folder itself: the paths' text differs,
// the folder's identity does not. Nothing is written into the save folder.
TEST(КоманднаяСтрока, ХранилищеВПапкеИгрыЧерезМонтированиеОтказывается) {
    Игра игра;
    ВременнаяПапка точка;
    if (mount(игра.папка.Строка().c_str(), точка.Строка().c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts are not permitted here: " << std::strerror(errno);
    const std::string состояние = точка.Строка() + "/state";
    Итог итог;
    {
        ПеременнаяОкружения xdg(ПеременнаяСостояния, состояние.c_str());
        итог = игра.Выполнить({"backup", "{DIR}"});
    }
    std::vector<std::string> имена;
    for (const auto& ф : fs::directory_iterator(игра.папка.Путь())) имена.push_back(ф.path().filename().string());
    umount2(точка.Строка().c_str(), MNT_DETACH);
    EXPECT_EQ(итог.Код, 4) << итог.Сообщения;
    EXPECT_NE(итог.Сообщения.find("лежит в папке игры"), std::string::npos) << итог.Сообщения;
    EXPECT_EQ(имена, std::vector<std::string>{"items.000"});
}

// ---- A store that cannot be read, a backup that cannot be removed -----------------------------------

// In this process: dropped capabilities hold for this thread only, never for a program it starts.
Итог ВыполнитьЗдесь(const std::vector<std::string>& аргументы) {
    std::ostringstream вывод, сообщения;
    const int код = cli::Выполнить(аргументы, вывод, сообщения);
    return {код, вывод.str(), сообщения.str()};
}

// A save folder with a line break in its name: the store's name leaves it out, so that the path
// `backup` prints is one `restore` takes back as it is; a store named with it, as before, is found.
TEST(КоманднаяСтрока, ПутьКопииПапкиСПереводомСтрокиБеретсяОбратно) {
    ИграСХранилищем игра;
    const fs::path папка = игра.папка.Путь() / "Сохранение\n2";
    fs::create_directory(папка);
    fs::copy_file(игра.путь, папка / "items.000");
    const Итог первая = ВыполнитьЗдесь({"backup", папка.string()});
    ASSERT_EQ(первая.Код, cli::КодГотово) << первая.Сообщения;
    const fs::path хранилище = игра.Хранилище();
    const std::string имя = хранилище.filename().string();
    ASSERT_TRUE(имя.starts_with("Сохранение_2-")) << имя;
    // As an earlier version named it.
    fs::rename(хранилище,
               хранилище.parent_path() / ("Сохранение\n2" + имя.substr(std::string("Сохранение_2").size())));
    const auto прежние = ПрочестьВесьФайл((папка / "items.000").string());
    auto правленые = прежние;
    правленые[правленые.size() - 1] ^= 1;
    ЗаписатьФайл((папка / "items.000").string(), правленые);
    const Итог вторая = ВыполнитьЗдесь({"backup", папка.string()});
    ASSERT_EQ(вторая.Код, cli::КодГотово) << вторая.Сообщения;
    EXPECT_EQ(игра.Хранилище(), хранилище);
    EXPECT_EQ(игра.Копии().size(), 2u);

    std::string путь = первая.Вывод;
    ASSERT_TRUE(путь.ends_with("\n"));
    путь.pop_back();
    const Итог восстановление = ВыполнитьЗдесь({"restore", папка.string(), путь});
    EXPECT_EQ(восстановление.Код, cli::КодГотово) << восстановление.Сообщения;
    EXPECT_EQ(ПрочестьВесьФайл((папка / "items.000").string()), прежние);
}

TEST(КоманднаяСтрока, BackupsНечитаемогоХранилищаГоворитПочемуАНеЧтоКопийНет) {
    ИграСХранилищем игра;
    ASSERT_EQ(игра.Выполнить({"backup", "{DIR}"}).Код, cli::КодГотово);
    const fs::path хранилища = игра.Хранилище().parent_path();
    fs::permissions(хранилища, fs::perms::none);
    Итог итог;
    {
        const БезОбходаПрав какПользователь;
        итог = ВыполнитьЗдесь({"backups", игра.папка.Строка()});
    }
    fs::permissions(хранилища, fs::perms::owner_all);
    EXPECT_EQ(итог.Код, cli::КодОшибкаФайла) << итог.Сообщения;
    EXPECT_EQ(итог.Вывод, "");
    EXPECT_TRUE(итог.Сообщения.starts_with("Не удалось прочесть запись о папке игры в каталоге резервных копий\n" +
                                           (игра.Хранилище() / "folder").string() + "\n(нет прав доступа"))
        << итог.Сообщения;
}

// The backup asked for is made, so `backup` ends with 0 and prints its path; the old backup it
// could not remove is named on stderr with the reason.
TEST(КоманднаяСтрока, BackupСНеудаленнойСтаройКопиейУдаетсяСПредупреждением) {
    ИграСХранилищем игра;
    for (std::uint32_t i = 0; i < ХранилищеКопий::Хранить; ++i) {
        auto вещи = Вещи();
        вещи[1].С(Р("Доспех"), 100 + i);
        ЗаписатьФайл(игра.путь, СобратьФайл(вещи).Байты);
        ASSERT_EQ(игра.Выполнить({"backup", "{DIR}"}).Код, cli::КодГотово);
    }
    fs::path старейшая;
    for (const auto& п : fs::directory_iterator(игра.Хранилище()))
        if (п.path().filename().string().starts_with("items.000.") &&
            (старейшая.empty() || п.path().filename() < старейшая.filename()))
            старейшая = п.path();
    // Only the owner of the file or of its folder may remove it from a sticky folder.
    constexpr uid_t чужой = 54321;
    if (::chown(старейшая.c_str(), чужой, чужой) != 0 && errno == EPERM)
        GTEST_SKIP() << "only root gives a file another owner";
    ASSERT_EQ(::chown(игра.Хранилище().c_str(), чужой, чужой), 0) << std::strerror(errno);
    fs::permissions(игра.Хранилище(), fs::perms::all | fs::perms::sticky_bit);
    ЗаписатьФайл(игра.путь, СобратьФайл(Вещи()).Байты);
    Итог итог;
    {
        const БезОбходаПрав какПользователь;
        итог = ВыполнитьЗдесь({"backup", игра.папка.Строка()});
    }
    EXPECT_EQ(итог.Код, cli::КодГотово) << итог.Сообщения;
    EXPECT_TRUE(итог.Вывод.starts_with(игра.Хранилище().string() + "/items.000.")) << итог.Вывод;
    EXPECT_NE(итог.Сообщения.find("удалены не все. Не удалось удалить\n" + старейшая.string() +
                                  "\n(операция не разрешена"),
              std::string::npos)
        << итог.Сообщения;
    EXPECT_NE(итог.Сообщения.find("Резервная копия сделана: "), std::string::npos) << итог.Сообщения;
    EXPECT_TRUE(fs::exists(старейшая));
}

}  // namespace
}  // namespace itemed::test
