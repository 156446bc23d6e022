// The command line run as the user runs it: a child process on a folder with a built items.000,
// checking what it prints, how it exits and which bytes it leaves on disk.

#include "cli/commands.h"
#include "common/item_fixture.h"
#include "edit/editor.h"
#include "file/runtime.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/system_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace itemed::test {
namespace {

std::string Cp1251(const std::string& utf8) {
    return ВCp1251(utf8).value();
}

// Rows by box name, so the fixtures read like the window.
int Р(std::string_view поле) {
    return cli::СтрокаПоля(поле).value();
}

std::vector<ВещьДляФайла> Вещи() {
    ВещьДляФайла меч{Cp1251("Меч Света")};
    меч.СУроном(5, 12).С(Р("КолГемм"), 2).С(Р("НачПрочность"), 40).С(Р("ТекПрочность"), 35);
    меч.С(Р("Жизнь"), 3).С(Р("Атака"), 10).С(Р("Молния"), 5).С(Р("Сила"), 1).С(Р("ТребСила"), 20);

    ВещьДляФайла щит{Cp1251("Щит")};
    щит.С(Р("Доспех"), 7).С(Р("НачПрочность"), 60).С(Р("ТекПрочность"), 60).С(Р("Оборона"), 4);
    щит.С(Р("ТребСила"), 15);

    ВещьДляФайла кинжал{Cp1251("меч тьмы"), 10}; // the name field is two bytes longer than the name
    кинжал.СУроном(1, 1).С(Р("Атака"), 2);

    ВещьДляФайла лук{Cp1251("Лук\tбыстрый")};
    лук.С(Р("Доспех"), 1000);

    ВещьДляФайла посох{Cp1251(" Посох")}; // shown trimmed, written back with the space at the end
    посох.С(Р("Доспех"), 3);
    return {меч, щит, кинжал, лук, посох};
}

struct Итог {
    int Код = -1;
    std::string Вывод;
    std::string Сообщения;
};

std::string ПрочестьТекст(const std::filesystem::path& путь) {
    std::ifstream f(путь, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Runs the built program with stdout and stderr sent to files (no pipe can fill up and block it).
Итог Запустить(const std::vector<std::string>& аргументы, const std::filesystem::path& куда) {
    const auto путьВывода = куда / "stdout.txt";
    const auto путьСообщений = куда / "stderr.txt";
    Итог итог;
    итог.Код = ЗапуститьПрограмму(ITEMED_CLI_PATH, аргументы, путьВывода, путьСообщений);
    итог.Вывод = ПрочестьТекст(путьВывода);
    итог.Сообщения = ПрочестьТекст(путьСообщений);
    return итог;
}

// {DIR} stands for `папка`.
Итог ЗапуститьВ(const ВременнаяПапка& папка, std::vector<std::string> аргументы,
                const ВременнаяПапка& выводы) {
    for (auto& а : аргументы)
        if (а == "{DIR}") а = папка.Строка();
    return Запустить(аргументы, выводы.Путь());
}

// A saved game in a temporary folder, and a second folder for the child's output.
struct Игра {
    ВременнаяПапка папка;
    ВременнаяПапка выводы;
    СобранныйФайл файл;
    std::string путь;

    explicit Игра(const std::vector<ВещьДляФайла>& вещи = Вещи()) : файл(СобратьФайл(вещи)) {
        путь = папка.ЗаписатьВещи(файл.Байты);
    }
    Итог Выполнить(const std::vector<std::string>& аргументы) const {
        return ЗапуститьВ(папка, аргументы, выводы);
    }
};

const std::string Заголовок =
    "index\tnumber\tname\tДоспех\tМаксУрон\tМинУрон\tКолГемм\tНачПрочность\tТекПрочность\tЖизнь\tМагия\t"
    "Атака\tОборона\tОбзор\tСлух\tМолния\tЯды\tОгонь\tДухи\tСила\tЛовкость\tИнтеллект\tТелосложение\t"
    "ТребСила\tТребЛовкость\tТребИнтеллект\tТребТелосложение\n";
const std::string СтрокаМеча =
    "0\t521\tМеч Света\t0\t12\t5\t2\t40\t35\t3\t0\t10\t0\t0\t0\t5\t0\t0\t0\t1\t0\t0\t0\t20\t0\t0\t0\n";
const std::string СтрокаЩита =
    "1\t522\tЩит\t7\t0\t0\t0\t60\t60\t0\t0\t0\t4\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t15\t0\t0\t0\n";
const std::string СтрокаКинжала =
    "2\t523\tмеч тьмы\t0\t1\t1\t0\t0\t0\t0\t0\t2\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n";
const std::string СтрокаЛука =
    "3\t524\tЛук\\tбыстрый\t1000\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n";
const std::string СтрокаПосоха =
    "4\t525\tПосох\t3\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n";

// ---- Commands that only read -------------------------------------------------------------------

struct СлучайЧтения {
    const char* Описание;
    std::vector<std::string> Аргументы;
    int Код;
    std::string Вывод;     // exact
    std::string Сообщения; // exact
};

void PrintTo(const СлучайЧтения& с, std::ostream* поток) {
    *поток << с.Описание;
}

class Чтение : public ::testing::TestWithParam<СлучайЧтения> {};

TEST_P(Чтение, PrintsDataOnStdoutAndMessagesOnStderr) {
    const auto& с = GetParam();
    Игра игра;
    const Итог итог = игра.Выполнить(с.Аргументы);
    EXPECT_EQ(итог.Код, с.Код);
    EXPECT_EQ(итог.Вывод, с.Вывод);
    EXPECT_EQ(итог.Сообщения, с.Сообщения);
    EXPECT_EQ(ПрочестьВесьФайл(игра.путь), игра.файл.Байты);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Чтение,
    ::testing::Values(
        СлучайЧтения{"index", {"index", "{DIR}"}, 0, "5\n", ""},
        СлучайЧтения{"show decodes damage", {"show", "{DIR}", "0"}, 0, Заголовок + СтрокаМеча, ""},
        СлучайЧтения{"show escapes a tab", {"show", "{DIR}", "3"}, 0, Заголовок + СтрокаЛука, ""},
        СлучайЧтения{"show trims the padded name", {"show", "{DIR}", "2"}, 0, Заголовок + СтрокаКинжала, ""},
        СлучайЧтения{"dump",
                     {"dump", "{DIR}"},
                     0,
                     Заголовок + СтрокаМеча + СтрокаЩита + СтрокаКинжала + СтрокаЛука + СтрокаПосоха,
                     ""},
        СлучайЧтения{
            "find ignores case", {"find", "{DIR}", "МЕЧ"}, 0, Заголовок + СтрокаМеча + СтрокаКинжала, ""},
        СлучайЧтения{"find trims the pattern", {"find", "{DIR}", "  щит "}, 0, Заголовок + СтрокаЩита, ""},
        СлучайЧтения{"find matches the last item", {"find", "{DIR}", "быстр"}, 0, Заголовок + СтрокаЛука, ""},
        СлучайЧтения{"find nothing", {"find", "{DIR}", "топор"}, 0, Заголовок, "Ничего не найдено\n"},
        СлучайЧтения{"find blank pattern", {"find", "{DIR}", "   "}, 0, Заголовок, ""}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(Cli, JsonHoldsPositionsNumbersAndUtf8Keys) {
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
        EXPECT_EQ(в.at("start"), игра.файл.Позиции[i].Начало);
        EXPECT_EQ(в.at("data"), игра.файл.Позиции[i].Данные);
        ASSERT_EQ(в.at("values").size(), 24u);
        for (const auto& [ключ, значение] : в.at("values").items()) {
            EXPECT_TRUE(cli::СтрокаПоля(ключ).has_value()) << ключ;
            EXPECT_TRUE(значение.is_number_integer()) << ключ;
        }
        EXPECT_FALSE(в.contains("readonly"));
    }
    EXPECT_EQ(j[0].at("name"), "Меч Света");
    EXPECT_EQ(j[0].at("values").at("МинУрон"), 5);
    EXPECT_EQ(j[0].at("values").at("МаксУрон"), 12);
    EXPECT_EQ(j[3].at("name"), "Лук\tбыстрый");
    EXPECT_EQ(j[3].at("values").at("Доспех"), 1000);

    const Итог одна = игра.Выполнить({"show", "{DIR}", "1", "--json"});
    ASSERT_EQ(одна.Код, 0);
    EXPECT_EQ(nlohmann::json::parse(одна.Вывод), nlohmann::json::array({j[1]}));
    const Итог найдено = игра.Выполнить({"find", "{DIR}", "меч", "--json"});
    ASSERT_EQ(найдено.Код, 0);
    EXPECT_EQ(nlohmann::json::parse(найдено.Вывод), nlohmann::json::array({j[0], j[2]}));
}

TEST(Cli, JsonShowsDamageBeyond32BitsAsANumber) {
    ВещьДляФайла вещь{Cp1251("Кувалда")};
    вещь.С(СтрокаМинУрона, 2147483646).С(СтрокаМаксУрона, 2147483647);
    Игра игра({вещь});
    const Итог итог = игра.Выполнить({"show", "{DIR}", "0", "--json"});
    ASSERT_EQ(итог.Код, 0) << итог.Сообщения;
    const auto значения = nlohmann::json::parse(итог.Вывод).at(0).at("values");
    EXPECT_EQ(значения.at("МинУрон").get<std::int64_t>(), 2147483647);
    EXPECT_EQ(значения.at("МаксУрон").get<std::int64_t>(), 4294967293);
}

TEST(Cli, StoredValuesTheEditorCannotFormAreListedReadOnlyAndKept) {
    ВещьДляФайла вещь{Cp1251("Амулет")};
    вещь.С(Р("Жизнь"), 0x80000001u).С(Р("Магия"), 4);
    Игра игра({вещь});
    const Итог показ = игра.Выполнить({"show", "{DIR}", "0", "--json"});
    ASSERT_EQ(показ.Код, 0) << показ.Сообщения;
    const auto j = nlohmann::json::parse(показ.Вывод).at(0);
    EXPECT_EQ(j.at("values").at("Жизнь").get<std::int64_t>(), 0x80000001LL);
    EXPECT_EQ(j.at("readonly"), nlohmann::json::array({"Жизнь"}));

    const Итог отказ = игра.Выполнить({"set", "{DIR}", "0", "Жизнь=5"});
    EXPECT_EQ(отказ.Код, 1);
    EXPECT_NE(отказ.Сообщения.find("Жизнь"), std::string::npos);
    EXPECT_EQ(ПрочестьВесьФайл(игра.путь), игра.файл.Байты);

    const Итог запись = игра.Выполнить({"set", "{DIR}", "0", "Магия=6"});
    EXPECT_EQ(запись.Код, 0) << запись.Сообщения;
    вещь.С(Р("Магия"), 6);
    EXPECT_EQ(ПрочестьВесьФайл(игра.путь), СобратьФайл({вещь}).Байты);
}

// ---- set: what lands on disk ------------------------------------------------------------------

struct СлучайЗаписи {
    const char* Описание;
    std::vector<std::string> Аргументы;
    int Индекс;                                  // the item expected to change
    std::function<void(ВещьДляФайла&)> Изменить; // how its stored fields change
};

void PrintTo(const СлучайЗаписи& с, std::ostream* поток) {
    *поток << с.Описание;
}

class Запись : public ::testing::TestWithParam<СлучайЗаписи> {};

TEST_P(Запись, WritesExactlyTheEditedItem) {
    const auto& с = GetParam();
    Игра игра;
    std::vector<std::string> аргументы{"set", "{DIR}", std::to_string(с.Индекс)};
    аргументы.insert(аргументы.end(), с.Аргументы.begin(), с.Аргументы.end());
    const Итог итог = игра.Выполнить(аргументы);
    EXPECT_EQ(итог.Код, 0);
    EXPECT_EQ(итог.Вывод, "");
    EXPECT_EQ(итог.Сообщения, "Параметры записаны\n");
    auto вещи = Вещи();
    с.Изменить(вещи[static_cast<std::size_t>(с.Индекс)]);
    EXPECT_EQ(ПрочестьВесьФайл(игра.путь), СобратьФайл(вещи).Байты);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Запись,
    ::testing::Values(
        СлучайЗаписи{"nothing edited", {}, 1, [](ВещьДляФайла&) {}},
        СлучайЗаписи{"armour", {"Доспех=9"}, 1, [](ВещьДляФайла& в) { в.С(Р("Доспех"), 9); }},
        СлучайЗаписи{"emptied box is refilled", {"Доспех="}, 1, [](ВещьДляФайла&) {}},
        СлучайЗаписи{
            "damage encoded", {"МинУрон=7", "МаксУрон=7"}, 0, [](ВещьДляФайла& в) { в.СУроном(7, 7); }},
        СлучайЗаписи{"cut to the limit",
                     {"КолГемм=9", "ТребСила=300"},
                     0,
                     [](ВещьДляФайла& в) { в.С(Р("КолГемм"), 5).С(Р("ТребСила"), 255); }},
        СлучайЗаписи{"hexadecimal", {"Обзор=&H10"}, 1, [](ВещьДляФайла& в) { в.С(Р("Обзор"), 16); }},
        СлучайЗаписи{"shorter name padded",
                     {"--name", "Меч"},
                     0,
                     [](ВещьДляФайла& в) { в.Название = Cp1251("Меч      "); }},
        СлучайЗаписи{"name fills the padding",
                     {"--name", "меч тьмы!!", "Атака=3"},
                     2,
                     [](ВещьДляФайла& в) {
                         в.Название = Cp1251("меч тьмы!!");
                         в.С(Р("Атака"), 3);
                     }},
        СлучайЗаписи{
            "shown name written back", {}, 4, [](ВещьДляФайла& в) { в.Название = Cp1251("Посох "); }},
        СлучайЗаписи{"empty name box leaves the name",
                     {"--name=", "Слух=2"},
                     4,
                     [](ВещьДляФайла& в) { в.С(Р("Слух"), 2); }},
        СлучайЗаписи{"empty name box, spelt apart",
                     {"--name", "", "Слух=2"},
                     4,
                     [](ВещьДляФайла& в) { в.С(Р("Слух"), 2); }}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// ---- Refusals and errors: exit code, message, and the file untouched --------------------------

struct СлучайОтказа {
    const char* Описание;
    std::vector<std::string> Аргументы;
    int Код;
    std::string ЧастьСообщения; // must occur on stderr
};

void PrintTo(const СлучайОтказа& с, std::ostream* поток) {
    *поток << с.Описание;
}

class Отказ : public ::testing::TestWithParam<СлучайОтказа> {};

TEST_P(Отказ, ExitsWithItsCodeAndLeavesTheFileAlone) {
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

INSTANTIATE_TEST_SUITE_P(
    Cli, Отказ,
    ::testing::Values(
        СлучайОтказа{"invalid value",
                     {"set", "{DIR}", "1", "Доспех=12a"},
                     1,
                     "Введено недопустимое значение в окнеДоспех"},
        СлучайОтказа{
            "lone minus", {"set", "{DIR}", "1", "Слух=-"}, 1, "Введено недопустимое значение в окнеК слуху"},
        СлучайОтказа{"first invalid box named", {"set", "{DIR}", "1", "Яды=x", "Жизнь= "}, 1, "окнеК жизни"},
        СлучайОтказа{"min above max",
                     {"set", "{DIR}", "0", "МинУрон=12", "МаксУрон=5"},
                     1,
                     "Минимальный урон не может быть больше максимального!"},
        СлучайОтказа{"negative", {"set", "{DIR}", "1", "Доспех=-5"}, 1, "Доспех"},
        СлучайОтказа{"disabled box", {"set", "{DIR}", "0", "Доспех=5"}, 1, "Доспех"},
        СлучайОтказа{"name outside the code page", {"set", "{DIR}", "4", "--name", "Пос😀х"}, 1, "«😀»"},
        СлучайОтказа{"name longer than its field", {"set", "{DIR}", "1", "--name", "Щитище"}, 1, "3"},
        СлучайОтказа{"index past the last item", {"set", "{DIR}", "5", "Доспех=1"}, 1, "5"},
        СлучайОтказа{"index beyond 16 bits", {"show", "{DIR}", "70000"}, 1, "70000"},
        СлучайОтказа{"negative index", {"show", "{DIR}", "-1"}, 1, "-1"},
        СлучайОтказа{"index not a number", {"show", "{DIR}", "1x"}, 2, "1x"},
        СлучайОтказа{"unknown field", {"set", "{DIR}", "1", "Броня=5"}, 2, "Доспех МаксУрон МинУрон КолГемм"},
        СлучайОтказа{"field without value", {"set", "{DIR}", "1", "Доспех"}, 2, "Доспех"},
        СлучайОтказа{"field twice", {"set", "{DIR}", "1", "Доспех=1", "Доспех=2"}, 2, "Доспех"},
        СлучайОтказа{"no command", {}, 2, ""}, СлучайОтказа{"unknown command", {"erase", "{DIR}"}, 2, ""},
        СлучайОтказа{"missing argument", {"show", "{DIR}"}, 2, "INDEX"},
        СлучайОтказа{"missing folder",
                     {"show", "/nonexistent/itemed", "0"},
                     2,
                     "В каталоге\n/nonexistent/itemed\nнет необходимых файлов игры"},
        СлучайОтказа{
            "missing folder on index", {"index", "/nonexistent/itemed"}, 2, "нет необходимых файлов игры"},
        СлучайОтказа{"help", {"set", "--help"}, 0, ""}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(Cli, HelpGoesToStdout) {
    Игра игра;
    for (const char* команда : {"index", "find", "show", "dump", "set"}) {
        const Итог итог = игра.Выполнить({команда, "--help"});
        EXPECT_EQ(итог.Код, 0) << команда;
        EXPECT_NE(итог.Вывод.find("DIR"), std::string::npos) << команда;
    }
    EXPECT_NE(игра.Выполнить({"set", "--help"}).Вывод.find("ТребТелосложение"), std::string::npos);
}

TEST(Cli, DamagedFileExits3OnEveryCommand) {
    ВременнаяПапка папка, выводы;
    std::vector<std::uint8_t> байты(4096, 'x'); // no "__G521" anywhere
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

TEST(Cli, FileThatCannotBeOpenedExits4WithTheReason) {
    ВременнаяПапка папка, выводы;
#ifdef _WIN32
    // On Windows: the game holds its save open and shares it with no one.
    папка.ЗаписатьВещи(СобратьФайл(Вещи()).Байты);
    const ЗанятыйФайл занят(ПутьФайлаВещей(папка.Строка()));
    ASSERT_TRUE(занят.Занят());
    const std::string причина = "файл занят другой программой (возможно, игрой) (";
#else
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
    Игра игра;
    Редактор редактор;
    EXPECT_EQ(редактор.ВыбратьПапку(игра.папка.Строка()).Итог, Исход::Готово);
    const Ответ найдено = редактор.ИскатьСНачала(поиск);
    EXPECT_TRUE(найдено.Вывести.has_value());
    if (!найдено.Вывести) return {};
    ТекстыПолей боксы;
    боксы.Название = название.empty() ? найдено.Вывести->Название : название;
    for (int r = 0; r < ЧислоПараметров; ++r)
        боксы.Значения[static_cast<std::size_t>(r)] =
            найдено.Вывести->Поля[static_cast<std::size_t>(r)].Текст;
    for (const auto& [строка, текст] : правки) боксы.Значения[static_cast<std::size_t>(строка)] = текст;
    EXPECT_EQ(редактор.Записать(боксы).Итог, Исход::Готово);
    return ПрочестьВесьФайл(игра.путь);
}

std::vector<std::uint8_t> ЗаписатьКакКоманда(const std::vector<std::string>& аргументы) {
    Игра игра;
    std::vector<std::string> всё = аргументы;
    for (auto& а : всё)
        if (а == "{DIR}") а = игра.папка.Строка();
    std::ostringstream вывод, сообщения;
    EXPECT_EQ(cli::Выполнить(всё, вывод, сообщения), 0) << сообщения.str();
    return ПрочестьВесьФайл(игра.путь);
}

TEST(Cli, SetWritesTheSameBytesAsTheWindow) {
    EXPECT_EQ(
        ЗаписатьКакКоманда({"set", "{DIR}", "0", "МинУрон=3", "МаксУрон=40", "КолГемм=7", "ТребСила=1e2"}),
        ЗаписатьКакОкно(
            "света", "",
            {{Р("МинУрон"), "3"}, {Р("МаксУрон"), "40"}, {Р("КолГемм"), "7"}, {Р("ТребСила"), "1e2"}}));
    EXPECT_EQ(ЗаписатьКакКоманда({"set", "{DIR}", "2", "--name", "  кинжал", "МинУрон="}),
              ЗаписатьКакОкно("тьмы", "  кинжал", {{Р("МинУрон"), ""}}));
    EXPECT_EQ(ЗаписатьКакКоманда({"set", "{DIR}", "1"}), ЗаписатьКакОкно("щит", "", {}));
    EXPECT_EQ(ЗаписатьКакКоманда({"set", "{DIR}", "4", "Доспех=&H1F"}),
              ЗаписатьКакОкно("ПОСОХ", "", {{Р("Доспех"), "&H1F"}}));
}

} // namespace
} // namespace itemed::test
