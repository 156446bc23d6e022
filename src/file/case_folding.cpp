// Case folding of Windows-1251 names, for a search that ignores case.

#include "file/runtime.h"

#include <array>
#include <cstdint>
#include <string>

namespace itemed {

namespace {

constexpr std::array<std::uint8_t, 256> ТаблицаСтрочных = [] {
    std::array<std::uint8_t, 256> т{};
    for (int i = 0; i < 256; ++i) {
        т[i] = static_cast<std::uint8_t>(i);
    }
    for (int i = 'A'; i <= 'Z'; ++i) {
        т[i] = static_cast<std::uint8_t>(i + 0x20);
    }
    for (int i = 0xC0; i <= 0xDF; ++i) {
        т[i] = static_cast<std::uint8_t>(i + 0x20);
    }
    // The Cyrillic capitals of the code page outside А-Я and the small letters they pair with.
    constexpr std::uint8_t пары[][2]{
        {0xA8, 0xB8}, {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C},
        {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC},
        {0xA5, 0xB4}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE},
    };
    for (const auto& [заглавная, строчная] : пары) {
        т[заглавная] = строчная;
    }
    return т;
}();

// Folds `текст` into `буфер` when it fits (item names hold at most 255 bytes), else into `запас`.
std::string_view Свернуть(std::string_view текст, std::array<char, 256>& буфер, std::string& запас) {
    char* куда = буфер.data();
    if (текст.size() > буфер.size()) {
        запас.resize(текст.size());
        куда = запас.data();
    }
    for (std::size_t i = 0; i < текст.size(); ++i) {
        куда[i] = static_cast<char>(ТаблицаСтрочных[static_cast<std::uint8_t>(текст[i])]);
    }
    return std::string_view(куда, текст.size());
}

}  // namespace

std::uint8_t СтрочнаяCp1251(std::uint8_t байт) { return ТаблицаСтрочных[байт]; }

bool СодержитБезРегистра(std::string_view текст, std::string_view образец) {
    if (образец.size() > текст.size()) {
        return false;
    }
    std::array<char, 256> буферТекста;
    std::array<char, 256> буферОбразца;
    std::string запасТекста;
    std::string запасОбразца;
    const std::string_view свёрнутыйОбразец = Свернуть(образец, буферОбразца, запасОбразца);
    const std::string_view свёрнутыйТекст = Свернуть(текст, буферТекста, запасТекста);
    return свёрнутыйТекст.find(свёрнутыйОбразец) != std::string_view::npos;
}

}  // namespace itemed
