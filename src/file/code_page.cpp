// Windows-1251, the code page the game stores its names in, to and from UTF-8.

#include "file/runtime.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace itemed {

namespace {

// Characters of the bytes 0x80-0xBF; 0xC0-0xFF are А-я at U+0410-U+044F in order.
// 0x98 has no character in the code page; U+0098 keeps the byte through a round trip.
constexpr std::array<char32_t, 64> ВерхняяТаблица{
    U'\u0402', U'\u0403', U'\u201A', U'\u0453', U'\u201E', U'\u2026', U'\u2020', U'\u2021',  // 80
    U'\u20AC', U'\u2030', U'\u0409', U'\u2039', U'\u040A', U'\u040C', U'\u040B', U'\u040F',  // 88
    U'\u0452', U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2022', U'\u2013', U'\u2014',  // 90
    U'\u0098', U'\u2122', U'\u0459', U'\u203A', U'\u045A', U'\u045C', U'\u045B', U'\u045F',  // 98
    U'\u00A0', U'\u040E', U'\u045E', U'\u0408', U'\u00A4', U'\u0490', U'\u00A6', U'\u00A7',  // A0
    U'\u0401', U'\u00A9', U'\u0404', U'\u00AB', U'\u00AC', U'\u00AD', U'\u00AE', U'\u0407',  // A8
    U'\u00B0', U'\u00B1', U'\u0406', U'\u0456', U'\u0491', U'\u00B5', U'\u00B6', U'\u00B7',  // B0
    U'\u0451', U'\u2116', U'\u0454', U'\u00BB', U'\u0458', U'\u0405', U'\u0455', U'\u0457',  // B8
};

// Bytes below 0x80 map to themselves, and those from 0xC0 up map by offset (0xC1 → U+0411). Only
// 0x80–0xBF use the table.
char32_t СимволБайта(std::uint8_t байт) {
    if (байт < 0x80) {
        return байт;
    }
    if (байт >= 0xC0) {
        return U'\u0410' + (байт - 0xC0);
    }
    return ВерхняяТаблица[байт - 0x80];
}

// The reverse of СимволБайта. A character outside the code page gives nothing, and ВCp1251 then
// refuses the whole text.
std::optional<std::uint8_t> БайтСимвола(char32_t символ) {
    if (символ < 0x80) {
        return static_cast<std::uint8_t>(символ);
    }
    if (символ >= U'\u0410' && символ <= U'\u044F') {
        return static_cast<std::uint8_t>(0xC0 + (символ - U'\u0410'));
    }
    // A linear search over the 64 table entries.
    for (std::size_t i = 0; i < ВерхняяТаблица.size(); ++i) {
        if (ВерхняяТаблица[i] == символ) {
            return static_cast<std::uint8_t>(0x80 + i);
        }
    }
    return std::nullopt;
}

// Picks 1 to 4 bytes by the value's range. Example: U+0411 → 0xD0 0x91.
void ДобавитьUtf8(std::string& куда, char32_t c) {
    if (c < 0x80) {
        куда += static_cast<char>(c);
    } else if (c < 0x800) {
        куда += static_cast<char>(0xC0 | (c >> 6));
        куда += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        куда += static_cast<char>(0xE0 | (c >> 12));
        куда += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        куда += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        куда += static_cast<char>(0xF0 | (c >> 18));
        куда += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        куда += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        куда += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// One character of well-formed UTF-8 at `место`, which advances past it; nothing (and `место`
// past the bad lead byte) for overlong forms, surrogates, values beyond U+10FFFF and cut sequences.
std::optional<char32_t> ПрочестьUtf8(std::string_view текст, std::size_t& место) {
    const auto байт = [&](std::size_t i) { return static_cast<std::uint8_t>(текст[i]); };
    // The caller must keep `место` below the text's size: the loop in ВCp1251 does.
    const std::uint8_t первый = байт(место);
    std::size_t длина = 0;
    char32_t c = 0;
    char32_t наименьший = 0;
    if (первый < 0x80) {
        ++место;
        return первый;
    } else if ((первый & 0xE0) == 0xC0) {
        длина = 2, c = первый & 0x1F, наименьший = 0x80;
    } else if ((первый & 0xF0) == 0xE0) {
        длина = 3, c = первый & 0x0F, наименьший = 0x800;
    } else if ((первый & 0xF8) == 0xF0) {
        длина = 4, c = первый & 0x07, наименьший = 0x10000;
    } else {
        ++место;
        return std::nullopt;
    }
    // The text ends before the sequence its lead byte announces.
    if (текст.size() - место < длина) {
        ++место;
        return std::nullopt;
    }
    for (std::size_t i = 1; i < длина; ++i) {
        if ((байт(место + i) & 0xC0) != 0x80) {
            ++место;
            return std::nullopt;
        }
        // Each continuation byte adds 6 bits. Example: C3 A9 → (0x03 << 6) | 0x29 = U+00E9.
        c = (c << 6) | (байт(место + i) & 0x3F);
    }
    // The smallest value for each length rejects overlong forms: C0 80 decodes to 0, which is
    // below 0x80.
    if (c < наименьший || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++место;
        return std::nullopt;
    }
    место += длина;
    return c;
}

}  // namespace

std::string ИзCp1251(std::string_view байты) {
    std::string итог;
    // Letters from 0x80 up take 2 or 3 bytes in UTF-8, so this reserve is an estimate only.
    итог.reserve(байты.size() * 2);
    for (const char b : байты) {
        ДобавитьUtf8(итог, СимволБайта(static_cast<std::uint8_t>(b)));
    }
    return итог;
}

// A malformed sequence has no character to show, so it is reported as U+FFFD.
std::optional<std::string> ВCp1251(std::string_view utf8, std::string* первыйНеверный) {
    std::string итог;
    итог.reserve(utf8.size());
    for (std::size_t место = 0; место < utf8.size();) {
        // The first character that fails stops the conversion. Nothing is returned, not even a
        // partial result.
        const std::optional<char32_t> символ = ПрочестьUtf8(utf8, место);
        const std::optional<std::uint8_t> байт = символ ? БайтСимвола(*символ) : std::nullopt;
        if (!байт) {
            if (первыйНеверный != nullptr) {
                первыйНеверный->clear();
                // Tells the caller which character could not be stored: the character itself, or
                // U+FFFD when the UTF-8 was malformed.
                ДобавитьUtf8(*первыйНеверный, символ.value_or(U'\uFFFD'));
            }
            return std::nullopt;
        }
        итог += static_cast<char>(*байт);
    }
    return итог;
}

// The length of the well-formed UTF-8 character at `i`, or 0 if there is none. Lead bytes C0, C1
// and F5 and up are refused.
std::size_t ДлинаЗнака(std::string_view т, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(т[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    // Narrowed for some lead bytes: E0 rejects overlong forms, ED rejects surrogates, F0 rejects
    // overlong forms, and F4 rejects values past U+10FFFF. For example, E0 9F .. gives 0.
    unsigned char мин = 0x80, макс = 0xBF;  // the second byte's range
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) мин = 0xA0;
        if (c == 0xED) макс = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) мин = 0x90;
        if (c == 0xF4) макс = 0x8F;
    } else {
        return 0;
    }
    // The size is checked first, so a cut sequence gives 0 without reading past the end.
    if (i + n > т.size() || b(i + 1) < мин || b(i + 1) > макс) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}

std::size_t ЗнаковUtf8(std::string_view т) {
    std::size_t знаков = 0;
    // Counts every byte that is not a continuation byte, which for well-formed text is the number
    // of characters.
    for (const char c : т) знаков += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return знаков;
}

}  // namespace itemed
