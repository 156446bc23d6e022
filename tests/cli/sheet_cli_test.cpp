// The spreadsheet round trip and the comparison of saves, run as the user runs them: `dump --csv`
// and `--json` read back by `apply` however a spreadsheet program or jq saved them; refusals that
// leave the file as it was; `diff` of folders, item files and backups.

#include "cli_test_support.h"
#include "common/case_names.h"
#include "common/code_page.h"
#include "common/item_fixture.h"
#include "common/system_support.h"
#include "edit/sheet.h"
#include "file/record.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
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
    EXPECT_EQ(итог.Вывод, заголовок + "\r\n" +
                              "0,521,Меч Света,0,12,5,2,0,0,0,0,10,0,0,0,0,0,0,0,0,0,0,0,20,0,0,0\r\n"
                              "1,522,Щит,7,0,0,0,60,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"
                              "2,523,Амулет,0,0,0,0,0,0,2147483649,4,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n");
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
                     "Строка 4, индекс 1, поле number: У вещи с индексом 1 номер 522, а в строке 600: лист от "
                     "другого сохранения или снят до того, как вещи изменились\n"
                     "Строка 5, индекс 2, поле Жизнь: Значение только для показа: редактор его не записывает\n"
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

TEST(Копия, КопияДоЗаписи) {
    Игра игра(ВещиЛиста());
    ВременнаяПапка состояние;
#ifdef _WIN32
    _putenv_s("LOCALAPPDATA", состояние.Строка().c_str());
#else
    setenv("XDG_STATE_HOME", состояние.Строка().c_str(), 1);
#endif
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
        СлучайСравнения{
            "PaddingIsNoDifference", ([](auto& в) { в[0].ДлинаНазвания = 30; }), {"diff", "{A}", "{B}"}, 0, ""},
        СлучайСравнения{"ItemOnlyInB",
                        ([](auto& в) { в.push_back(ВещьДляФайла{"Axe"}); }),
                        {"diff", "{A}", "{B}"},
                        1,
                        "3\t524\titem\tabsent\tpresent\n"},
        СлучайСравнения{"ItemOnlyInA",
                        ([](auto& в) { в.pop_back(); }),
                        {"diff", "{A}", "{B}"},
                        1,
                        "2\t523\titem\tpresent\tabsent\n"},
        СлучайСравнения{
            "Json",
            ([](auto& в) {
                в[1].С(Р("Доспех"), 8);
                в.push_back(ВещьДляФайла{"Axe"});
            }),
            {"diff", "{A}", "{B}", "--json"},
            1,
            "[\n  {\"index\": 1, \"number\": 522, \"box\": \"Доспех\", \"a\": 7, \"b\": 8},\n"
            "  {\"index\": 3, \"number\": 524, \"box\": \"item\", \"a\": \"absent\", \"b\": \"present\"}\n]\n"}),
    ИмяИзСлучая{});

// What a restore would change: the folder against a backup of it, made before a write.
TEST(СравнениеСохранений, ПапкаПротивКопии) {
    Игра игра(ВещиЛиста());
    ВременнаяПапка состояние;
#ifdef _WIN32
    _putenv_s("LOCALAPPDATA", состояние.Строка().c_str());
#else
    setenv("XDG_STATE_HOME", состояние.Строка().c_str(), 1);
#endif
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
