/*
 * Checks the record layout helpers. Four-byte values are read and written low byte first at any
 * offset of a data block, leaving the bytes around them as they were. The parameter table's
 * four-byte fields sit inside the block and do not overlap. A stored damage pair of base and
 * spread opens out to a minimum and maximum and folds back to the same pair. Each expectation is
 * built by hand rather than by the code under test, so a shifted offset or a wrong byte order
 * shows up as a mismatch.
 */
#include "file/record.h"

#include <gtest/gtest.h>

using namespace itemed;

TEST(РазметкаВещи, ЗначениеЧитаетсяИПишетсяМладшимБайтомВперед) {
    // Zero-filled, so the two high bytes of 1000 read back as zero.
    std::array<std::uint8_t, РазмерБлокаДанных> блок{};
    ЗаписатьЗначение(блок, 93, 1000);
    // 1000 is 0x03E8: the low byte 0xE8 goes at offset 93 and 0x03 at offset 94.
    EXPECT_EQ(блок[93], 0xE8);
    EXPECT_EQ(блок[94], 0x03);
    EXPECT_EQ(ПрочестьЗначение(блок, 93), 1000u);
}

TEST(РазметкаВещи, ЗначенияИзЧетырехБайтов) {
    struct Случай {
        std::array<std::uint8_t, 4> Байты;
        std::uint32_t Значение;
    };
    const Случай случаи[] = {
        {{0xE8, 0x03, 0x00, 0x00}, 1000u},
        {{0xFF, 0xFF, 0xFF, 0x7F}, 2147483647u},
        {{0x00, 0x00, 0x00, 0x80}, 2147483648u},  // outside what the editor writes, still read whole
        {{0x00, 0x00, 0x00, 0x00}, 0u},
    };
    for (const auto& с : случаи) {
        std::array<std::uint8_t, РазмерБлокаДанных> блок;
        // Both arrays hold 0xA5 outside the field, so a stray write beyond offsets 121 to 124
        // shows up in the whole-block comparison below.
        блок.fill(0xA5);
        std::copy(с.Байты.begin(), с.Байты.end(), блок.begin() + 121);
        EXPECT_EQ(ПрочестьЗначение(блок, 121), с.Значение);
        std::array<std::uint8_t, РазмерБлокаДанных> записан;
        записан.fill(0xA5);
        ЗаписатьЗначение(записан, 121, с.Значение);
        EXPECT_EQ(записан, блок);  // the bytes before the field are untouched
    }
}

TEST(РазметкаВещи, ПоляТаблицыВнутриБлокаИНеПересекаются) {
    std::array<int, РазмерБлокаДанных> чьи;
    чьи.fill(-1);
    // Each byte is marked with the row that owns it; a byte that is already marked means two rows
    // overlap.
    for (int r = 0; r < ЧислоПараметров; ++r) {
        const int смещение = Параметры[static_cast<std::size_t>(r)].Смещение;
        ASSERT_GE(смещение, 0);
        ASSERT_LE(смещение + 3, РазмерБлокаДанных - 1) << r;
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(чьи[static_cast<std::size_t>(смещение + j)], -1) << "rows overlap at row " << r;
            чьи[static_cast<std::size_t>(смещение + j)] = r;
        }
    }
    // Row 20 owns bytes 93 to 96. Rows 16 to 19 own bytes 109 to 124 in turn, four bytes each:
    // offset 117 gives 16 + 8/4 = 18.
    for (int о = 93; о <= 96; ++о) EXPECT_EQ(чьи[static_cast<std::size_t>(о)], 20);
    for (int о = 109; о <= 124; ++о) EXPECT_EQ(чьи[static_cast<std::size_t>(о)], 16 + (о - 109) / 4);
    EXPECT_EQ(Параметры[3].Ключ, "КолГемм");
    EXPECT_EQ(Параметры[20].Ключ, "ТребСила");
}

TEST(РазметкаВещи, УронРаскрываетсяИСворачивается) {
    struct Случай {
        std::uint32_t Основа, Разброс;
        std::int64_t Минимум, Максимум;
    };
    // In every row the maximum is base plus spread: base 4 with spread 8 gives 12, and base 0 with
    // spread 0 gives 0 to 0.
    const Случай случаи[] = {
        {4, 8, 5, 12},
        {0, 1, 1, 1},
        {0, 0, 0, 0},
        {2147483646, 1, 2147483647, 2147483647},
    };
    for (const auto& с : случаи) {
        const Урон у = РаскрытьУрон(с.Основа, с.Разброс);
        EXPECT_EQ(у.Минимум, с.Минимум);
        EXPECT_EQ(у.Максимум, с.Максимум);
        const ХранимыйУрон х =
            СвернутьУрон(static_cast<std::int32_t>(с.Минимум), static_cast<std::int32_t>(с.Максимум));
        EXPECT_EQ(х.Основа, с.Основа);
        EXPECT_EQ(х.Разброс, с.Разброс);
    }
    // Stored fields the editor never writes still decode without overflow.
    EXPECT_EQ(РаскрытьУрон(2147483647u, 2147483647u).Максимум, 4294967294);
}
