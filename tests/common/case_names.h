#pragma once
// Readable names for the cases of a parameterised suite. GoogleTest takes only ASCII letters, digits
// and '_' in a name: a case that carries such a name in its field `Имя` is named by it (ИмяИзСлучая);
// any other by its index and the ASCII letters and digits of how it prints (its PrintTo). ctest
// shows the whole printed case beside the name.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace itemed::test {

// A case's text in quotes with its control characters spelt out: a line break in a printed case
// would split the test list that ctest reads.
inline std::string ВКавычках(std::string_view текст) {
    std::string итог = "\"";
    for (const char c : текст) {
        const auto байт = static_cast<unsigned char>(c);
        if (c == '\t') {
            итог += "\\t";
        } else if (c == '\n') {
            итог += "\\n";
        } else if (c == '\r') {
            итог += "\\r";
        } else if (байт < 0x20 || байт == 0x7F) {
            char код[8];
            std::snprintf(код, sizeof код, "\\x%02X", байт);
            итог += код;
        } else {
            итог += c;
        }
    }
    return итог + "\"";
}

template <class Случай>
std::string ИмяПоПечати(const ::testing::TestParamInfo<Случай>& info) {
    std::string имя = std::to_string(info.index);
    bool разрыв = true;
    for (const char c : ::testing::PrintToString(info.param)) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            if (разрыв) имя += '_';
            имя += c;
            разрыв = false;
        } else {
            разрыв = true;
        }
        if (имя.size() >= 48) break;
    }
    return имя;
}

// For INSTANTIATE_TEST_SUITE_P: the case's own `Имя`.
struct ИмяИзСлучая {
    template <class Случай>
    std::string operator()(const ::testing::TestParamInfo<Случай>& info) const {
        return std::string(info.param.Имя);
    }
};

}  // namespace itemed::test
