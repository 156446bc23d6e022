#include "common/case_names.h"
#include "common/item_fixture.h"
#include "file/item_open.h"
#include "file/search.h"
#include "test_sources.h"

#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

using namespace itemed;
using namespace itemed::test;

namespace {

std::vector<std::uint8_t> ТриВещи() {
    return СобратьФайл(
               {ВещьДляФайла{.Название = "A"}, ВещьДляФайла{.Название = "Bb"}, ВещьДляФайла{.Название = "C"}})
        .Байты;
}

// What the opener of a case gives: a source over some bytes, nothing, or both a source and an error.
struct СлучайОткрытия {
    const char* Имя;
    std::function<std::unique_ptr<ИсточникБайтов>(ОшибкаВВ&)> Открыть;
    СбойОткрытия Сбой;
    int Код;  // of `Ошибка`; 0: none
    std::size_t Вещей;
};

void PrintTo(const СлучайОткрытия& с, std::ostream* os) { *os << с.Имя; }

class ОткрытиеИИндекс : public ::testing::TestWithParam<СлучайОткрытия> {};

TEST_P(ОткрытиеИИндекс, ГоворитГдеОстановилось) {
    const СлучайОткрытия& с = GetParam();
    КакОткрыть как;
    как.Открытие = [&с](const std::string& путь, ОшибкаВВ& ошибка) {
        EXPECT_EQ(путь, "save/items.000");
        return с.Открыть(ошибка);
    };
    const ФайлСИндексом файл = ОткрытьИИндексировать("save/items.000", как);
    EXPECT_EQ(файл.Сбой, с.Сбой);
    EXPECT_EQ(файл.Ошибка.Код, с.Код);
    EXPECT_EQ(файл.Позиции.size(), с.Вещей);
    // A file that did not open is never read: its source is gone even when the opener gave one.
    EXPECT_EQ(файл.Источник != nullptr, с.Сбой != СбойОткрытия::Открытие);
    EXPECT_EQ(файл.Вещи, nullptr);
}

const СлучайОткрытия СлучаиОткрытия[] = {
    {"ItemFile", [](ОшибкаВВ&) { return std::make_unique<БайтыВПамяти>(ТриВещи()); }, СбойОткрытия::Нет, 0, 3},
    {"OpenFails",
     [](ОшибкаВВ& ошибка) -> std::unique_ptr<ИсточникБайтов> {
         ошибка = ОшибкаПоКоду(ENOENT);
         return nullptr;
     },
     СбойОткрытия::Открытие, ENOENT, 0},
    {"SourceWithAnError",
     [](ОшибкаВВ& ошибка) {
         ошибка = ОшибкаПоКоду(EACCES);
         return std::make_unique<БайтыВПамяти>(ТриВещи());
     },
     СбойОткрытия::Открытие, EACCES, 0},
    {"ScanReadFails",
     [](ОшибкаВВ&) {
         auto источник = std::make_unique<СчетныйИсточник>(ТриВещи());
         источник->ОтказСБайта = 40;
         return источник;
     },
     СбойОткрытия::Чтение, EIO, 0},
    {"NoFirstMarker",
     [](ОшибкаВВ&) { return std::make_unique<БайтыВПамяти>(std::vector<std::uint8_t>(300, '_')); },
     СбойОткрытия::НеФайлВещей, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Таблица, ОткрытиеИИндекс, ::testing::ValuesIn(СлучаиОткрытия), ИмяИзСлучая{});

// Without an opener of its own the step opens the file for reading only: a count or a comparison
// must never be able to write into a save.
TEST(ОткрытьИИндексировать, БезСвоегоОткрытияФайлТолькоДляЧтения) {
    ВременнаяПапка папка;
    const std::vector<std::uint8_t> байты = ТриВещи();
    const std::string путь = папка.ЗаписатьВещи(байты);
    ФайлСИндексом файл = ОткрытьИИндексировать(путь);
    ASSERT_EQ(файл.Сбой, СбойОткрытия::Нет);
    EXPECT_EQ(файл.Позиции, СобратьФайл({ВещьДляФайла{.Название = "A"}, ВещьДляФайла{.Название = "Bb"},
                                         ВещьДляФайла{.Название = "C"}})
                                .Позиции);
    const std::uint8_t x = 'x';
    EXPECT_TRUE(файл.Источник->Записать(0, std::span(&x, 1)));
    EXPECT_EQ(ПрочестьВесьФайл(путь), байты);
}

TEST(ОткрытьИИндексировать, ВещиКаждойПозицииБерутсяЗаОдинПроход) {
    const std::vector<std::uint8_t> байты = ТриВещи();
    const auto память = [&байты](const std::string&, ОшибкаВВ&) {
        return std::unique_ptr<ИсточникБайтов>(std::make_unique<СчетныйИсточник>(байты));
    };
    БайтыВПамяти отдельно(байты);
    const ИтогИндекса итог = Индексировать(отдельно);
    std::vector<ОбразВещи> ожидаются;
    ЧтецВещей(отдельно, итог.Записи).Пройти([&](int, ОбразВещи& образ) {
        ожидаются.push_back(образ);
        return true;
    });
    ASSERT_EQ(ожидаются.size(), 3u);

    // Kept for later, and handed on during the open.
    КакОткрыть как;
    как.Открытие = память;
    как.ВзятьВещи = true;
    const ФайлСИндексом файл = ОткрытьИИндексировать("items.000", как);
    ASSERT_EQ(файл.Сбой, СбойОткрытия::Нет);
    ASSERT_NE(файл.Вещи, nullptr);
    for (int k = 0; k < 3; ++k) {
        ОбразВещи образ;
        EXPECT_FALSE(файл.Вещи->Взять(k, образ));
        EXPECT_EQ(образ, ожидаются[static_cast<std::size_t>(k)]) << k;
    }
    EXPECT_EQ(static_cast<const СчетныйИсточник&>(*файл.Источник).Прочитано,
              static_cast<std::int64_t>(байты.size()));

    std::vector<int> отданы;
    как.Принять = [&](int индекс, const ПозицияВещи& позиция, ОбразВещи& образ) {
        EXPECT_EQ(позиция, итог.Записи[static_cast<std::size_t>(индекс)]);
        EXPECT_EQ(образ, ожидаются[static_cast<std::size_t>(индекс)]);
        отданы.push_back(индекс);
        return true;
    };
    const ФайлСИндексом отдавший = ОткрытьИИндексировать("items.000", как);
    ASSERT_EQ(отдавший.Сбой, СбойОткрытия::Нет);
    EXPECT_EQ(отданы, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(отдавший.Вещи->Отдано().Ошибка);
}

// The one rule for a record's bytes beyond the file, which the display and both readers of many
// items apply: the file's end is tested before the last position 32 bits can name.
struct СлучайУчастка {
    const char* Имя;
    std::int64_t От, Длина, Размер;
    int Код;
};

void PrintTo(const СлучайУчастка& с, std::ostream* os) { *os << с.Имя; }

class ПравилоУчастка : public ::testing::TestWithParam<СлучайУчастка> {};

TEST_P(ПравилоУчастка, ГоворитПочемуНеПрочесть) {
    const СлучайУчастка& с = GetParam();
    EXPECT_EQ(ПроверитьУчасток(с.От, с.Длина, с.Размер), с.Код);
}

constexpr std::int64_t Последний = НаибольшаяПозиция - 1;  // 0-based: the last byte a position names
constexpr std::int64_t Большой = std::int64_t{3} << 30;

const СлучайУчастка СлучаиУчастка[] = {
    {"Inside", 0, 10, 100, 0},
    {"EndsAtTheLastByte", 90, 10, 100, 0},
    {"OneBytePastTheEnd", 91, 10, 100, КодЗаКонцомФайла},
    {"StartsAtTheEnd", 100, 1, 100, КодЗаКонцомФайла},
    {"BeforeTheFirstByte", -1, 2, 100, КодЗаКонцомФайла},
    {"LastAddressableByte", Последний, 1, Большой, 0},
    {"PastThePositionsOfALongFile", Последний, 2, Большой, EOVERFLOW},
    {"PastThePositionsAndTheEnd", Последний, 2, Последний + 1, КодЗаКонцомФайла},
    {"FarPastThePositionsOfAShortFile", Большой, 4, 1000, КодЗаКонцомФайла},
};
INSTANTIATE_TEST_SUITE_P(Таблица, ПравилоУчастка, ::testing::ValuesIn(СлучаиУчастка), ИмяИзСлучая{});

// A read through a view follows the rule at any 64-bit offset, before it reads a byte.
TEST(ПрочестьУчасток, ОтказПоПравилуБезЧтения) {
    for (const СлучайУчастка& с : СлучаиУчастка) {
        SCOPED_TRACE(с.Имя);
        РедкийИсточник источник(с.Размер);
        Просмотр просмотр(источник, 4096);
        std::string куда = "old";
        const ОшибкаВВ ошибка = просмотр.ПрочестьУчасток(с.От, с.Длина, куда);
        EXPECT_EQ(ошибка.Код, с.Код);
        EXPECT_EQ(куда.size(), с.Код ? 0u : static_cast<std::size_t>(с.Длина));
    }
}

}  // namespace
