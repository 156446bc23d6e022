/*
 * Tests the text and number helpers used by the item fields. One group reads the number at the
 * start of a text, including &H and &O forms and magnitudes beyond a double. Another decides
 * whether a whole text is numeric under a given decimal, group and currency convention. Further
 * groups round a double to a 32-bit integer, half to even, with overflow as an empty result; trim
 * spaces; and write 64-bit integers as decimal text. The rest convert between UTF-8 and
 * Windows-1251, report the first character that cannot be converted, and fold case and search
 * without case over Windows-1251 bytes. Most groups are parameterized tables whose PrintTo
 * describes each case in gtest output.
 */
#include "common/case_names.h"
#include "common/code_page.h"
#include "file/runtime.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iomanip>
#include <limits>
#include <optional>
#include <set>
#include <string>

namespace itemed {
namespace {

constexpr double Бесконечность = std::numeric_limits<double>::infinity();

// Windows-1251 bytes of a UTF-8 literal; the converter has its own tests below.
using test::Cp;

// ---------------------------------------------------------------------------------------------
// The number at the start of a text.

struct СлучайЧисла {
    const char* Текст;
    double Ожидаемое;
};
// Prints the case as its quoted text and the expected value, which gtest shows when the case
// fails.
void PrintTo(const СлучайЧисла& с, std::ostream* os) {
    *os << test::ВКавычках(с.Текст) << " reads " << с.Ожидаемое;
}

class ЧислоВНачалеТекста : public ::testing::TestWithParam<СлучайЧисла> {};

TEST_P(ЧислоВНачалеТекста, ЧитаетЧислоВНачале) {
    const auto& с = GetParam();
    const double получено = ТекстВЧисло(с.Текст);
    // Infinity is compared exactly. EXPECT_DOUBLE_EQ allows a few units in the last place, and the
    // largest finite double is one unit from infinity, so it would let 1.7976931348623157e308 pass
    // as the result for 1e400.
    if (std::isinf(с.Ожидаемое)) {
        EXPECT_EQ(получено, с.Ожидаемое) << '"' << с.Текст << '"';
    } else {
        // Exact: the conversion must round correctly, whatever the C locale says about the point.
        EXPECT_DOUBLE_EQ(получено, с.Ожидаемое) << '"' << с.Текст << '"';
    }
}

// Traced examples: "1 e 2" loses its blanks and reads as 1e2 = 100. "1\r2" keeps the carriage
// return, so reading stops after 1. "9007199254740993" is 2^53 + 1, which a double cannot hold, so
// it reads as the even neighbour 2^53. "&o8" reads 0 because 8 is not an octal digit. "-&H10"
// reads 0 because a sign cannot come before the & form.
INSTANTIATE_TEST_SUITE_P(
    Случаи, ЧислоВНачалеТекста,
    ::testing::Values(
        // Stops at the first character that cannot continue the number, a comma too.
        СлучайЧисла{"12a", 12}, СлучайЧисла{"1,5", 1}, СлучайЧисла{"(5)", 0}, СлучайЧисла{"5-", 5},
        СлучайЧисла{"1.2.3", 1.2}, СлучайЧисла{"5Е", 5} /* Cyrillic Е is no exponent */, СлучайЧисла{"7€", 7},
        СлучайЧисла{"++5", 0}, СлучайЧисла{"+-5", 0},
        // No number at all.
        СлучайЧисла{"", 0}, СлучайЧисла{"-", 0}, СлучайЧисла{" ", 0}, СлучайЧисла{".", 0}, СлучайЧисла{"e5", 0},
        СлучайЧисла{"-.e5", 0}, СлучайЧисла{"abc", 0},
        // Blanks, tabs and line feeds vanish wherever they are; other white space does not.
        СлучайЧисла{"1 2 3", 123}, СлучайЧисла{"- 5", -5}, СлучайЧисла{"\t1\n2 ", 12}, СлучайЧисла{"1 e 2", 100},
        СлучайЧисла{"1\r2", 1}, СлучайЧисла{"& H 1 0", 16},
        // Signs, points and exponents.
        СлучайЧисла{"+5", 5}, СлучайЧисла{"-5", -5}, СлучайЧисла{"2.5", 2.5}, СлучайЧисла{".5", 0.5},
        СлучайЧисла{"5.", 5}, СлучайЧисла{"-.5e1", -5}, СлучайЧисла{"0.1", 0.1}, СлучайЧисла{"1e10", 1e10},
        СлучайЧисла{"1E-2", 0.01}, СлучайЧисла{"1d2", 100}, СлучайЧисла{"1D+2", 100}, СлучайЧисла{"1e", 1},
        СлучайЧисла{"1e+", 1}, СлучайЧисла{"1e-x", 1}, СлучайЧисла{"007", 7}, СлучайЧисла{"0.000", 0},
        // Plain digits, up to the longest the short way reads and past it.
        СлучайЧисла{"000000000000042", 42}, СлучайЧисла{"999999999999999", 999999999999999.0},
        СлучайЧисла{"9007199254740993", 9007199254740992.0}, СлучайЧисла{"0", 0},
        СлучайЧисла{"123456789012345678901234567890", 123456789012345678901234567890.0},
        СлучайЧисла{"0.00000000000000000000000000000000000001", 1e-38},
        // Magnitudes beyond a double: infinity or zero, never an error.
        СлучайЧисла{"1e400", Бесконечность}, СлучайЧисла{"-1e400", -Бесконечность}, СлучайЧисла{"1e-400", 0},
        СлучайЧисла{"1e99999999999999999999999", Бесконечность}, СлучайЧисла{"1e-99999999999999999999999", 0},
        СлучайЧисла{"0e99999999999999999999", 0}, СлучайЧисла{"1.7976931348623157e308", 1.7976931348623157e308},
        СлучайЧисла{"2e308", Бесконечность},
        // Hexadecimal and octal: unsigned magnitudes, either case of the letters.
        СлучайЧисла{"&H10", 16}, СлучайЧисла{"&h1f", 31}, СлучайЧисла{"&HfF", 255}, СлучайЧисла{"&O17", 15},
        СлучайЧисла{"&o8", 0}, СлучайЧисла{"&H", 0}, СлучайЧисла{"&HG", 0}, СлучайЧисла{"&", 0},
        СлучайЧисла{"&X10", 0}, СлучайЧисла{"&H10.5", 16}, СлучайЧисла{"-&H10", 0},
        СлучайЧисла{"&HFFFFFFFF", 4294967295.0}, СлучайЧисла{"&HFFFF", 65535},
        СлучайЧисла{"&O37777777777", 4294967295.0}, СлучайЧисла{"&H10000000000000000", 18446744073709551616.0}),
    test::ИмяПоПечати<СлучайЧисла>);

// Forty F digits make 160 bits, about 1.46e48, so the value must keep growing as a double rather
// than wrap at 64 bits. Four hundred F digits make 1600 bits, past the largest finite double near
// 2^1024, and give infinity.
TEST(ЧислоВНачалеТекста, ОгромноеШестнадцатеричноеРастетБезПереноса) {
    const double длинное = ТекстВЧисло("&H" + std::string(40, 'F'));
    EXPECT_GT(длинное, 1e48);
    EXPECT_TRUE(std::isfinite(длинное));
    EXPECT_EQ(ТекстВЧисло("&H" + std::string(400, 'F')), Бесконечность);
}

// A 1 followed by 5000 zeros is 1e5000, far beyond about 1.8e308, so it gives infinity. The 5000
// leading zeros before 42 must not change the value at all.
TEST(ЧислоВНачалеТекста, ТысячиЦифрЧитаютсяТочно) {
    // One significant digit after a long run of zeros on either side of the point.
    EXPECT_DOUBLE_EQ(ТекстВЧисло("1" + std::string(300, '0')), 1e300);
    EXPECT_DOUBLE_EQ(ТекстВЧисло("0." + std::string(299, '0') + "1"), 1e-300);
    EXPECT_DOUBLE_EQ(ТекстВЧисло(std::string(5000, '0') + "42"), 42);
    EXPECT_EQ(ТекстВЧисло("1" + std::string(5000, '0')), Бесконечность);
}

// ---------------------------------------------------------------------------------------------
// Whether a text is numeric in the user's locale.

const ЧисловойФормат Русский{",", "\u00A0", "₽"};
// This currency starts with a letter that can also begin an exponent; the test further down uses
// it to tell a currency from an exponent.
const ЧисловойФормат СВалютойИзБукв{".", ",", "EUR"};

struct СлучайЧисловой {
    const char* Текст;
    bool ПоУмолчанию;  // with the plain C conventions: "." decimal, "," groups, "$"
    bool ПоРусски;     // "," decimal, U+00A0 groups, "₽"
};
void PrintTo(const СлучайЧисловой& с, std::ostream* os) {
    *os << test::ВКавычках(с.Текст) << " numeric " << (с.ПоУмолчанию ? "yes" : "no") << " ru "
        << (с.ПоРусски ? "yes" : "no");
}

class ПроверкаЧисла : public ::testing::TestWithParam<СлучайЧисловой> {};

// The one-argument call uses the default convention. The same text is then checked against the
// Russian convention, so each row gives both answers.
TEST_P(ПроверкаЧисла, ПринимаетТолькоЧисла) {
    const auto& с = GetParam();
    EXPECT_EQ(ЭтоЧисло(с.Текст), с.ПоУмолчанию) << '"' << с.Текст << "\" default format";
    EXPECT_EQ(ЭтоЧисло(с.Текст, Русский), с.ПоРусски) << '"' << с.Текст << "\" Russian format";
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, ПроверкаЧисла,
    ::testing::Values(
        // Nothing, or not only a number.
        СлучайЧисловой{"", false, false}, СлучайЧисловой{" ", false, false}, СлучайЧисловой{"\t", false, false},
        СлучайЧисловой{"-", false, false}, СлучайЧисловой{"12a", false, false},
        СлучайЧисловой{"1 2", false, false}, СлучайЧисловой{"--5", false, false},
        СлучайЧисловой{"-5-", false, false}, СлучайЧисловой{"1e", false, false},
        СлучайЧисловой{"1e+", false, false}, СлучайЧисловой{"e5", false, false}, СлучайЧисловой{".", false, false},
        СлучайЧисловой{"1 e5", false, false}, СлучайЧисловой{"1\n", false, false},
        // Plain numbers, with spaces (and tabs) at the ends.
        СлучайЧисловой{"12", true, true}, СлучайЧисловой{"12 ", true, true},
        СлучайЧисловой{" \t12\t ", true, true}, СлучайЧисловой{"007", true, true},
        СлучайЧисловой{"1e10", true, true}, СлучайЧисловой{"1E-10", true, true}, СлучайЧисловой{"1d2", true, true},
        СлучайЧисловой{"1D+2", true, true},
        // Signs before or after, parentheses for a negative.
        СлучайЧисловой{"-5", true, true}, СлучайЧисловой{"+5", true, true}, СлучайЧисловой{"5-", true, true},
        СлучайЧисловой{"5 +", true, true}, СлучайЧисловой{"- 5", true, true}, СлучайЧисловой{"(5)", true, true},
        СлучайЧисловой{"( 5 )", true, true}, СлучайЧисловой{"(5", false, false},
        СлучайЧисловой{"5)", false, false}, СлучайЧисловой{"(-5)", false, false},
        СлучайЧисловой{"-(5)", false, false}, СлучайЧисловой{"(5)-", false, false},
        СлучайЧисловой{")5(", false, false}, СлучайЧисловой{"((5))", false, false},
        // The decimal separator of each format, and only that.
        СлучайЧисловой{"2.5", true, false}, СлучайЧисловой{".5", true, false}, СлучайЧисловой{"5.", true, false},
        СлучайЧисловой{"2,5", true, true}, СлучайЧисловой{",5", false, true}, СлучайЧисловой{"5,", false, true},
        СлучайЧисловой{"1.5.5", false, false}, СлучайЧисловой{"1,5,5", true, false},
        СлучайЧисловой{"2,5e3", true, true}, СлучайЧисловой{"2.5e3", true, false},
        // Group separators only between integer digits.
        СлучайЧисловой{"1,000", true, true}, СлучайЧисловой{"1,000,000.5", true, false},
        СлучайЧисловой{"1.000,5", false, false}, СлучайЧисловой{"1,,000", false, false},
        СлучайЧисловой{"1\u00A0000", false, true}, СлучайЧисловой{"1\u00A0000,5", false, true},
        СлучайЧисловой{"\u00A01000", false, false}, СлучайЧисловой{"1000\u00A0", false, false},
        СлучайЧисловой{"1,5\u00A0000", false, false}, СлучайЧисловой{"1e1,000", false, false},
        // The currency sign before or after, around the sign too, once.
        СлучайЧисловой{"$5", true, false}, СлучайЧисловой{"5$", true, false}, СлучайЧисловой{"-$5", true, false},
        СлучайЧисловой{"$-5", true, false}, СлучайЧисловой{"($5)", true, false},
        СлучайЧисловой{"$5$", false, false}, СлучайЧисловой{"5 ₽", false, true},
        СлучайЧисловой{"-5₽", false, true}, СлучайЧисловой{"₽ 5-", false, true},
        СлучайЧисловой{"$", false, false}, СлучайЧисловой{"₽", false, false},
        // Hexadecimal and octal, nothing after them but spaces.
        СлучайЧисловой{"&H10", true, true}, СлучайЧисловой{"&hfF", true, true},
        СлучайЧисловой{" &O17 ", true, true}, СлучайЧисловой{"&H", false, false},
        СлучайЧисловой{"&O8", false, false}, СлучайЧисловой{"&H1G", false, false},
        СлучайЧисловой{"&H10.5", false, false}, СлучайЧисловой{"&", false, false},
        СлучайЧисловой{"& H10", false, false}, СлучайЧисловой{"&H 10", false, false},
        СлучайЧисловой{"&X10", false, false}),
    test::ИмяПоПечати<СлучайЧисловой>);

TEST(ПроверкаЧисла, ВалютаНачинаетсяСБуквыПорядка) {
    // "EUR" follows the digits directly, and "5e2EUR" shows that an exponent followed by the
    // currency is still read. A lone "E" after the number is neither the whole currency nor an
    // exponent with digits, so the text is refused.
    EXPECT_TRUE(ЭтоЧисло("5EUR", СВалютойИзБукв));
    EXPECT_TRUE(ЭтоЧисло("5e2EUR", СВалютойИзБукв));
    EXPECT_FALSE(ЭтоЧисло("5E", СВалютойИзБукв));
}

TEST(ПроверкаЧисла, ПустыеРазделителиНиСЧемНеСовпадают) {
    // With all three separators empty, only plain integers pass. An empty decimal or group
    // separator never matches a point or a comma, and an empty currency does not let an empty text
    // through.
    const ЧисловойФормат пустой{"", "", ""};
    EXPECT_TRUE(ЭтоЧисло("12", пустой));
    EXPECT_FALSE(ЭтоЧисло("1.5", пустой));
    EXPECT_FALSE(ЭтоЧисло("1,5", пустой));
    EXPECT_FALSE(ЭтоЧисло("", пустой));
}

TEST(ПроверкаЧисла, РазделителиИзНесколькихБайтов) {
    // A two-character currency must appear whole and only once: "12р" lacks its point, and "12
    // р.р." repeats it. The group separator U+00A0 takes two bytes in UTF-8.
    const ЧисловойФормат рубли{",", "\u00A0", "р."};
    EXPECT_TRUE(ЭтоЧисло("12р.", рубли));
    EXPECT_TRUE(ЭтоЧисло("1\u00A0000,50 р.", рубли));
    EXPECT_FALSE(ЭтоЧисло("12р", рубли));
    EXPECT_FALSE(ЭтоЧисло("12 р.р.", рубли));
}

// ---------------------------------------------------------------------------------------------
// Rounding to 32 bits.

struct СлучайОкругления {
    double Значение;
    // Empty means the rounded value does not fit in 32 bits, as the "overflow" printed by PrintTo
    // shows.
    std::optional<std::int32_t> Ожидаемое;
};
void PrintTo(const СлучайОкругления& с, std::ostream* os) {
    *os << std::setprecision(17) << с.Значение << " rounds to ";
    if (с.Ожидаемое)
        *os << *с.Ожидаемое;
    else
        *os << "overflow";
}

class ОкруглениеДо32 : public ::testing::TestWithParam<СлучайОкругления> {};

TEST_P(ОкруглениеДо32, КБлижайшемуПоловинаКЧетномуВПределах) {
    EXPECT_EQ(ОкруглитьДо32(GetParam().Значение), GetParam().Ожидаемое) << GetParam().Значение;
}

// Rounding comes before the range check. 2147483647.5 rounds to the even 2147483648, one past the
// largest int32, so it overflows; -2147483648.5 rounds to the even -2147483648 and fits.
// 0.49999999999999994, the double just below one half, must give 0, although adding 0.5 to it and
// truncating would give 1. NaN and both infinities count as overflow.
INSTANTIATE_TEST_SUITE_P(
    Случаи, ОкруглениеДо32,
    ::testing::Values(СлучайОкругления{0.0, 0}, СлучайОкругления{-0.0, 0}, СлучайОкругления{0.5, 0},
                      СлучайОкругления{1.5, 2}, СлучайОкругления{2.5, 2}, СлучайОкругления{3.5, 4},
                      СлучайОкругления{-0.5, 0}, СлучайОкругления{-1.5, -2}, СлучайОкругления{-2.5, -2},
                      СлучайОкругления{2.4999999999999996, 2}, СлучайОкругления{2.5000000000000004, 3},
                      СлучайОкругления{0.49999999999999994, 0}, СлучайОкругления{-7.6, -8},
                      СлучайОкругления{2147483647.0, 2147483647}, СлучайОкругления{2147483647.4, 2147483647},
                      СлучайОкругления{2147483647.5, std::nullopt}, СлучайОкругления{2147483648.0, std::nullopt},
                      СлучайОкругления{2147483646.5, 2147483646}, СлучайОкругления{-2147483648.0, -2147483648},
                      СлучайОкругления{-2147483648.5, -2147483648}, СлучайОкругления{-2147483648.6, std::nullopt},
                      СлучайОкругления{-2147483647.5, -2147483648}, СлучайОкругления{1e10, std::nullopt},
                      СлучайОкругления{-1e300, std::nullopt}, СлучайОкругления{Бесконечность, std::nullopt},
                      СлучайОкругления{-Бесконечность, std::nullopt},
                      СлучайОкругления{std::numeric_limits<double>::quiet_NaN(), std::nullopt}),
    test::ИмяПоПечати<СлучайОкругления>);

// ---------------------------------------------------------------------------------------------
// Trimming and the text of a number.

TEST(ОбрезкаПробелов, УбираетТолькоПробелыПоКраям) {
    // Only the ASCII space counts as blank here: a tab, a newline or U+00A0 at either end stays,
    // and a text of spaces alone becomes empty.
    const struct {
        const char* Текст;
        const char* Ожидаемое;
    } случаи[] = {
        {"", ""},           {"   ", ""},        {"a", "a"},
        {"  a b  ", "a b"}, {"\ta\t", "\ta\t"}, {" \u00A0a ", "\u00A0a"},
        {"\na ", "\na"},    {" ж ", "ж"},
    };
    for (const auto& с : случаи) {
        EXPECT_EQ(Обрезать(с.Текст), с.Ожидаемое) << '"' << с.Текст << '"';
    }
}

TEST(ЧислоЦифрами, ПростыеДесятичныеЦифры) {
    // The int64 minimum has no positive counterpart of the same type, so its row checks that the
    // sign and all nineteen digits come out.
    const struct {
        std::int64_t Значение;
        const char* Ожидаемое;
    } случаи[] = {
        {0, "0"},
        {7, "7"},
        {-7, "-7"},
        {2147483647, "2147483647"},
        {-2147483648LL, "-2147483648"},
        {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
    };
    for (const auto& с : случаи) {
        EXPECT_EQ(ЧислоВТекст(с.Значение), с.Ожидаемое);
    }
}

// ---------------------------------------------------------------------------------------------
// Windows-1251.

// Decodes exactly one UTF-8 character, failing the test otherwise.
char32_t ОдинСимвол(const std::string& utf8) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    if (utf8.size() == 1 && b(0) < 0x80) {
        return b(0);
    }
    // Two bytes: the lead byte gives 5 bits after its 110 prefix, and the continuation byte gives
    // 6 bits after its 10 prefix.
    if (utf8.size() == 2 && (b(0) & 0xE0) == 0xC0) {
        return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    }
    // Three bytes give 4 + 6 + 6 bits: for € the bytes E2 82 AC give 0x2000 | 0x80 | 0x2C =
    // U+20AC. Every Windows-1251 character fits in three bytes, so a longer form fails the test.
    if (utf8.size() == 3 && (b(0) & 0xF0) == 0xE0) {
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    }
    ADD_FAILURE() << "not one character of at most 3 bytes: " << utf8.size() << " bytes";
    return 0;
}

TEST(Кодировка1251, КаждыйБайтОдинСимволИТудаИОбратно) {
    // The set collects the character each byte decodes to; 256 distinct entries mean no two bytes
    // decode to the same character, which the round trip needs.
    std::set<char32_t> символы;
    std::string всеБайты;
    for (int b = 0; b < 256; ++b) {
        const std::string байт(1, static_cast<char>(b));
        всеБайты += байт;
        const std::string utf8 = ИзCp1251(байт);
        символы.insert(ОдинСимвол(utf8));
        // Every single byte must come back unchanged, including 0x98, which decodes to U+0098 as
        // the table below shows.
        EXPECT_EQ(ВCp1251(utf8), байт) << "byte " << b;
    }
    EXPECT_EQ(символы.size(), 256u) << "two bytes share a character";
    // The whole 256-byte string, with NUL first, is converted both ways in one call, so the
    // conversion must not stop at a zero byte.
    EXPECT_EQ(ВCp1251(ИзCp1251(всеБайты)), всеБайты);
}

TEST(Кодировка1251, ИзвестныеСимволыКодировки) {
    const struct {
        unsigned char Байт;
        std::string Символ;
    } случаи[] = {
        {0x00, std::string(1, '\0')},
        {'A', "A"},
        {0x7F, "\x7F"},
        {0x80, "Ђ"},
        {0x82, "‚"},
        {0x88, "€"},
        {0x98, "\u0098"},
        {0x99, "™"},
        {0xA0, "\u00A0"},
        {0xA5, "Ґ"},
        {0xA8, "Ё"},
        {0xAD, "\u00AD"},
        {0xB4, "ґ"},
        {0xB8, "ё"},
        {0xB9, "№"},
        {0xBF, "ї"},
        {0xC0, "А"},
        {0xC9, "Й"},
        {0xDF, "Я"},
        {0xE0, "а"},
        {0xFF, "я"},
    };
    for (const auto& с : случаи) {
        const std::string байт(1, static_cast<char>(с.Байт));
        EXPECT_EQ(ИзCp1251(байт), с.Символ) << "byte " << int(с.Байт);
        EXPECT_EQ(ВCp1251(с.Символ), байт) << "byte " << int(с.Байт);
    }
    // A mixed phrase checks that letters, ASCII spaces and digits convert in order within one
    // string.
    EXPECT_EQ(ВCp1251("Меч Ёжика №5 €"),
              "\xCC\xE5\xF7 \xA8\xE6\xE8\xEA\xE0 \xB9"
              "5 \x88");
    // An empty text converts to an empty string, not to an empty result.
    EXPECT_EQ(ВCp1251(""), "");
}

TEST(Кодировка1251, ОтвергаетЧегоНетВКодировке) {
    const struct {
        std::string Текст;
        const char* ПервыйНеверный;
    } случаи[] = {
        {"ğ", "ğ"},
        {"😀", "😀"},
        {"ab\u0080", "\u0080"},  // a C1 control other than U+0098
        {"Ω", "Ω"},
        {"\u00C0", "\u00C0"},  // Latin-1 À is not in this code page
        {"меч ğ и 😀", "ğ"},    // the first one is reported
        {"a\x80", "\uFFFD"},   // a continuation byte alone
        {"a\xD0", "\uFFFD"},   // a cut sequence
        {"\xE2\x82", "\uFFFD"},
        {"\xC0\xAF", "\uFFFD"},  // overlong '/'
        {"\xE0\x80\xAF", "\uFFFD"},
        {"\xED\xA0\x80", "\uFFFD"},      // a surrogate
        {"\xF4\x90\x80\x80", "\uFFFD"},  // beyond U+10FFFF
        {"\xFF", "\uFFFD"},
        {"\xD0\x41", "\uFFFD"},  // a lead byte without its continuation
    };
    for (const auto& с : случаи) {
        // Preset so the test can see the out-parameter replaced by the first character that was
        // refused; malformed UTF-8 is reported as U+FFFD.
        std::string первый = "stale";
        EXPECT_EQ(ВCp1251(с.Текст, &первый), std::nullopt) << с.Текст;
        EXPECT_EQ(первый, с.ПервыйНеверный) << с.Текст;
        // Called without the second argument, the conversion must refuse the same texts.
        EXPECT_EQ(ВCp1251(с.Текст), std::nullopt) << "without a place for the character";
    }
}

// ---------------------------------------------------------------------------------------------
// Case folding.

struct ПараРегистра {
    unsigned char Заглавная;
    unsigned char Строчная;
};

// Every pair of the code page; any byte not listed as a capital here must stay as it is.
constexpr ПараРегистра ВсеПары[] = {
    {0xA8, 0xB8} /* Ё */, {0x80, 0x90} /* Ђ */, {0x81, 0x83} /* Ѓ */, {0x8A, 0x9A} /* Љ */, {0x8C, 0x9C} /* Њ */,
    {0x8D, 0x9D} /* Ќ */, {0x8E, 0x9E} /* Ћ */, {0x8F, 0x9F} /* Џ */, {0xA1, 0xA2} /* Ў */, {0xA3, 0xBC} /* Ј */,
    {0xA5, 0xB4} /* Ґ */, {0xAA, 0xBA} /* Є */, {0xAF, 0xBF} /* Ї */, {0xB2, 0xB3} /* І */, {0xBD, 0xBE} /* Ѕ */,
};

TEST(СвёрткаРегистра, КаждыйБайтСворачиваетсяПоКодировке) {
    // The expected folding is built from scratch. Every byte maps to itself except the ASCII
    // capitals, the 32 Cyrillic capitals at 0xC0 to 0xDF (whose small letters sit 32 higher, at
    // 0xE0 to 0xFF) and the listed pairs.
    std::array<int, 256> ожидаемое{};
    for (int b = 0; b < 256; ++b) {
        ожидаемое[b] = b;
    }
    for (int b = 'A'; b <= 'Z'; ++b) {
        ожидаемое[b] = b + 32;
    }
    for (int b = 0xC0; b <= 0xDF; ++b) {
        ожидаемое[b] = b + 32;
    }
    for (const auto& п : ВсеПары) {
        ожидаемое[п.Заглавная] = п.Строчная;
    }
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(СтрочнаяCp1251(static_cast<std::uint8_t>(b)), ожидаемое[b]) << "byte " << b;
    }
}

TEST(СвёрткаРегистра, ЗаглавнаяИСтрочнаяОднаБукваКодировки) {
    // Guards the byte pairs above against a slip: the two bytes must be one letter in two cases.
    for (const auto& п : ВсеПары) {
        // Both bytes are decoded to code points, so each pair is checked against the Unicode
        // layout rather than against the table itself.
        const std::string заглавная = ИзCp1251(std::string(1, static_cast<char>(п.Заглавная)));
        const std::string строчная = ИзCp1251(std::string(1, static_cast<char>(п.Строчная)));
        const char32_t з = ОдинСимвол(заглавная);
        const char32_t с = ОдинСимвол(строчная);
        // Cyrillic capitals U+0400-U+042F have their small letters 0x20 or 0x50 above; Ґ is U+0490/1.
        const bool пара = (з >= 0x400 && з < 0x410 && с == з + 0x50) ||
                          (з >= 0x410 && з < 0x430 && с == з + 0x20) || (з == 0x490 && с == 0x491);
        EXPECT_TRUE(пара) << заглавная << " / " << строчная;
    }
}

TEST(СвёрткаРегистра, БуквыСворачиваютсяОстальноеОстается) {
    const struct {
        const char* Текст;
        const char* Ожидаемое;
    } случаи[] = {
        {"ABCXYZ abcxyz", "abcxyz abcxyz"},   {"АБВЭЮЯ абвэюя", "абвэюя абвэюя"},       {"Ёё", "ёё"},
        {"ЂЃЉЊЌЋЏЎЈҐЄЇІЅ", "ђѓљњќћџўјґєїіѕ"}, {"0123456789 №€™«»", "0123456789 №€™«»"}, {"\u0098", "\u0098"},
    };
    for (const auto& с : случаи) {
        // Cp turns the UTF-8 literal into Windows-1251 bytes. Each byte is folded on its own, and
        // the result is decoded back to UTF-8 to compare with the expected literal.
        std::string свёрнуто = Cp(с.Текст);
        for (char& b : свёрнуто) {
            b = static_cast<char>(СтрочнаяCp1251(static_cast<std::uint8_t>(b)));
        }
        EXPECT_EQ(ИзCp1251(свёрнуто), с.Ожидаемое);
    }
}

struct СлучайПоиска {
    const char* Текст;
    const char* Образец;
    bool Ожидаемое;
};
void PrintTo(const СлучайПоиска& с, std::ostream* os) {
    *os << test::ВКавычках(с.Текст) << " has " << test::ВКавычках(с.Образец) << " "
        << (с.Ожидаемое ? "yes" : "no");
}

class ПоискБезРегистра : public ::testing::TestWithParam<СлучайПоиска> {};

TEST_P(ПоискБезРегистра, НаходитОбразецБезУчетаРегистра) {
    const auto& с = GetParam();
    // The search is given Windows-1251 bytes, the same form the byte folding above works on.
    EXPECT_EQ(СодержитБезРегистра(Cp(с.Текст), Cp(с.Образец)), с.Ожидаемое)
        << '"' << с.Текст << "\" / \"" << с.Образец << '"';
}

// An empty pattern is found in any text, including an empty one. "Елка" does not contain "Ёлка"
// because Е and Ё fold to different small letters. "aab" contains "ab" only if a failed match at
// the first a is tried again from the next byte.
INSTANTIATE_TEST_SUITE_P(
    Случаи, ПоискБезРегистра,
    ::testing::Values(СлучайПоиска{"Меч Героя", "меч", true}, СлучайПоиска{"Меч Героя", "ГЕРОЯ", true},
                      СлучайПоиска{"Меч Героя", "Ч г", true}, СлучайПоиска{"Меч Героя", "Меч Героя", true},
                      СлучайПоиска{"Меч", "Меч Героя", false}, СлучайПоиска{"Меч Героя", "мечи", false},
                      СлучайПоиска{"Меч Героя", "", true}, СлучайПоиска{"", "", true},
                      СлучайПоиска{"", "a", false}, СлучайПоиска{"Ёлка", "ЁЛ", true},
                      СлучайПоиска{"ёлка", "Ёлка", true}, СлучайПоиска{"Елка", "Ёлка", false},
                      СлучайПоиска{"Sword of Fire", "FIRE", true}, СлучайПоиска{"Ґанок", "ґан", true},
                      СлучайПоиска{"Щит №5", "№5", true}, СлучайПоиска{"aab", "ab", true},
                      СлучайПоиска{"ab", "b", true}, СлучайПоиска{"ab", "c", false}),
    test::ИмяПоПечати<СлучайПоиска>);

TEST(ПоискБезРегистра, ТекстыДлиннееЛюбогоНазвания) {
    // Beyond the 255 bytes an item name can have, the search must still see the whole text.
    const std::string длинный = std::string(1000, 'x') + Cp("КОНЕЦ");
    EXPECT_TRUE(СодержитБезРегистра(длинный, Cp("конец")));
    // A 300-byte pattern, longer than any name, still matches inside the run of x once its X
    // letters are folded; one extra byte makes it fail.
    EXPECT_TRUE(СодержитБезРегистра(длинный, std::string(300, 'X')));
    EXPECT_FALSE(СодержитБезРегистра(длинный, std::string(300, 'X') + "y"));
    EXPECT_TRUE(СодержитБезРегистра(длинный, длинный));
    // Bytes of every value, NUL included, take part in the match.
    const std::string сНулём("a\0B", 3);
    // The NUL is compared like any other byte: "\0b" matches the folded tail "\0B", and "ab" is
    // not found because the NUL stands between a and B.
    EXPECT_TRUE(СодержитБезРегистра(сНулём, std::string("\0b", 2)));
    EXPECT_FALSE(СодержитБезРегистра(сНулём, "ab"));
}

}  // namespace
}  // namespace itemed
