// The read-only opens of a backup, a journal or a save the saves walk counts: a regular file only,
// looked at before it is opened, so that a FIFO never blocks and a device is never opened; a link
// followed by one open and refused by the other.

#include "common/case_names.h"
#include "common/item_fixture.h"
#include "file/read_open.h"
#include "file/utf8_path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace itemed;
using namespace itemed::test;

namespace {

const std::vector<std::uint8_t> Содержимое{'_', '_', 'G', '5', '2', '1'};

struct СлучайЧтения {
    const char* Имя;
    // Makes what the path names inside a fresh folder, and returns the path.
    std::function<std::filesystem::path(const ВременнаяПапка&)> Подготовить;
    int КодДляЧтения;  // ОткрытьДляЧтения: 0 when it opens
    int КодБезСсылок;  // ОткрытьБезСсылок
};
void PrintTo(const СлучайЧтения& с, std::ostream* os) { *os << с.Имя; }

std::filesystem::path Файл(const ВременнаяПапка& п) { return ПутьИзUtf8(п.ЗаписатьВещи(Содержимое)); }

std::filesystem::path Канал(const ВременнаяПапка& п) {
    const auto путь = п.Путь() / "pipe";
    EXPECT_EQ(::mkfifo(путь.c_str(), 0600), 0);
    return путь;
}

std::filesystem::path Ссылка(const ВременнаяПапка& п, const std::filesystem::path& цель) {
    const auto путь = п.Путь() / "link";
    std::filesystem::create_symlink(цель, путь);
    return путь;
}

const СлучайЧтения СлучаиЧтения[] = {
    {"RegularFile", Файл, 0, 0},
    {"Missing", [](const ВременнаяПапка& п) { return п.Путь() / "items.000"; }, ENOENT, ENOENT},
    {"Directory", [](const ВременнаяПапка& п) { return п.Путь(); }, EISDIR, EISDIR},
    {"Fifo", Канал, ENXIO, ENXIO},
    {"Device", [](const ВременнаяПапка&) { return std::filesystem::path("/dev/null"); }, ENXIO, ENXIO},
    {"LinkToFile", [](const ВременнаяПапка& п) { return Ссылка(п, Файл(п)); }, 0, ELOOP},
    {"LinkToFifo", [](const ВременнаяПапка& п) { return Ссылка(п, Канал(п)); }, ENXIO, ELOOP},
    {"DanglingLink", [](const ВременнаяПапка& п) { return Ссылка(п, п.Путь() / "nothing"); }, ENOENT, ELOOP},
};

class ОткрытиеДляЧтения : public ::testing::TestWithParam<СлучайЧтения> {};

// What opens reads the file's bytes and writes none of them; what is refused says why, at once.
TEST_P(ОткрытиеДляЧтения, ТолькоОбычныйФайл) {
    const auto& с = GetParam();
    ВременнаяПапка папка;
    const std::filesystem::path путь = с.Подготовить(папка);
    for (const bool безСсылок : {false, true}) {
        SCOPED_TRACE(безСсылок ? "ОткрытьБезСсылок" : "ОткрытьДляЧтения");
        ОшибкаВВ ошибка;
        const auto файл = безСсылок ? ОткрытьБезСсылок(путь, ошибка) : ОткрытьДляЧтения(путь, ошибка);
        const int код = безСсылок ? с.КодБезСсылок : с.КодДляЧтения;
        if (код) {
            EXPECT_EQ(файл, nullptr);
            EXPECT_EQ(ошибка.Код, код) << ошибка.Причина;
            continue;
        }
        ASSERT_NE(файл, nullptr) << ошибка.Причина;
        std::vector<std::uint8_t> байты(16);
        std::size_t прочитано = 0;
        EXPECT_FALSE(файл->Прочесть(0, байты, прочитано));
        байты.resize(прочитано);
        EXPECT_EQ(байты, Содержимое);
        const std::uint8_t x = 'x';
        EXPECT_TRUE(файл->Записать(0, std::span(&x, 1)));
        EXPECT_EQ(ПрочестьВесьФайл(СтрокаПути(путь)), Содержимое);
        std::optional<Отпечаток> отпечаток;
        EXPECT_FALSE(файл->ВзятьОтпечаток(отпечаток));
        EXPECT_TRUE(отпечаток.has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Таблица, ОткрытиеДляЧтения, ::testing::ValuesIn(СлучаиЧтения), ИмяИзСлучая{});

}  // namespace
