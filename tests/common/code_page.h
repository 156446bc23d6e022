#pragma once
// Windows-1251 bytes of a UTF-8 text, for names stored in fixtures and texts fed to the code page's
// functions. The converter has tests of its own (tests/file/runtime_test.cpp).

#include "file/runtime.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace itemed::test {

inline std::string Cp(std::string_view utf8) {
    auto байты = ВCp1251(utf8);
    if (!байты) throw std::invalid_argument("not in Windows-1251: " + std::string(utf8));
    return *байты;
}

}  // namespace itemed::test
