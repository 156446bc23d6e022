/*
 * Checks the string search and the string read over byte sources that use 1-based 32-bit
 * positions. НайтиСтроку runs in four ways: on a table of edge cases at several buffer sizes,
 * against the reference Эталон on random data, on the counting and failing sources from
 * test_sources.h, and on a 3 GiB sparse source near the 32-bit limit. A search returns the
 * position just past its match, or where it stopped, so one result can start the next search.
 * ПрочестьСтроку must return exactly the bytes asked for, or else an error code with the string
 * emptied.
 */
#include "common/case_names.h"
#include "common/string_search.h"
#include "file/search.h"
#include "test_sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace itemed;
using namespace itemed::test;

namespace {

// The search as the editor's users expect it, one start position after another.
ИтогПоиска Эталон(const std::vector<std::uint8_t>& файл, std::int32_t Адрес, std::string_view строка) {
    ИтогПоиска итог;
    const auto n = static_cast<std::int64_t>(строка.size());
    const auto размер = static_cast<std::int64_t>(файл.size());
    // An empty string matches at once wherever the search starts, even past the end: from 100 in a
    // 3-byte file it returns 100, found.
    if (n == 0) return {Адрес, true, {}};
    // s is the 0-based start of a candidate, so a 1-based address A begins at s = A - 1. The
    // 64-bit arithmetic keeps s + n from overflowing near the 32-bit limit.
    for (std::int64_t s = Адрес - 1; s + n <= размер; ++s) {
        // Bytes compare as unsigned values, so zero bytes and bytes above 127 match exactly. A
        // match gives the 1-based position just after it: "__G521" at s = 0 gives 0 + 6 + 1 = 7.
        if (std::equal(строка.begin(), строка.end(), файл.begin() + s,
                       [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
            return {static_cast<std::int32_t>(s + n + 1), true, {}};
    }
    // When nothing is found, the position is one past the last byte, or the start if that lies
    // further: a 6-byte file searched from 8 gives max(8, 7) = 8.
    итог.Позиция = static_cast<std::int32_t>(std::max<std::int64_t>(Адрес, размер + 1));
    return итог;
}

// One table row: the file's bytes, the 1-based start, the string sought, and the expected found
// flag and position.
struct СлучайПоиска {
    const char* Имя;
    std::string Файл;
    std::int32_t Адрес;
    std::string Строка;
    bool Найдено;
    std::int32_t Позиция;
};
// Lets gtest print a failing parameter by its case name instead of its raw bytes.
void PrintTo(const СлучайПоиска& с, std::ostream* os) { *os << с.Имя; }

// In FailedAttemptRestartsOneByteOn, the '_' at 0-based 9 starts a partial match that fails on the
// third '_'. The real match starts at 10, giving 10 + 6 + 1 = 17. FileEndsInsidePartialMatch has
// 11 bytes and no match, so it gives 12.
const СлучайПоиска СлучаиПоиска[] = {
    {"MarkerAtStart", "__G521xyz", 1, "__G521", true, 7},
    {"FailedAttemptRestartsOneByteOn", "xxxxxxxxx___G521yy", 1, "__G521", true, 17},
    {"CaseMatters", "__g521", 1, "__G521", false, 7},
    {"OccurrenceEndingAtLastByte", "abc__G521", 1, "__G521", true, 10},
    {"FileEndsInsidePartialMatch", "abcdef__G52", 1, "__G521", false, 12},
    {"StartPastEnd", "__G521", 8, "__G521", false, 8},
    {"StartJustPastEnd", "__G521", 7, "__G521", false, 7},
    {"EmptyStringFoundAtStart", "abc", 2, "", true, 2},
    {"EmptyStringPastEnd", "abc", 100, "", true, 100},
    {"EmptyFile", "", 1, "_", false, 1},
    {"OccurrenceBeforeStartSkipped", "__G521__G521", 2, "__G521", true, 13},
    {"OccurrenceAtStart", "x__G521", 2, "__G521", true, 8},
    {"MarkerInsideLongerNumber", "__G5220", 1, "__G522", true, 7},
    {"ZeroBytesCompared", std::string("xxa\0b", 5), 1, std::string("a\0b", 3), true, 6},
    {"BytesAbove127", "ab\xE0\xE1", 1, "\xE0\xE1", true, 5},
    {"NeedleLongerThanBuffer", std::string(50, 'x') + "0123456789abcdefghij" + "yy", 1, "0123456789abcdefghij",
     true, 71},
    {"NeedleLongerThanFile", "abc", 1, "abcd", false, 4},
};

// Each parameter pairs a table row with a buffer size.
class НайтиСтрокуСлучаи : public ::testing::TestWithParam<std::tuple<СлучайПоиска, std::size_t>> {};

TEST_P(НайтиСтрокуСлучаи, ДаетОжидаемоеНаЛюбомБуфере) {
    const auto& [с, буфер] = GetParam();
    БайтыВПамяти память(Байты(с.Файл));
    // Buffers of 1, 7 and 8 bytes are shorter than the 20-byte string of NeedleLongerThanBuffer,
    // so that string spans several buffer loads.
    ПоискСтроки просмотр(память, буфер);
    const ИтогПоиска итог = просмотр.НайтиСтроку(с.Адрес, с.Строка);
    // Streams the error's reason, so a failing run shows why the source read failed.
    EXPECT_FALSE(итог.Ошибка) << итог.Ошибка.Причина;
    EXPECT_EQ(итог.Найдено, с.Найдено);
    EXPECT_EQ(итог.Позиция, с.Позиция);
}

// Every row runs at each of five buffer sizes, from one byte up to 1 MiB, which is larger than any
// file here.
INSTANTIATE_TEST_SUITE_P(Таблица, НайтиСтрокуСлучаи,
                         ::testing::Combine(::testing::ValuesIn(СлучаиПоиска),
                                            ::testing::Values(std::size_t{1}, std::size_t{7}, std::size_t{8},
                                                              std::size_t{64}, std::size_t{1} << 20)),
                         [](const auto& info) {
                             // Test names join the row's name and the buffer size, as in
                             // MarkerAtStart_buffer7.
                             return std::string(std::get<0>(info.param).Имя) + "_buffer" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST(НайтиСтроку, НаходитТоЖеЧтоЭталонНаСлучайныхДанных) {
    // A three-letter alphabet makes matches and near-matches frequent, and small buffers put them across
    // the buffer's edges; searches and reads in random order move the window back and forth.
    const std::string алфавит = "_G5";
    // Each seed makes its run reproducible, and every failure message prints the seed.
    for (unsigned семя = 1; семя <= 300; ++семя) {
        std::mt19937 г(семя);
        auto Число = [&г](int от, int до) { return std::uniform_int_distribution<int>(от, до)(г); };
        // When seed % 4 == 3, files run up to 600 bytes, and the same seeds get the 4096-byte
        // buffer. Other seeds stay at 200 bytes or less, and length 0 is possible for all.
        std::vector<std::uint8_t> файл(static_cast<std::size_t>(Число(0, семя % 4 == 3 ? 600 : 200)));
        for (auto& б : файл) б = static_cast<std::uint8_t>(алфавит[static_cast<std::size_t>(Число(0, 2))]);
        const std::size_t размеры[] = {7, 8, 64, 4096};
        БайтыВПамяти память(файл);
        ПоискСтроки просмотр(память, размеры[семя % 4]);
        const int размер = static_cast<int>(файл.size());
        for (int шаг = 0; шаг < 30; ++шаг) {
            // Addresses run up to three past the last byte, so starts at and beyond the end are
            // searched and read too.
            const std::int32_t адрес = Число(1, размер + 3);
            // One step in four reads instead of searching, on the same ПоискСтроки, so reads fall
            // between searches.
            if (шаг % 4 == 3) {
                const std::int32_t длина = Число(0, 20);
                std::string прочтено;
                const ОшибкаВВ ошибка = просмотр.ПрочестьСтроку(адрес, длина, прочтено);
                // A read succeeds when its length is zero or its last byte, address + length - 1,
                // lies in the file. In a 10-byte file, 8 and 3 reach byte 10 and succeed; 9 and 3
                // fail.
                if (длина == 0 || адрес + длина - 1 <= размер) {
                    ASSERT_FALSE(ошибка) << "семя " << семя;
                    const auto от = файл.begin() + адрес - 1;
                    ASSERT_EQ(прочтено, std::string(от, от + длина));
                } else {
                    ASSERT_EQ(ошибка.Код, КодЗаКонцомФайла) << "семя " << семя;
                }
                continue;
            }
            // Search strings are 1 to 7 letters of the same alphabet; the empty string is left to
            // the table.
            std::string строка(static_cast<std::size_t>(Число(1, 7)), ' ');
            for (auto& c : строка) c = алфавит[static_cast<std::size_t>(Число(0, 2))];
            const ИтогПоиска ждем = Эталон(файл, адрес, строка);
            const ИтогПоиска итог = просмотр.НайтиСтроку(адрес, строка);
            ASSERT_FALSE(итог.Ошибка);
            ASSERT_EQ(итог.Найдено, ждем.Найдено) << "семя " << семя << " адрес " << адрес << " " << строка;
            ASSERT_EQ(итог.Позиция, ждем.Позиция) << "семя " << семя << " адрес " << адрес << " " << строка;
        }
    }
}

// Repeated searches for "M", each starting from the previous result, must read the file exactly
// once in total. Every byte is counted once, and the reads number at most one per 1024 bytes plus
// three.
TEST(НайтиСтроку, ПоследовательныеПоискиЧитаютКаждыйБайтОдинРаз) {
    std::vector<std::uint8_t> файл;
    for (int i = 0; файл.size() < 100'000; ++i) {
        // Each chunk is 14 dots, an M and a number below 97 whose digits hold no M. So each chunk
        // has one match, some 6000 in all.
        const std::string кусок = "..............M" + std::to_string(i % 97);
        файл.insert(файл.end(), кусок.begin(), кусок.end());
    }
    СчетныйИсточник источник(файл);
    ПоискСтроки просмотр(источник, 1024);
    std::int32_t p = 1;
    int найдено = 0;
    for (;;) {
        const ИтогПоиска итог = просмотр.НайтиСтроку(p, "M");
        if (!итог.Найдено) break;
        ++найдено;
        // The returned position is just past the M, so the next search starts on the following
        // byte.
        p = итог.Позиция;
    }
    EXPECT_GT(найдено, 1000);
    EXPECT_EQ(источник.Прочитано, static_cast<std::int64_t>(файл.size()));
    EXPECT_LE(источник.Чтений, static_cast<std::int64_t>(файл.size() / 1024 + 3));
}

TEST(НайтиСтроку, ОшибкаЧтенияВозвращается) {
    СчетныйИсточник источник(std::vector<std::uint8_t>(100, 'x'));
    // Reads touching offset 40 or later fail. The all-'x' data holds no match, so the search must
    // reach that offset and meet the EIO.
    источник.ОтказСБайта = 40;
    ПоискСтроки просмотр(источник, 16);
    const ИтогПоиска итог = просмотр.НайтиСтроку(1, "__G521");
    EXPECT_EQ(итог.Ошибка.Код, EIO);
    EXPECT_FALSE(итог.Ошибка.Причина.empty());
    EXPECT_FALSE(итог.Найдено);
}

TEST(НайтиСтроку, ОшибкаРазмераВозвращается) {
    СчетныйИсточник источник(Байты("__G521"));
    // A failing size query alone must end the search with EIO.
    источник.ОтказРазмера = true;
    ПоискСтроки просмотр(источник);
    const ИтогПоиска итог = просмотр.НайтиСтроку(1, "__G521");
    EXPECT_EQ(итог.Ошибка.Код, EIO);
    EXPECT_FALSE(итог.Найдено);
}

TEST(НайтиСтроку, АдресМеньшеЕдиницыОтвергается) {
    БайтыВПамяти память(Байты("__G521"));
    ПоискСтроки просмотр(память);
    // -2147483647 - 1 is the int32 minimum, written so the literal stays an int. 0 is refused too,
    // since positions are 1-based.
    for (std::int32_t адрес : {0, -1, -2147483647 - 1}) {
        const ИтогПоиска итог = просмотр.НайтиСтроку(адрес, "_");
        EXPECT_EQ(итог.Ошибка.Код, EINVAL);
        EXPECT_FALSE(итог.Найдено);
    }
}

TEST(НайтиСтроку, ФайлКорочеСвоегоРазмераНеЗацикливает) {
    // The game shortened the file after its size was read: the search ends where the data ends.
    СчетныйИсточник источник(Байты("abc__G52"));
    // The source claims 1000 bytes but yields only 8, so reads past the eighth byte return
    // nothing.
    источник.ЗаявленныйРазмер = 1000;
    ПоискСтроки просмотр(источник, 4);
    const ИтогПоиска итог = просмотр.НайтиСтроку(1, "__G521");
    EXPECT_FALSE(итог.Ошибка);
    EXPECT_FALSE(итог.Найдено);
    // The failed search ends at 9, one past the data really present, not at 1001.
    EXPECT_EQ(итог.Позиция, 9);
    std::string с;
    // Ten bytes from 5 would need bytes 5 to 14, beyond the 8 present.
    EXPECT_EQ(просмотр.ПрочестьСтроку(5, 10, с).Код, КодЗаКонцомФайла);
    EXPECT_TRUE(с.empty());
}

struct СлучайЧтения {
    const char* Имя;
    std::string Файл;
    std::int32_t Адрес;
    std::int32_t Длина;
    std::size_t Буфер;
    int Код;             // 0: read
    std::string Строка;  // expected when read
};
void PrintTo(const СлучайЧтения& с, std::ostream* os) { *os << с.Имя; }

// LongerThanBuffer takes bytes 3 to 17 of 20 through an 8-byte buffer. LongerThanBufferAndPastEnd
// asks for 3 to 21, fails and leaves nothing.
const СлучайЧтения СлучаиЧтения[] = {
    {"ZeroByteKept", std::string("\x41\x00\x42", 3), 1, 3, 64, 0, std::string("\x41\x00\x42", 3)},
    {"WholeFile", "abcdef", 1, 6, 64, 0, "abcdef"},
    {"LastByte", "abcdef", 6, 1, 64, 0, "f"},
    {"LongerThanBuffer", "0123456789abcdefghij", 3, 15, 8, 0, "23456789abcdefg"},
    {"RunsPastEnd", "abcdef", 5, 3, 64, КодЗаКонцомФайла, ""},
    {"LongerThanBufferAndPastEnd", "0123456789abcdefghij", 3, 19, 8, КодЗаКонцомФайла, ""},
    {"StartPastEnd", "abcdef", 7, 1, 64, КодЗаКонцомФайла, ""},
    {"PositionZero", "abcdef", 0, 1, 64, EINVAL, ""},
};

class ПрочестьСтрокуСлучаи : public ::testing::TestWithParam<СлучайЧтения> {};

TEST_P(ПрочестьСтрокуСлучаи, ЧитаетРовноДлинуИлиОтказывает) {
    const auto& с = GetParam();
    БайтыВПамяти память(Байты(с.Файл));
    Просмотр просмотр(память, с.Буфер);
    // A non-empty starting value shows that a read replaces the string and that a failed read
    // clears it.
    std::string строка = "прежнее";
    const ОшибкаВВ ошибка = просмотр.ПрочестьСтроку(с.Адрес, с.Длина, строка);
    EXPECT_EQ(ошибка.Код, с.Код) << ошибка.Причина;
    EXPECT_EQ(строка, с.Строка);
}

INSTANTIATE_TEST_SUITE_P(Таблица, ПрочестьСтрокуСлучаи, ::testing::ValuesIn(СлучаиЧтения), test::ИмяИзСлучая{});

TEST(ПрочестьСтроку, НулеваяИОтрицательнаяДлинаНичегоНеЧитают) {
    СчетныйИсточник источник(Байты("abc"));
    Просмотр просмотр(источник);
    // Zero and negative lengths succeed with an empty string, even from 100 in a 3-byte file, and
    // never reach the source.
    for (std::int32_t длина : {0, -1}) {
        std::string строка = "x";
        EXPECT_FALSE(просмотр.ПрочестьСтроку(1, длина, строка));
        EXPECT_TRUE(строка.empty());
        EXPECT_FALSE(просмотр.ПрочестьСтроку(100, длина, строка));
    }
    EXPECT_EQ(источник.Чтений, 0);
}

TEST(ПрочестьСтроку, ОшибкаЧтенияВозвращается) {
    СчетныйИсточник источник(Байты("abcdefghij"));
    // An offset of 0 makes every read fail, the first one included.
    источник.ОтказСБайта = 0;
    Просмотр просмотр(источник);
    std::string строка;
    EXPECT_EQ(просмотр.ПрочестьСтроку(2, 3, строка).Код, EIO);
    EXPECT_TRUE(строка.empty());
}

// A file larger than 2 GiB: 32-bit positions reach position 2147483647, and a search finds only
// occurrences that end at 2147483646 or before.
struct СлучайДальнегоПоиска {
    const char* Имя;
    std::int64_t ГдеМетка;  // 1-based position of "__G9"
    std::int32_t Адрес;
    std::string Строка;
    bool Найдено;
    std::int32_t Позиция;
};
void PrintTo(const СлучайДальнегоПоиска& с, std::ostream* os) { *os << с.Имя; }

// In EndsAtLastReachable, the 4-byte marker at 2147483643 ends at 2147483646, so the position
// after it is 2147483647. One byte later it would need 2147483648, so it is reported not found and
// the position stays at 2147483647.
const СлучайДальнегоПоиска СлучаиДальнегоПоиска[] = {
    {"EndsAtLastReachable", 2147483643, 2147483000, "__G9", true, 2147483647},
    {"CrossesTheLimit", 2147483644, 2147483000, "__G9", false, 2147483647},
    {"WhollyBeyondLimit", 2147483700, 2147483000, "__G9", false, 2147483647},
    {"FromLastPosition", 2147483647, 2147483647, "_", false, 2147483647},
    {"EmptyStringAtLastPosition", 2147483647, 2147483647, "", true, 2147483647},
};

class ДальнийПоиск : public ::testing::TestWithParam<СлучайДальнегоПоиска> {};

TEST_P(ДальнийПоиск, НеПереполняетПозицию) {
    const auto& с = GetParam();
    // 3 << 30 bytes of zeros, with the marker placed at 0-based ГдеМетка - 1.
    РедкийИсточник источник(std::int64_t{3} << 30);
    источник.Поместить(с.ГдеМетка - 1, "__G9");
    ПоискСтроки просмотр(источник, 64);
    const ИтогПоиска итог = просмотр.НайтиСтроку(с.Адрес, с.Строка);
    EXPECT_FALSE(итог.Ошибка);
    EXPECT_EQ(итог.Найдено, с.Найдено);
    EXPECT_EQ(итог.Позиция, с.Позиция);
}

INSTANTIATE_TEST_SUITE_P(Таблица, ДальнийПоиск, ::testing::ValuesIn(СлучаиДальнегоПоиска), test::ИмяИзСлучая{});

TEST(ПрочестьСтроку, ЗаПределомПозицийОтказывает) {
    РедкийИсточник источник(std::int64_t{3} << 30);
    // 0-based 2147483646 is 1-based 2147483647, the last position a 32-bit address can name.
    источник.Поместить(2147483646, "Z");
    Просмотр просмотр(источник);
    std::string строка;
    EXPECT_FALSE(просмотр.ПрочестьСтроку(2147483647, 1, строка));
    EXPECT_EQ(строка, "Z");
    EXPECT_FALSE(просмотр.ПрочестьСтроку(2147483646, 2, строка));
    // The byte before Z is one of the sparse source's zeros.
    EXPECT_EQ(строка, std::string("\0Z", 2));
    // Two bytes from 2147483647 would end at 2147483648. This is refused with EOVERFLOW although
    // the source holds more data, and the string is cleared.
    EXPECT_EQ(просмотр.ПрочестьСтроку(2147483647, 2, строка).Код, EOVERFLOW);
    EXPECT_TRUE(строка.empty());
}

}  // namespace
