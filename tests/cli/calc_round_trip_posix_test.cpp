// The spreadsheet round trip through LibreOffice Calc itself (headless): the sheet of `dump --csv`
// opened with Calc's CSV import and saved again as CSV must write nothing when unedited, and only the
// edited value when one was edited. `./test` installs Calc and its Python bridge (tools/deps.sh, group
// calc) and sets ITEMED_REQUIRE_CALC, so there a missing soffice or python3-uno fails instead of
// skipping.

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

std::optional<std::filesystem::path> НайтиВPath(const char* программа) {
    const char* путь = std::getenv("PATH");
    std::string_view остаток = путь ? путь : "/usr/bin";
    while (!остаток.empty()) {
        const auto конец = остаток.find(':');
        const std::filesystem::path кандидат =
            std::filesystem::path(std::string(остаток.substr(0, конец))) / программа;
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
    const auto soffice = НайтиВPath("soffice");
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

// ---- names Calc reads as dates, in each of its import settings ---------------------------------

// One Calc for all the sheets: a Python session through Calc's bridge, since starting soffice per
// sheet would take seconds each. Arguments: soffice, a profile folder, the file of jobs, one a line,
// tab-separated: the sheet to open, the import options, the sheet to save, the export options, and
// "-" or ROW:COLUMN:NUMBER, a number to type into the cell of that row (0: the header) under that
// header. Next to each saved sheet it writes SHEET.names: the name column's cells below the header as
// Calc saved them, one a line. Exits with 77 when the bridge is not installed.
constexpr std::string_view СкриптCalc = R"py(
import csv, os, signal, subprocess, sys, time
try:
    import uno
    from com.sun.star.beans import PropertyValue
    from com.sun.star.connection import NoConnectException
except ImportError:
    sys.exit(77)

FILTER = "Text - txt - csv (StarCalc)"

def props(**pairs):
    result = []
    for name, value in pairs.items():
        p = PropertyValue()
        p.Name, p.Value = name, value
        result.append(p)
    return tuple(result)

soffice, profile, jobs = sys.argv[1:4]
pipe = "itemed_calc_%d" % os.getpid()
office = subprocess.Popen([soffice, "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
                           "-env:UserInstallation=" + uno.systemPathToFileUrl(profile),
                           "--accept=pipe,name=%s;urp;" % pipe],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
ended = False
try:
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    deadline = time.monotonic() + 180
    while True:
        try:
            context = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            break
        except NoConnectException:
            if office.poll() is not None or time.monotonic() > deadline:
                sys.exit("soffice did not start (exit status %s)" % office.poll())
            time.sleep(0.1)
    desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
    with open(jobs, encoding="utf-8") as f:
        for line in f:
            source, imported, saved, exported, edit = line.rstrip("\n").split("\t")
            document = desktop.loadComponentFromURL(uno.systemPathToFileUrl(source), "_blank", 0,
                                                    props(FilterName=FILTER, FilterOptions=imported, Hidden=True))
            try:
                if edit != "-":
                    row, header, number = edit.split(":")
                    sheet = document.Sheets.getByIndex(0)
                    column = next(c for c in range(64) if sheet.getCellByPosition(c, 0).String == header)
                    sheet.getCellByPosition(column, int(row)).setValue(float(number))
                document.storeToURL(uno.systemPathToFileUrl(saved),
                                    props(FilterName=FILTER, FilterOptions=exported))
            finally:
                document.close(True)
            with open(saved, encoding="utf-8", newline="") as sheet_file:
                rows = list(csv.reader(sheet_file, delimiter=chr(int(exported.split(",")[0]))))
            with open(saved + ".names", "w", encoding="utf-8", newline="") as names:
                names.write("".join((r[2] if len(r) > 2 else "") + "\n" for r in rows[1:]))
    try:
        desktop.terminate()
    except Exception:
        pass  # the bridge goes down with Calc
    office.wait(timeout=60)
    ended = True
finally:
    if not ended:
        os.killpg(office.pid, signal.SIGKILL)
        office.wait()
)py";

// Names Calc reads as dates, times, numbers or truth values in one import setting or another, some
// only with "Detect special numbers" ticked; and a few it leaves as text, given as they are.
std::vector<std::string> НазванияДат() {
    return {// ISO 8601 with the time after T, its fraction after a point or a comma
            "2024-01-05T24:00:00", "2024-01-05T10:00:00.5", "2024-01-05T10:00:00,5", "2024-01-05t10:00",
            "2024-01-05 10:00:00", "2024-1-5", "24-1-5", "20240105",
            // days of the week in English, full and short, in any case, before or after the date
            "Friday 5/3", "Fri Jan 13", "Mon 1/2", "FRIDAY 5/3", "fri. 5/3", "Sunday 1/2", "Tue 1/2", "Wed 1/2",
            "Thu 1/2", "Sat 1/2", "Mon 1/2/2024", "Monday January 2", "mon. jan. 2", "Mon1/2", "Jan 13 Fri",
            "Friday 2024-01-05", "Friday 5/3 10:00 PM",
            // and in Russian
            "пятница 5.3.", "пн 5 янв", "пятница 13 января", "ПТ. 5.3.", "Пн. 5 Янв.", "вт 5.3.", "ср 5.3.",
            "чт 5.3.", "сб 5.3.", "вс 5.3.", "понедельник 5.3.", "вторник 5.3.", "среда 5.3.", "четверг 5.3.",
            "суббота 5.3.", "воскресенье 5.3.", "5 янв пн", "пятница 5.3.2024", "пт 2024-01-05",
            // months, dates and times without a day of the week
            "January 13", "Sept 5", "Jan-13", "1-Jan-2024", "13 января", "13 янв.", "5 фев", "5 июнь", "янв-2024",
            "5.3.", "02.01.2024", "5/3 10:00", "5.3. 10:00", "10:00:00.5", "10:00:00,5", "12:30 PM", "12 am",
            "24:00", "1:2:3",
            // numbers and truth values
            "1 1/2", "$5", "5-", "1 000,5", "1.5%", "ложь",
            // text to Calc
            "Меч 2", "T-34", "Кольцо пятницы", "Friday"};
}

struct НастройкаCalc {
    const char* Имя;
    std::string Импорт;   // the CSV filter's options on opening the sheet of dump
    std::string Экспорт;  // and on saving it: a Russian user's semicolons
};

// The CSV import dialog's settings, "Detect special numbers" off and on, in English and in Russian.
// The filter's options: separators, text delimiter, charset (76: UTF-8), first line, column types,
// language (1033, 1049), quoted fields as text, and "Detect special numbers", which is on when left
// out, as in the cases above.
const НастройкаCalc НастройкиCalc[] = {
    {"English", "44,34,76,1,,1033,false,false", "44,34,76,1,,1033"},
    {"EnglishSpecialNumbers", "44,34,76,1,,1033,false,true", "44,34,76,1,,1033"},
    {"Russian", "44,34,76,1,,1049,false,false", "59,34,76,1,,1049"},
    {"RussianSpecialNumbers", "44,34,76,1,,1049,false,true", "59,34,76,1,,1049"},
};

std::string ЗаменитьВсе(std::string текст, std::string_view что, std::string_view чем) {
    for (auto где = текст.find(что); где != std::string::npos; где = текст.find(что, где + чем.size()))
        текст.replace(где, что.size(), чем);
    return текст;
}

std::vector<std::string> Строки(const std::string& текст) {
    std::vector<std::string> итог;
    for (std::size_t начало = 0; начало < текст.size();) {
        const auto конец = текст.find('\n', начало);
        итог.push_back(текст.substr(начало, конец - начало));
        if (конец == std::string::npos) break;
        начало = конец + 1;
    }
    return итог;
}

// In every import setting: unedited, the sheet writes nothing; with one value typed in Calc, only that
// value; and a sheet whose names lost their apostrophes (an older dump's, or a hand's) has every name
// Calc rewrote refused with the advice to use set, and writes nothing.
TEST(КругЧерезCalc, НазванияСДатамиОстаютсяКакЕсть) {
    const auto soffice = НайтиВPath("soffice");
    if (!soffice) {
        if (std::getenv("ITEMED_REQUIRE_CALC"))
            FAIL() << "soffice not found: install libreoffice-calc-nogui (tools/deps.sh calc)";
        GTEST_SKIP() << "soffice not found (libreoffice-calc-nogui is not installed)";
    }
    // python3-uno is for Debian's own Python, which another python3 earlier on PATH may hide.
    std::optional<std::filesystem::path> python = "/usr/bin/python3";
    if (!std::filesystem::is_regular_file(*python)) python = НайтиВPath("python3");
    if (!python) {
        if (std::getenv("ITEMED_REQUIRE_CALC"))
            FAIL() << "python3 not found: install python3-uno (tools/deps.sh calc)";
        GTEST_SKIP() << "python3 not found";
    }

    const std::vector<std::string> названия = НазванияДат();
    std::vector<ВещьДляФайла> вещи;
    for (const auto& н : названия) {
        вещи.push_back(ВещьДляФайла{Cp(н)});
        вещи.back().С(Р("Доспех"), 1234).С(Р("Атака"), 7);
    }
    constexpr std::size_t Правка = 0;  // the item whose Доспех is typed anew in Calc
    std::vector<ВещьДляФайла> исправленные = вещи;
    исправленные[Правка].С(Р("Доспех"), 4321);

    const Игра снимок(вещи);
    const Итог дамп = снимок.Выполнить({"dump", "{DIR}", "--csv"});
    ASSERT_EQ(дамп.Код, 0) << дамп.Сообщения;
    // Only the name cells begin with an apostrophe, inside quotes or not.
    снимок.Лист(дамп.Вывод, "items.csv");
    снимок.Лист(ЗаменитьВсе(ЗаменитьВсе(дамп.Вывод, ",'", ","), ",\"'", ",\""), "unguarded.csv");

    const std::string папка = снимок.выводы.Строка();
    std::string задания;
    for (const auto& н : НастройкиCalc) {
        const std::string куда = папка + "/" + н.Имя;
        const std::string правка = std::to_string(Правка + 1) + ":Доспех:4321";
        задания += папка + "/items.csv\t" + н.Импорт + "\t" + куда + "-unedited.csv\t" + н.Экспорт + "\t-\n";
        задания +=
            папка + "/items.csv\t" + н.Импорт + "\t" + куда + "-edited.csv\t" + н.Экспорт + "\t" + правка + "\n";
        задания += папка + "/unguarded.csv\t" + н.Импорт + "\t" + куда + "-unguarded.csv\t" + н.Экспорт + "\t-\n";
    }
    снимок.Лист(задания, "jobs");
    снимок.Лист(std::string(СкриптCalc), "calc.py");
    const auto& выводы = снимок.выводы.Путь();
    const int код = ЗапуститьПрограмму(
        СтрокаПути(*python), {папка + "/calc.py", СтрокаПути(*soffice), папка + "/profile", папка + "/jobs"},
        выводы / "calc.out", выводы / "calc.err");
    if (код == 77) {
        if (std::getenv("ITEMED_REQUIRE_CALC"))
            FAIL() << СтрокаПути(*python) << " has no uno module: install python3-uno (tools/deps.sh calc)";
        GTEST_SKIP() << "python3-uno is not installed";
    }
    ASSERT_EQ(код, 0) << ПрочестьТекст(выводы / "calc.err");

    for (const auto& н : НастройкиCalc) {
        SCOPED_TRACE(н.Имя);
        const std::string лист = папка + "/" + н.Имя;
        {
            const Игра игра(вещи);
            const Итог итог = игра.Выполнить({"apply", "{DIR}", лист + "-unedited.csv"});
            EXPECT_EQ(итог.Код, 0) << итог.Сообщения;
            EXPECT_EQ(итог.Вывод, "Изменено вещей: 0, значений: 0\n");
            EXPECT_EQ(итог.Сообщения, "");
            EXPECT_EQ(игра.Байты(), игра.файл.Байты);
        }
        {
            const Игра игра(вещи);
            const Итог итог = игра.Выполнить({"apply", "{DIR}", лист + "-edited.csv"});
            EXPECT_EQ(итог.Код, 0) << итог.Сообщения;
            EXPECT_EQ(итог.Вывод, "Изменено вещей: 1, значений: 1\n");
            EXPECT_EQ(итог.Сообщения, "");
            EXPECT_EQ(игра.Байты(), СобратьФайл(исправленные).Байты);
        }
        {
            // Every setting reads some of them as dates: the ISO forms at least.
            const std::vector<std::string> стали = Строки(ПрочестьТекст(лист + "-unguarded.csv.names"));
            ASSERT_EQ(стали.size(), названия.size());
            std::size_t переделано = 0;
            std::string какие;
            for (std::size_t i = 0; i < названия.size(); ++i)
                if (стали[i] != названия[i]) {
                    ++переделано;
                    какие += "  " + названия[i] + " -> " + стали[i] + "\n";
                }
            EXPECT_GT(переделано, 0u);
            const Игра игра(вещи);
            const Итог итог = игра.Выполнить({"apply", "{DIR}", лист + "-unguarded.csv"});
            EXPECT_EQ(итог.Код, 5) << итог.Сообщения;
            EXPECT_NE(
                итог.Сообщения.find("Ничего не записано: отвергнуто строк: " + std::to_string(переделано) + "."),
                std::string::npos)
                << итог.Сообщения << "\nthe names Calc rewrote:\n"
                << какие;
            for (const auto& строка : Строки(итог.Сообщения)) {
                if (!строка.starts_with("Строка ")) continue;
                EXPECT_TRUE(строка.find("поле name: Название в файле") != std::string::npos &&
                            строка.ends_with("меняйте командой set"))
                    << строка;
            }
            EXPECT_EQ(игра.Байты(), игра.файл.Байты);
        }
    }
}

}  // namespace
}  // namespace itemed::test
