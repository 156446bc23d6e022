// `itemed-cli saves`: the save folders inside a fake home's Wine prefixes (and $WINEPREFIX), or inside
// the folders named, with their item counts; and the item file found in any letter case.

#include "cli/commands.h"
#include "common/fake_home.h"
#include "common/system_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace itemed::test {
namespace {

namespace fs = std::filesystem;

struct Итог {
    int Код;
    std::string Вывод;
    std::string Сообщения;
};

Итог Выполнить(const std::vector<std::string>& аргументы) {
    std::ostringstream вывод, сообщения;
    const int код = cli::Выполнить(аргументы, вывод, сообщения);
    return {код, вывод.str(), сообщения.str()};
}

void ПоложитьИгру(const fs::path& папка, const std::string& имя, int вещей) {
    std::vector<ВещьДляФайла> вещи(static_cast<std::size_t>(вещей), ВещьДляФайла{.Название = "Axe"});
    const auto байты = СобратьФайл(вещи).Байты;
    fs::create_directories(папка);
    ЗаписатьФайл(папка / имя, байты);
}

// The fake home with saved games in three of its prefixes.
struct ДомСИграми {
    ПоддельныйДом дом;
    ОкружениеПоддельногоДома окружение{дом};
    fs::path документы = дом.Дом() / "Documents/My Games/Игра/save1";
    fs::path steam = дом.ПрефиксSteam() / "drive_c/users/steamuser/AppData/Roaming/Игра/save2";
    fs::path бутылка = дом.Дом() / ".local/share/bottles/bottles/Игры/drive_c/Games/save3";

    ДомСИграми() {
        fs::create_directories(дом.Дом() / "Documents");
        fs::create_directory_symlink(дом.Дом() / "Documents", дом.Дом() / ".wine/drive_c/users/игрок/Documents");
        ПоложитьИгру(документы, "ITEMS.000", 3);
        ПоложитьИгру(steam, "items.000", 2);
        ПоложитьИгру(бутылка, "items.000", 1);
        ПоложитьИгру(бутылка, "Items.000", 1);
    }
};

TEST(КомандаSaves, ПапкиВПрефиксахДома) {
    ДомСИграми игры;
    const auto итог = Выполнить({"saves"});
    EXPECT_EQ(итог.Код, cli::КодГотово) << итог.Сообщения;
    const fs::path wine = игры.дом.Дом() / ".wine/drive_c/users/игрок/Documents/My Games/Игра/save1";
    EXPECT_EQ(итог.Вывод,
              "prefix\tfolder\titems\n"
              "C: (Wine ~/.wine)\t" +
                  wine.string() +
                  "\t3\n"
                  "C: (Steam 12345)\t" +
                  игры.steam.string() +
                  "\t2\n"
                  "C: (Bottles: Игры)\t" +
                  игры.бутылка.string() + "\t?\n");
    EXPECT_NE(итог.Сообщения.find("Items.000, items.000"), std::string::npos) << итог.Сообщения;
    EXPECT_EQ(итог.Сообщения.find("глубже"), std::string::npos);
}

TEST(КомандаSaves, JsonИWinePrefix) {
    ДомСИграми игры;
    ВременнаяПапка своя;
    СделатьПрефикс(своя.Путь());
    ПоложитьИгру(своя.Путь() / "drive_c/save4", "items.000", 4);
    ПеременнаяОкружения wine("WINEPREFIX", своя.Строка().c_str());

    const auto итог = Выполнить({"saves", "--json"});
    EXPECT_EQ(итог.Код, cli::КодГотово) << итог.Сообщения;
    const auto массив = nlohmann::json::parse(итог.Вывод);
    ASSERT_EQ(массив.size(), 4u);
    EXPECT_EQ(массив[1]["prefix"], "C: (Steam 12345)");
    EXPECT_EQ(массив[1]["folder"], игры.steam.string());
    EXPECT_EQ(массив[1]["files"], nlohmann::json::array({"items.000"}));
    EXPECT_EQ(массив[1]["items"], 2);
    EXPECT_TRUE(массив[2]["items"].is_null());
    EXPECT_EQ(массив[2]["files"].size(), 2u);
    EXPECT_TRUE(массив[2]["error"].is_string());
    EXPECT_EQ(массив[3]["prefix"], "C: (Wine " + своя.Строка() + ")");
    EXPECT_EQ(массив[3]["items"], 4);
}

TEST(КомандаSaves, УказанныеПапки) {
    ДомСИграми игры;
    ВременнаяПапка своя;
    ПоложитьИгру(своя.Путь() / "a/b", "iTeMs.000", 5);
    const auto итог = Выполнить({"saves", (игры.дом.ПрефиксSteam() / "drive_c/users").string(), своя.Строка()});
    EXPECT_EQ(итог.Код, cli::КодГотово) << итог.Сообщения;
    EXPECT_EQ(итог.Вывод,
              "prefix\tfolder\titems\n"
              "C: (Steam 12345)\t" +
                  игры.steam.string() + "\t2\n" + своя.Строка() + "\t" + (своя.Путь() / "a/b").string() + "\t5\n");

    // A prefix named as the root is searched from its C: drive.
    const auto префикс = Выполнить({"saves", игры.дом.ПрефиксSteam().string()});
    EXPECT_EQ(префикс.Вывод,
              "prefix\tfolder\titems\nC: (Steam 12345)\t" +
                  (игры.дом.ПрефиксSteam() / "drive_c/users/steamuser/AppData/Roaming/Игра/save2").string() +
                  "\t2\n");
}

TEST(КомандаSaves, НичегоНеНайденоИГраница) {
    ДомСИграми игры;
    ВременнаяПапка пустая;
    fs::path глубоко = пустая.Путь();
    for (int i = 0; i < 10; ++i) глубоко /= "d";
    fs::create_directories(глубоко);
    const auto итог = Выполнить({"saves", пустая.Строка()});
    EXPECT_EQ(итог.Код, cli::КодНеНайдено);
    EXPECT_NE(итог.Сообщения.find("не найдены"), std::string::npos) << итог.Сообщения;
    EXPECT_NE(итог.Сообщения.find("не заходил глубже 8"), std::string::npos) << итог.Сообщения;

    ВременнаяПапка безПрефиксов;
    ПеременнаяОкружения home("HOME", безПрефиксов.Строка().c_str());
    const auto нет = Выполнить({"saves"});
    EXPECT_EQ(нет.Код, cli::КодНеНайдено);
    EXPECT_NE(нет.Сообщения.find("Префиксы Wine не найдены"), std::string::npos) << нет.Сообщения;
    EXPECT_EQ(Выполнить({"saves", "/нет/такой/папки"}).Код, cli::КодИспользование);
}

// Counting stays within the search's time: of six sparse item files of 2 GiB (the largest a scan reads
// to the end; about a second each where zeros come at memory speed, so more than the search's 2 s in
// all) the last ones are left at `?`, and the notice says why; a folder that cannot be read is named
// once, with the reason.
TEST(КомандаSaves, СчётВСрокИНепрочитанныеПапки) {
    ДомСИграми игры;
    std::vector<fs::path> огромные;
    for (int i = 0; i < 6; ++i) {
        огромные.push_back(игры.дом.Дом() / (".wine/drive_c/huge" + std::to_string(i)));
        ПоложитьИгру(огромные.back(), "items.000", 1);
        fs::resize_file(огромные.back() / "items.000", std::uintmax_t{2} << 30);
    }
    const fs::path закрытая = игры.дом.Дом() / ".wine/drive_c/closed";
    ПоложитьИгру(закрытая / "save", "items.000", 1);
    fs::permissions(закрытая, fs::perms::none);
    Итог итог;
    {
        const БезОбходаПрав какПользователь;
        итог = Выполнить({"saves"});
    }
    fs::permissions(закрытая, fs::perms::owner_all);
    EXPECT_EQ(итог.Код, cli::КодГотово) << итог.Сообщения;
    EXPECT_TRUE(std::any_of(огромные.begin(), огромные.end(), [&](const fs::path& п) {
        return итог.Вывод.find(п.string() + "\t?\n") != std::string::npos;
    })) << итог.Вывод;
    EXPECT_NE(итог.Сообщения.find("с: вещи не сосчитаны в "), std::string::npos) << итог.Сообщения;
    const std::string закрыта = "Не удалось прочесть папку\n" + закрытая.string() + "\n(нет прав доступа";
    EXPECT_NE(итог.Сообщения.find(закрыта), std::string::npos) << итог.Сообщения;
    EXPECT_EQ(итог.Сообщения.find(закрыта), итог.Сообщения.rfind(закрыта)) << "named once";
}

// The prefixes share the search's time: one whose folders are slow to read is stopped at its share
// and named at the end as the prefix column lists it, and the saves of the other prefixes are still
// found and counted. Its folders lie 150 levels below /, where resolving a path takes about a
// millisecond, so its 1500 take seconds; each other prefix needs a few milliseconds of a share of
// about a quarter of a second.
TEST(КомандаSaves, МедленныйПрефиксНеЗаслоняетДругие) {
    ДомСИграми игры;
    ВременнаяПапка далеко;
    fs::path глубокий = fs::canonical(далеко.Путь());
    for (int i = 0; i < 150; ++i) глубокий /= "d";
    СделатьПрефикс(глубокий, "игрок");
    ПоложитьИгру(глубокий / "drive_c/save", "items.000", 7);  // read before its time runs out
    for (int i = 0; i < 1500; ++i) fs::create_directories(глубокий / "drive_c/куча" / std::to_string(i));
    fs::remove_all(игры.дом.Дом() / ".wine");
    fs::create_directory_symlink(глубокий, игры.дом.Дом() / ".wine");

    const auto итог = Выполнить({"saves"});
    EXPECT_EQ(итог.Код, cli::КодГотово) << итог.Сообщения;
    for (const std::string& строка : {"C: (Wine ~/.wine)\t" + (глубокий / "drive_c/save").string() + "\t7\n",
                                      "C: (Steam 12345)\t" + игры.steam.string() + "\t2\n",
                                      "C: (Bottles: Игры)\t" + игры.бутылка.string() + "\t?\n"})
        EXPECT_NE(итог.Вывод.find(строка), std::string::npos) << строка << итог.Вывод;
    EXPECT_NE(итог.Сообщения.find("За 2 с, отведенные на поиск, просмотрены не все папки в этих местах:\n"
                                  "C: (Wine ~/.wine)\n"),
              std::string::npos)
        << итог.Сообщения;
    EXPECT_EQ(итог.Сообщения.find("C: (Steam"), std::string::npos) << итог.Сообщения;
    EXPECT_EQ(итог.Сообщения.find("C: (Bottles"), std::string::npos) << итог.Сообщения;
}

// A note naming a path with a line feed in it stays one line, the line feed escaped.
TEST(КомандаSaves, ЗаметкаСПереводомСтрокиВПутиОднойСтрокой) {
    ДомСИграми игры;
    ВременнаяПапка папка;
    const fs::path странный = папка.Путь() / "a\nb";
    fs::create_directory(странный);
    ПеременнаяОкружения wine("WINEPREFIX", странный.c_str());
    const auto итог = Выполнить({"saves"});
    EXPECT_NE(итог.Сообщения.find("WINEPREFIX=" + папка.Строка() + "/a\\nb не префикс Wine"), std::string::npos)
        << итог.Сообщения;
}

TEST(ИмяФайлаВКоманднойСтроке, ЛюбойРегистрИОтказПриНескольких) {
    ВременнаяПапка папка;
    ПоложитьИгру(папка.Путь(), "ITEMS.000", 3);
    const auto одна = Выполнить({"index", папка.Строка()});
    EXPECT_EQ(одна.Код, cli::КодГотово) << одна.Сообщения;
    EXPECT_EQ(одна.Вывод, "3\n");

    ПоложитьИгру(папка.Путь(), "items.000", 2);
    const auto две = Выполнить({"index", папка.Строка()});
    EXPECT_EQ(две.Код, 2);
    EXPECT_NE(две.Сообщения.find("ITEMS.000, items.000"), std::string::npos) << две.Сообщения;
}

}  // namespace
}  // namespace itemed::test
