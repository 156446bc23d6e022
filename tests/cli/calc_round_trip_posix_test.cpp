// The spreadsheet round trip through LibreOffice Calc itself (headless): the sheet of `dump --csv`
// opened with Calc's default CSV import and saved again as CSV, unedited, must write nothing. `./test`
// installs Calc (tools/deps.sh, group calc) and sets ITEMED_REQUIRE_CALC, so there a missing soffice
// fails instead of skipping.

#include "cli_test_support.h"
#include "common/case_names.h"
#include "common/code_page.h"
#include "common/item_fixture.h"
#include "common/system_support.h"
#include "file/utf8_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace itemed::test {
namespace {

std::optional<std::filesystem::path> НайтиSoffice() {
    const char* путь = std::getenv("PATH");
    std::string_view остаток = путь ? путь : "/usr/bin";
    while (!остаток.empty()) {
        const auto конец = остаток.find(':');
        const std::filesystem::path кандидат =
            std::filesystem::path(std::string(остаток.substr(0, конец))) / "soffice";
        std::error_code код;
        if (std::filesystem::is_regular_file(кандидат, код)) return кандидат;
        if (конец == std::string_view::npos) break;
        остаток.remove_prefix(конец + 1);
    }
    return std::nullopt;
}

// Names a spreadsheet program turns into numbers, dates, times, truth values or formulas, names
// with control bytes it drops or changes, and the usual quotes and separators.
std::vector<ВещьДляФайла> ТрудныеВещи() {
    std::vector<ВещьДляФайла> вещи;
    for (const char* имя : {"=1+1",
                            "007",
                            "0012",
                            "1.10",
                            "-5",
                            "+7",
                            "@x",
                            "TRUE",
                            "12:30",
                            "1/2",
                            "2024-01-02",
                            "1e5",
                            "5 мар",
                            "5 мая 2024",
                            "5 PM",
                            "1 000",
                            "(5)",
                            "1.2.3",
                            "ИСТИНА",
                            "5%",
                            "'007",
                            "Jan 5",
                            "A\tB",
                            "C\x01"
                            "D",
                            "E\\F",
                            "G\r\nH",
                            "Меч \"Света\", старый; новый",
                            " Посох"}) {
        вещи.push_back(ВещьДляФайла{Cp(имя)});
        вещи.back().С(Р("Доспех"), 1234).С(Р("Атака"), 7);
    }
    вещи[0].СУроном(5, 12);
    вещи[1].С(Р("Жизнь"), 0x80000001u);  // a value the editor only shows
    return вещи;
}

struct СлучайCalc {
    const char* Имя;
    std::string Импорт;   // --infilter options; empty: Calc's default
    std::string Экспорт;  // the CSV filter's options on saving; empty: Calc's default
};
void PrintTo(const СлучайCalc& с, std::ostream* os) { *os << с.Имя; }

class КругЧерезCalc : public ::testing::TestWithParam<СлучайCalc> {};

TEST_P(КругЧерезCalc, НеизмененныйЛистНичегоНеПишет) {
    const auto& с = GetParam();
    const auto soffice = НайтиSoffice();
    if (!soffice) {
        if (std::getenv("ITEMED_REQUIRE_CALC"))
            FAIL() << "soffice not found: install libreoffice-calc-nogui (tools/deps.sh calc)";
        GTEST_SKIP() << "soffice not found (libreoffice-calc-nogui is not installed)";
    }
    Игра игра(ТрудныеВещи());
    const Итог дамп = игра.Выполнить({"dump", "{DIR}", "--csv"});
    ASSERT_EQ(дамп.Код, 0) << дамп.Сообщения;
    игра.Лист(дамп.Вывод, "items.csv");

    // A profile of its own, so that cases run side by side and nothing of the user's is touched.
    const auto& выводы = игра.выводы.Путь();
    std::vector<std::string> аргументы{"--headless", "--norestore",
                                       "-env:UserInstallation=file://" + игра.выводы.Строка() + "/profile"};
    if (!с.Импорт.empty()) аргументы.push_back("--infilter=CSV:" + с.Импорт);
    аргументы.push_back("--convert-to");
    аргументы.push_back(с.Экспорт.empty() ? std::string("csv") : "csv:Text - txt - csv (StarCalc):" + с.Экспорт);
    аргументы.push_back("--outdir");
    аргументы.push_back(игра.выводы.Строка() + "/calc");
    аргументы.push_back(игра.выводы.Строка() + "/items.csv");
    const int код =
        ЗапуститьПрограмму(СтрокаПути(*soffice), аргументы, выводы / "soffice.out", выводы / "soffice.err");
    ASSERT_EQ(код, 0) << ПрочестьТекст(выводы / "soffice.err");
    const std::string лист = ПрочестьТекст(выводы / "calc" / "items.csv");
    ASSERT_FALSE(лист.empty()) << ПрочестьТекст(выводы / "soffice.out") << ПрочестьТекст(выводы / "soffice.err");

    const Итог итог = игра.Выполнить({"apply", "{DIR}", "{OUT}/calc/items.csv"});
    EXPECT_EQ(итог.Код, 0) << итог.Сообщения << "\nthe sheet Calc saved:\n" << лист;
    EXPECT_EQ(итог.Вывод, "Изменено вещей: 0, значений: 0\n");
    EXPECT_EQ(итог.Сообщения, "");
    EXPECT_EQ(игра.Байты(), игра.файл.Байты);
}

// Calc's defaults (comma, the system's locale), and a Russian locale's: semicolons, the decimal
// comma, no BOM.
INSTANTIATE_TEST_SUITE_P(Случаи, КругЧерезCalc,
                         ::testing::Values(СлучайCalc{"Default", "", ""},
                                           СлучайCalc{"RussianSemicolon", "44,34,76,1,,1049", "59,34,76,1,,1049"}),
                         ИмяИзСлучая{});

}  // namespace
}  // namespace itemed::test
