// Writes that survive: the built program, unchanged, run with a small preloaded library that stops it
// at a chosen write into items.000 (write_fault_shim.cpp): a real SIGKILL there and then the next
// command, a real SIGINT, SIGTERM or SIGHUP there, the game renaming a new file over the save there,
// and a second copy of the program while the first holds the save; the game saving while a backup
// copies the save.
#include "cli_test_support.h"
#include "common/fake_home.h"
#include "file/utf8_path.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include <sys/stat.h>

namespace itemed::test {
namespace {

namespace fs = std::filesystem;

// The shim in the child's environment for one run, and nothing of it after.
class Сбой {
public:
    Сбой(const std::string& что, int на, const std::string& мс = "") {
        переменные_.push_back(std::make_unique<ПеременнаяОкружения>("LD_PRELOAD", ITEMED_FAULT_SHIM));
        // The sanitizers' runtime wants to come first; the shim only passes the call on.
        переменные_.push_back(
            std::make_unique<ПеременнаяОкружения>("ASAN_OPTIONS", "verify_asan_link_order=0:abort_on_error=1"));
        переменные_.push_back(std::make_unique<ПеременнаяОкружения>("ITEMED_FAULT_FILE", "/items.000"));
        переменные_.push_back(std::make_unique<ПеременнаяОкружения>("ITEMED_FAULT_DO", что.c_str()));
        переменные_.push_back(
            std::make_unique<ПеременнаяОкружения>("ITEMED_FAULT_AT", std::to_string(на).c_str()));
        if (!мс.empty())
            переменные_.push_back(std::make_unique<ПеременнаяОкружения>("ITEMED_FAULT_MS", мс.c_str()));
    }

private:
    std::vector<std::unique_ptr<ПеременнаяОкружения>> переменные_;
};

// Every test keeps its backups in a state folder of its own.
struct Состояние {
    ВременнаяПапка папка;
    ПеременнаяОкружения xdg{"XDG_STATE_HOME", папка.Строка().c_str()};
};

// The journal of a write lies beside the save while the write runs.
std::size_t ЧислоЖурналов(const Игра& игра) { return fs::exists(игра.путь + ".itemed-journal") ? 1 : 0; }
std::size_t ЧислоОтложенных(const Игра& игра) {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(игра.папка.Путь())) n += e.path().extension() == ".kept";
    return n;
}

// A command that writes, as the player types it, with the sheet or the backup it needs.
struct ПишущаяКоманда {
    const char* Описание;
    std::function<std::vector<std::string>(const Игра&)> Аргументы;
    std::function<void(const Игра&)> Подготовить = [](const Игра&) {};
};

// Every item changed, each in a run of its own: a write per item.
std::string ЛистВсехВещей() {
    return "index,number,Оборона,Атака\n0,521,11,12\n1,522,21,22\n2,523,31,32\n3,524,41,42\n4,525,51,52\n";
}

const ПишущаяКоманда ПишущиеКоманды[] = {
    {"set name and values",
     [](const Игра&) {
         return std::vector<std::string>{"set", "{DIR}", "1", "--name", "Вал", "Доспех=9", "Оборона=5"};
     }},
    {"apply every item",
     [](const Игра& игра) {
         return std::vector<std::string>{"apply", "{DIR}", игра.Лист(ЛистВсехВещей())};
     }},
    {"restore the backup of every item",
     [](const Игра&) {
         return std::vector<std::string>{"restore", "{DIR}"};
     },
     [](const Игра& игра) {
         ASSERT_EQ(игра.Выполнить({"backup", "{DIR}"}).Код, 0);
         ASSERT_EQ(игра.Выполнить({"apply", "{DIR}", игра.Лист(ЛистВсехВещей())}).Код, 0);
     }}};

void PrintTo(const ПишущаяКоманда& команда, std::ostream* вывод) { *вывод << команда.Описание; }

class Прерванная : public ::testing::TestWithParam<ПишущаяКоманда> {
protected:
    // The bytes the command leaves when nothing stops it.
    std::vector<std::uint8_t> Новые() {
        Состояние состояние;
        Игра игра;
        GetParam().Подготовить(игра);
        const auto до = игра.Байты();
        const Итог итог = игра.Выполнить(GetParam().Аргументы(игра));
        EXPECT_EQ(итог.Код, 0) << итог.Сообщения;
        EXPECT_NE(игра.Байты(), до);
        return игра.Байты();
    }
};

// What happens between a kill and the next open, and what the file must then be.
struct ПослеУбийства {
    const char* Описание;
    // Done to the save the killed command left; the bytes the file must then hold, given those it
    // held before that command (`до`). It may change what the next open says (`скажет`; "" for
    // nothing).
    std::function<std::vector<std::uint8_t>(const Игра& игра, const std::vector<std::uint8_t>& до,
                                            std::string& скажет)>
        Затем;
    const char* Сообщение;  // what the next open says
};

// The game's own save: the state before the command with the shield's Оборона, which every writing
// command changes, at a value of its own. Written over the whole file in place, or renamed over it.
std::vector<std::uint8_t> СохранениеИгры(const Игра& игра, const std::vector<std::uint8_t>& до) {
    auto байты = до;
    const auto& щит = игра.файл.Позиции[1];
    const auto где =
        static_cast<std::size_t>(щит.Данные - 1 + Параметры[static_cast<std::size_t>(Р("Оборона"))].Смещение);
    байты[где] = 200, байты[где + 1] = 0, байты[где + 2] = 0, байты[где + 3] = 0;
    return байты;
}

const ПослеУбийства ПослеУбийств[] = {
    {"nothing", [](const Игра&, const std::vector<std::uint8_t>& до, std::string&) { return до; },
     "Прежние байты возвращены из журнала"},
    {"the game saves in place",
     [](const Игра& игра, const std::vector<std::uint8_t>& до, std::string&) {
         const auto байты = СохранениеИгры(игра, до);
         std::fstream f(игра.путь, std::ios::binary | std::ios::in | std::ios::out);
         f.write(reinterpret_cast<const char*>(байты.data()), static_cast<std::streamsize>(байты.size()));
         return байты;
     },
     "После прерванной записи файл изменила другая программа"},
    {"the game saves by rename",
     [](const Игра& игра, const std::vector<std::uint8_t>& до, std::string&) {
         const auto байты = СохранениеИгры(игра, до);
         ЗаписатьФайл(игра.путь + ".game", байты);
         fs::rename(игра.путь + ".game", игра.путь);
         return байты;
     },
     "После прерванной записи файл изменила другая программа"},
    // Another copy, with a state folder of its own, finds the journal all the same: it plays it back
    // before writing its own change.
    {"a second copy under another state folder writes",
     [](const Игра& игра, const std::vector<std::uint8_t>&, std::string&) {
         ВременнаяПапка другое;
         ПеременнаяОкружения xdg("XDG_STATE_HOME", другое.Строка().c_str());
         const Итог итог = игра.Выполнить({"set", "{DIR}", "0", "Атака=123"});
         EXPECT_EQ(итог.Код, 0) << итог.Сообщения;
         EXPECT_NE(итог.Сообщения.find("Прежние байты возвращены из журнала"), std::string::npos)
             << итог.Сообщения;
         return игра.Байты();  // checked against the same set on the untouched save below
     },
     nullptr},
    // The playback itself killed at its first write: the journal stays, and the open after it
    // plays it back again.
    {"the playback is killed too",
     [](const Игра& игра, const std::vector<std::uint8_t>& до, std::string& скажет) {
         const Сбой сбой("kill", 1);
         const Итог итог = игра.Выполнить({"index", "{DIR}"});
         if (итог.Код == 0) {
             // Nothing new in the file yet: nothing to write back, and the journal is gone.
             EXPECT_NE(итог.Сообщения.find(скажет), std::string::npos) << итог.Сообщения;
             скажет.clear();
         } else {
             EXPECT_EQ(итог.Код, 128 + SIGKILL) << итог.Сообщения;
         }
         return до;
     },
     "Прежние байты возвращены из журнала"},
};

// A SIGKILL at each write into the save (the journal is then on disk, and the save half written),
// then one of the things a player's machine does next, then the next command: the file is exactly
// the old one, the game's save or the second copy's write, and the message says which.
TEST_P(Прерванная, УбитаяНаКаждойЗаписиИСледующееОткрытие) {
    for (const ПослеУбийства& после : ПослеУбийств) {
        int убито = 0;
        for (int на = 1; на <= 40; ++на) {
            SCOPED_TRACE("SIGKILL before write " + std::to_string(на) + ", then " + после.Описание);
            Состояние состояние;
            Игра игра;
            GetParam().Подготовить(игра);
            const auto до = игра.Байты();
            Итог итог;
            {
                const Сбой сбой("kill", на);
                итог = игра.Выполнить(GetParam().Аргументы(игра));
            }
            if (итог.Код == 0) break;  // the command made fewer writes: every one was tried
            ASSERT_EQ(итог.Код, 128 + SIGKILL) << итог.Сообщения;
            ++убито;
            ASSERT_EQ(ЧислоЖурналов(игра), 1u);

            std::string скажет = после.Сообщение ? после.Сообщение : "";
            const std::vector<std::uint8_t> ждём = после.Затем(игра, до, скажет);
            if (!после.Сообщение) {
                // The second copy's write over the old bytes, as on a save no kill touched.
                Игра эталон;
                GetParam().Подготовить(эталон);
                ASSERT_EQ(эталон.Выполнить({"set", "{DIR}", "0", "Атака=123"}).Код, 0);
                EXPECT_EQ(ждём, эталон.Байты());
                EXPECT_EQ(ЧислоЖурналов(игра), 0u);
                continue;
            }
            const Итог следующая = игра.Выполнить({"index", "{DIR}"});
            EXPECT_EQ(следующая.Код, 0) << следующая.Сообщения;
            if (скажет.empty())
                EXPECT_EQ(следующая.Сообщения, "");
            else
                EXPECT_NE(следующая.Сообщения.find(скажет), std::string::npos) << следующая.Сообщения;
            EXPECT_EQ(игра.Байты(), ждём);
            EXPECT_EQ(ЧислоЖурналов(игра), 0u);
            EXPECT_EQ(ЧислоОтложенных(игра), ждём == до ? 0u : 1u);
            // Said once: the journal is gone or set aside.
            EXPECT_EQ(игра.Выполнить({"index", "{DIR}"}).Сообщения, "");
        }
        EXPECT_GE(убито, 1);
    }
}

// SIGINT, SIGTERM or SIGHUP at each write: held until the file is whole (all new), then the program
// ends as the signal asks and says in which state it left the file.
TEST_P(Прерванная, СигналНаКаждойЗаписиЖдетКонцаЗаписи) {
    const std::vector<std::uint8_t> новые = Новые();
    for (const auto& [имя, номер] :
         {std::pair{"INT", SIGINT}, std::pair{"TERM", SIGTERM}, std::pair{"HUP", SIGHUP}}) {
        int прервано = 0;
        for (int на = 1; на <= 40; ++на) {
            SCOPED_TRACE(std::string("SIG") + имя + " before write " + std::to_string(на));
            Состояние состояние;
            Игра игра;
            GetParam().Подготовить(игра);
            Итог итог;
            {
                const Сбой сбой(имя, на);
                итог = игра.Выполнить(GetParam().Аргументы(игра));
            }
            if (итог.Код == 0) break;
            ++прервано;
            EXPECT_EQ(итог.Код, 128 + номер) << итог.Сообщения;
            EXPECT_NE(итог.Сообщения.find(std::string("Получен сигнал SIG") + имя), std::string::npos)
                << итог.Сообщения;
            EXPECT_NE(итог.Сообщения.find("Файл записан полностью."), std::string::npos) << итог.Сообщения;
            EXPECT_EQ(игра.Байты(), новые);
            EXPECT_EQ(ЧислоЖурналов(игра), 0u);
        }
        EXPECT_GE(прервано, 1);
    }
}

// SIGTERM while `set --backup` makes its backup: the backup is whole, the command ends there and
// says so, and the save is untouched.
TEST(Сигнал, ВоВремяРезервнойКопииЗавершаетССообщением) {
    Состояние состояние;
    Игра игра;
    Итог итог;
    {
        const Сбой сбой("copy-TERM", 0);
        итог = игра.Выполнить({"set", "{DIR}", "1", "Доспех=3", "--backup"});
    }
    EXPECT_EQ(итог.Код, 128 + SIGTERM) << итог.Сообщения;
    EXPECT_NE(итог.Сообщения.find("Резервная копия сделана"), std::string::npos) << итог.Сообщения;
    EXPECT_NE(итог.Сообщения.find("Получен сигнал SIGTERM: команда завершена после резервной копии"),
              std::string::npos)
        << итог.Сообщения;
    EXPECT_EQ(игра.Байты(), игра.файл.Байты);
    EXPECT_EQ(игра.Выполнить({"backups", "{DIR}"}).Код, 0);
}

// A signal the program was started to ignore (nohup) ends nothing, and nothing says it did.
TEST(Сигнал, ПропускаемыйНеЗавершаетКоманду) {
    Состояние состояние;
    Игра игра;
    struct sigaction было {
    }, пропуск{};
    пропуск.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &пропуск, &было);
    Итог итог;
    {
        const Сбой сбой("HUP", 1);
        итог = игра.Выполнить({"set", "{DIR}", "1", "Доспех=3"});
    }
    sigaction(SIGHUP, &было, nullptr);
    EXPECT_EQ(итог.Код, 0) << итог.Сообщения;
    EXPECT_EQ(итог.Сообщения.find("Получен сигнал"), std::string::npos) << итог.Сообщения;
    EXPECT_NE(итог.Сообщения.find("Параметры записаны"), std::string::npos) << итог.Сообщения;
}

// The game saves while the program writes: it renames a new file over the save (the write goes on
// into the old one), or writes the whole file in place right after the program's first write (the
// state it loaded, over the run just written). Never reported as written; the game's bytes are never
// written over; a journal of a write the game overlapped is kept aside where no open plays it back.
TEST_P(Прерванная, ИграСохраняетсяВоВремяЗаписиНеУспех) {
    struct Случай {
        const char* Сбой;
        const char* Сообщение;
        bool ФайлНетронут;     // the save the path names holds the game's bytes only
        std::size_t Отложено;  // journals kept aside
    };
    for (const Случай& с :
         {Случай{"replace", "заменен другим файлом, пока в него шла запись", true, 0},
          Случай{"rewrite-after", "записала другая программа (возможно, игра сохранилась)", false, 1}}) {
        SCOPED_TRACE(с.Сбой);
        Состояние состояние;
        Игра игра;
        GetParam().Подготовить(игра);
        const auto до = игра.Байты();
        Итог итог;
        {
            const Сбой сбой(с.Сбой, 1);
            итог = игра.Выполнить(GetParam().Аргументы(игра));
        }
        EXPECT_EQ(итог.Код, 4) << итог.Сообщения;
        EXPECT_NE(итог.Сообщения.find(с.Сообщение), std::string::npos) << итог.Сообщения;
        for (const char* успех : {"Параметры записаны", "Файл восстановлен"})
            EXPECT_EQ(итог.Сообщения.find(успех), std::string::npos) << итог.Сообщения;
        EXPECT_EQ(итог.Вывод.find("Изменено вещей"), std::string::npos);
        if (с.ФайлНетронут) {
            EXPECT_EQ(игра.Байты(), до);
        }
        EXPECT_EQ(ЧислоЖурналов(игра), 0u);
        EXPECT_EQ(ЧислоОтложенных(игра), с.Отложено);
        const auto после = игра.Байты();
        const Итог следующая = игра.Выполнить({"index", "{DIR}"});
        EXPECT_EQ(следующая.Код, 0) << следующая.Сообщения;
        EXPECT_EQ(следующая.Сообщения, "");
        EXPECT_EQ(игра.Байты(), после);
    }
}

// A file system that refuses the save's lock: a write is refused with the reason and the advice,
// never made unlocked, and nothing is left beside the save; reading goes on.
TEST(Замок, ОтказФайловойСистемыОтказЗаписи) {
    Состояние состояние;
    Игра игра;
    ПеременнаяОкружения безЗамков("ITEMED_FAULT_FLOCK", "1");
    const Сбой сбой("none", 0);
    const Итог запись = игра.Выполнить({"set", "{DIR}", "1", "Доспех=3"});
    EXPECT_EQ(запись.Код, 4) << запись.Сообщения;
    EXPECT_NE(запись.Сообщения.find("Не удалось запереть файл"), std::string::npos) << запись.Сообщения;
    EXPECT_NE(запись.Сообщения.find("на диск, где файлы запираются"), std::string::npos) << запись.Сообщения;
    EXPECT_EQ(игра.Байты(), игра.файл.Байты);
    EXPECT_EQ(ЧислоЖурналов(игра), 0u);
    const Итог чтение = игра.Выполнить({"index", "{DIR}"});
    EXPECT_EQ(чтение.Код, 0) << чтение.Сообщения;
}

// A journal whose folder cannot be made durable is no journal: the write is refused before its first
// byte and nothing is left beside the save for a later open to play back.
TEST(Журнал, НеЗаписанныйНичегоНеОставляет) {
    Состояние состояние;
    Игра игра;
    ПеременнаяОкружения сбойПапки("ITEMED_FAULT_DIRSYNC", "1");
    const Сбой сбой("none", 0);
    const Итог итог = игра.Выполнить({"set", "{DIR}", "1", "Доспех=3"});
    EXPECT_EQ(итог.Код, 4) << итог.Сообщения;
    EXPECT_NE(итог.Сообщения.find("Не удалось записать журнал отката"), std::string::npos) << итог.Сообщения;
    EXPECT_NE(итог.Сообщения.find("Параметры не записаны"), std::string::npos) << итог.Сообщения;
    EXPECT_EQ(игра.Байты(), игра.файл.Байты);
    std::vector<std::string> имена;
    for (const auto& e : fs::directory_iterator(игра.папка.Путь()))
        имена.push_back(СтрокаПути(e.path().filename()));
    EXPECT_EQ(имена, std::vector<std::string>{"items.000"});
}

// A journal of a killed write on such a file system is never played back unlocked: said, and kept.
TEST(Замок, ОтказФайловойСистемыЖурналНеВоспроизводится) {
    Состояние состояние;
    Игра игра;
    {
        const Сбой сбой("kill", 2);
        ASSERT_EQ(игра.Выполнить({"apply", "{DIR}", игра.Лист(ЛистВсехВещей())}).Код, 128 + SIGKILL);
    }
    const auto порванные = игра.Байты();
    {
        ПеременнаяОкружения безЗамков("ITEMED_FAULT_FLOCK", "1");
        const Сбой сбой("none", 0);
        const Итог итог = игра.Выполнить({"index", "{DIR}"});
        EXPECT_EQ(итог.Код, 0) << итог.Сообщения;
        EXPECT_NE(итог.Сообщения.find("Запереть файл не удалось"), std::string::npos) << итог.Сообщения;
        EXPECT_EQ(игра.Байты(), порванные);
        EXPECT_EQ(ЧислоЖурналов(игра), 1u);
    }
    const Итог итог = игра.Выполнить({"index", "{DIR}"});
    EXPECT_NE(итог.Сообщения.find("Прежние байты возвращены из журнала"), std::string::npos) << итог.Сообщения;
    EXPECT_EQ(игра.Байты(), игра.файл.Байты);
}

// A second copy of the program while the first holds the save: it waits a little, then refuses
// clearly, and the first one's write is whole.
TEST_P(Прерванная, ВтораяКопияЖдетИОтказывает) {
    const std::vector<std::uint8_t> новые = Новые();
    Состояние состояние;
    Игра игра;
    GetParam().Подготовить(игра);
    ВременнаяПапка выводыПервой;
    Итог первая, вторая;
    {
        const Сбой сбой("sleep", 1, "5000");
        auto аргументы = GetParam().Аргументы(игра);
        // Its own folder for what it prints; the sheet stays where the second copy finds it too.
        for (auto& а : аргументы)
            if (а.starts_with("{OUT}")) а = игра.выводы.Строка() + а.substr(5);
        std::thread поток([&] { первая = ЗапуститьВ(игра.папка, аргументы, выводыПервой); });
        // The first copy holds the save once its journal is on disk.
        for (int i = 0; i < 200 && ЧислоЖурналов(игра) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        {
            ПеременнаяОкружения безСбоя("LD_PRELOAD", nullptr);
            вторая = игра.Выполнить(GetParam().Аргументы(игра));
        }
        поток.join();
    }
    EXPECT_EQ(вторая.Код, 4) << вторая.Сообщения;
    // A restore meets the first one's lock of the backup store before the lock of the save.
    EXPECT_TRUE(вторая.Сообщения.find("сейчас записывает другая копия программы") != std::string::npos ||
                вторая.Сообщения.find("занят другой командой") != std::string::npos)
        << вторая.Сообщения;
    EXPECT_EQ(первая.Код, 0) << первая.Сообщения;
    EXPECT_EQ(игра.Байты(), новые);
}

INSTANTIATE_TEST_SUITE_P(Записи, Прерванная, ::testing::ValuesIn(ПишущиеКоманды), ИмяСлучая<ПишущаяКоманда>);

// A write through a link to the save is found by an open of the save itself, and the other way.
TEST(Журнал, НаходитсяЧерезСсылкуНаФайл) {
    for (const bool черезСсылку : {true, false}) {
        SCOPED_TRACE(черезСсылку ? "killed through the link" : "killed through the save");
        Состояние состояние;
        Игра игра;
        ВременнаяПапка другая;
        fs::create_symlink(игра.путь, другая.Путь() / "items.000");
        const std::string пишет = черезСсылку ? другая.Строка() : игра.папка.Строка();
        const std::string читает = черезСсылку ? игра.папка.Строка() : другая.Строка();
        {
            const Сбой сбой("kill", 2);
            ASSERT_EQ(игра.Выполнить({"set", пишет, "1", "--name", "Вал", "Доспех=9", "Оборона=5"}).Код,
                      128 + SIGKILL);
        }
        EXPECT_EQ(ЧислоЖурналов(игра), 1u);
        const Итог итог = игра.Выполнить({"index", читает});
        EXPECT_NE(итог.Сообщения.find("Прежние байты возвращены из журнала"), std::string::npos) << итог.Сообщения;
        EXPECT_EQ(игра.Байты(), игра.файл.Байты);
        EXPECT_EQ(ЧислоЖурналов(игра), 0u);
    }
}

// A damaged journal is never played back: said, and put aside, and a write then goes ahead.
TEST(Журнал, ПоврежденныйНеВоспроизводится) {
    const std::function<void(const fs::path&)> порчи[] = {
        [](const fs::path& журнал) { fs::resize_file(журнал, fs::file_size(журнал) - 10); },
        [](const fs::path& журнал) {
            std::fstream f(журнал, std::ios::binary | std::ios::in | std::ios::out);
            f.seekp(40);
            f.put('\x7f');
        },
    };
    for (const auto& испортить : порчи) {
        Состояние состояние;
        Игра игра;
        {
            const Сбой сбой("kill", 2);
            ASSERT_EQ(игра.Выполнить({"apply", "{DIR}", игра.Лист(ЛистВсехВещей())}).Код, 128 + SIGKILL);
        }
        ASSERT_NE(игра.Байты(), игра.файл.Байты);
        const fs::path журнал = игра.путь + ".itemed-journal";
        испортить(журнал);
        const std::vector<std::uint8_t> до = игра.Байты();

        const Итог итог = игра.Выполнить({"index", "{DIR}"});
        EXPECT_EQ(итог.Код, 0) << итог.Сообщения;
        EXPECT_NE(итог.Сообщения.find("Журнал поврежден"), std::string::npos) << итог.Сообщения;
        EXPECT_NE(итог.Сообщения.find("Прежние байты по нему не возвращались"), std::string::npos);
        EXPECT_EQ(игра.Байты(), до);
        EXPECT_FALSE(fs::exists(журнал));
        EXPECT_EQ(ЧислоОтложенных(игра), 1u);
        EXPECT_EQ(игра.Выполнить({"set", "{DIR}", "1", "Доспех=3"}).Код, 0);
    }
}

// A command that only reads opens the save for reading only: it works on a read-only mount.
TEST(Журнал, ЧтениеИПробаНаМонтированииТолькоДляЧтения) {
    Состояние состояние;
    Игра игра;
    ВременнаяПапка точка;
    const МонтированиеТолькоДляЧтения монтирование(игра.папка.Путь(), точка.Путь());
    ASSERT_EQ(монтирование.Отказ(), "");
    const std::string лист = игра.Лист(ЛистВсехВещей());
    for (const std::vector<std::string>& аргументы : {std::vector<std::string>{"index", точка.Строка()},
                                                      {"show", точка.Строка(), "0"},
                                                      {"dump", точка.Строка(), "--csv"},
                                                      {"apply", точка.Строка(), лист, "--dry-run"}}) {
        SCOPED_TRACE(аргументы.front());
        const Итог итог = ЗапуститьВ(игра.папка, аргументы, игра.выводы);
        EXPECT_EQ(итог.Код, 0) << итог.Сообщения;
    }
    const Итог запись = ЗапуститьВ(игра.папка, {"set", точка.Строка(), "1", "Доспех=3"}, игра.выводы);
    EXPECT_EQ(запись.Код, 4) << запись.Сообщения;
    EXPECT_EQ(игра.Байты(), игра.файл.Байты);
}

// A backup killed in the middle of its copy: the save is untouched, and the next backup finds the
// store whole, removes what the killed one left and makes its copy.
TEST(РезервнаяКопия, УбитаяВоВремяКопииНичегоНеОставляет) {
    Состояние состояние;
    Игра игра;
    {
        const Сбой сбой("copy-kill", 0);
        EXPECT_EQ(игра.Выполнить({"backup", "{DIR}"}).Код, 128 + SIGKILL);
    }
    EXPECT_EQ(игра.Байты(), игра.файл.Байты);
    const Итог снова = игра.Выполнить({"backup", "{DIR}"});
    EXPECT_EQ(снова.Код, 0) << снова.Сообщения;
    EXPECT_NE(снова.Сообщения.find("Резервная копия сделана"), std::string::npos) << снова.Сообщения;
    std::size_t копий = 0, временных = 0;
    for (const auto& хранилище : fs::directory_iterator(состояние.папка.Путь() / "itemed" / "backups"))
        for (const auto& файл : fs::directory_iterator(хранилище)) {
            const std::string имя = СтрокаПути(файл.path().filename());
            временных += имя.ends_with(".tmp");
            копий += имя.starts_with("items.000.") && !имя.ends_with(".tmp");
        }
    EXPECT_EQ(копий, 1u);
    EXPECT_EQ(временных, 0u);
    EXPECT_EQ(игра.Байты(), игра.файл.Байты);
    EXPECT_EQ(ЧислоЖурналов(игра), 0u);
}

// The game saves while a backup copies the save: the copy holds the bytes read before, which the
// save no longer holds. No backup is recorded, nothing is left in the store, and the next backup
// copies the save as it is now.
TEST(РезервнаяКопия, ФайлИзменившийсяВоВремяКопииНеЗаписывается) {
    Состояние состояние;
    Игра игра;
    Итог итог;
    {
        const Сбой сбой("grow", 0);
        итог = игра.Выполнить({"backup", "{DIR}"});
    }
    EXPECT_EQ(итог.Код, 4) << итог.Сообщения;
    EXPECT_NE(итог.Сообщения.find("изменился, пока с него делалась копия"), std::string::npos) << итог.Сообщения;
    auto выросший = игра.файл.Байты;
    выросший.push_back('x');
    ASSERT_EQ(игра.Байты(), выросший) << "the game saved";
    const auto Копии = [&] {
        std::vector<fs::path> копии;
        for (const auto& хранилище : fs::directory_iterator(состояние.папка.Путь() / "itemed" / "backups"))
            for (const auto& файл : fs::directory_iterator(хранилище))
                if (СтрокаПути(файл.path().filename()).find("items.000") != std::string::npos)
                    копии.push_back(файл.path());
        return копии;
    };
    EXPECT_TRUE(Копии().empty()) << "neither a backup nor its temporary file";

    const Итог снова = игра.Выполнить({"backup", "{DIR}"});
    EXPECT_EQ(снова.Код, 0) << снова.Сообщения;
    const auto копии = Копии();
    ASSERT_EQ(копии.size(), 1u);
    EXPECT_EQ(ПрочестьВесьФайл(СтрокаПути(копии.front())), выросший);
}

}  // namespace
}  // namespace itemed::test
