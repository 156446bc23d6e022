// Finding saved games inside Wine prefixes: which folders count, which links are followed, the depth
// and time bounds (the time shared among the places), and the item count taken without writing a
// byte. Also the item file's name in any letter case, as the editor opens it (two spellings side by
// side are among the failed openings in open_test.cpp).

#include "common/fake_home.h"
#include "common/system_support.h"
#include "places/save_search.h"
#include "file/item_file_name.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace itemed::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::uint8_t>& ДвеВещи() {
    static const auto байты =
        СобратьФайл({ВещьДляФайла{.Название = "Axe"}, ВещьДляФайла{.Название = "Bow"}}).Байты;
    return байты;
}

void ПоложитьИгру(const fs::path& папка, const std::string& имя = "items.000",
                  const std::vector<std::uint8_t>& байты = ДвеВещи()) {
    fs::create_directories(папка);
    ЗаписатьФайл(папка / имя, байты);
}

std::vector<std::string> Папки(const ИтогПоискаСохранений& итог, const fs::path& от) {
    std::vector<std::string> папки;
    for (const auto& п : итог.Папки) папки.push_back(п.Надпись + " " + п.Папка.lexically_relative(от).string());
    return папки;
}

// A prefix as Wine leaves it: drive_c/users/<name>/Documents is a link to the home's Documents.
TEST(ПоискСохранений, СсылкиWineИТолькоОни) {
    ВременнаяПапка дом, снаружи;
    const fs::path префикс = дом.Путь() / ".wine";
    СделатьПрефикс(префикс, "игрок");
    const fs::path c = префикс / "drive_c";
    fs::create_directories(дом.Путь() / "Documents");
    fs::create_directory_symlink(дом.Путь() / "Documents", c / "users/игрок/Documents");
    fs::create_directory_symlink(дом.Путь(), c / "users/игрок/Мои документы");  // old Wine: the home itself
    fs::create_directory_symlink(снаружи.Путь(), c / "Снаружи");                // any other link out
    fs::create_directory_symlink(снаружи.Путь(), c / "users/игрок/Stuff");      // Wine's place, but not home
    fs::create_directory_symlink("/", префикс / "dosdevices/z:");
    ПоложитьИгру(дом.Путь() / "Documents/My Games/Игра/save1", "ITEMS.000");
    ПоложитьИгру(c / "Program Files/Игра/save/2");
    ПоложитьИгру(снаружи.Путь() / "чужая");
    ПоложитьИгру(дом.Путь() / "в доме");
    fs::create_directories(c / "Program Files/Игра/save/items.000");  // a folder by that name is no game

    const auto итог = НайтиСохранения({{"C: (Wine ~/.wine)", c}}, дом.Путь());
    EXPECT_EQ(Папки(итог, c), (std::vector<std::string>{
                                  "C: (Wine ~/.wine) Program Files/Игра/save/2",
                                  "C: (Wine ~/.wine) users/игрок/Documents/My Games/Игра/save1",
                              }));
    ASSERT_EQ(итог.Папки.size(), 2u);
    EXPECT_EQ(итог.Папки[1].Имена, std::vector<std::string>{"ITEMS.000"});
    EXPECT_FALSE(итог.ПревышенаГлубина);
    EXPECT_FALSE(итог.ПревышеноВремя);
}

TEST(ПоискСохранений, ОбщаяПапкаДвухПрефиксовОдинРаз) {
    ВременнаяПапка дом;
    fs::create_directories(дом.Путь() / "Documents");
    ПоложитьИгру(дом.Путь() / "Documents/save");
    for (const char* имя : {"a", "b"}) {
        СделатьПрефикс(дом.Путь() / имя, "u");
        fs::create_directory_symlink(дом.Путь() / "Documents", дом.Путь() / имя / "drive_c/users/u/Documents");
    }
    const auto итог =
        НайтиСохранения({{"A", дом.Путь() / "a/drive_c"}, {"B", дом.Путь() / "b/drive_c"}}, дом.Путь());
    EXPECT_EQ(Папки(итог, дом.Путь()), std::vector<std::string>{"A a/drive_c/users/u/Documents/save"});
}

TEST(ПоискСохранений, ГраницыГлубиныИВремени) {
    ВременнаяПапка корень;
    fs::path папка = корень.Путь();
    for (int уровень = 1; уровень <= 9; ++уровень) {
        папка /= std::to_string(уровень);
        ПоложитьИгру(папка);
    }
    const auto итог = НайтиСохранения({{"R", корень.Путь()}}, {});
    EXPECT_EQ(итог.Папки.size(), 8u);  // levels 1..8; the ninth is one too deep
    EXPECT_TRUE(итог.ПревышенаГлубина);
    EXPECT_FALSE(итог.ПревышеноВремя);

    // From "1" the deepest folder is level 8: everything is found, the root itself included.
    const auto поровну = НайтиСохранения({{"R", корень.Путь() / "1"}}, {});
    EXPECT_EQ(поровну.Папки.size(), 9u);
    EXPECT_FALSE(поровну.ПревышенаГлубина);

    const auto безВремени = НайтиСохранения({{"R", корень.Путь()}, {"S", корень.Путь()}}, {}, 8,
                                            std::chrono::steady_clock::duration{});
    EXPECT_TRUE(безВремени.Папки.empty());
    EXPECT_TRUE(безВремени.ПревышеноВремя);
    EXPECT_EQ(безВремени.Прерванные, (std::vector<std::string>{"R", "S"}));
}

std::vector<std::string> Надписи(const ИтогПоискаСохранений& итог) {
    std::vector<std::string> надписи;
    for (const auto& п : итог.Папки) надписи.push_back(п.Надпись);
    return надписи;
}

// `записей` entries in `папка`: links to one empty file, the quickest entries to make.
void ЗаполнитьПапку(const fs::path& папка, int записей) {
    fs::create_directories(папка);
    std::ofstream(папка / "0");
    for (int i = 1; i < записей; ++i) fs::create_hard_link(папка / "0", папка / std::to_string(i));
}

// The places share the search's time, each taking what is left divided by the places still to come:
// a place of many folders, or of one folder of very many entries, is stopped at its share and named,
// what it found until then is kept, and every place after it is still walked; what a quick place
// leaves goes to those after it. On the step clock a folder costs a millisecond, and so do 64 entries
// of one; the places share 100 ms.
TEST(ПоискСохранений, МестаДелятВремя) {
    ВременнаяПапка папка;
    // Each place holds a save one level down, read before anything below it.
    const auto место = [&](const std::string& имя, int папок, int записей) {
        const fs::path корень = папка.Путь() / имя;
        ПоложитьИгру(корень / "save");
        for (int i = 0; i < папок; ++i) fs::create_directories(корень / "куча" / std::to_string(i));
        if (записей > 0) ЗаполнитьПапку(корень / "x/широкая", записей);
    };
    for (const char* имя : {"A", "B", "C"}) место(имя, 0, 0);
    место("Много", 300, 0);  // 300 ms
    место("ЕщёМного", 300, 0);
    место("Средне", 50, 0);    // more than a fourth of 100 ms, less than what three quick places leave
    место("Широко", 0, 4000);  // one folder of 62 ms

    const struct Случай {
        const char* Описание;
        std::vector<std::string> Места;
        std::vector<std::string> Прерванные;
    } случаи[] = {
        {"heavy first", {"Много", "A", "B", "C"}, {"Много"}},
        {"heavy last", {"A", "B", "C", "Много"}, {"Много"}},
        {"two heavy", {"Много", "A", "ЕщёМного", "B"}, {"Много", "ЕщёМного"}},
        {"time left over goes on", {"A", "B", "C", "Средне"}, {}},
        {"no more than its share", {"Средне", "A", "B", "C"}, {"Средне"}},
        {"one wide folder", {"Широко", "A", "B", "C"}, {"Широко"}},
        {"time enough", {"A", "B", "C"}, {}},
    };
    for (const Случай& с : случаи) {
        SCOPED_TRACE(с.Описание);
        std::vector<МестоПоиска> места;
        for (const std::string& имя : с.Места) места.push_back({имя, папка.Путь() / имя});
        const auto итог = НайтиСохранения(места, {}, ГлубинаПоискаСохранений,
                                          std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(100),
                                          ЧасыПоШагам());
        EXPECT_EQ(Надписи(итог), с.Места);  // every place's save, the stopped ones' too
        EXPECT_EQ(итог.Прерванные, с.Прерванные);
        EXPECT_EQ(итог.ПревышеноВремя, !с.Прерванные.empty());
    }
}

// A folder that a place was reading when its time ran out is not taken as walked: the next place that
// reaches it (both prefixes link the home's Documents) reads it whole and finds the save below it. On
// the step clock A reaches Documents at about 70 ms of its 100 and would need 62 more for its 4000
// entries; B, with the 100 ms left, gets there in 6 and reads it in the same 62.
TEST(ПоискСохранений, ПапкуПрерванногоМестаЧитаетСледующее) {
    ВременнаяПапка дом;
    const fs::path документы = дом.Путь() / "Documents";
    ЗаполнитьПапку(документы, 4000);
    ПоложитьИгру(документы / "save");
    for (const char* имя : {"a", "b"}) {
        СделатьПрефикс(дом.Путь() / имя, "u");
        fs::create_directory_symlink(документы, дом.Путь() / имя / "drive_c/users/u/Documents");
    }
    for (int i = 0; i < 64; ++i) fs::create_directory(дом.Путь() / "a/drive_c" / std::to_string(i));
    const auto итог = НайтиСохранения(
        {{"A", дом.Путь() / "a/drive_c"}, {"B", дом.Путь() / "b/drive_c"}}, дом.Путь(), ГлубинаПоискаСохранений,
        std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(200), ЧасыПоШагам());
    EXPECT_EQ(Папки(итог, дом.Путь()), std::vector<std::string>{"B b/drive_c/users/u/Documents/save"});
    EXPECT_EQ(итог.Прерванные, std::vector<std::string>{"A"});
}

TEST(ПоискСохранений, СчётВещейНичегоНеПишет) {
    ВременнаяПапка папка;
    ПоложитьИгру(папка.Путь(), "Items.000");
    const std::string путь = (папка.Путь() / "Items.000").string();
    struct stat до {};
    ASSERT_EQ(stat(путь.c_str(), &до), 0);
    const auto счёт = СосчитатьВещи(путь);
    EXPECT_EQ(счёт.Число, 2);
    struct stat после {};
    ASSERT_EQ(stat(путь.c_str(), &после), 0);
    EXPECT_EQ(после.st_mtim.tv_nsec, до.st_mtim.tv_nsec);
    EXPECT_EQ(после.st_mtim.tv_sec, до.st_mtim.tv_sec);
    EXPECT_EQ(ПрочестьВесьФайл(путь), ДвеВещи());

    ПоложитьИгру(папка.Путь(), "damaged", std::vector<std::uint8_t>(100, 'x'));
    const auto повреждён = СосчитатьВещи((папка.Путь() / "damaged").string());
    EXPECT_FALSE(повреждён.Число);
    EXPECT_NE(повреждён.Ошибка.find("поврежден"), std::string::npos);
    const auto нет = СосчитатьВещи((папка.Путь() / "нет").string());
    EXPECT_FALSE(нет.Число);
    EXPECT_FALSE(нет.Ошибка.empty());
}

// As root only a read-only mount stops a write: the count works there, where the editor's own
// read-write open is refused.
TEST(ПоискСохранений, СчётНаФайловойСистемеТолькоДляЧтения) {
    ВременнаяПапка папка, точка;
    ПоложитьИгру(папка.Путь());
    const МонтированиеТолькоДляЧтения монтирование(папка.Путь(), точка.Путь());
    if (!монтирование.Отказ().empty()) GTEST_SKIP() << монтирование.Отказ();
    EXPECT_EQ(СосчитатьВещи(точка.Строка() + "/items.000").Число, 2);
}

// A root that another root's walk reached at its depth bound is still walked whole, and what both
// reach is listed once, under the place that reached it at the smaller depth.
TEST(ПоискСохранений, КореньВнутриДругогоКорняПросматриваетсяЦеликом) {
    ВременнаяПапка корень;
    fs::path глубокий = корень.Путь();
    for (int уровень = 1; уровень <= ГлубинаПоискаСохранений; ++уровень) глубокий /= std::to_string(уровень);
    ПоложитьИгру(глубокий);
    ПоложитьИгру(глубокий / "a/b");
    const auto итог = НайтиСохранения({{"R1", корень.Путь()}, {"R2", глубокий}}, {});
    EXPECT_EQ(Папки(итог, глубокий), (std::vector<std::string>{"R2 .", "R2 a/b"}));
    EXPECT_TRUE(итог.ПревышенаГлубина);
}

// The count looks at the name without following it, and opens nothing but a regular file: a link or
// a FIFO by the item file's name is refused before any open (inotify would see one).
TEST(ПоискСохранений, СчётНеОткрываетСсылкуИУстройство) {
    ВременнаяПапка папка;
    const fs::path канал = папка.Путь() / "fifo";
    ASSERT_EQ(mkfifo(канал.c_str(), 0600), 0);
    ПоложитьИгру(папка.Путь() / "real");
    fs::create_directories(папка.Путь() / "a");
    fs::create_directories(папка.Путь() / "b");
    fs::create_directories(папка.Путь() / "c");
    ASSERT_EQ(mkfifo((папка.Путь() / "a/items.000").c_str(), 0600), 0);
    fs::create_symlink(канал, папка.Путь() / "b/items.000");
    fs::create_symlink(папка.Путь() / "real/items.000", папка.Путь() / "c/items.000");
    const struct Случай {
        const char* Описание;
        fs::path Файл;
        fs::path Наблюдать;
        std::string Причина;
    } случаи[] = {
        {"fifo", папка.Путь() / "a/items.000", папка.Путь() / "a/items.000", "не обычный файл"},
        {"link to a fifo", папка.Путь() / "b/items.000", канал, "ссылк"},
        {"link to a file", папка.Путь() / "c/items.000", папка.Путь() / "real/items.000", "ссылк"},
    };
    for (const Случай& с : случаи) {
        SCOPED_TRACE(с.Описание);
        const int наблюдение = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(наблюдение, 0);
        ASSERT_GE(inotify_add_watch(наблюдение, с.Наблюдать.c_str(), IN_OPEN), 0);
        const auto счёт = СосчитатьВещи(с.Файл);
        EXPECT_FALSE(счёт.Число);
        EXPECT_NE(счёт.Ошибка.find(с.Причина), std::string::npos) << счёт.Ошибка;
        char событие[4096];
        EXPECT_LT(read(наблюдение, событие, sizeof событие), 0) << "the file was opened";
        close(наблюдение);
    }
}

// Counting a huge file stops when the search's time is up: a 2 GiB sparse file holds one item at its
// start and zeros after it.
TEST(ПоискСохранений, СчётОстанавливаетсяВСрок) {
    ВременнаяПапка папка;
    ПоложитьИгру(папка.Путь());
    const fs::path файл = папка.Путь() / "items.000";
    fs::resize_file(файл, std::uintmax_t{2} << 30);
    const auto счёт = СосчитатьВещи(файл, std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
    EXPECT_TRUE(счёт.НетВремени);
    EXPECT_FALSE(счёт.Число);

    ИтогПоискаСохранений итог = НайтиСохранения({{"R", папка.Путь()}}, {});
    ASSERT_EQ(итог.Папки.size(), 1u);
    СосчитатьВещи(итог, std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
    EXPECT_EQ(итог.НеСосчитаны, 1);
    EXPECT_FALSE(итог.Папки[0].Число);
}

// A folder that cannot be read is reported, once however many roads lead to it.
TEST(ПоискСохранений, НепрочитаннаяПапкаНазываетсяОдинРаз) {
    ВременнаяПапка корень;
    const fs::path закрытая = корень.Путь() / "closed";
    ПоложитьИгру(закрытая / "save");
    ПоложитьИгру(корень.Путь() / "open");
    fs::permissions(закрытая, fs::perms::none);
    ИтогПоискаСохранений итог;
    {
        const БезОбходаПрав какПользователь;
        итог = НайтиСохранения({{"R", корень.Путь()}, {"S", закрытая}}, {});
    }
    fs::permissions(закрытая, fs::perms::owner_all);
    EXPECT_EQ(Папки(итог, корень.Путь()), std::vector<std::string>{"R open"});
    ASSERT_EQ(итог.Закрытые.size(), 1u);
    EXPECT_EQ(итог.Закрытые[0].Папка, закрытая);
    EXPECT_EQ(итог.Закрытые[0].Ошибка.Код, EACCES);
}

struct СлучайИмени {
    const char* Имя;
    std::vector<std::string> Файлы;
    std::vector<std::string> Папки;
    std::vector<std::string> Найдены;
};

TEST(ИмяФайлаВещей, ЛюбойРегистр) {
    const СлучайИмени случаи[] = {
        {"none", {"items.001", "items.0000", "xitems.000"}, {}, {}},
        {"lower", {"items.000"}, {}, {"items.000"}},
        {"upper", {"ITEMS.000"}, {}, {"ITEMS.000"}},
        {"mixed", {"Items.000", "readme.txt"}, {}, {"Items.000"}},
        {"several", {"items.000", "ITEMS.000", "Items.000"}, {}, {"ITEMS.000", "Items.000", "items.000"}},
        {"folder_is_not_a_file", {"ITEMS.000"}, {"items.000"}, {"ITEMS.000"}},
    };
    for (const auto& с : случаи) {
        ВременнаяПапка папка;
        for (const auto& ф : с.Файлы) std::ofstream(папка.Путь() / ф) << "x";
        for (const auto& п : с.Папки) fs::create_directory(папка.Путь() / п);
        EXPECT_EQ(ИменаФайлаВещей(папка.Строка()), с.Найдены) << с.Имя;
    }
    EXPECT_TRUE(ИменаФайлаВещей("/нет/такой/папки").empty());
}

}  // namespace
}  // namespace itemed::test
