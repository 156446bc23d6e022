#include "common/case_names.h"
#include "file/item_index.h"
#include "common/item_fixture.h"
#include "index_reference.h"
#include "test_sources.h"

#include <random>

#include <gtest/gtest.h>

using namespace itemed;
using namespace itemed::test;

namespace itemed {
void PrintTo(const ПозицияВещи& п, std::ostream* os) { *os << "{" << п.Начало << ", " << п.Данные << "}"; }
}  // namespace itemed

namespace {

ИтогИндекса ИндексПамяти(std::vector<std::uint8_t> байты) {
    БайтыВПамяти память(std::move(байты));
    return Индексировать(память);
}

ВещьДляФайла Вещь(int номер, int меток = 3) {
    ВещьДляФайла в;
    в.Название = "Item " + std::to_string(номер);
    в.Номер = номер;
    в.ЧислоМеток = меток;
    return в;
}

TEST(Метка, ЭтоПодчеркиванияGИЧисло) {
    EXPECT_EQ(Метка(521), "__G521");
    EXPECT_EQ(Метка(32767), "__G32767");
}

TEST(Индексировать, ТриВещиДаютПозицииПослеПервойИТретьейМетки) {
    const auto ф = СобратьФайл({Вещь(521), Вещь(522), Вещь(523)});
    const auto итог = ИндексПамяти(ф.Байты);
    EXPECT_FALSE(итог.Поврежден);
    EXPECT_FALSE(итог.Ошибка);
    ASSERT_EQ(итог.Записи.size(), 3u);
    EXPECT_EQ(итог.Записи, ф.Позиции);
}

// Which items a file built from the list yields: the scan stops at the first item that is not whole.
struct СлучайСписка {
    const char* Имя;
    std::vector<ВещьДляФайла> Вещи;
    std::size_t Проиндексировано;  // a prefix of the items written three times
};

void PrintTo(const СлучайСписка& с, std::ostream* os) { *os << с.Имя; }

class ИндексСписка : public ::testing::TestWithParam<СлучайСписка> {};

TEST_P(ИндексСписка, ОстанавливаетсяНаПервойНеполнойВещи) {
    const auto& с = GetParam();
    const auto ф = СобратьФайл(с.Вещи);
    for (std::size_t буфер : {std::size_t{8}, std::size_t{1} << 20}) {
        БайтыВПамяти память(ф.Байты);
        const auto итог = Индексировать(память, буфер);
        EXPECT_FALSE(итог.Поврежден);
        EXPECT_FALSE(итог.Ошибка);
        ASSERT_EQ(итог.Записи.size(), с.Проиндексировано);
        EXPECT_TRUE(std::equal(итог.Записи.begin(), итог.Записи.end(), ф.Позиции.begin()));
        // Nothing indexed points past the end of the file.
        for (const auto& з : итог.Записи) EXPECT_LE(з.Данные, static_cast<std::int32_t>(ф.Байты.size()) + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Таблица, ИндексСписка,
    ::testing::Values(СлучайСписка{"Missing523With524Present", {Вещь(521), Вещь(522), Вещь(524), Вещь(525)}, 2},
                      СлучайСписка{"SecondItemMarkedOnce", {Вещь(521), Вещь(522, 1), Вещь(523)}, 1},
                      СлучайСписка{"SecondItemMarkedTwice", {Вещь(521), Вещь(522, 2), Вещь(523)}, 1},
                      СлучайСписка{"LastItemMarkedTwice", {Вещь(521), Вещь(522), Вещь(523, 2)}, 2},
                      СлучайСписка{"FirstItemMarkedTwice", {Вещь(521, 2), Вещь(522)}, 0},
                      СлучайСписка{"FirstItemMarkedOnce", {Вещь(521, 1)}, 0}),
    test::ИмяИзСлучая{});

// Files written by hand, where the order of the markers matters.
struct СлучайРазметки {
    const char* Имя;
    std::string Файл;
    std::vector<ПозицияВещи> Записи;
};

void PrintTo(const СлучайРазметки& с, std::ostream* os) { *os << с.Имя; }

class ИндексРазметки : public ::testing::TestWithParam<СлучайРазметки> {};

TEST_P(ИндексРазметки, ДаетОжидаемыеПозиции) {
    const auto& с = GetParam();
    БайтыВПамяти память(Байты(с.Файл));
    EXPECT_EQ(ИндексироватьПоиском(память).Записи, с.Записи) << "reference";
    // Every buffer size up to past the file's length: each marker straddles some read.
    std::vector<std::size_t> буферы{std::size_t{1} << 20};
    for (std::size_t б = 1; б <= с.Файл.size() + 2; ++б) буферы.push_back(б);
    for (std::size_t буфер : буферы) {
        const auto итог = Индексировать(память, буфер);
        EXPECT_FALSE(итог.Поврежден);
        EXPECT_FALSE(итог.Ошибка);
        EXPECT_EQ(итог.Записи, с.Записи) << "buffer " << буфер;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Таблица, ИндексРазметки,
    ::testing::Values(
        // 522's first marker lies between 521's second and third: it counts.
        СлучайРазметки{
            "NextItemSearchedFromSecondMarker", "__G521a__G521b__G522c__G521d__G522e__G522f", {{7, 28}, {21, 42}}},
        // A marker is a plain byte string: "__G522" is found inside "__G5220".
        СлучайРазметки{
            "MarkerInsideLongerNumber", "__G521__G521__G521__G5220x__G5220y__G5220z", {{7, 19}, {25, 41}}},
        // A stray first "__G521" before the real record is item 521's first marker.
        СлучайРазметки{"FirstOccurrenceStartsTheScan", "xx__G521yy__G521zz__G521ww", {{9, 25}}},
        // A third marker that ends at the last byte leaves the file at its end, and the scan ends.
        СлучайРазметки{"ThirdMarkerAtLastByteEndsScan", "__G521a__G521b__G522__G522__G522c__G521", {{7, 40}}},
        СлучайРазметки{"OnlyMarkersNoRecord", "__G521__G521__G521", {{7, 19}}},
        // "__G5220" is 522's marker and 5220's at once; the third 522 comes after item 523 is whole.
        СлучайРазметки{"PrefixTrapServesAsThirdMarkerLate",
                       "__G521__G521__G521__G522__G522__G523__G523__G523__G5220",
                       {{7, 19}, {25, 55}, {37, 49}}},
        // A third marker of 521 long after 522 is whole: 522 counts, read from its own markers.
        СлучайРазметки{
            "ThirdMarkerAfterNextItem", "__G521a__G521b__G522__G522__G522c__G521d", {{7, 40}, {21, 33}}},
        // An item whose third marker never comes stops the scan even when later items are whole.
        СлучайРазметки{"MissingThirdHidesLaterItems", "__G521__G521__G522__G522__G522", {}},
        // Marker bytes split by the start of another: "___G" holds one, "__G_G521" none for G.
        СлучайРазметки{"UnderscoresAndLetters", "___G521_G521__G__G521__G521x", {{8, 28}}}),
    test::ИмяИзСлучая{});

TEST(Индексировать, БезПервойМеткиФайлПоврежден) {
    for (const std::string файл : {"", "x", "__G52", "__g521__g521__g521", "__G522__G522__G522", "_ _G521"}) {
        const auto итог = ИндексПамяти(Байты(файл));
        EXPECT_TRUE(итог.Поврежден) << файл;
        EXPECT_FALSE(итог.Ошибка);
        EXPECT_TRUE(итог.Записи.empty());
    }
}

TEST(Индексировать, ЗаканчиваетсяПослеВещи32767) {
    // Every item number a 16-bit counter can form, then one more that must not be indexed.
    std::string файл;
    for (int номер = НомерПервойВещи; номер <= НомерПоследнейВещи + 1; ++номер)
        for (int раз = 0; раз < 3; ++раз) файл += Метка(номер);
    const auto итог = ИндексПамяти(Байты(файл));
    ASSERT_FALSE(итог.Ошибка);
    ASSERT_EQ(итог.Записи.size(), static_cast<std::size_t>(НомерПоследнейВещи - НомерПервойВещи + 1));
    const auto последняя = static_cast<std::int32_t>(файл.find(Метка(НомерПоследнейВещи)));
    EXPECT_EQ(итог.Записи.back().Начало, последняя + 8 + 1);
    EXPECT_EQ(итог.Записи.back().Данные, последняя + 3 * 8 + 1);
}

// Wraps a source and notes every read and every read-ahead hint.
class ЖурналЧтений final : public ИсточникБайтов {
public:
    explicit ЖурналЧтений(ИсточникБайтов& источник) : источник_(источник) {}
    ОшибкаВВ Прочесть(std::int64_t смещение, std::span<std::uint8_t> куда, std::size_t& прочитано) override {
        Чтения.push_back({смещение, static_cast<std::int64_t>(куда.size())});
        auto ошибка = источник_.Прочесть(смещение, куда, прочитано);
        Прочитано += static_cast<std::int64_t>(прочитано);
        return ошибка;
    }
    ОшибкаВВ Записать(std::int64_t смещение, std::span<const std::uint8_t> что) override {
        return источник_.Записать(смещение, что);
    }
    ОшибкаВВ Сбросить() override { return источник_.Сбросить(); }
    ОшибкаВВ Размер(std::int64_t& размер) override { return источник_.Размер(размер); }
    void ЧитатьНаперед(std::int64_t смещение, std::int64_t длина) override {
        Подсказки.push_back({смещение, длина});
    }

    struct Кусок {
        std::int64_t Смещение, Длина;
    };
    std::vector<Кусок> Чтения, Подсказки;
    std::int64_t Прочитано = 0;

private:
    ИсточникБайтов& источник_;
};

// Files of markers, parts of markers, longer numbers and other bytes in random order: the one pass
// gives what the chain of searches gives, through buffers of every kind of size.
TEST(ОдинПроход, СовпадаетСЦепочкойПоисковНаСлучайныхФайлах) {
    std::mt19937 случай(521);
    const char* куски[] = {"_", "__", "G", "_G", "0", "5", "52", "x", "__G", "__G52", "__G0521", "__G__G"};
    int сВещами = 0;
    for (int файл = 0; файл < 400; ++файл) {
        std::string байты;
        int номер = НомерПервойВещи;
        const auto кусков = 1 + случай() % 80;
        for (std::uint32_t k = 0; k < кусков; ++k) {
            const auto выбор = случай() % 16;
            if (выбор < 8) {
                // a marker of the current item, the next one or one close by, sometimes with more digits
                if (выбор < 2) ++номер;
                std::string м = Метка(выбор == 7 ? номер + static_cast<int>(случай() % 3) - 1 : номер);
                if (случай() % 6 == 0) м += static_cast<char>('0' + случай() % 10);
                байты += м;
            } else {
                байты += куски[случай() % std::size(куски)];
            }
        }
        БайтыВПамяти память(Байты(байты));
        const auto эталон = ИндексироватьПоиском(память);
        сВещами += !эталон.Записи.empty();
        for (std::size_t буфер : {std::size_t{1}, std::size_t{16}, std::size_t{17}, std::size_t{23},
                                  std::size_t{64}, std::size_t{1} << 20}) {
            const auto итог = Индексировать(память, буфер);
            ASSERT_EQ(итог.Поврежден, эталон.Поврежден) << байты;
            ASSERT_EQ(итог.Записи, эталон.Записи) << "buffer " << буфер << ": " << байты;
        }
    }
    EXPECT_GT(сВещами, 100);  // the files are not all trivially empty of items
}

// Items whose third markers all come after a 10 MiB gap: the chain of searches crossed the gap once
// per item; the one pass reads every byte once.
TEST(ОдинПроход, ДалекиеТретьиМеткиЧитаютсяОдинРаз) {
    constexpr std::int64_t зазор = std::int64_t{10} << 20;
    for (int вещей : {6, 3000}) {
        std::string перед, после;
        std::vector<ПозицияВещи> ждём;
        for (int н = НомерПервойВещи; н < НомерПервойВещи + вещей; ++н) {
            const std::string м = Метка(н);
            ждём.push_back({static_cast<std::int32_t>(перед.size() + м.size() + 1), 0});
            перед += м + "ab" + м + "cd";
        }
        const auto начПосле = static_cast<std::int64_t>(перед.size()) + зазор;
        for (int н = НомерПервойВещи; н < НомерПервойВещи + вещей; ++н) {
            const std::string м = Метка(н);
            ждём[static_cast<std::size_t>(н - НомерПервойВещи)].Данные =
                static_cast<std::int32_t>(начПосле + static_cast<std::int64_t>(после.size() + м.size()) + 1);
            после += м + "ef";
        }
        const std::int64_t размер = начПосле + static_cast<std::int64_t>(после.size());
        РедкийИсточник редкий(размер);
        редкий.Поместить(0, перед);
        редкий.Поместить(начПосле, после);
        ЖурналЧтений журнал(редкий);
        const auto итог = Индексировать(журнал);
        ASSERT_FALSE(итог.Ошибка);
        EXPECT_EQ(итог.Записи, ждём);
        EXPECT_EQ(журнал.Прочитано, размер);
        if (вещей < 10) {
            EXPECT_EQ(ИндексироватьПоиском(редкий).Записи, ждём);
        }
    }
}

// Once item 32767 is whole nothing can change the index: the rest of the file is not read.
TEST(ОдинПроход, ПослеВещи32767НеЧитаетДальше) {
    std::string начало;
    for (int номер = НомерПервойВещи; номер <= НомерПоследнейВещи + 1; ++номер)
        for (int раз = 0; раз < 3; ++раз) начало += Метка(номер);
    РедкийИсточник редкий(std::int64_t{1} << 30);
    редкий.Поместить(0, начало);
    ЖурналЧтений журнал(редкий);
    const auto итог = Индексировать(журнал);
    ASSERT_EQ(итог.Записи.size(), static_cast<std::size_t>(НомерПоследнейВещи - НомерПервойВещи + 1));
    EXPECT_LE(журнал.Прочитано, static_cast<std::int64_t>(начало.size()) + (std::int64_t{1} << 20));
}

// After every read the scan names the bytes it will read next, so the source can fetch them
// meanwhile: they follow the read at once, in buffer-sized steps, and never reach past the data.
TEST(ОдинПроход, ПодсказываетИсточникуСледующиеБайты) {
    std::vector<ВещьДляФайла> вещи;
    for (int i = 0; i < 3000; ++i) вещи.push_back(Вещь(521 + i));
    const auto ф = СобратьФайл(вещи);
    const auto размер = static_cast<std::int64_t>(ф.Байты.size());
    constexpr std::size_t буфер = 64 << 10;
    БайтыВПамяти память(ф.Байты);
    ЖурналЧтений журнал(память);
    ASSERT_EQ(Индексировать(журнал, буфер).Записи, ф.Позиции);
    // After the last read nothing is left to name.
    ASSERT_EQ(журнал.Подсказки.size() + 1, журнал.Чтения.size());
    ASSERT_GT(журнал.Чтения.size(), 3u);
    for (std::size_t i = 0; i < журнал.Подсказки.size(); ++i) {
        const auto& ч = журнал.Чтения[i];
        const auto& п = журнал.Подсказки[i];
        EXPECT_EQ(п.Смещение, ч.Смещение + ч.Длина) << i;
        EXPECT_LE(п.Длина, static_cast<std::int64_t>(буфер)) << i;
        EXPECT_LE(п.Смещение + п.Длина, размер) << i;
        EXPECT_EQ(журнал.Чтения[i + 1].Смещение, п.Смещение) << i;
    }
    EXPECT_EQ(журнал.Прочитано, размер);
}

TEST(Индексировать, ОшибкаЧтенияНеДаетИндекса) {
    std::vector<ВещьДляФайла> вещи;
    for (int i = 0; i < 50; ++i) вещи.push_back(Вещь(521 + i));
    const auto ф = СобратьФайл(вещи);
    for (std::int64_t отказ : {std::int64_t{0}, static_cast<std::int64_t>(ф.Байты.size() / 2)}) {
        СчетныйИсточник источник(ф.Байты);
        источник.ОтказСБайта = отказ;
        const auto итог = Индексировать(источник);
        EXPECT_EQ(итог.Ошибка.Код, EIO);
        EXPECT_FALSE(итог.Поврежден);
        EXPECT_TRUE(итог.Записи.empty());
    }
    СчетныйИсточник источник(ф.Байты);
    источник.ОтказРазмера = true;
    EXPECT_EQ(Индексировать(источник).Ошибка.Код, EIO);
}

TEST(Индексировать, ЧитаетФайлПримерноОдинРазКрупнымиКусками) {
    std::vector<ВещьДляФайла> вещи;
    for (int i = 0; i < 20000; ++i) вещи.push_back(Вещь(521 + i));
    const auto ф = СобратьФайл(вещи);
    const auto размер = static_cast<double>(ф.Байты.size());
    EXPECT_GT(размер, 3.0 * (1 << 20));
    for (std::size_t буфер : {std::size_t{4} << 10, std::size_t{1} << 20}) {
        СчетныйИсточник источник(ф.Байты);
        const auto итог = Индексировать(источник, буфер);
        ASSERT_EQ(итог.Записи.size(), вещи.size());
        EXPECT_LE(static_cast<double>(источник.Прочитано), размер * 1.1) << "buffer " << буфер;
        EXPECT_LE(источник.Чтений, 2 * static_cast<std::int64_t>(размер / static_cast<double>(буфер)) + 4);
    }
}

// Past 2 GiB: what 32-bit positions reach is indexed, the rest is left alone, without overflow.
struct СлучайДальнегоИндекса {
    const char* Имя;
    std::int64_t ВтораяМетка523;  // 0-based offsets of item 523's second and third markers
    std::int64_t ТретьяМетка523;
    std::size_t Проиндексировано;
};

void PrintTo(const СлучайДальнегоИндекса& с, std::ostream* os) { *os << с.Имя; }

class ДальнийИндекс : public ::testing::TestWithParam<СлучайДальнегоИндекса> {};

TEST_P(ДальнийИндекс, ИндексируетДоПределаПозиций) {
    const auto& с = GetParam();
    РедкийИсточник источник((std::int64_t{5} << 29));  // 2.5 GiB
    std::string начало;
    for (int номер : {521, 522})
        for (int раз = 0; раз < 3; ++раз) начало += Метка(номер) + "...";
    начало += Метка(523);
    источник.Поместить(0, начало);
    источник.Поместить(с.ВтораяМетка523, Метка(523));
    источник.Поместить(с.ТретьяМетка523, Метка(523));
    const auto итог = Индексировать(источник);
    EXPECT_FALSE(итог.Ошибка);
    ASSERT_EQ(итог.Записи.size(), с.Проиндексировано);
    if (с.Проиндексировано == 3) {
        EXPECT_EQ(итог.Записи[2].Данные, с.ТретьяМетка523 + 6 + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Таблица, ДальнийИндекс,
                         ::testing::Values(
                             // The third marker would end at position 2147483647: out of reach.
                             СлучайДальнегоИндекса{"ThirdMarkerBeyondReach", 2147483000, 2147483641, 2},
                             // It ends at 2147483646: the item's Данные is 2147483647, the largest position.
                             СлучайДальнегоИндекса{"ThirdMarkerEndsAtLastReachable", 2147483000, 2147483640, 3}),
                         test::ИмяИзСлучая{});

}  // namespace
