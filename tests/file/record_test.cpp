#include "file/record.h"

#include <gtest/gtest.h>

using namespace itemed;

TEST(Запись, ЗначениеЧитаетсяИПишетсяМладшимБайтомВперед) {
    std::array<std::uint8_t, РазмерБлокаДанных> блок{};
    ЗаписатьЗначение(блок, 93, 1000);
    EXPECT_EQ(блок[93], 0xE8);
    EXPECT_EQ(блок[94], 0x03);
    EXPECT_EQ(ПрочестьЗначение(блок, 93), 1000u);
}
