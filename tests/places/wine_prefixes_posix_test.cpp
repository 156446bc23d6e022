// The Wine prefixes a Linux player's games live in: found in the fixed places of Wine, Steam, Lutris
// and Bottles, named as the player knows them, each once, and nowhere else, within a bound the places
// share.

#include "common/fake_home.h"
#include "places/wine_prefixes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace itemed::test {
namespace {

namespace fs = std::filesystem;

TEST(ПрефиксыWine, ВсеМестаПоПорядкуИКаждыйОдинРаз) {
    const ПоддельныйДом дом;
    const auto найдены = НайтиПрефиксы(дом.ОкружениеДома());
    const auto ждём = дом.Префиксы();
    ASSERT_EQ(найдены.size(), ждём.size());
    for (std::size_t i = 0; i < ждём.size(); ++i) {
        EXPECT_EQ(найдены[i].Надпись, ждём[i].Надпись) << i;
        EXPECT_EQ(найдены[i].Папка, fs::canonical(ждём[i].Папка)) << найдены[i].Надпись;
        EXPECT_EQ(найдены[i].ДискC(), fs::canonical(ждём[i].Папка) / "drive_c");
    }
}

TEST(ПрефиксыWine, ПустойДомИНетДома) {
    ВременнаяПапка пустой;
    EXPECT_TRUE(НайтиПрефиксы({пустой.Путь(), {}, {}}).empty());
    EXPECT_TRUE(НайтиПрефиксы({}).empty());
    // A broken library list and a library that is gone are no reason to fail.
    fs::create_directories(пустой.Путь() / ".local/share/Steam/steamapps");
    std::ofstream(пустой.Путь() / ".local/share/Steam/steamapps/libraryfolders.vdf")
        << "\"libraryfolders\" { \"0\" { \"path\" \"/нет/такой/библиотеки\" } \"1\" { \"path\" \"без конца";
    EXPECT_TRUE(НайтиПрефиксы({пустой.Путь(), {}, {}}).empty());
}

TEST(ПрефиксыWine, XdgDataHomeТожеМестоSteamИBottles) {
    ВременнаяПапка дом, данные;
    СделатьПрефикс(данные.Путь() / "Steam/steamapps/compatdata/70/pfx");
    СделатьПрефикс(данные.Путь() / "bottles/bottles/b1");
    const auto найдены = НайтиПрефиксы({дом.Путь(), данные.Путь(), {}});
    ASSERT_EQ(найдены.size(), 2u);
    EXPECT_EQ(найдены[0].Надпись, "C: (Steam 70)");
    EXPECT_EQ(найдены[1].Надпись, "C: (Bottles: b1)");
}

TEST(ПрефиксыWine, WinePrefixДобавляетсяОдинРазИТолькоПрефикс) {
    const ПоддельныйДом дом;
    const std::size_t всего = дом.Префиксы().size();
    auto окружение = дом.ОкружениеДома();

    ВременнаяПапка свой;
    СделатьПрефикс(свой.Путь() / "игра");
    окружение.WinePrefix = свой.Путь() / "игра";
    auto найдены = ПрефиксыИWinePrefix(окружение);
    ASSERT_EQ(найдены.size(), всего + 1);
    EXPECT_EQ(найдены.back().Надпись, "C: (Wine " + (свой.Путь() / "игра").string() + ")");

    окружение.WinePrefix = дом.Дом() / ".wine/";  // the default prefix once more
    EXPECT_EQ(ПрефиксыИWinePrefix(окружение).size(), всего);
    окружение.WinePrefix = дом.Дом() / "stuff/old/prefix";
    EXPECT_EQ(ПрефиксыИWinePrefix(окружение).back().Надпись, "C: (Wine ~/stuff/old/prefix)");
    окружение.WinePrefix = свой.Путь();  // no drive_c, no system.reg
    EXPECT_EQ(ПрефиксыИWinePrefix(окружение).size(), всего);
}

struct СлучайVdf {
    const char* Имя;
    const char* Текст;
    std::vector<std::string> Библиотеки;
};

TEST(БиблиотекиSteam, РазборСписка) {
    const СлучайVdf случаи[] = {
        {"current",
         R"("libraryfolders"
{
	"0"
	{
		"path"		"/home/p/.local/share/Steam"
		"label"		""
		"apps" { "228980" "1" }
	}
	"1" { "path" "/mnt/games/SteamLibrary" "contentid" "5" }
})",
         {"/home/p/.local/share/Steam", "/mnt/games/SteamLibrary"}},
        {"old",
         R"("LibraryFolders" { "TimeNextStatsReport" "1700000000" "ContentStatsID" "-1" "1" "/mnt/old" })",
         {"/mnt/old"}},
        {"escapes_and_comments",
         "// comment \"path\" \"/no\"\n"
         "\"libraryfolders\" { \"0\" { \"path\" \"/a\\\\b \\\"c\\\"\" } }",
         {"/a\\b \"c\""}},
        {"path_outside_numbered_block",
         R"("libraryfolders" { "path" "/no" "x" { "path" "/no2" } "0" { "apps" { "path" "/no3" } } })",
         {}},
        {"empty", "", {}},
        {"truncated", R"("libraryfolders" { "0" { "path" "/a" } "1" { "path" )", {"/a"}},
    };
    for (const auto& с : случаи) {
        std::vector<std::string> найдены;
        for (const auto& п : БиблиотекиSteam(с.Текст)) найдены.push_back(п.string());
        EXPECT_EQ(найдены, с.Библиотеки) << с.Имя;
    }
}

TEST(ПрефиксыWine, ТильдаТолькоДляДомашнейПапки) {
    const struct {
        const char* Путь;
        const char* Надпись;
    } случаи[] = {
        {"/home/p/.wine", "~/.wine"},         {"/home/p", "~"},           {"/home/p/", "~"},
        {"/home/pp/.wine", "/home/pp/.wine"}, {"/opt/wine", "/opt/wine"},
    };
    for (const auto& с : случаи) EXPECT_EQ(СТильдой(с.Путь, "/home/p"), с.Надпись) << с.Путь;
    EXPECT_EQ(СТильдой("/x", "/"), "/x");
}

// A ~/Games holding very many folders (not Lutris' alone) is looked through only as far as the bound
// lets: the fixed places (Wine, Steam, Bottles) are found all the same, in the usual order, and the
// bound says it stopped the look.
TEST(ПрефиксыWine, ОгромнаяПапкаGamesНеМешаетИзвестнымМестам) {
    const ПоддельныйДом дом;
    for (int i = 0; i < 300; ++i) fs::create_directory(дом.Дом() / "Games" / ("папка " + std::to_string(i)));
    struct Случай {
        const char* Описание;
        ГраницаПрефиксов Граница;
    };
    ГраницаПрефиксов папок;
    папок.Папок = 100;
    ГраницаПрефиксов срок;
    срок.Срок = std::chrono::steady_clock::now();
    for (Случай с : {Случай{"count", папок}, Случай{"time", срок}}) {
        SCOPED_TRACE(с.Описание);
        std::vector<std::string> надписи;
        for (const auto& п : НайтиПрефиксы(дом.ОкружениеДома(), с.Граница)) надписи.push_back(п.Надпись);
        EXPECT_TRUE(с.Граница.Неполно);
        std::vector<std::string> известные;
        for (const auto& п : дом.Префиксы())
            if (!п.Надпись.starts_with("C: (Lutris")) известные.push_back(п.Надпись);
        std::erase_if(надписи, [](const std::string& н) { return н.starts_with("C: (Lutris"); });
        EXPECT_EQ(надписи, известные);
    }
    ГраницаПрефиксов просторная;
    EXPECT_EQ(НайтиПрефиксы(дом.ОкружениеДома(), просторная).size(), дом.Префиксы().size());
    EXPECT_FALSE(просторная.Неполно);
}

// Steam's compatdata, Bottles' places and ~/Games share the look's bound in turn: one of 500 folders
// is stopped at its share and said to be, the others are looked through all the same (40 more bottles
// and 40 more Lutris prefixes take more steps than a look always may, so a look that took more than
// its share would leave the next one short), and the whole look ends at the bound. On the step clock
// each step past a look's first ШаговВсегда costs a millisecond; the bound is 300 ms, and 500 folders
// take 500.
TEST(ПрефиксыWine, МестаДелятВремяПоиска) {
    const std::string compatdata = ".local/share/Steam/steamapps/compatdata",
                      бутылки = ".local/share/bottles/bottles";
    const struct Случай {
        const char* Описание;
        std::vector<std::string> Огромные;  // given 500 folders that are no prefixes
        bool Steam, Bottles, Games;         // the looks the bound stops
    } случаи[] = {
        {"steam", {compatdata}, true, false, false},
        {"bottles", {бутылки}, false, true, false},
        {"games", {"Games"}, false, false, true},
        {"all", {compatdata, бутылки, "Games"}, true, true, true},
    };
    for (const Случай& с : случаи) {
        SCOPED_TRACE(с.Описание);
        const ПоддельныйДом дом;
        std::vector<std::string> ждём;
        for (const auto& п : дом.Префиксы()) ждём.push_back(п.Надпись);
        for (int i = 0; i < 40; ++i) {
            const std::string имя = "игра " + std::to_string(100 + i);
            СделатьПрефикс(дом.Дом() / бутылки / имя);
            ждём.push_back("C: (Bottles: " + имя + ")");
            СделатьПрефикс(дом.Дом() / "Games" / имя);
            ждём.push_back("C: (Lutris: " + имя + ")");
        }
        for (const std::string& папка : с.Огромные)
            for (int i = 0; i < 500; ++i) fs::create_directory(дом.Дом() / папка / std::to_string(100000 + i));

        ГраницаПрефиксов граница;
        граница.Часы = ЧасыПоШагам();
        граница.Срок = std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(300);
        std::vector<std::string> надписи;
        for (const auto& п : НайтиПрефиксы(дом.ОкружениеДома(), граница)) надписи.push_back(п.Надпись);
        EXPECT_EQ(граница.НеполноSteam, с.Steam);
        EXPECT_EQ(граница.НеполноBottles, с.Bottles);
        EXPECT_EQ(граница.Неполно, с.Games);
        EXPECT_LE(граница.Часы(), граница.Срок + std::chrono::milliseconds(10));
        // Every look the bound did not stop found all its prefixes.
        const auto остановлен = [&](const std::string& надпись) {
            return (с.Steam && надпись.starts_with("C: (Steam")) ||
                   (с.Bottles && надпись.starts_with("C: (Bottles")) ||
                   (с.Games && надпись.starts_with("C: (Lutris"));
        };
        std::erase_if(надписи, остановлен);
        std::erase_if(ждём, остановлен);
        std::sort(надписи.begin(), надписи.end());
        std::sort(ждём.begin(), ждём.end());
        EXPECT_EQ(надписи, ждём);
    }
}

}  // namespace
}  // namespace itemed::test
