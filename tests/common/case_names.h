#pragma once
// Readable names for the cases of a parameterised suite. GoogleTest takes only ASCII letters, digits
// and '_' in a name, so a case is named by its index and the ASCII letters and digits of how it
// prints (its PrintTo); ctest shows the whole printed case beside the name.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace itemed::тест {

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

}  // namespace itemed::тест
