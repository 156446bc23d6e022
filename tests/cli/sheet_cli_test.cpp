// The spreadsheet round trip and the comparison of saves, run as the user runs them: `dump --csv`
// and `--json` read back by `apply` however a spreadsheet program or jq saved them; refusals that
// leave the file as it was; `diff` of folders, item files and backups.

#include "cli_test_support.h"
#include "common/case_names.h"
#include "common/code_page.h"
#include "common/fake_home.h"
#include "common/item_fixture.h"
#include "common/system_support.h"
#include "sheet/sheet.h"
#include "file/record.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace itemed::test {
namespace {

// Three items: a sword with its damage, a shield, and an amulet with a value the editor only shows.
std::vector<ВещьДляФайла> ВещиЛиста() {
    ВещьДляФайла меч{Cp("Меч Света"), 24};
    меч.СУроном(5, 12).С(Р("КолГемм"), 2).С(Р("Атака"), 10).С(Р("ТребСила"), 20);
    ВещьДляФайла щит{Cp("Щит")};
    щит.С(Р("Доспех"), 7).С(Р("НачПрочность"), 60);
    ВещьДляФайла амулет{Cp("Амулет")};
    амулет.С(Р("Жизнь"), 0x80000001u).С(Р("Магия"), 4);
    return {меч, щит, амулет};
}

// The rows of a CSV text, read by the program's own sheet reader.
std::vector<std::vector<std::string>> Строки(const std::string& csv) {
    std::size_t позиция = 0;
    ЧтецЛиста чтец([&](char* куда, std::size_t размер) {
        const std::size_t n = std::min(размер, csv.size() - позиция);
        std::copy_n(csv.data() + позиция, n, куда);
        позиция += n;
        return n;
    });
    std::vector<std::vector<std::string>> итог;
    std::vector<std::string> заголовок;
    for (int с = 0; с < ЧислоСтолбцов; ++с) заголовок.emplace_back(ИмяСтолбца(с));
    итог.push_back(заголовок);
    СтрокаЛиста строка;
    while (чтец.Следующая(строка)) {
        std::vector<std::string> ячейки;
        for (int с = 0; с < ЧислоСтолбцов; ++с) ячейки.emplace_back(строка.Ячейка(с));
        итог.push_back(ячейки);
    }
    EXPECT_FALSE(чтец.Ошибка());
    return итог;
}

struct Способ {
    const char* Имя;
    char Разделитель;
    bool Bom;
    const char* КонецСтроки;
};
void PrintTo(const Способ& с, std::ostream* os) { *os << с.Имя; }

std::string Сохранить(const std::vector<std::vector<std::string>>& строки, const Способ& с) {
    std::string итог = с.Bom ? "\xEF\xBB\xBF" : "";
    for (const auto& строка : строки) {
        for (std::size_t k = 0; k < строка.size(); ++k) {
            if (k) итог += с.Разделитель;
            const std::string& т = строка[k];
            if (т.find_first_of(std::string{с.Разделитель, '"', '\r', '\n'}) == std::string::npos) {
                итог += т;
                continue;
            }
            итог += '"';
            for (char c : т) итог += c == '"' ? std::string("\"\"") : std::string(1, c);
            итог += '"';
        }
        итог += с.КонецСтроки;
    }
    return итог;
}

const std::string Новое = "Меч \"Тьмы\", новый";

// ---- dump --csv ---------------------------------------------------------------------------------

TEST(Таблица, DumpCsvСBomCrlfИРасшифрованнымУроном) {
    Игра игра(ВещиЛиста());
    const Итог итог = игра.Выполнить({"dump", "{DIR}", "--csv"});
    ASSERT_EQ(итог.Код, 0) << итог.Сообщения;
    std::string заголовок = "\xEF\xBB\xBFindex,number,name";
    for (const auto& п : Параметры) (заголовок += ',') += п.Ключ;
    // Each row ends with the fingerprint of its item's bytes: 16 letters a-p, one per item.
    const std::regex строкаСОтпечатком(",([a-p]{16})\r\n");
    std::set<std::string> отпечатки;
    for (auto it = std::sregex_iterator(итог.Вывод.begin(), итог.Вывод.end(), строкаСОтпечатком);
         it != std::sregex_iterator(); ++it)
        отпечатки.insert((*it)[1]);
    EXPECT_EQ(отпечатки.size(), 3u);
    EXPECT_EQ(std::regex_replace(итог.Вывод, строкаСОтпечатком, ",F\r\n"),
              заголовок + ",fingerprint\r\n" +
                  "0,521,Меч Света,0,12,5,2,0,0,0,0,10,0,0,0,0,0,0,0,0,0,0,0,20,0,0,0,F\r\n"
                  "1,522,Щит,7,0,0,0,60,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,F\r\n"
                  "2,523,Амулет,0,0,0,0,0,0,2147483649,4,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,F\r\n");
    // The JSON carries the same fingerprints.
    const auto j = nlohmann::json::parse(игра.Выполнить({"dump", "{DIR}", "--json"}).Вывод);
    std::set<std::string> вJson;
    for (const auto& вещь : j) вJson.insert(вещь["fingerprint"].get<std::string>());
    EXPECT_EQ(вJson, отпечатки);
}

// ---- apply: the round trip ----------------------------------------------------------------------

class КругЧерезТаблицу : public ::testing::TestWithParam<Способ> {};

// The sheet of dump --csv, changed and saved as a spreadsheet program saves it, written back by
// apply: the file holds what `set` would have written, and dump shows the changes.
TEST_P(КругЧерезТаблицу, ApplyПишетТоЖеЧтоSet) {
    Игра игра(ВещиЛиста());
    const Итог дамп = игра.Выполнить({"dump", "{DIR}", "--csv"});
    ASSERT_EQ(дамп.Код, 0);
    auto строки = Строки(дамп.Вывод);
    ASSERT_EQ(строки.size(), 4u);
    строки[1][СтолбецНазвания] = Новое;
    строки[1][ПервыйСтолбецПоля + Р("МинУрон")] = "6";
    строки[2][ПервыйСтолбецПоля + Р("Доспех")] = "9";
    строки[3][ПервыйСтолбецПоля + Р("Магия")] = "";               // an emptied cell keeps the value
    std::swap(строки[1], строки[3]);                              // rows in any order
    for (auto& строка : строки) std::swap(строка[0], строка[5]);  // columns in any order

    const Итог итог = игра.Выполнить({"apply", "{DIR}", игра.Лист(Сохранить(строки, GetParam()))});
    ASSERT_EQ(итог.Код, 0) << итог.Сообщения;
    EXPECT_EQ(итог.Вывод, "Изменено вещей: 2, значений: 3\n");
    EXPECT_EQ(итог.Сообщения, "");

    Игра какSet(ВещиЛиста());
    ASSERT_EQ(какSet.Выполнить({"set", "{DIR}", "0", "--name", Новое, "МинУрон=6"}).Код, 0);
    ASSERT_EQ(какSet.Выполнить({"set", "{DIR}", "1", "Доспех=9"}).Код, 0);
    EXPECT_EQ(игра.Байты(), какSet.Байты());
}

INSTANTIATE_TEST_SUITE_P(Случаи, КругЧерезТаблицу,
                         ::testing::Values(Способ{"CommaBomCrlf", ',', true, "\r\n"},
                                           Способ{"CommaLf", ',', false, "\n"},
                                           Способ{"SemicolonBomCrlf", ';', true, "\r\n"},
                                           Способ{"SemicolonNoBomCrlf", ';', false, "\r\n"},
                                           Способ{"SemicolonLf", ';', false, "\n"}),
                         ИмяИзСлучая{});

// The JSON of dump --json, changed as jq changes it, through standard input.
TEST(КругЧерезJson, ПравкаКакJqЧерезСтандартныйВвод) {
    Игра игра(ВещиЛиста());
    const Итог дамп = игра.Выполнить({"dump", "{DIR}", "--json"});
    ASSERT_EQ(дамп.Код, 0);
    auto j = nlohmann::json::parse(дамп.Вывод);
    for (auto& вещь : j) вещь["values"]["Атака"] = вещь["values"]["Атака"].get<int>() + 5;
    std::string поток;  // as `jq -c '.[]'` prints it
    for (const auto& вещь : j) поток += вещь.dump() + "\n";
    const std::string лист = игра.Лист(поток);
#ifdef _WIN32
    const Итог итог = игра.Выполнить({"apply", "{DIR}", лист});
#else
    // Through standard input, as `... | itemed-cli apply DIR -` runs.
    Итог итог;
    const std::string команда = std::string("exec '") + ITEMED_CLI_PATH + "' apply '" + игра.папка.Строка() +
                                "' - < '" + игра.выводы.Строка() + "/sheet'";
    итог.Код = ЗапуститьПрограмму("/bin/sh", {"-c", команда}, игра.выводы.Путь() / "stdout.txt",
                                  игра.выводы.Путь() / "stderr.txt");
    итог.Вывод = ПрочестьТекст(игра.выводы.Путь() / "stdout.txt");
    итог.Сообщения = ПрочестьТекст(игра.выводы.Путь() / "stderr.txt");
#endif
    ASSERT_EQ(итог.Код, 0) << итог.Сообщения;
    EXPECT_EQ(итог.Вывод, "Изменено вещей: 3, значений: 3\n");
    const auto после = nlohmann::json::parse(игра.Выполнить({"dump", "{DIR}", "--json"}).Вывод);
    for (std::size_t i = 0; i < после.size(); ++i)
        EXPECT_EQ(после[i]["values"]["Атака"], j[i]["values"]["Атака"]) << i;
    EXPECT_EQ(после[2]["values"]["Жизнь"], 2147483649LL);  // the read-only value kept
}

// ---- apply: the dry run and the refusals --------------------------------------------------------

const std::string ЗаголовокЛиста = "index;number;name;Доспех;МинУрон;МаксУрон;Жизнь;КолГемм\r\n";

TEST(Проба, DryRunВыводитКаждоеИзменениеИНичегоНеПишет) {
    Игра игра(ВещиЛиста());
    const Итог итог =
        игра.Выполнить({"apply", "{DIR}",
                        игра.Лист(ЗаголовокЛиста + "0;521;\"Меч; \"\"Тьмы\"\"\";;6;;;99\r\n1;522;Щит;8\r\n"
                                                   "2;523;Амулет;;;;2147483649\r\n"),
                        "--dry-run"});
    EXPECT_EQ(итог.Код, 0) << итог.Сообщения;
    EXPECT_EQ(итог.Вывод,
              "0\t521\tname\tМеч Света\tМеч; \"Тьмы\"\n"
              "0\t521\tМинУрон\t5\t6\n"
              "0\t521\tКолГемм\t2\t5\n"
              "1\t522\tДоспех\t7\t8\n");
    EXPECT_EQ(итог.Сообщения, "Индекс 0, поле КолГемм: 99 больше предела, записано 5\n");
    EXPECT_EQ(игра.Байты(), игра.файл.Байты);
}

// Values cut to their limits are listed like refusals: the first 20, then how many more.
TEST(Проба, СрезыПервые20ИЧислоОстальных) {
    std::vector<ВещьДляФайла> вещи(30, ВещьДляФайла{.Название = "Cap"});
    std::string строки;
    for (int i = 0; i < 30; ++i) строки += std::to_string(i) + ";" + std::to_string(521 + i) + ";;;;;;99\r\n";
    Игра игра(вещи);
    const Итог итог = игра.Выполнить({"apply", "{DIR}", игра.Лист(ЗаголовокЛиста + строки)});
    EXPECT_EQ(итог.Код, 0) << итог.Сообщения;
    EXPECT_EQ(итог.Вывод, "Изменено вещей: 30, значений: 30\n");
    std::string ожидаемые;
    for (int i = 0; i < 20; ++i)
        ожидаемые += "Индекс " + std::to_string(i) + ", поле КолГемм: 99 больше предела, записано 5\n";
    EXPECT_EQ(итог.Сообщения, ожидаемые + "... и еще значений: 10\n");
}

struct СлучайОтказа {
    const char* Имя;
    std::string Строки;  // after the header
    std::vector<std::string> Аргументы;
    int Код;
    std::string Сообщения;
};
void PrintTo(const СлучайОтказа& с, std::ostream* os) { *os << с.Имя; }

class ОтказТаблицы : public ::testing::TestWithParam<СлучайОтказа> {};

// Nothing of a refused sheet is written, not even its good rows, and every refused row is listed.
TEST_P(ОтказТаблицы, НичегоНеЗаписаноКаждаяСтрокаНазвана) {
    const auto& с = GetParam();
    Игра игра(ВещиЛиста());
    std::vector<std::string> аргументы{"apply", "{DIR}", игра.Лист(ЗаголовокЛиста + с.Строки)};
    аргументы.insert(аргументы.end(), с.Аргументы.begin(), с.Аргументы.end());
    const Итог итог = игра.Выполнить(аргументы);
    EXPECT_EQ(итог.Код, с.Код);
    EXPECT_EQ(итог.Вывод, "");
    std::string сообщения = с.Сообщения;
    if (const auto где = сообщения.find("{SHEET}"); где != std::string::npos)
        сообщения.replace(где, 7, игра.выводы.Строка() + "/sheet");
    EXPECT_EQ(итог.Сообщения, сообщения);
    EXPECT_EQ(игра.Байты(), игра.файл.Байты);
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, ОтказТаблицы,
    ::testing::Values(
        СлучайОтказа{"EveryRefusedRow",
                     "0;521;;;6\r\n1;522;;abc\r\n1;600;;5\r\n2;523;;;;;5\r\n5;526\r\n1;522;Щит щит\r\n",
                     {},
                     5,
                     "Строка 3, индекс 1, поле Доспех: Введено недопустимое значение в окнеДоспех\n"
                     "Строка 4, индекс 1, поле number: У вещи с индексом 1 номер 522, а в строке 600: номер вещи "
                     "всегда 521 + индекс, так что строка не из листа dump или изменена в нем\n"
                     "Строка 5, индекс 2, поле Жизнь: Поле Жизнь у этой вещи изменить нельзя. Значение только для "
                     "показа: редактор его не записывает\n"
                     "Строка 6, поле index: В файле нет вещи с индексом 5 (индексы от 0 до 2): лист от другого "
                     "сохранения?\n"
                     "Строка 7, индекс 1, поле index: Вещь с индексом 1 уже есть в строке 3\n"
                     "Ничего не записано: отвергнуто строк: 5.\n"},
        СлучайОтказа{"DryRunRefused",
                     "1;522;Щиток\r\n",
                     {"--dry-run"},
                     5,
                     "Строка 2, индекс 1, поле name: Название длиннее поля в файле: не более 3 знаков\n"
                     "Ничего не записано: отвергнуто строк: 1.\n"},
        СлучайОтказа{"SheetUnreadable",
                     "1;522;\"Щит\r\n",
                     {},
                     2,
                     "Таблица {SHEET}, строка 2: Кавычка, открытая в этой строке, не закрыта до конца файла\n"
                     "Ничего не записано.\n"}),
    ИмяИзСлучая{});

// ---- set and apply: what a box cannot take ----------------------------------------------------------

struct СлучайПоля {
    const char* Имя;
    int Индекс;
    std::string Столбец;  // a field's key, or "name"
    std::string Текст;
    std::string Отказ;  // the words of the refusal; empty: taken, and nothing changes
};
void PrintTo(const СлучайПоля& с, std::ostream* os) { *os << с.Имя; }

class ПолеНеПримет : public ::testing::TestWithParam<СлучайПоля> {};

// The same value for the same box: `set` and a sheet's row through `apply` refuse it with the same
// words and exit code, or both take it; a disabled or read-only box's shown value changes nothing.
TEST_P(ПолеНеПримет, SetИApplyОдинаково) {
    const auto& с = GetParam();
    const bool название = с.Столбец == "name";
    Игра игра(ВещиЛиста());
    std::vector<std::string> аргументы{"set", "{DIR}", std::to_string(с.Индекс)};
    if (название)
        аргументы.insert(аргументы.end(), {"--name", с.Текст});
    else
        аргументы.push_back(с.Столбец + "=" + с.Текст);
    const Итог set = игра.Выполнить(аргументы);
    EXPECT_EQ(set.Код, с.Отказ.empty() ? 0 : 5);
    EXPECT_EQ(set.Сообщения, (с.Отказ.empty() ? "Параметры записаны" : с.Отказ) + "\n");
    EXPECT_EQ(игра.Байты(), игра.файл.Байты);

    const std::string лист = "index;number;name" + (название ? "" : ";" + с.Столбец) + "\r\n" +
                             std::to_string(с.Индекс) + ";" + std::to_string(521 + с.Индекс) + ";" +
                             (название ? "" : ";") + с.Текст + "\r\n";
    const Итог apply = игра.Выполнить({"apply", "{DIR}", игра.Лист(лист)});
    EXPECT_EQ(apply.Код, set.Код);
    if (с.Отказ.empty()) {
        EXPECT_EQ(apply.Вывод, "Изменено вещей: 0, значений: 0\n");
        EXPECT_EQ(apply.Сообщения, "");
    } else {
        EXPECT_EQ(apply.Сообщения, "Строка 2, индекс " + std::to_string(с.Индекс) + ", поле " + с.Столбец + ": " +
                                       с.Отказ + "\nНичего не записано: отвергнуто строк: 1.\n");
    }
    EXPECT_EQ(игра.Байты(), игра.файл.Байты);
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, ПолеНеПримет,
    ::testing::Values(
        // The shield's damage is 0/0: both boxes disabled. The amulet's Жизнь (2^31 + 1) is read-only.
        СлучайПоля{"DisabledOtherValue", 1, "МаксУрон", "5", "Поле МаксУрон у этой вещи изменить нельзя"},
        СлучайПоля{"DisabledShownValue", 1, "МаксУрон", "0", ""},
        СлучайПоля{"DisabledShownValueSpeltOtherwise", 1, "МинУрон", "0.0", ""},
        СлучайПоля{
            "ReadOnlyOtherValue", 2, "Жизнь", "5",
            "Поле Жизнь у этой вещи изменить нельзя. Значение только для показа: редактор его не записывает"},
        СлучайПоля{"ReadOnlyShownValueSpeltOtherwise", 2, "Жизнь", "2147483649.0", ""},
        СлучайПоля{"NameLongerThanField", 1, "name", "Щитище",
                   "Название длиннее поля в файле: не более 3 знаков"}),
    ИмяИзСлучая{});

// ---- apply: the fingerprint of the bytes a row was taken from ----------------------------------

struct СлучайОтпечатка {
    const char* Имя;
    bool ИграМеняет;        // the game changes item 2 after the dump
    bool БезСтолбца;        // the fingerprint column taken out (a sheet made by hand)
    std::string Отпечаток;  // the fingerprint of item 1's row instead of the dump's; empty: kept
    std::vector<std::string> Аргументы;
    int Код;
    std::string Сообщения;  // a part of stderr; empty: none
    bool Записано;          // item 1's change was written
    int МагияВещи2;         // item 2's Магия afterwards
};
void PrintTo(const СлучайОтпечатка& с, std::ostream* os) { *os << с.Имя; }

class ОтпечатокЛиста : public ::testing::TestWithParam<СлучайОтпечатка> {};

// A sheet taken before the game saved must not put the game's changes back: the player edits item
// 1, the game meanwhile changes item 2, whose row still holds the old values.
TEST_P(ОтпечатокЛиста, СтарыйЛистНеОткатываетИгру) {
    const auto& с = GetParam();
    Игра игра(ВещиЛиста());
    const Итог дамп = игра.Выполнить({"dump", "{DIR}", "--csv"});
    ASSERT_EQ(дамп.Код, 0);
    auto строки = Строки(дамп.Вывод);
    ASSERT_EQ(строки.size(), 4u);
    строки[2][ПервыйСтолбецПоля + Р("Доспех")] = "9";
    if (!с.Отпечаток.empty()) строки[2][СтолбецОтпечатка] = с.Отпечаток;
    if (с.БезСтолбца)
        for (auto& строка : строки) строка.pop_back();
    if (с.ИграМеняет) {
        ASSERT_EQ(игра.Выполнить({"set", "{DIR}", "2", "Магия=5"}).Код, 0);
    }
    const auto до = игра.Байты();

    std::vector<std::string> аргументы{"apply", "{DIR}", игра.Лист(Сохранить(строки, {"", ',', true, "\r\n"}))};
    аргументы.insert(аргументы.end(), с.Аргументы.begin(), с.Аргументы.end());
    const Итог итог = игра.Выполнить(аргументы);
    EXPECT_EQ(итог.Код, с.Код) << итог.Сообщения;
    if (с.Сообщения.empty()) {
        EXPECT_EQ(итог.Сообщения, "");
    } else {
        EXPECT_NE(итог.Сообщения.find(с.Сообщения), std::string::npos) << итог.Сообщения;
    }
    if (!с.Записано) {
        EXPECT_EQ(игра.Байты(), до);
    }
    const auto после = nlohmann::json::parse(игра.Выполнить({"dump", "{DIR}", "--json"}).Вывод);
    EXPECT_EQ(после[1]["values"]["Доспех"], с.Записано ? 9 : 7);
    EXPECT_EQ(после[2]["values"]["Магия"], с.МагияВещи2);
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, ОтпечатокЛиста,
    ::testing::Values(
        СлучайОтпечатка{"Kept", false, false, "", {}, 0, "", true, 4},
        СлучайОтпечатка{"ChangedOnDisk",
                        true,
                        false,
                        "",
                        {},
                        4,
                        "Строка 4, индекс 2, поле fingerprint: Вещь в файле уже не та, с которой снята эта строка",
                        false,
                        5},
        СлучайОтпечатка{"ChangedOnDiskDryRun", true, false, "", {"--dry-run"}, 4, "поле fingerprint", false, 5},
        // --force writes the sheet as it is, the old values of item 2 included, as a sheet without
        // fingerprints always did.
        СлучайОтпечатка{"Forced", true, false, "", {"--force"}, 0, "", true, 4},
        СлучайОтпечатка{"AbsentAppliesAsBefore", true, true, "", {}, 0, "", true, 4},
        СлучайОтпечатка{"Spoilt", false, false, "12345", {}, 5, "Отпечаток в строке испорчен", false, 4},
        СлучайОтпечатка{
            "OtherItems", false, false, "aaaaaaaaaaaaaaaa", {}, 4, "индекс 1, поле fingerprint", false, 4}),
    ИмяИзСлучая{});

// ---- apply: what spreadsheet programs do to a sheet ----------------------------------------------

struct СлучайПривычки {
    const char* Имя;
    std::vector<std::string> Названия;                  // the items' names, UTF-8; each item has Доспех 1234
    std::vector<std::string> ВДампе;                    // cells dump --csv must write so
    std::function<std::string(std::string)> Программа;  // what the spreadsheet program made of the dump
    int Код;
    std::string Сообщения;  // a part of stderr; empty: apply writes nothing and says so
};
void PrintTo(const СлучайПривычки& с, std::ostream* os) { *os << с.Имя; }

std::string Заменить(std::string текст, const std::string& что, const std::string& чем) {
    const auto где = текст.find(что);
    if (где == std::string::npos) throw std::invalid_argument("not in the sheet: " + что);
    return текст.replace(где, что.size(), чем);
}

class ПривычкаТаблицы : public ::testing::TestWithParam<СлучайПривычки> {};

// An unedited round trip changes nothing; what a spreadsheet program did to a name or a value is
// refused with its reason, never written.
TEST_P(ПривычкаТаблицы, НичегоНеМеняетсяСамоСобой) {
    const auto& с = GetParam();
    std::vector<ВещьДляФайла> вещи;
    for (const auto& н : с.Названия) {
        вещи.push_back(ВещьДляФайла{Cp(н)});
        вещи.back().С(Р("Доспех"), 1234);
    }
    Игра игра(вещи);
    const Итог дамп = игра.Выполнить({"dump", "{DIR}", "--csv"});
    ASSERT_EQ(дамп.Код, 0);
    for (const auto& ячейка : с.ВДампе)
        EXPECT_NE(дамп.Вывод.find("," + ячейка + ","), std::string::npos) << ячейка;
    const Итог итог = игра.Выполнить({"apply", "{DIR}", игра.Лист(с.Программа(дамп.Вывод))});
    EXPECT_EQ(итог.Код, с.Код) << итог.Сообщения;
    if (с.Сообщения.empty()) {
        EXPECT_EQ(итог.Вывод, "Изменено вещей: 0, значений: 0\n");
        EXPECT_EQ(итог.Сообщения, "");
    } else {
        EXPECT_NE(итог.Сообщения.find(с.Сообщения), std::string::npos) << итог.Сообщения;
    }
    EXPECT_EQ(игра.Байты(), игра.файл.Байты);
}

const auto Как = [](std::string т) { return т; };

INSTANTIATE_TEST_SUITE_P(
    Случаи, ПривычкаТаблицы,
    ::testing::Values(
        // Guarded with an apostrophe: no formula runs, no number or date is made of them.
        СлучайПривычки{
            "FormulaNumberAndDateNamesGuarded",
            {"=1+1", "007", "1.10", "-5", "+7", "@x", "TRUE", "12:30", "1/2", "'007", "Jan 5", "Меч 2"},
            {"'=1+1", "'007", "'1.10", "'-5", "'+7", "'@x", "'TRUE", "'12:30", "'1/2", "''007", "'Jan 5", "Меч 2"},
            Как,
            0,
            ""},
        // A program that drops the apostrophe and reads the cell as a number or runs it.
        СлучайПривычки{"NumberLikeNameReadAsNumber",
                       {"007"},
                       {},
                       [](std::string т) { return Заменить(т, ",'007,", ",7,"); },
                       5,
                       "поле name: Название в файле \"007\" похоже на число"},
        СлучайПривычки{"FormulaRun",
                       {"=1+1"},
                       {},
                       [](std::string т) { return Заменить(т, ",'=1+1,", ",2,"); },
                       5,
                       "похоже на число, дату или формулу"},
        // Dates as a spreadsheet program shows them after reading the names as dates: the ISO form
        // moved to the next day, a day of the week dropped, the Russian order.
        СлучайПривычки{
            "IsoDateTimeMovedOn",
            {"2024-01-05T24:00:00"},
            {"'2024-01-05T24:00:00"},
            [](std::string т) { return Заменить(т, ",'2024-01-05T24:00:00,", ",2024-01-06T00:00:00,"); },
            5,
            "поле name: Название в файле \"2024-01-05T24:00:00\" похоже на число, дату или формулу, и в "
            "строке оно другое (\"2024-01-06T00:00:00\")"},
        СлучайПривычки{"WeekdayDateShown",
                       {"Friday 5/3", "пятница 13 января"},
                       {"'Friday 5/3", "'пятница 13 января"},
                       [](std::string т) {
                           т = Заменить(т, ",'Friday 5/3,", ",05/03/26,");
                           return Заменить(т, ",'пятница 13 января,", ",13.01.26,");
                       },
                       5,
                       "отвергнуто строк: 2"},
        // Longer than the name's field: still the spreadsheet program's doing, and said so.
        СлучайПривычки{"ShownLongerThanName",
                       {"5.3."},
                       {"'5.3."},
                       [](std::string т) { return Заменить(т, ",'5.3.,", ",05.03.26,"); },
                       5,
                       "поле name: Название в файле \"5.3.\" похоже на число, дату или формулу"},
        // Control bytes are spelt out, so that no program drops or changes them.
        СлучайПривычки{"ControlBytesSpelt",
                       {"A\tB",
                        "C\x01"
                        "D",
                        "E\\F", "G\r\nH"},
                       {"A\\tB", "C\\x01D", "E\\\\F", "G\\r\\nH"},
                       Как,
                       0,
                       ""},
        СлучайПривычки{"ControlByteTyped",
                       {"Щит"},
                       {},
                       [](std::string т) { return Заменить(т, ",Щит,", ",A\tB,"); },
                       5,
                       "управляющий символ"},
        СлучайПривычки{"LineBreakLeftInName",
                       {"Щит"},
                       {},
                       [](std::string т) { return Заменить(т, ",Щит,", ",\"A\nB\","); },
                       5,
                       "управляющий символ"},
        СлучайПривычки{"ExponentRounded",
                       {"Лук"},
                       {},
                       [](std::string т) { return Заменить(т, ",1234,", ",1.2E+03,"); },
                       5,
                       "поле Доспех: Число в экспоненциальной записи (1.2E+03) не равно значению в файле (1234)"},
        СлучайПривычки{"ExponentExact",
                       {"Лук"},
                       {},
                       [](std::string т) { return Заменить(т, ",1234,", ",1.234E+03,"); },
                       0,
                       ""},
        СлучайПривычки{"TrailingEmptyColumn",
                       {"Лук", "Щит"},
                       {},
                       [](std::string т) { return std::regex_replace(т, std::regex("\r\n"), ",\r\n"); },
                       0,
                       ""},
        СлучайПривычки{"TrailingColumnNotEmpty",
                       {"Лук"},
                       {},
                       [](std::string т) {
                           т = std::regex_replace(т, std::regex("\r\n"), ",\r\n");
                           return т.insert(т.size() - 2, "x");  // the last row's cell in it
                       },
                       2,
                       "в столбце без имени"},
        СлучайПривычки{"SavedInWindows1251",
                       {"Лук"},
                       {},
                       [](std::string т) { return Cp(т.substr(3)); },
                       2,
                       "Лист не в кодировке UTF-8 (возможно, в Windows-1251)"},
        // A Russian locale: semicolons, no BOM.
        СлучайПривычки{"SemicolonNoBom",
                       {"=1+1", "1.10", "Меч; \"новый\""},
                       {"'=1+1", "'1.10", "\"Меч; \"\"новый\"\"\""},
                       [](std::string т) {
                           return Сохранить(Строки(т), {"", ';', false, "\r\n"});
                       },
                       0,
                       ""}),
    ИмяИзСлучая{});

// A sheet of many refused rows is answered with the first of them and a count, not one line each.
TEST(ОтказТаблицы, ДлинныйСписокОтказовОбрезан) {
    Игра игра(ВещиЛиста());
    std::string лист = ЗаголовокЛиста;
    for (int i = 0; i < 1000; ++i) лист += "1;522;;8\r\n";
    const Итог итог = игра.Выполнить({"apply", "{DIR}", игра.Лист(лист)});
    EXPECT_EQ(итог.Код, 5);
    EXPECT_EQ(std::count(итог.Сообщения.begin(), итог.Сообщения.end(), '\n'), 22) << итог.Сообщения;
    EXPECT_NE(итог.Сообщения.find("Строка 3, индекс 1, поле index: Вещь с индексом 1 уже есть в строке 2\n"),
              std::string::npos);
    EXPECT_NE(итог.Сообщения.find("Строка 22, индекс 1"), std::string::npos);
    EXPECT_EQ(итог.Сообщения.find("Строка 23,"), std::string::npos);
    EXPECT_NE(итог.Сообщения.find("... и еще строк: 979\nНичего не записано: отвергнуто строк: 999.\n"),
              std::string::npos)
        << итог.Сообщения;
    EXPECT_EQ(игра.Байты(), игра.файл.Байты);
}

// The variable that names the folder of the editor's own state (and so of the backups); a test sets
// it for its own scope only.
#ifdef _WIN32
constexpr const char* ПеременнаяСостояния = "LOCALAPPDATA";
#else
constexpr const char* ПеременнаяСостояния = "XDG_STATE_HOME";
#endif

TEST(Копия, КопияДоЗаписи) {
    Игра игра(ВещиЛиста());
    ВременнаяПапка состояние;
    ПеременнаяОкружения переменная{ПеременнаяСостояния, состояние.Строка().c_str()};
    const Итог итог = игра.Выполнить({"apply", "{DIR}", игра.Лист(ЗаголовокЛиста + "1;522;;8\r\n"), "--backup"});
    EXPECT_EQ(итог.Код, 0) << итог.Сообщения;
    const Итог копии = игра.Выполнить({"backups", "{DIR}"});
    EXPECT_EQ(копии.Код, 0) << копии.Сообщения;
    EXPECT_EQ(std::count(копии.Вывод.begin(), копии.Вывод.end(), '\n'), 1);
    const Итог возврат = игра.Выполнить({"restore", "{DIR}"});
    EXPECT_EQ(возврат.Код, 0) << возврат.Сообщения;
    EXPECT_EQ(игра.Байты(), игра.файл.Байты);
}

// ---- diff ---------------------------------------------------------------------------------------

struct СлучайСравнения {
    const char* Имя;
    std::function<void(std::vector<ВещьДляФайла>&)> Б;  // the second save: the first one's items, changed so
    std::vector<std::string> Аргументы;  // {A}: the first save's folder, {B}: the second's items.000
    int Код;
    std::string Вывод;
};
void PrintTo(const СлучайСравнения& с, std::ostream* os) { *os << с.Имя; }

class Сравнение : public ::testing::TestWithParam<СлучайСравнения> {};

TEST_P(Сравнение, ОднаСтрокаНаРазличие) {
    const auto& с = GetParam();
    Игра а(ВещиЛиста());
    auto вещи = ВещиЛиста();  // built here: the code page's tables are not ready while cases are made
    с.Б(вещи);
    Игра б(вещи);
    std::vector<std::string> аргументы;
    for (const auto& арг : с.Аргументы) {
        if (арг == "{A}")
            аргументы.push_back(а.папка.Строка());
        else if (арг == "{B}")
            аргументы.push_back(б.путь);
        else
            аргументы.push_back(арг);
    }
    const Итог итог = а.Выполнить(аргументы);
    EXPECT_EQ(итог.Код, с.Код) << итог.Сообщения;
    EXPECT_EQ(итог.Вывод, с.Вывод);
    EXPECT_EQ(итог.Сообщения, "");
    EXPECT_EQ(а.Байты(), а.файл.Байты);
    EXPECT_EQ(б.Байты(), б.файл.Байты);
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, Сравнение,
    ::testing::Values(
        СлучайСравнения{"Same", [](auto&) {}, {"diff", "{A}", "{B}"}, 0, ""},
        СлучайСравнения{"ValuesAndName",
                        ([](auto& в) {
                            в[0].Название = Cp("Меч\tТьмы");
                            в[0].СУроном(6, 12);
                            в[1].С(Р("Доспех"), 8);
                        }),
                        {"diff", "{A}", "{B}"},
                        1,
                        "0\t521\tname\tМеч Света\tМеч\\tТьмы\n0\t521\tМинУрон\t5\t6\n1\t522\tДоспех\t7\t8\n"},
        // The same boxes, but a longer name field: every byte after it moved, and a restore would
        // write them all.
        СлучайСравнения{"LongerNameFieldMovesBytes",
                        ([](auto& в) { в[0].ДлинаНазвания = 30; }),
                        {"diff", "{A}", "{B}"},
                        1,
                        "-\t-\tsize\t553\t559\n0\t521\tbytes\t71\t23-205\n1\t522\tbytes\t77\t209-376\n"
                        "2\t523\tbytes\t76\t380-518\n-\t-\tbytes-after\t6\t545-550\n"},
        СлучайСравнения{"ItemOnlyInB",
                        ([](auto& в) { в.push_back(ВещьДляФайла{"Axe"}); }),
                        {"diff", "{A}", "{B}"},
                        1,
                        "3\t524\titem\tabsent\tpresent\n-\t-\tsize\t553\t724\n-\t-\titems\t3\t4\n"},
        СлучайСравнения{"ItemOnlyInA",
                        ([](auto& в) { в.pop_back(); }),
                        {"diff", "{A}", "{B}"},
                        1,
                        "2\t523\titem\tpresent\tabsent\n-\t-\tsize\t553\t379\n-\t-\titems\t3\t2\n"},
        СлучайСравнения{
            "Json",
            ([](auto& в) {
                в[1].С(Р("Доспех"), 8);
                в.push_back(ВещьДляФайла{"Axe"});
            }),
            {"diff", "{A}", "{B}", "--json"},
            1,
            "[\n  {\"index\": 1, \"number\": 522, \"box\": \"Доспех\", \"a\": 7, \"b\": 8},\n"
            "  {\"index\": 3, \"number\": 524, \"box\": \"item\", \"a\": \"absent\", \"b\": \"present\"},\n"
            "  {\"index\": null, \"number\": null, \"box\": \"size\", \"a\": 553, \"b\": 724},\n"
            "  {\"index\": null, \"number\": null, \"box\": \"items\", \"a\": 3, \"b\": 4}\n]\n"}),
    ИмяИзСлучая{});

// A save against a copy of it cut short: the items both files hold whole are compared as ever, and
// an item the end of the shorter file cuts is absent from it. The save has 3 items in 553 bytes; the
// blocks of its items begin at 0-based 74, 245 and 419 and are 125 bytes long.
struct СлучайОбрезки {
    const char* Имя;
    std::function<void(std::vector<ВещьДляФайла>&)> Короткий;  // the save's items, changed so, then cut
    std::size_t Длина;                                         // the bytes the cut copy keeps
    bool КороткийА;                                            // the cut copy is A (else B)
    bool Json;
    std::string Вывод;
};
void PrintTo(const СлучайОбрезки& с, std::ostream* os) { *os << с.Имя; }

class СравнениеСОбрезанным : public ::testing::TestWithParam<СлучайОбрезки> {};

TEST_P(СравнениеСОбрезанным, ЦелыеВещиСравниваютсяОстальныхНет) {
    const auto& с = GetParam();
    Игра полный(ВещиЛиста());
    auto вещи = ВещиЛиста();
    с.Короткий(вещи);
    Игра короткий(вещи);
    auto байты = короткий.файл.Байты;
    ASSERT_LT(с.Длина, байты.size());
    байты.resize(с.Длина);
    короткий.папка.ЗаписатьВещи(байты);
    std::vector<std::string> аргументы{"diff", с.КороткийА ? короткий.путь : полный.путь,
                                       с.КороткийА ? полный.путь : короткий.путь};
    if (с.Json) аргументы.push_back("--json");
    const Итог итог = полный.Выполнить(аргументы);
    EXPECT_EQ(итог.Код, 1) << итог.Сообщения;
    EXPECT_EQ(итог.Вывод, с.Вывод);
    EXPECT_EQ(итог.Сообщения, "");
    EXPECT_EQ(полный.Байты(), полный.файл.Байты);
    EXPECT_EQ(короткий.Байты(), байты);
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, СравнениеСОбрезанным,
    ::testing::Values(
        СлучайОбрезки{"BCutInsideABlock", ([](auto& в) { в[1].С(Р("Доспех"), 8); }), 419 + 60, false, false,
                      "1\t522\tДоспех\t7\t8\n2\t523\titem\tpresent\tabsent\n-\t-\tsize\t553\t479\n"
                      "-\t-\titems\t3\t2\n"},
        СлучайОбрезки{
            "BCutInsideABlockJson", ([](auto& в) { в[1].С(Р("Доспех"), 8); }), 419 + 60, false, true,
            "[\n  {\"index\": 1, \"number\": 522, \"box\": \"Доспех\", \"a\": 7, \"b\": 8},\n"
            "  {\"index\": 2, \"number\": 523, \"box\": \"item\", \"a\": \"present\", \"b\": \"absent\"},\n"
            "  {\"index\": null, \"number\": null, \"box\": \"size\", \"a\": 553, \"b\": 479},\n"
            "  {\"index\": null, \"number\": null, \"box\": \"items\", \"a\": 3, \"b\": 2}\n]\n"},
        // The file ends with the third marker: the index keeps the item, and its block is all beyond.
        СлучайОбрезки{"BEndsAtAThirdMarker", [](auto&) {}, 419, false, false,
                      "2\t523\titem\tpresent\tabsent\n-\t-\tsize\t553\t419\n-\t-\titems\t3\t2\n"},
        // Right after the block of item 1, before the bytes that follow it.
        СлучайОбрезки{"BCutBetweenItems", [](auto&) {}, 245 + 125, false, false,
                      "2\t523\titem\tpresent\tabsent\n-\t-\tsize\t553\t370\n-\t-\titems\t3\t2\n"},
        СлучайОбрезки{"BCutInsideItsFirstItem", [](auto&) {}, 74 + 1, false, false,
                      "0\t521\titem\tpresent\tabsent\n1\t522\titem\tpresent\tabsent\n"
                      "2\t523\titem\tpresent\tabsent\n-\t-\tsize\t553\t75\n-\t-\titems\t3\t0\n"},
        СлучайОбрезки{"AIsTheShorter", ([](auto& в) { в[0].С(Р("Атака"), 11); }), 245 + 10, true, false,
                      "0\t521\tАтака\t11\t10\n1\t522\titem\tabsent\tpresent\n2\t523\titem\tabsent\tpresent\n"
                      "-\t-\tsize\t255\t553\n-\t-\titems\t1\t3\n"}),
    ИмяИзСлучая{});

// Two files of one length whose last item runs past their end: nothing tells a cut from damage, and
// the item that cannot be read stops the command, as it always has.
TEST(СравнениеСохранений, ОдинаковоОбрезанныеНеСравниваются) {
    Игра а(ВещиЛиста());
    auto байты = а.файл.Байты;
    байты.resize(419 + 60);
    а.папка.ЗаписатьВещи(байты);
    Игра б(ВещиЛиста());
    б.папка.ЗаписатьВещи(байты);
    const Итог итог = а.Выполнить({"diff", "{DIR}", б.путь});
    EXPECT_EQ(итог.Код, 4);
    EXPECT_EQ(итог.Вывод, "");
    EXPECT_NE(итог.Сообщения.find("данные лежат за концом файла"), std::string::npos) << итог.Сообщения;
}

// Two files of one length whose markers differ: B's items lie elsewhere than A's (here, B lacks the
// items from the one whose marker changed on), though every byte but one is the same.
struct СлучайМетки {
    const char* Имя;
    std::function<std::size_t(const СобранныйФайл&)> Где;  // the 0-based byte of B made '9'
    std::string Вывод;
};
void PrintTo(const СлучайМетки& с, std::ostream* os) { *os << с.Имя; }

class МеткиВБ : public ::testing::TestWithParam<СлучайМетки> {};

TEST_P(МеткиВБ, ВещиБИщутсяВНемСамом) {
    const auto& с = GetParam();
    Игра а(ВещиЛиста());
    Игра б(ВещиЛиста());
    auto байты = б.файл.Байты;
    ASSERT_NE(байты.at(с.Где(б.файл)), '9');
    байты.at(с.Где(б.файл)) = '9';
    б.папка.ЗаписатьВещи(байты);
    const Итог итог = а.Выполнить({"diff", "{DIR}", б.путь});
    EXPECT_EQ(итог.Код, 1) << итог.Сообщения;
    EXPECT_EQ(итог.Вывод, с.Вывод);
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, МеткиВБ,
    ::testing::Values(
        // The last digit of "__G522" before item 1's record: its second and third markers are then
        // taken for its first and second, and its third is missing.
        СлучайМетки{"FirstMarker",
                    [](const СобранныйФайл& ф) { return static_cast<std::size_t>(ф.Позиции[1].Начало - 2); },
                    "1\t522\titem\tpresent\tabsent\n2\t523\titem\tpresent\tabsent\n"},
        // The last digit of "__G523" before item 2's block: its third marker is missing.
        СлучайМетки{"ThirdMarker",
                    [](const СобранныйФайл& ф) { return static_cast<std::size_t>(ф.Позиции[2].Данные - 2); },
                    "2\t523\titem\tpresent\tabsent\n"}),
    ИмяИзСлучая{});

// Bytes outside the 24 values: what a restore rewrites, though no box shows them.
struct СлучайБайта {
    const char* Имя;
    std::function<std::size_t(const СобранныйФайл&)> Где;  // the 0-based byte changed in B
    std::function<std::string(const СобранныйФайл&)> Вывод;
};
void PrintTo(const СлучайБайта& с, std::ostream* os) { *os << с.Имя; }

class БайтыВнеПолей : public ::testing::TestWithParam<СлучайБайта> {};

TEST_P(БайтыВнеПолей, СчитаютсяИНазываютсяКодОдин) {
    const auto& с = GetParam();
    Игра а(ВещиЛиста());
    Игра б(ВещиЛиста());
    auto байты = б.файл.Байты;
    байты.at(с.Где(б.файл)) ^= 0x5A;
    б.папка.ЗаписатьВещи(байты);
    const Итог итог = а.Выполнить({"diff", "{DIR}", б.путь});
    EXPECT_EQ(итог.Код, 1) << итог.Сообщения;
    EXPECT_EQ(итог.Вывод, с.Вывод(б.файл));
    const Итог json = а.Выполнить({"diff", "{DIR}", б.путь, "--json"});
    EXPECT_EQ(json.Код, 1);
    const auto j = nlohmann::json::parse(json.Вывод);
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0]["count"], 1);
    EXPECT_EQ(j[0]["first"], static_cast<int>(с.Где(б.файл)) + 1);
}

std::string Позиция(std::size_t смещение) {
    return std::to_string(смещение + 1) + "-" + std::to_string(смещение + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, БайтыВнеПолей,
    ::testing::Values(
        СлучайБайта{"BeforeFirstItem", [](const СобранныйФайл&) { return std::size_t{3}; },
                    [](const СобранныйФайл&) { return "-\t-\tbytes-before\t1\t" + Позиция(3) + "\n"; }},
        // The block's first four bytes hold none of the 24 values.
        СлучайБайта{"InsideABlock",
                    [](const СобранныйФайл& ф) { return static_cast<std::size_t>(ф.Позиции[1].Данные - 1); },
                    [](const СобранныйФайл& ф) {
                        return "1\t522\tbytes\t1\t" + Позиция(static_cast<std::size_t>(ф.Позиции[1].Данные - 1)) +
                               "\n";
                    }},
        // The three bytes between the name's length and the name.
        СлучайБайта{"NameFieldSpareByte",
                    [](const СобранныйФайл& ф) { return static_cast<std::size_t>(ф.Позиции[2].Начало); },
                    [](const СобранныйФайл& ф) {
                        return "2\t523\tbytes\t1\t" + Позиция(static_cast<std::size_t>(ф.Позиции[2].Начало)) +
                               "\n";
                    }},
        СлучайБайта{
            "AfterLastItem", [](const СобранныйФайл& ф) { return ф.Байты.size() - 1; },
            [](const СобранныйФайл& ф) { return "-\t-\tbytes-after\t1\t" + Позиция(ф.Байты.size() - 1) + "\n"; }}),
    ИмяИзСлучая{});

// What a restore would change: the folder against a backup of it, made before a write.
TEST(СравнениеСохранений, ПапкаПротивКопии) {
    Игра игра(ВещиЛиста());
    ВременнаяПапка состояние;
    ПеременнаяОкружения переменная{ПеременнаяСостояния, состояние.Строка().c_str()};
    const Итог копия = игра.Выполнить({"backup", "{DIR}"});
    ASSERT_EQ(копия.Код, 0) << копия.Сообщения;
    ASSERT_EQ(игра.Выполнить({"set", "{DIR}", "1", "Доспех=9"}).Код, 0);
    const std::string путьКопии = копия.Вывод.substr(0, копия.Вывод.size() - 1);
    const Итог итог = игра.Выполнить({"diff", "{DIR}", путьКопии});
    EXPECT_EQ(итог.Код, 1) << итог.Сообщения;
    EXPECT_EQ(итог.Вывод, "1\t522\tДоспех\t9\t7\n");
}

TEST(СравнениеСохранений, НетФайлаИПовреждённыйФайл) {
    Игра игра(ВещиЛиста());
    const Итог нет = игра.Выполнить({"diff", "{DIR}", "{OUT}/nothing"});
    EXPECT_EQ(нет.Код, 2);
    EXPECT_NE(нет.Сообщения.find("Нет такой папки или файла"), std::string::npos) << нет.Сообщения;
    игра.Лист("no markers here", "broken.000");
    const Итог поврежден = игра.Выполнить({"diff", "{DIR}", "{OUT}/broken.000"});
    EXPECT_EQ(поврежден.Код, 3);
    EXPECT_NE(поврежден.Сообщения.find("поврежден"), std::string::npos) << поврежден.Сообщения;
}

}  // namespace
}  // namespace itemed::test
