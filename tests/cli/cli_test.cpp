// The command line run as the user runs it: a child process on a folder with a built items.000,
// checking what it prints, how it exits and which bytes it leaves on disk.

#include "cli/commands.h"
#include "cli_test_support.h"
#include "common/code_page.h"
#include "common/fake_home.h"
#include "common/item_fixture.h"
#include "common/system_support.h"
#include "edit/editor.h"
#include "file/runtime.h"
#include "file/utf8_path.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace itemed::test {
namespace {

// Header line that every table-form command prints before its rows, and alone when find matches
// nothing. It lists index, number and name, then 24 field columns, the same count the JSON test
// asserts for "values". Each expected row below must keep this column order.
const std::string Заголовок =
    "index\tnumber\tname\tДоспех\tМаксУрон\tМинУрон\tКолГемм\tНачПрочность\tТекПрочность\tЖизнь\tМагия\t"
    "Атака\tОборона\tОбзор\tСлух\tМолния\tЯды\tОгонь\tДухи\tСила\tЛовкость\tИнтеллект\tТелосложение\t"
    "ТребСила\tТребЛовкость\tТребИнтеллект\tТребТелосложение\n";
// Expected table row of item 0 in the default fixture. Its number, 521, is index + 521, the rule
// the JSON test checks for all five items.
const std::string СтрокаМеча =
    "0\t521\tМеч Света\t0\t12\t5\t2\t40\t35\t3\t0\t10\t0\t0\t0\t5\t0\t0\t0\t1\t0\t0\t0\t20\t0\t0\t0\n";
const std::string СтрокаЩита =
    "1\t522\tЩит\t7\t0\t0\t0\t60\t60\t0\t0\t0\t4\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t15\t0\t0\t0\n";
// The lowercase "меч" in this name lets `find МЕЧ` match it and item 0 together, which shows
// matching ignores case for Cyrillic letters too.
const std::string СтрокаКинжала =
    "2\t523\tмеч тьмы\t0\t1\t1\t0\t0\t0\t0\t0\t2\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n";
// The name holds a real tab, printed here as backslash and t so the row keeps its column count.
// The JSON test expects the raw tab in "name" instead.
const std::string СтрокаЛука =
    "3\t524\tЛук\\tбыстрый\t1000\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n";
const std::string СтрокаПосоха =
    "4\t525\tПосох\t3\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n";

// ---- Commands that only read -------------------------------------------------------------------

struct СлучайЧтения {
    // Printed as the case's label through PrintTo, so failures name the case rather than its
    // bytes.
    const char* Описание;
    // Command-line arguments after the program name; "{DIR}" marks where the fixture's save folder
    // goes, also inside a longer path such as "{DIR}/items.000".
    std::vector<std::string> Аргументы;
    // Expected exit status of the child process.
    int Код;
    std::string Вывод;      // exact
    std::string Сообщения;  // exact
};

// GoogleTest finds this overload by argument-dependent lookup and uses it whenever it prints a
// parameter, so a failing case shows its description instead of a raw dump of the struct.
void PrintTo(const СлучайЧтения& с, std::ostream* поток) { *поток << с.Описание; }

class Чтение : public ::testing::TestWithParam<СлучайЧтения> {};

// Read commands must never write: besides the exact stdout, stderr and exit code, the file on disk
// is compared byte for byte with what the fixture built.
TEST_P(Чтение, ДанныеВStdoutСообщенияВStderr) {
    const auto& с = GetParam();
    Игра игра;
    const Итог итог = игра.Выполнить(с.Аргументы);
    EXPECT_EQ(итог.Код, с.Код);
    EXPECT_EQ(итог.Вывод, с.Вывод);
    EXPECT_EQ(итог.Сообщения, с.Сообщения);
    EXPECT_EQ(ПрочестьВесьФайл(игра.путь), игра.файл.Байты);
}

// The fixture holds five items, hence "5\n" from index. A find that matches nothing still prints
// the header, exits 1 and reports on stderr. A blank pattern is trimmed to nothing, prints only
// the header and exits 0 with no message, unlike the no-match case.
INSTANTIATE_TEST_SUITE_P(
    Случаи, Чтение,
    ::testing::Values(
        СлучайЧтения{"index", {"index", "{DIR}"}, 0, "5\n", ""},
        СлучайЧтения{"index given the file itself", {"index", "{DIR}/items.000"}, 0, "5\n", ""},
        СлучайЧтения{
            "show given the file itself", {"show", "{DIR}/items.000", "1"}, 0, Заголовок + СтрокаЩита, ""},
        СлучайЧтения{"show decodes damage", {"show", "{DIR}", "0"}, 0, Заголовок + СтрокаМеча, ""},
        СлучайЧтения{"show escapes a tab", {"show", "{DIR}", "3"}, 0, Заголовок + СтрокаЛука, ""},
        СлучайЧтения{"show trims the padded name", {"show", "{DIR}", "2"}, 0, Заголовок + СтрокаКинжала, ""},
        СлучайЧтения{"dump",
                     {"dump", "{DIR}"},
                     0,
                     Заголовок + СтрокаМеча + СтрокаЩита + СтрокаКинжала + СтрокаЛука + СтрокаПосоха,
                     ""},
        СлучайЧтения{"find ignores case", {"find", "{DIR}", "МЕЧ"}, 0, Заголовок + СтрокаМеча + СтрокаКинжала, ""},
        СлучайЧтения{"find trims the pattern", {"find", "{DIR}", "  щит "}, 0, Заголовок + СтрокаЩита, ""},
        СлучайЧтения{"find matches the last item", {"find", "{DIR}", "быстр"}, 0, Заголовок + СтрокаЛука, ""},
        СлучайЧтения{"find nothing", {"find", "{DIR}", "топор"}, 1, Заголовок, "Ничего не найдено\n"},
        СлучайЧтения{"find blank pattern", {"find", "{DIR}", "   "}, 0, Заголовок, ""}),
    ИмяСлучая<СлучайЧтения>);

// Every element of the dump array is checked against the fixture: its position in the array, its
// item number, the offsets the fixture recorded for it, and 24 integer values whose keys must each
// map to a field row.
TEST(КоманднаяСтрока, JsonСПозициямиЧисламиИКлючамиUtf8) {
    Игра игра;
    const Итог итог = игра.Выполнить({"dump", "{DIR}", "--json"});
    ASSERT_EQ(итог.Код, 0) << итог.Сообщения;
    const auto j = nlohmann::json::parse(итог.Вывод);
    ASSERT_TRUE(j.is_array());
    ASSERT_EQ(j.size(), 5u);
    for (std::size_t i = 0; i < j.size(); ++i) {
        const auto& в = j[i];
        EXPECT_EQ(в.at("index"), i);
        EXPECT_EQ(в.at("number"), 521 + i);
        // The offsets are the ones the fixture noted while building item i, so a misread position
        // in the file shows up here.
        EXPECT_EQ(в.at("start"), игра.файл.Позиции[i].Начало);
        EXPECT_EQ(в.at("data"), игра.файл.Позиции[i].Данные);
        ASSERT_EQ(в.at("values").size(), 24u);
        for (const auto& [ключ, значение] : в.at("values").items()) {
            // РядПоля returns an optional; an empty one would mean the JSON key is not a field
            // name the command line accepts.
            EXPECT_TRUE(cli::РядПоля(ключ).has_value()) << ключ;
            EXPECT_TRUE(значение.is_number_integer()) << ключ;
        }
        // No field of the default items holds a value outside what the boxes can take, so the
        // "readonly" key is absent. The test with Жизнь=0x80000001 shows the opposite case.
        EXPECT_FALSE(в.contains("readonly"));
        // dump alone gives the fingerprint apply checks; show and find leave it out.
        EXPECT_EQ(в.at("fingerprint").get<std::string>().size(), 16u);
    }
    // The stored name comes back as UTF-8 text, and item 3's tab stays a raw tab inside the JSON
    // string, unlike the escaped tab in the table.
    EXPECT_EQ(j[0].at("name"), "Меч Света");
    EXPECT_EQ(j[0].at("values").at("МинУрон"), 5);
    EXPECT_EQ(j[0].at("values").at("МаксУрон"), 12);
    EXPECT_EQ(j[3].at("name"), "Лук\tбыстрый");
    EXPECT_EQ(j[3].at("values").at("Доспех"), 1000);

    // show and find give the same objects as dump except for the fingerprint. Comparing whole
    // arrays also checks order: find returns items 0 and 2 in file order.
    const Итог одна = игра.Выполнить({"show", "{DIR}", "1", "--json"});
    ASSERT_EQ(одна.Код, 0);
    // A copy with the fingerprints erased, so the comparison with show and find stays exact.
    auto безОтпечатков = j;
    for (auto& в : безОтпечатков) в.erase("fingerprint");
    EXPECT_EQ(nlohmann::json::parse(одна.Вывод), nlohmann::json::array({безОтпечатков[1]}));
    const Итог найдено = игра.Выполнить({"find", "{DIR}", "меч", "--json"});
    ASSERT_EQ(найдено.Код, 0);
    EXPECT_EQ(nlohmann::json::parse(найдено.Вывод), nlohmann::json::array({безОтпечатков[0], безОтпечатков[2]}));
}

// The stored damage values sit just below the 32-bit signed limit, and the expected МаксУрон of
// 4294967293 is larger than 2147483647. JSON must therefore carry it as a wider integer, read back
// with get<std::int64_t>.
TEST(КоманднаяСтрока, JsonПоказываетУронБольше32БитЧислом) {
    ВещьДляФайла вещь{Cp("Кувалда")};
    вещь.С(РядМинУрона, 2147483646).С(РядМаксУрона, 2147483647);
    Игра игра({вещь});
    const Итог итог = игра.Выполнить({"show", "{DIR}", "0", "--json"});
    ASSERT_EQ(итог.Код, 0) << итог.Сообщения;
    const auto значения = nlohmann::json::parse(итог.Вывод).at(0).at("values");
    EXPECT_EQ(значения.at("МинУрон").get<std::int64_t>(), 2147483647);
    EXPECT_EQ(значения.at("МаксУрон").get<std::int64_t>(), 4294967293);
}

// A value the boxes cannot hold is shown as it is and listed under "readonly". A set of that field
// is refused with code 5 and leaves the file alone, while a set of another field goes through and
// writes the odd value back unchanged.
TEST(КоманднаяСтрока, НеформируемыеЗначенияТолькоДляЧтенияИСохраняются) {
    ВещьДляФайла вещь{Cp("Амулет")};
    вещь.С(Р("Жизнь"), 0x80000001u).С(Р("Магия"), 4);
    Игра игра({вещь});
    const Итог показ = игра.Выполнить({"show", "{DIR}", "0", "--json"});
    ASSERT_EQ(показ.Код, 0) << показ.Сообщения;
    const auto j = nlohmann::json::parse(показ.Вывод).at(0);
    EXPECT_EQ(j.at("values").at("Жизнь").get<std::int64_t>(), 0x80000001LL);
    EXPECT_EQ(j.at("readonly"), nlohmann::json::array({"Жизнь"}));

    const Итог отказ = игра.Выполнить({"set", "{DIR}", "0", "Жизнь=5"});
    EXPECT_EQ(отказ.Код, 5);
    EXPECT_NE(отказ.Сообщения.find("Жизнь"), std::string::npos);
    // The refusal must not have touched a single byte.
    EXPECT_EQ(ПрочестьВесьФайл(игра.путь), игра.файл.Байты);

    const Итог запись = игра.Выполнить({"set", "{DIR}", "0", "Магия=6"});
    EXPECT_EQ(запись.Код, 0) << запись.Сообщения;
    // The expected file keeps Жизнь=0x80000001 and has only Магия changed, so the whole-file
    // comparison proves the read-only value survived the write.
    вещь.С(Р("Магия"), 6);
    EXPECT_EQ(ПрочестьВесьФайл(игра.путь), СобратьФайл({вещь}).Байты);
}

// ---- set: what lands on disk ------------------------------------------------------------------

struct СлучайЗаписи {
    const char* Описание;
    std::vector<std::string> Аргументы;
    int Индекс;                                   // the item expected to change
    std::function<void(ВещьДляФайла&)> Изменить;  // how its stored fields change
    std::string Срезы = {};  // the values cut to their limit, as stderr lists them after the message
};

void PrintTo(const СлучайЗаписи& с, std::ostream* поток) { *поток << с.Описание; }

class Запись : public ::testing::TestWithParam<СлучайЗаписи> {};

// Each case runs `set DIR INDEX ...`, expects silence on stdout and exactly "Параметры записаны"
// plus any cut-value lines on stderr. It then compares the whole file with a fresh build of the
// default items in which only the chosen item was changed, so a stray byte anywhere else fails.
TEST_P(Запись, ПишетРовноПравленуюВещь) {
    const auto& с = GetParam();
    Игра игра;
    // The item index comes before the case's field and name arguments, the order the set command
    // takes.
    std::vector<std::string> аргументы{"set", "{DIR}", std::to_string(с.Индекс)};
    аргументы.insert(аргументы.end(), с.Аргументы.begin(), с.Аргументы.end());
    const Итог итог = игра.Выполнить(аргументы);
    EXPECT_EQ(итог.Код, 0);
    EXPECT_EQ(итог.Вывод, "");
    EXPECT_EQ(итог.Сообщения, "Параметры записаны\n" + с.Срезы);
    // The default items again, to which the case applies its expected change.
    auto вещи = Вещи();
    с.Изменить(вещи[static_cast<std::size_t>(с.Индекс)]);
    EXPECT_EQ(ПрочестьВесьФайл(игра.путь), СобратьФайл(вещи).Байты);
}

// "nothing edited" must reproduce the file exactly, and an emptied box such as "Доспех=" leaves
// the stored value as it was. Values over a limit are cut: КолГемм 9 becomes 5 and ТребСила 300
// becomes 255, each reported on stderr. "&H10" is read as hexadecimal 16. A shorter name is padded
// with spaces: "Меч" plus six spaces gives the nine characters of "Меч Света". An empty --name,
// joined or spelt apart, keeps the name.
INSTANTIATE_TEST_SUITE_P(
    Случаи, Запись,
    ::testing::Values(
        СлучайЗаписи{"nothing edited", {}, 1, [](ВещьДляФайла&) {}},
        СлучайЗаписи{"armour", {"Доспех=9"}, 1, [](ВещьДляФайла& в) { в.С(Р("Доспех"), 9); }},
        СлучайЗаписи{"emptied box is refilled", {"Доспех="}, 1, [](ВещьДляФайла&) {}},
        СлучайЗаписи{"damage encoded", {"МинУрон=7", "МаксУрон=7"}, 0, [](ВещьДляФайла& в) { в.СУроном(7, 7); }},
        СлучайЗаписи{
            "cut to the limit",
            {"КолГемм=9", "ТребСила=300"},
            0,
            [](ВещьДляФайла& в) { в.С(Р("КолГемм"), 5).С(Р("ТребСила"), 255); },
            "Поле КолГемм: 9 больше предела, записано 5\nПоле ТребСила: 300 больше предела, записано 255\n"},
        СлучайЗаписи{"hexadecimal", {"Обзор=&H10"}, 1, [](ВещьДляФайла& в) { в.С(Р("Обзор"), 16); }},
        СлучайЗаписи{
            "shorter name padded", {"--name", "Меч"}, 0, [](ВещьДляФайла& в) { в.Название = Cp("Меч      "); }},
        СлучайЗаписи{"name fills the padding",
                     {"--name", "меч тьмы!!", "Атака=3"},
                     2,
                     [](ВещьДляФайла& в) {
                         // "меч тьмы!!" is ten characters against the eight shown, so the stored
                         // field holds padding past the trimmed name, and the two extra characters
                         // take its place.
                         в.Название = Cp("меч тьмы!!");
                         в.С(Р("Атака"), 3);
                     }},
        СлучайЗаписи{"shown name written back", {}, 4, [](ВещьДляФайла& в) { в.Название = Cp("Посох "); }},
        СлучайЗаписи{"empty name box leaves the name",
                     {"--name=", "Слух=2"},
                     4,
                     [](ВещьДляФайла& в) { в.С(Р("Слух"), 2); }},
        СлучайЗаписи{"empty name box, spelt apart",
                     {"--name", "", "Слух=2"},
                     4,
                     [](ВещьДляФайла& в) { в.С(Р("Слух"), 2); }}),
    ИмяСлучая<СлучайЗаписи>);

// ---- Refusals and errors: exit code, message, and the file untouched --------------------------

struct СлучайОтказа {
    const char* Описание;
    std::vector<std::string> Аргументы;
    int Код;
    // Only a substring is checked, and an empty part matches any stderr, since find("") returns 0.
    std::string ЧастьСообщения;  // must occur on stderr
};

void PrintTo(const СлучайОтказа& с, std::ostream* поток) { *поток << с.Описание; }

class Отказ : public ::testing::TestWithParam<СлучайОтказа> {};

// Every refusal leaves the file byte for byte as the fixture wrote it. Stdout must be empty only
// when the code is not 0, because the help case exits 0 and prints its help there.
TEST_P(Отказ, ВыходитСоСвоимКодомИФайлНеТронут) {
    const auto& с = GetParam();
    Игра игра;
    const Итог итог = игра.Выполнить(с.Аргументы);
    EXPECT_EQ(итог.Код, с.Код) << итог.Сообщения;
    EXPECT_NE(итог.Сообщения.find(с.ЧастьСообщения), std::string::npos) << итог.Сообщения;
    if (с.Код != 0) {
        EXPECT_EQ(итог.Вывод, "");
    }
    EXPECT_EQ(ПрочестьВесьФайл(игра.путь), игра.файл.Байты);
}

// Code 5 marks input the window would reject (bad number, min above max, negative value, disabled
// box, a name the code page cannot hold or longer than its field), and code 2 marks usage errors.
// Among several bad boxes the first in field order is named: Яды=x comes first on the command
// line, yet Жизнь comes before Яды in the header, so the message names "К жизни". The index must
// fit 16 bits, and 70000 does not. Bytes that are not UTF-8 are quoted with upper-case hex, as in
// \xC0\xAF.
const СлучайОтказа СлучаиОтказа[] = {
    СлучайОтказа{
        "invalid value", {"set", "{DIR}", "1", "Доспех=12a"}, 5, "Введено недопустимое значение в окнеДоспех"},
    СлучайОтказа{"lone minus", {"set", "{DIR}", "1", "Слух=-"}, 5, "Введено недопустимое значение в окнеК слуху"},
    СлучайОтказа{"first invalid box named", {"set", "{DIR}", "1", "Яды=x", "Жизнь= "}, 5, "окнеК жизни"},
    СлучайОтказа{"min above max",
                 {"set", "{DIR}", "0", "МинУрон=12", "МаксУрон=5"},
                 5,
                 "Минимальный урон не может быть больше максимального!"},
    СлучайОтказа{"negative", {"set", "{DIR}", "1", "Доспех=-5"}, 5, "Доспех"},
    СлучайОтказа{"disabled box", {"set", "{DIR}", "0", "Доспех=5"}, 5, "Доспех"},
    СлучайОтказа{"name outside the code page", {"set", "{DIR}", "4", "--name", "Пос😀х"}, 5, "«😀»"},
    СлучайОтказа{"name longer than its field", {"set", "{DIR}", "1", "--name", "Щитище"}, 5, "3"},
    СлучайОтказа{"index past the last item", {"set", "{DIR}", "5", "Доспех=1"}, 2, "нет вещи с индексом 5"},
    СлучайОтказа{"index beyond 16 bits", {"show", "{DIR}", "70000"}, 2, "70000"},
    СлучайОтказа{"negative index", {"show", "{DIR}", "-1"}, 2, "-1"},
    СлучайОтказа{"index not a number", {"show", "{DIR}", "1x"}, 2, "1x"},
    СлучайОтказа{"unknown field", {"set", "{DIR}", "1", "Броня=5"}, 2, "Доспех МаксУрон МинУрон КолГемм"},
    СлучайОтказа{"field without value", {"set", "{DIR}", "1", "Доспех"}, 2, "Доспех"},
    СлучайОтказа{"field without equals sign", {"set", "{DIR}", "1", "Доспех9"}, 2, "ожидается ПОЛЕ=ЗНАЧЕНИЕ"},
#ifndef _WIN32  // Windows hands a program its command line as UTF-16: no other encoding reaches it
    СлучайОтказа{"field in another encoding", {"set", "{DIR}", "1", Cp("Доспех") + "=5"}, 2, "UTF-8"},
    СлучайОтказа{"name in another encoding", {"set", "{DIR}", "1", "--name", Cp("Щит")}, 2, "UTF-8"},
    СлучайОтказа{"pattern in another encoding", {"find", "{DIR}", Cp("меч")}, 2, "не в кодировке UTF-8"},
    СлучайОтказа{"overlong slash", {"set", "{DIR}", "1", "--name", "\xc0\xaf"}, 2, "\\xC0\\xAF"},
    СлучайОтказа{"surrogate", {"show", "{DIR}\xed\xa0\x80", "0"}, 2, "UTF-8"},
#endif
    СлучайОтказа{"unknown command named", {"erase", "{DIR}"}, 2, "Неизвестная команда: erase"},
    СлучайОтказа{"missing argument in Russian", {"show", "{DIR}"}, 2, "Не указан обязательный аргумент INDEX"},
    СлучайОтказа{"missing value in Russian", {"set", "{DIR}", "1", "--name"}, 2, "не хватает значения"},
    СлучайОтказа{"no command in Russian", {}, 2, "Не указана команда"},
    СлучайОтказа{"extra argument in Russian", {"index", "{DIR}", "x"}, 2, "лишние аргументы: x"},
    СлучайОтказа{"field twice", {"set", "{DIR}", "1", "Доспех=1", "Доспех=2"}, 2, "Доспех"},
    СлучайОтказа{"no command", {}, 2, ""},
    СлучайОтказа{"unknown command", {"erase", "{DIR}"}, 2, ""},
    СлучайОтказа{"missing argument", {"show", "{DIR}"}, 2, "INDEX"},
    СлучайОтказа{"missing folder",
                 {"show", "/nonexistent/itemed", "0"},
                 2,
                 "В каталоге\n/nonexistent/itemed\nнет необходимых файлов игры"},
    СлучайОтказа{"missing folder on index", {"index", "/nonexistent/itemed"}, 2, "нет необходимых файлов игры"},
    СлучайОтказа{"help", {"set", "--help"}, 0, ""},
};

// ValuesIn takes every case of the array, including those left out by the preprocessor on Windows.
INSTANTIATE_TEST_SUITE_P(Случаи, Отказ, ::testing::ValuesIn(СлучаиОтказа), ИмяСлучая<СлучайОтказа>);

// The top-level help, the full help and two command helps must carry no English text from the
// argument parser, and each must begin its usage line with "Запуск: itemed-cli".
TEST(КоманднаяСтрока, СправкаЦеликомПоРусски) {
    Игра игра;
    for (const std::vector<std::string>& а :
         {std::vector<std::string>{"--help"}, {"--help-all"}, {"set", "--help"}, {"restore", "--help"}}) {
        const Итог итог = игра.Выполнить(а);
        EXPECT_EQ(итог.Код, 0);
        for (const char* английское :
             {"Usage", "Options", "OPTIONS", "Positionals", "SUBCOMMAND", "REQUIRED", "TEXT", "Print this help"})
            EXPECT_EQ(итог.Вывод.find(английское), std::string::npos) << а[0] << ": " << английское << "\n"
                                                                      << итог.Вывод;
        EXPECT_NE(итог.Вывод.find("Запуск: itemed-cli"), std::string::npos) << итог.Вывод;
    }
}

// The version is project(itemed VERSION ...)'s, alone on stdout, whatever else is on the line; the help
// lists the option and the exit codes.
TEST(КоманднаяСтрока, ВерсияПроектаВStdout) {
    // --version wins even when a command or --help follows it. The expected text joins the string
    // literal with ITEMED_VERSION, so that macro must expand to a string literal; stderr must stay
    // empty.
    Игра игра;
    for (const std::vector<std::string>& а :
         {std::vector<std::string>{"--version"}, {"--version", "index"}, {"--version", "--help"}}) {
        const Итог итог = игра.Выполнить(а);
        EXPECT_EQ(итог.Код, 0) << а.back();
        EXPECT_EQ(итог.Вывод, "itemed-cli " ITEMED_VERSION "\n");
        EXPECT_EQ(итог.Сообщения, "");
    }
    // The help must carry the exit-code summary word for word, the same codes the other tests
    // expect.
    const Итог справка = игра.Выполнить({"--help"});
    EXPECT_NE(справка.Вывод.find("--version"), std::string::npos);
    EXPECT_NE(
        справка.Вывод.find(
            "Коды выхода: 0 готово, 1 ничего не найдено или сохранения различаются (diff), "
            "2 ошибка в аргументах, нет items.000 или таблицу не прочесть, 3 файл или резервная копия повреждены, "
            "4 файл или копию не удалось открыть, прочесть, записать, или файл изменился, 5 "
            "ввод отвергнут."),
        std::string::npos)
        << справка.Вывод;
}

TEST(КоманднаяСтрока, СправкаВStdout) {
    // Each command's help mentions its DIR argument, and the help of set lists the field names
    // down to the last one, ТребТелосложение.
    Игра игра;
    for (const char* команда : {"index", "find", "show", "dump", "set"}) {
        const Итог итог = игра.Выполнить({команда, "--help"});
        EXPECT_EQ(итог.Код, 0) << команда;
        EXPECT_NE(итог.Вывод.find("DIR"), std::string::npos) << команда;
    }
    EXPECT_NE(игра.Выполнить({"set", "--help"}).Вывод.find("ТребТелосложение"), std::string::npos);
}

// 4096 bytes of 'x' hold no item marker. Every command, set with no edits included, must exit 3
// with exactly the one message, print nothing on stdout and leave the bytes unchanged.
TEST(КоманднаяСтрока, ПоврежденныйФайлКод3НаКаждойКоманде) {
    ВременнаяПапка папка, выводы;
    std::vector<std::uint8_t> байты(4096, 'x');  // no "__G521" anywhere
    const auto путь = папка.ЗаписатьВещи(байты);
    const std::vector<std::vector<std::string>> команды{{"index", "{DIR}"},
                                                        {"dump", "{DIR}"},
                                                        {"show", "{DIR}", "0"},
                                                        {"find", "{DIR}", "a"},
                                                        {"set", "{DIR}", "0"}};
    for (const auto& а : команды) {
        const Итог итог = ЗапуститьВ(папка, а, выводы);
        EXPECT_EQ(итог.Код, 3) << а[0];
        EXPECT_EQ(итог.Сообщения, "Вероятно, файл <items.000> поврежден!\n") << а[0];
        EXPECT_EQ(итог.Вывод, "") << а[0];
    }
    EXPECT_EQ(ПрочестьВесьФайл(путь), байты);
}

// An items.000 that cannot be opened gives code 4, and the message names the cause: on Windows a
// file kept open by another program, elsewhere a FIFO standing in the place of the file.
TEST(КоманднаяСтрока, НеоткрываемыйФайлКод4СПричиной) {
    ВременнаяПапка папка, выводы;
#ifdef _WIN32
    // On Windows: the game holds its save open and shares it with no one.
    папка.ЗаписатьВещи(СобратьФайл(Вещи()).Байты);
    const ЗанятыйФайл занят(ПутьФайлаВещей(папка.Строка()));
    ASSERT_TRUE(занят.Занят());
    const std::string причина = "файл занят другой программой (возможно, игрой) (";
#else
    // The FIFO takes the name items.000 itself, so the program finds the file it expects and must
    // recognise that it is not a regular file.
    ASSERT_EQ(mkfifo((папка.Путь() / "items.000").c_str(), 0600), 0);
    const std::string причина = "FIFO";
#endif
    for (const std::vector<std::string>& а :
         {std::vector<std::string>{"index", "{DIR}"}, {"show", "{DIR}", "0"}}) {
        const Итог итог = ЗапуститьВ(папка, а, выводы);
        EXPECT_EQ(итог.Код, 4) << а[0];
        EXPECT_NE(итог.Сообщения.find(причина), std::string::npos) << итог.Сообщения;
        EXPECT_EQ(итог.Вывод, "");
    }
}

// ---- set and the window write the same bytes ---------------------------------------------------

// The window's path: search by name, the boxes hold what the display put there, the user retypes
// some of them, then "Записать параметры". Built here by hand, not with the command line's helper.
std::vector<std::uint8_t> ЗаписатьКакОкно(const std::string& поиск, const std::string& название,
                                          const std::vector<std::pair<int, std::string>>& правки) {
    // Each call uses a fresh fixture, so the window path and the command-line path start from
    // identical files.
    Игра игра;
    Редактор редактор;
    EXPECT_EQ(редактор.ВыбратьПапку(игра.папка.Строка()).Итог, Исход::Готово);
    const Ответ найдено = редактор.ИскатьСНачала(поиск);
    EXPECT_TRUE(найдено.Вывести.has_value());
    // With no match there are no boxes to fill. Returning an empty vector makes the comparison in
    // the caller fail instead of dereferencing an empty optional.
    if (!найдено.Вывести) return {};
    ТекстыПолей боксы;
    // An empty название keeps the name the display shows, matching a command given no --name.
    боксы.Название = название.empty() ? найдено.Вывести->Название : название;
    // Every box first takes the text the display put there, for all ЧислоПараметров rows, as the
    // window does before the user types.
    for (int r = 0; r < ЧислоПараметров; ++r)
        боксы.Значения[static_cast<std::size_t>(r)] = найдено.Вывести->Поля[static_cast<std::size_t>(r)].Текст;
    // Then the retyped boxes overwrite their rows, keyed by field row.
    for (const auto& [строка, текст] : правки) боксы.Значения[static_cast<std::size_t>(строка)] = текст;
    EXPECT_EQ(редактор.Записать(боксы).Итог, Исход::Готово);
    return ПрочестьВесьФайл(игра.путь);
}

// Runs the command in process through cli::Выполнить rather than as a child, after replacing each
// argument that is exactly "{DIR}" with the fixture's folder. Output goes to string streams, and
// only the file's bytes are returned.
std::vector<std::uint8_t> ЗаписатьКакКоманда(const std::vector<std::string>& аргументы) {
    Игра игра;
    std::vector<std::string> всё = аргументы;
    for (auto& а : всё)
        if (а == "{DIR}") а = игра.папка.Строка();
    std::ostringstream вывод, сообщения;
    EXPECT_EQ(cli::Выполнить(всё, вывод, сообщения), 0) << сообщения.str();
    return ПрочестьВесьФайл(игра.путь);
}

// Each pair must give identical files: an exponent form ("1e2"), a name with leading spaces
// together with an emptied box, no edits at all, and hexadecimal "&H1F" found through an
// upper-case search.
TEST(КоманднаяСтрока, SetПишетТеЖеБайтыЧтоОкно) {
    EXPECT_EQ(ЗаписатьКакКоманда({"set", "{DIR}", "0", "МинУрон=3", "МаксУрон=40", "КолГемм=7", "ТребСила=1e2"}),
              ЗаписатьКакОкно(
                  "света", "",
                  {{Р("МинУрон"), "3"}, {Р("МаксУрон"), "40"}, {Р("КолГемм"), "7"}, {Р("ТребСила"), "1e2"}}));
    EXPECT_EQ(ЗаписатьКакКоманда({"set", "{DIR}", "2", "--name", "  кинжал", "МинУрон="}),
              ЗаписатьКакОкно("тьмы", "  кинжал", {{Р("МинУрон"), ""}}));
    EXPECT_EQ(ЗаписатьКакКоманда({"set", "{DIR}", "1"}), ЗаписатьКакОкно("щит", "", {}));
    EXPECT_EQ(ЗаписатьКакКоманда({"set", "{DIR}", "4", "Доспех=&H1F"}),
              ЗаписатьКакОкно("ПОСОХ", "", {{Р("Доспех"), "&H1F"}}));
}

// The variable that names the folder of the editor's own state (and so of the backups).
#ifdef _WIN32
constexpr const char* ПеременнаяСостояния = "LOCALAPPDATA";
#else
// Tests point this variable at a temporary folder, so no backup lands in the real user's state
// folder.
constexpr const char* ПеременнаяСостояния = "XDG_STATE_HOME";
#endif

// ---- Plain output escapes what would drive the terminal ----------------------------------------

TEST(КоманднаяСтрока, ПростойВыводЭкранируетУправляющиеСимволы) {
    struct Случай {
        std::string Текст, Ожидается;
    };
    // Tab, newline, carriage return and backslash get two-character escapes. Other C0 controls,
    // DEL and C1 controls become \x with two lower-case hex digits; a C1 control stored as two
    // UTF-8 bytes, such as C2 85, is written as the one code point \x85. Printable non-ASCII text
    // stays as it is. The explicit lengths keep the embedded NUL, which a plain literal would end
    // at.
    const Случай случаи[] = {
        {"обычное имя", "обычное имя"},
        {"a\tb\nc\rd\\e", "a\\tb\\nc\\rd\\\\e"},
        {std::string("\x1b]0;x\x07\x1b[2J", 10), "\\x1b]0;x\\x07\\x1b[2J"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
        {"\xc2\x80\xc2\x85\xc2\x9f", "\\x80\\x85\\x9f"},  // C1 controls
        {"\xc2\xa0\xc2\xab", "\xc2\xa0\xc2\xab"},         // no-break space and « stay
        {"\xe2\x80\xa6", "\xe2\x80\xa6"},                 // …
    };
    for (const auto& с : случаи) EXPECT_EQ(cli::ДляСтроки(с.Текст), с.Ожидается) << с.Текст;
}

// The 13 bytes are the escape-sequence bytes, DEL, 0x98 and Z. The table must spell each control
// out, and the JSON name must parse back to the same text with 0x98 turned into the UTF-8 pair C2
// 98.
TEST(КоманднаяСтрока, ИмяУправляющееТерминаломЭкранируетсяВТаблицеИСтандартноВJson) {
    const std::string название("\x1b]0;x\x07\x1b[2J\x7f\x98Z", 13);  // 0x98 reads as U+0098
    Игра игра({ВещьДляФайла{название}});
    const Итог таблица = игра.Выполнить({"show", "{DIR}", "0"});
    ASSERT_EQ(таблица.Код, 0) << таблица.Сообщения;
    // Skips the header line, so only the item's row is checked.
    const std::string строка = таблица.Вывод.substr(таблица.Вывод.find('\n') + 1);
    EXPECT_TRUE(строка.starts_with("0\t521\t\\x1b]0;x\\x07\\x1b[2J\\x7f\\x98Z\t")) << строка;
    // No byte below 0x20 other than tab and newline may reach the terminal anywhere in the table
    // output.
    for (char c : таблица.Вывод) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n');

    const Итог json = игра.Выполнить({"show", "{DIR}", "0", "--json"});
    ASSERT_EQ(json.Код, 0);
    EXPECT_EQ(nlohmann::json::parse(json.Вывод).at(0).at("name"), "\x1b]0;x\x07\x1b[2J\x7f\xc2\x98Z");
}

// ---- Backups -------------------------------------------------------------------------------------

// A saved game with its own state folder for backups.
struct ИграСКопиями : Игра {
    // Declared before xdg, so the folder exists before the variable is set, and the variable is
    // torn down before the folder is, since members are destroyed in reverse order.
    ВременнаяПапка состояние;
    ПеременнаяОкружения xdg{ПеременнаяСостояния, состояние.Строка().c_str()};

    // Walks every store folder under itemed/backups and collects the files named items.000.*.
    // Sorting puts them oldest first, because each name carries a zero-padded sequence number:
    // "items.000.0000000002…" sorts after "items.000.0000000001…".
    std::vector<std::filesystem::path> Копии() const {
        std::vector<std::filesystem::path> итог;
        std::error_code нет;  // no store yet: no copies
        // The error_code overload yields an end iterator instead of throwing when the folder is
        // missing, so a store not yet made gives an empty list.
        for (const auto& папка : std::filesystem::directory_iterator(состояние.Путь() / "itemed" / "backups", нет))
            for (const auto& файл : std::filesystem::directory_iterator(папка))
                if (файл.path().filename().string().starts_with("items.000.")) итог.push_back(файл.path());
        std::sort(итог.begin(), итог.end());
        return итог;
    }
    // Nothing but items.000 (and the test's own output folder) in the save folder.
    void ПапкаИгрыЧиста() const {
        // Directory order is unspecified, but with a single expected name the order cannot matter.
        std::vector<std::string> имена;
        for (const auto& f : std::filesystem::directory_iterator(папка.Путь()))
            имена.push_back(f.path().filename().string());
        EXPECT_EQ(имена, std::vector<std::string>{"items.000"});
    }
};

// The first backup prints the path of its copy, and the copy holds the fixture's exact bytes.
TEST(КоманднаяСтрока, BackupКопируетФайлОдинРазПокаОнНеИзменится) {
    ИграСКопиями игра;
    const Итог первая = игра.Выполнить({"backup", "{DIR}"});
    ASSERT_EQ(первая.Код, 0) << первая.Сообщения;
    const auto копии = игра.Копии();
    ASSERT_EQ(копии.size(), 1u);
    EXPECT_EQ(первая.Вывод, копии[0].string() + "\n");
    EXPECT_EQ(ПрочестьВесьФайл(копии[0].string()), игра.файл.Байты);
    // <save folder name>-<32 hex digits>/items.000.<UTC time without colons>
    const std::string папка = копии[0].parent_path().filename().string();
    // The store folder is the save folder's name, a dash and 32 hex digits, so dropping 33
    // characters leaves the save folder's name. A save folder named "abc" gives a 36-character
    // store name, and 36 − 33 = 3.
    EXPECT_EQ(папка.substr(0, папка.size() - 33), игра.папка.Путь().filename().string());
    EXPECT_EQ(папка.size() - папка.rfind('-'), 33u);
    const std::string имя = копии[0].filename().string();
    // The first copy gets sequence number 0000000001, followed by its UTC time.
    EXPECT_TRUE(имя.starts_with("items.000.0000000001.20")) << имя;
    EXPECT_EQ(имя.find(':'), std::string::npos);

    // Unchanged: no second copy, also when DIR is the path of items.000 itself.
    const Итог вторая = игра.Выполнить({"backup", игра.путь});
    EXPECT_EQ(вторая.Код, 0);
    EXPECT_EQ(вторая.Вывод, первая.Вывод);
    EXPECT_EQ(игра.Копии().size(), 1u);

    // set --backup copies the file before writing, but the file still equals the last copy, so no
    // copy is added. The explicit backup after the edit then adds a second copy holding the edited
    // bytes.
    ASSERT_EQ(игра.Выполнить({"set", "{DIR}", "1", "Доспех=8", "--backup"}).Код, 0);
    EXPECT_EQ(игра.Копии().size(), 1u) << "the file was as the last copy holds it";
    ASSERT_EQ(игра.Выполнить({"backup", "{DIR}"}).Код, 0);
    ASSERT_EQ(игра.Копии().size(), 2u);
    EXPECT_EQ(ПрочестьВесьФайл(игра.Копии()[1].string()), игра.Байты());

    const Итог список = игра.Выполнить({"backups", "{DIR}"});
    EXPECT_EQ(список.Код, 0);
    const std::string размер = std::to_string(игра.файл.Байты.size());
    const auto строки = игра.Копии();
    // Each listing line ends with a tab, the copy's size in bytes, a tab and its path.
    EXPECT_NE(список.Вывод.find("\t" + размер + "\t" + строки[1].string() + "\n"), std::string::npos)
        << список.Вывод;
    // Копии() is sorted oldest first, so the later of its two paths must come first in the
    // listing.
    EXPECT_LT(список.Вывод.find(строки[1].string()), список.Вывод.find(строки[0].string())) << "newest first";
    игра.ПапкаИгрыЧиста();
}

// A save folder with a Cyrillic name: the folder of its backups is named after it, and the printed
// path (UTF-8) is the copy's.
TEST(КоманднаяСтрока, BackupКириллическойПапкиНазванПоНей) {
    // The folder name is built as UTF-8 and turned into a path with ПутьИзUtf8 before it is
    // created, so the Cyrillic name reaches the file system intact.
    ВременнаяПапка корень, состояние, выводы;
    ПеременнаяОкружения xdg(ПеременнаяСостояния, состояние.Строка().c_str());
    const std::string папка = корень.Строка() + "/Сохранения игры";
    std::filesystem::create_directory(ПутьИзUtf8(папка));
    const auto байты = СобратьФайл(Вещи()).Байты;
    ЗаписатьФайл(ПутьИзUtf8(ПутьФайлаВещей(папка)), байты);
    const Итог итог = Запустить({"backup", папка}, выводы.Путь());
    ASSERT_EQ(итог.Код, 0) << итог.Сообщения;
    ASSERT_TRUE(итог.Вывод.ends_with("\n"));
    // Stdout is the copy's path followed by a newline; stripping the newline leaves a path that
    // must open to the saved bytes.
    const std::string копия = итог.Вывод.substr(0, итог.Вывод.size() - 1);
    EXPECT_EQ(ПрочестьВесьФайл(копия), байты);
    // u8string keeps the folder name as UTF-8 bytes, which are copied into a std::string to
    // compare with the Cyrillic prefix.
    const std::u8string имя = ПутьИзUtf8(копия).parent_path().filename().u8string();
    EXPECT_TRUE(std::string(имя.begin(), имя.end()).starts_with("Сохранения игры-")) << копия;
}

// The state variable names a regular file, so no store can be made under it. Because the copy
// comes before the write, set --backup must stop with code 4 and "Ничего не записано" and leave
// the save untouched.
TEST(КоманднаяСтрока, SetНичегоНеПишетЕслиКопияНеУдалась) {
    Игра игра;
    ВременнаяПапка состояние;
    const auto файл = состояние.Путь() / "not-a-folder";
    std::ofstream(файл) << "x";
    ПеременнаяОкружения xdg(ПеременнаяСостояния, файл.string().c_str());
    const Итог итог = игра.Выполнить({"set", "{DIR}", "1", "Доспех=8", "--backup"});
    EXPECT_EQ(итог.Код, 4);
    EXPECT_NE(итог.Сообщения.find("Ничего не записано"), std::string::npos) << итог.Сообщения;
    EXPECT_EQ(игра.Байты(), игра.файл.Байты);
}

// Without a name, restore takes the newest copy, here the fixture's state. Before overwriting, it
// copies the edited file, which gives a second copy that the later restore by file name undoes.
TEST(КоманднаяСтрока, RestoreВозвращаетКопиюИОтменяется) {
    ИграСКопиями игра;
    ASSERT_EQ(игра.Выполнить({"backup", "{DIR}"}).Код, 0);
    ASSERT_EQ(игра.Выполнить({"set", "{DIR}", "1", "Доспех=8"}).Код, 0);
    const auto правленый = игра.Байты();

    const Итог итог = игра.Выполнить({"restore", "{DIR}"});
    ASSERT_EQ(итог.Код, 0) << итог.Сообщения;
    EXPECT_EQ(игра.Байты(), игра.файл.Байты);
    ASSERT_EQ(игра.Копии().size(), 2u) << "the edited file was copied before the restore";
    EXPECT_EQ(ПрочестьВесьФайл(игра.Копии()[1].string()), правленый);

    // Undo: restore the copy the restore made, by the name `backups` shows.
    const Итог отмена = игра.Выполнить({"restore", "{DIR}", игра.Копии()[1].filename().string()});
    ASSERT_EQ(отмена.Код, 0) << отмена.Сообщения;
    EXPECT_EQ(игра.Байты(), правленый);
    игра.ПапкаИгрыЧиста();
}

// With no copies, and with a copy name that does not exist, restore exits 4.
TEST(КоманднаяСтрока, RestoreОтказываетсяОтНепригодного) {
    ИграСКопиями игра;
    EXPECT_EQ(игра.Выполнить({"restore", "{DIR}"}).Код, 4) << "no backups yet";
    EXPECT_EQ(игра.Выполнить({"restore", "{DIR}", "items.000.20000101T000000.000000Z"}).Код, 4);

    ASSERT_EQ(игра.Выполнить({"backup", "{DIR}"}).Код, 0);
    // The save grew since the backup (a backup changed in the store is damaged: see below).
    std::filesystem::resize_file(игра.путь, игра.файл.Байты.size() + 1);
    const auto длиннее = игра.Байты();
    // A copy of another length is refused with code 5, and neither the save nor the store changes.
    const Итог длина = игра.Выполнить({"restore", "{DIR}"});
    EXPECT_EQ(длина.Код, 5) << длина.Сообщения;
    EXPECT_NE(длина.Сообщения.find("Ничего не записано"), std::string::npos) << длина.Сообщения;
    EXPECT_EQ(игра.Копии().size(), 1u) << "a refused restore makes no copy either";
    EXPECT_EQ(игра.Байты(), длиннее);
    EXPECT_EQ(игра.Выполнить({"restore", "/nonexistent/itemed"}).Код, 2);
}

// The newest 20 stay; the one being restored stays too, however old.
TEST(КоманднаяСтрока, ЧисткаОставляетДвадцатьНовейшихИВыбранную) {
    ИграСКопиями игра;
    // 22 states, none the fixture's own (a state held already adds no backup). Each backup past the
    // 20th names the one it removed.
    for (int i = 1; i <= 22; ++i) {
        const auto до = игра.Копии();
        const Итог итог = игра.Выполнить({"set", "{DIR}", "1", "Доспех=" + std::to_string(100 + i), "--backup"});
        ASSERT_EQ(итог.Код, 0) << итог.Сообщения;
        const std::string удалена = "Удалена старая резервная копия (хранятся 20 последних): ";
        if (i <= 20) {
            EXPECT_EQ(итог.Сообщения.find(удалена), std::string::npos) << итог.Сообщения;
        } else {
            const auto где = итог.Сообщения.find(удалена);
            ASSERT_NE(где, std::string::npos) << итог.Сообщения;
            // The removed copy's file name follows the message, and that file is gone from disk.
            EXPECT_NE(итог.Сообщения.find(до.front().filename().string() + "\n", где), std::string::npos)
                << итог.Сообщения;
            EXPECT_FALSE(std::filesystem::exists(до.front()));
        }
    }
    auto копии = игра.Копии();
    ASSERT_EQ(копии.size(), 20u);
    const auto старейшая = копии.front();  // holds Доспех=102, written by the third run
    const auto байтыСтарейшей = ПрочестьВесьФайл(старейшая.string());

    // The current file, Доспех=121, is copied before the restore, making 21 copies, and none is
    // removed because the chosen one must stay.
    ASSERT_EQ(игра.Выполнить({"restore", "{DIR}", старейшая.string()}).Код, 0);
    копии = игра.Копии();
    EXPECT_EQ(копии.size(), 21u) << "nothing pruned";
    EXPECT_EQ(игра.Байты(), байтыСтарейшей);
    // It is the newest now, under its new number; the path printed before still names it.
    ASSERT_EQ(игра.Выполнить({"set", "{DIR}", "1", "Доспех=7"}).Код, 0);
    ASSERT_EQ(игра.Выполнить({"restore", "{DIR}", старейшая.string()}).Код, 0);
    EXPECT_EQ(игра.Байты(), байтыСтарейшей);
}

// Undo and redo with `restore`, as a player does it: the state before the first edit stays, and the
// store holds each state once.
TEST(КоманднаяСтрока, RestoreТудаИОбратноНеВытесняетПервоеСостояние) {
    // Two edited states follow the fixture's state: Доспех=8 and then Доспех=9, each edit copying
    // the state before it.
    ИграСКопиями игра;
    ASSERT_EQ(игра.Выполнить({"set", "{DIR}", "1", "Доспех=8", "--backup"}).Код, 0);
    ASSERT_EQ(игра.Выполнить({"set", "{DIR}", "1", "Доспех=9", "--backup"}).Код, 0);
    // Each restore without a name swaps in the newest copy after copying the current file. A state
    // already in the store adds no copy, so the 19 back-and-forth restores leave exactly three
    // copies.
    for (int i = 0; i < 19; ++i) {
        const Итог итог = игра.Выполнить({"restore", "{DIR}"});
        ASSERT_EQ(итог.Код, 0) << i << ": " << итог.Сообщения;
        EXPECT_NE(итог.Сообщения.find("Файл восстановлен"), std::string::npos) << i << ": " << итог.Сообщения;
    }
    const auto копии = игра.Копии();
    EXPECT_EQ(копии.size(), 3u) << "three states, one copy each";
    bool перваяЕсть = false;
    // At least one copy must still hold the fixture's bytes, the state before the first edit.
    for (const auto& к : копии) перваяЕсть = перваяЕсть || ПрочестьВесьФайл(к.string()) == игра.файл.Байты;
    EXPECT_TRUE(перваяЕсть) << "the state before the first edit";
}

// A backup changed in the store (zeroed, or a value changed) is damaged: restore refuses it as a
// damaged file, and `backups --check` names it.
TEST(КоманднаяСтрока, ИспорченнаяКопияОтказываетсяКакПоврежденныйФайл) {
    struct Случай {
        const char* Описание;
        std::function<std::vector<std::uint8_t>(std::size_t размер)> Байты;
    };
    const Случай случаи[] = {
        {"zeroed", [](std::size_t размер) { return std::vector<std::uint8_t>(размер, 0); }},
        {"a value changed",
         [](std::size_t) {
             auto вещи = Вещи();
             вещи[1].С(Р("Доспех"), 99);
             return СобратьФайл(вещи).Байты;
         }},
    };
    for (const Случай& с : случаи) {
        SCOPED_TRACE(с.Описание);
        ИграСКопиями игра;
        ASSERT_EQ(игра.Выполнить({"set", "{DIR}", "1", "Доспех=8", "--backup"}).Код, 0);
        const auto правленый = игра.Байты();
        const auto копия = игра.Копии().at(0);
        // The replacement has the same length as the copy, so only its content differs.
        ЗаписатьФайл(копия, с.Байты(игра.файл.Байты.size()));

        const Итог итог = игра.Выполнить({"restore", "{DIR}"});
        EXPECT_EQ(итог.Код, cli::КодПоврежден) << итог.Сообщения;
        EXPECT_NE(итог.Сообщения.find("повреждена"), std::string::npos) << итог.Сообщения;
        EXPECT_NE(итог.Сообщения.find("Ничего не записано"), std::string::npos) << итог.Сообщения;
        EXPECT_EQ(игра.Байты(), правленый);

        const Итог проверка = игра.Выполнить({"backups", "{DIR}", "--check"});
        EXPECT_EQ(проверка.Код, cli::КодПоврежден) << проверка.Сообщения;
        EXPECT_TRUE(проверка.Вывод.ends_with("\tdamaged\n")) << проверка.Вывод;
        EXPECT_NE(проверка.Сообщения.find("повреждена"), std::string::npos) << проверка.Сообщения;
    }
    // A store with an untouched copy passes the check: exit 0, with the line ending in "ok".
    ИграСКопиями целая;
    ASSERT_EQ(целая.Выполнить({"backup", "{DIR}"}).Код, 0);
    const Итог проверка = целая.Выполнить({"backups", "{DIR}", "--check"});
    EXPECT_EQ(проверка.Код, 0) << проверка.Сообщения;
    EXPECT_TRUE(проверка.Вывод.ends_with("\tok\n")) << проверка.Вывод;
}

// `saves ROOT` labels each line with the ROOT: a path, its separators single on Windows too, as in
// the folder column (a label escaped as a name doubled them there).
TEST(КоманднаяСтрока, SavesПодписываетСтрокуКорнемКакПутем) {
    // A root holding one save folder, save1, with the default items.
    ВременнаяПапка корень, выводы;
    const auto папка = корень.Путь() / "save1";
    std::filesystem::create_directory(папка);
    ЗаписатьФайл(папка / "items.000", СобратьФайл(Вещи()).Байты);
    auto путьКорня = корень.Путь();
    // make_preferred turns separators into the system's own (backslashes on Windows), so the
    // expected label matches the path as the command prints it.
    const std::string текстКорня = СтрокаПути(путьКорня.make_preferred());
    const Итог итог = Запустить({"saves", текстКорня}, выводы.Путь());
    ASSERT_EQ(итог.Код, 0) << итог.Сообщения;
    auto путьПапки = папка;
    // Each line starts with the ROOT exactly as given, then the save folder's path, then 5.
    const std::string строка = текстКорня + "\t" + СтрокаПути(путьПапки.make_preferred()) + "\t5\n";
    EXPECT_NE(итог.Вывод.find(строка), std::string::npos) << итог.Вывод;
}

// An empty BACKUP (an unset variable in a script) is a usage error, never "the newest".
TEST(КоманднаяСтрока, RestoreСПустымИменемОшибкаИспользования) {
    // An edit with --backup leaves a copy in the store, so a restore that treated the empty name
    // as "the newest" would have something to restore.
    ИграСКопиями игра;
    ASSERT_EQ(игра.Выполнить({"set", "{DIR}", "1", "Доспех=8", "--backup"}).Код, 0);
    const auto правленый = игра.Байты();
    // The empty string is a real argument, so the command sees BACKUP given but empty and must
    // exit with cli::КодИспользование.
    const Итог итог = игра.Выполнить({"restore", "{DIR}", ""});
    EXPECT_EQ(итог.Код, cli::КодИспользование) << итог.Сообщения;
    EXPECT_NE(итог.Сообщения.find("BACKUP пуст"), std::string::npos) << итог.Сообщения;
    EXPECT_EQ(игра.Байты(), правленый);
}

}  // namespace
}  // namespace itemed::test

namespace itemed::test {
namespace {

// No byte that would drive a terminal: C0 controls but tab and line feed, DEL, C1 controls.
bool БезУправляющих(const std::string& текст) {
    // Checks single bytes for C0 controls other than tab and line feed and for DEL, then pairs for
    // C1 controls: a C2 lead byte followed by 80 to 9F. "\xc2\x85" fails, while the no-break space
    // "\xc2\xa0" passes. A C2 in the last byte has no pair and is not flagged.
    for (std::size_t i = 0; i < текст.size(); ++i) {
        const auto c = static_cast<unsigned char>(текст[i]);
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) return false;
        if (c == 0xC2 && i + 1 < текст.size() && static_cast<unsigned char>(текст[i + 1]) <= 0x9F &&
            static_cast<unsigned char>(текст[i + 1]) >= 0x80)
            return false;
    }
    return true;
}

// Save folders whose names a store must take: one as long as a name may be, and (where the system
// allows them in names) one full of what would drive the terminal.
TEST(КоманднаяСтрока, КомандыКопийБерутЛюбоеИмяПапкиИПечатаютЭкранированным) {
    struct Случай {
        const char* Описание;
        std::string Имя;
        std::string Видно;      // how the name shows in messages and output
        std::string Хранилище;  // how it shows in the store's name: control characters as _
    };
    // 127 two-byte letters make 254 bytes, and the "x" brings the name to 255 bytes.
    std::string длинное;
    for (int i = 0; i < 127; ++i) длинное += "ж";
    длинное += "x";  // 255 bytes
    // In the control case each control becomes one underscore in the store's name, even the
    // two-byte \xc2\x85: "a\x1b]0;x\x07b\nc\xc2\x85d" becomes "a_]0;x_b_c_d". Messages spell the
    // controls as escapes instead.
    const Случай случаи[] = {
        {"255 bytes", длинное, длинное, длинное},
#ifndef _WIN32  // Windows allows no control character in a name
        {"controls",
         std::string("a\x1b]0;x\x07"
                     "b\nc\xc2\x85"
                     "d"),
         "a\\x1b]0;x\\x07b\\nc\\x85d", "a_]0;x_b_c_d"},
#endif
    };
    for (const Случай& с : случаи) {
        SCOPED_TRACE(с.Описание);
        ВременнаяПапка корень, состояние, выводы;
        ПеременнаяОкружения xdg(ПеременнаяСостояния, состояние.Строка().c_str());
        const std::string папка = корень.Строка() + "/" + с.Имя;
        std::filesystem::create_directory(ПутьИзUtf8(папка));
        ЗаписатьФайл(ПутьИзUtf8(ПутьФайлаВещей(папка)), СобратьФайл(Вещи()).Байты);

        const Итог копия = Запустить({"backup", папка}, выводы.Путь());
        ASSERT_EQ(копия.Код, 0) << копия.Сообщения;
        // Only the first 100 bytes must appear: 50 of the two-byte letters in the long case.
        EXPECT_NE(копия.Вывод.find(с.Хранилище.substr(0, 100)), std::string::npos)
            << "the store is named after it";
        // Each backup command on such a folder must succeed and print nothing that drives the
        // terminal, on either stream.
        for (const auto& аргументы : std::vector<std::vector<std::string>>{
                 {"set", папка, "1", "Доспех=3", "--backup"}, {"backups", папка}, {"restore", папка}}) {
            const Итог итог = Запустить(аргументы, выводы.Путь());
            EXPECT_EQ(итог.Код, 0) << аргументы[0] << ": " << итог.Сообщения;
            EXPECT_TRUE(БезУправляющих(итог.Вывод)) << аргументы[0] << ": " << итог.Вывод;
            EXPECT_TRUE(БезУправляющих(итог.Сообщения)) << аргументы[0] << ": " << итог.Сообщения;
        }
        EXPECT_TRUE(БезУправляющих(копия.Вывод + копия.Сообщения)) << копия.Вывод << копия.Сообщения;
        // A folder without the file: the refusal names it escaped too.
        std::filesystem::remove(ПутьИзUtf8(ПутьФайлаВещей(папка)));
        const Итог нет = Запустить({"backup", папка}, выводы.Путь());
        EXPECT_EQ(нет.Код, 2);
        EXPECT_NE(нет.Сообщения.find(с.Видно), std::string::npos) << нет.Сообщения;
        EXPECT_TRUE(БезУправляющих(нет.Сообщения)) << нет.Сообщения;
    }
}

TEST(КоманднаяСтрока, ПростойВыводРасписываетБайтыНеUtf8) {
    const std::pair<std::string, std::string> случаи[] = {
        {"a\xff"
         "b",
         "a\\xffb"},
        {"\xd0", "\\xd0"},                             // cut short
        {"\xc0\xaf", "\\xc0\\xaf"},                    // overlong "/"
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},      // an emoji stays
    };
    // Bytes that are not valid UTF-8 (cut short, overlong, a surrogate, past U+10FFFF) are written
    // as one \x escape per byte, while a valid four-byte character is kept.
    for (const auto& [текст, ожидается] : случаи) EXPECT_EQ(cli::ДляСтроки(текст), ожидается);
    // ДляСообщения escapes the control byte but leaves backslashes single, whereas ДляСтроки
    // doubles them.
    EXPECT_EQ(cli::ДляСообщения("C:\\Игры\\a\x1b"), "C:\\Игры\\a\\x1b") << "a message keeps its backslashes";
}

// A state folder in the save folder: no command puts anything there but items.000 (the game and a
// cloud sync see that folder). What needs a backup writes nothing and says why; a write needs only
// its journal, which lies beside the save while it runs and is gone after.
TEST(КоманднаяСтрока, СостояниеВПапкеИгрыНичегоТудаНеКладет) {
    // A plain set succeeds. Anything that needs a backup (set --backup, backup, restore) exits 4.
    const std::pair<std::vector<std::string>, int> команды[] = {
        {{"set", "{DIR}", "1", "Доспех=5"}, 0},
        {{"set", "{DIR}", "1", "Доспех=5", "--backup"}, 4},
        {{"backup", "{DIR}"}, 4},
        {{"restore", "{DIR}"}, 4},
    };
    for (const auto& [аргументы, код] : команды) {
        SCOPED_TRACE(аргументы[0] + (аргументы.back() == "--backup" ? " --backup" : ""));
        Игра игра;
        // The state folder is named inside the save folder itself, under "state".
        ПеременнаяОкружения xdg(ПеременнаяСостояния, СтрокаПути(игра.папка.Путь() / "state").c_str());
        const Итог итог = игра.Выполнить(аргументы);
        EXPECT_EQ(итог.Код, код) << итог.Сообщения;
        if (код != 0) {
            // A refusal names the reason and leaves the save unchanged.
            EXPECT_NE(итог.Сообщения.find("лежит в папке игры"), std::string::npos) << итог.Сообщения;
            EXPECT_EQ(игра.Байты(), игра.файл.Байты);
        }
        std::vector<std::string> имена;
        for (const auto& ф : std::filesystem::directory_iterator(игра.папка.Путь()))
            имена.push_back(СтрокаПути(ф.path().filename()));
        // After every command the save folder holds only items.000: neither the state folder nor
        // any other file was left there.
        EXPECT_EQ(имена, std::vector<std::string>{"items.000"});
    }
}

// Where no state folder can be had, the message says why; every failure of the store names its
// reason in Russian.
TEST(КоманднаяСтрока, ОтказыКопийОбъясняютсяПоРусски) {
    struct Случай {
        const char* Описание;
        // Sets each case's environment. The variables are kept in a vector owned by the loop, so
        // they stay set for the whole run and are restored when the vector goes out of scope.
        std::function<void(const ВременнаяПапка& состояние, std::vector<std::unique_ptr<ПеременнаяОкружения>>&)>
            Окружение;
        std::vector<std::string> Аргументы;
        int Код;
        std::string Причина;
    };
    // Points the state variable at a regular file, so no folder can be made below it.
    const auto файлВместоПапки = [](const ВременнаяПапка& состояние, auto& переменные) {
        const auto файл = состояние.Путь() / "file";
        std::ofstream(файл) << "x";
        переменные.push_back(std::make_unique<ПеременнаяОкружения>(ПеременнаяСостояния, СтрокаПути(файл).c_str()));
    };
    const Случай случаи[] = {
        {"state is a file", файлВместоПапки, {"backup", "{DIR}"}, 4, "часть пути не является папкой"},
#ifndef _WIN32
        {"relative XDG_STATE_HOME and no HOME",
         [](const ВременнаяПапка&, auto& переменные) {
             // A relative XDG_STATE_HOME is ignored, and HOME is given as nullptr, so the program
             // has no place for its store and must say both reasons.
             переменные.push_back(std::make_unique<ПеременнаяОкружения>("XDG_STATE_HOME", "state"));
             переменные.push_back(std::make_unique<ПеременнаяОкружения>("HOME", nullptr));
         },
         {"backup", "{DIR}"},
         4,
         "Некуда положить резервные копии: XDG_STATE_HOME задана не абсолютным путем и не учитывается, HOME не "
         "задана"},
        // Ignored as the XDG rules say, and said once: the backups go under HOME.
        {"relative XDG_STATE_HOME",
         [](const ВременнаяПапка& состояние, auto& переменные) {
             переменные.push_back(std::make_unique<ПеременнаяОкружения>("XDG_STATE_HOME", "state"));
             переменные.push_back(std::make_unique<ПеременнаяОкружения>("HOME", состояние.Строка().c_str()));
         },
         {"backup", "{DIR}"},
         0,
         "XDG_STATE_HOME задана не абсолютным путем (state) и не учитывается, как велят правила XDG: свои файлы "
         "программа держит в "},
        {"a FIFO as the backup",
         [](const ВременнаяПапка& состояние, auto& переменные) {
             // The state folder is real, but the file passed as the backup is a FIFO, which
             // restore must refuse even with --force.
             переменные.push_back(
                 std::make_unique<ПеременнаяОкружения>(ПеременнаяСостояния, состояние.Строка().c_str()));
             mkfifo((состояние.Путь() / "fifo").c_str(), 0600);
         },
         {"restore", "{DIR}", "{STATE}/fifo", "--force"},
         4,
         "это не обычный файл"},
#endif
    };
    for (const Случай& с : случаи) {
        SCOPED_TRACE(с.Описание);
        Игра игра;
        ВременнаяПапка состояние;
        std::vector<std::unique_ptr<ПеременнаяОкружения>> переменные;
        с.Окружение(состояние, переменные);
        auto аргументы = с.Аргументы;
        for (auto& а : аргументы)
            if (а.starts_with("{STATE}")) а = состояние.Строка() + а.substr(7);
        const Итог итог = игра.Выполнить(аргументы);
        EXPECT_EQ(итог.Код, с.Код) << итог.Сообщения;
        EXPECT_NE(итог.Сообщения.find(с.Причина), std::string::npos) << итог.Сообщения;
        // The save stays unchanged in every case, including the one that succeeds, because backup
        // only reads it.
        EXPECT_EQ(игра.Байты(), игра.файл.Байты);
    }
#ifndef _WIN32
    // A relative XDG_STATE_HOME is ignored for ~/.local/state.
    Игра игра;
    ВременнаяПапка дом;
    ПеременнаяОкружения xdg("XDG_STATE_HOME", "state"), home("HOME", дом.Строка().c_str());
    const Итог итог = игра.Выполнить({"backup", "{DIR}"});
    ASSERT_EQ(итог.Код, 0) << итог.Сообщения;
    EXPECT_TRUE(итог.Вывод.starts_with(дом.Строка() + "/.local/state/itemed/backups/")) << итог.Вывод;
#endif
}

// A file from outside this folder's store is restored only with --force, and only when it is an item
// file.
TEST(КоманднаяСтрока, RestoreИзДругогоМестаТолькоСForceИФайлаВещей) {
    ИграСКопиями игра;
    ВременнаяПапка чужая;
    // Both foreign files have the saved file's length, so only their origin and content set them
    // apart.
    const auto другие = СобратьФайл(Вещи()).Байты;
    std::vector<std::uint8_t> своя = другие;
    // Flipping the lowest bit of the last byte gives another file of the same length, which the
    // command still accepts as an item file.
    своя[своя.size() - 1] ^= 1;  // another save of the same length
    ЗаписатьФайл(чужая.Путь() / "other", своя);
    // Every byte 0x5A, a file of the right length that is not an item file.
    ЗаписатьФайл(чужая.Путь() / "random", std::vector<std::uint8_t>(другие.size(), 0x5A));
    const std::string other = чужая.Строка() + "/other", random = чужая.Строка() + "/random";

    // A file from outside the store needs --force, and the refusal must say so.
    const Итог безСилы = игра.Выполнить({"restore", "{DIR}", other});
    EXPECT_EQ(безСилы.Код, 5) << безСилы.Сообщения;
    EXPECT_NE(безСилы.Сообщения.find("--force"), std::string::npos) << безСилы.Сообщения;
    const Итог мусор = игра.Выполнить({"restore", "{DIR}", random, "--force"});
    EXPECT_EQ(мусор.Код, 5) << мусор.Сообщения;
    EXPECT_NE(мусор.Сообщения.find("не файл вещей"), std::string::npos) << мусор.Сообщения;
    EXPECT_EQ(игра.Байты(), игра.файл.Байты);
    EXPECT_TRUE(игра.Копии().empty()) << "a refused restore copies nothing";

    // With --force the foreign item file is restored, and the current file was copied into the
    // store first, giving exactly one copy.
    const Итог силой = игра.Выполнить({"restore", "{DIR}", other, "--force"});
    EXPECT_EQ(силой.Код, 0) << силой.Сообщения;
    EXPECT_EQ(игра.Байты(), своя);
    EXPECT_EQ(игра.Копии().size(), 1u) << "the file was copied first";
}

}  // namespace
}  // namespace itemed::test
