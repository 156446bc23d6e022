#pragma once
// The small runtime layer the editor relies on: how the text of a box turns into a number and back,
// trimming, rounding, and the single-byte code page the game stores its names in.
//
// Text in the core is UTF-8 (std::string); item names in the file are Windows-1251 bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace itemed {

// The separators of the user's locale that decide whether a text "is numeric".
// The window passes the system's; the core defaults to the plain C conventions.
struct ЧисловойФормат {
    std::string ДесятичныйРазделитель = ".";  // UTF-8
    std::string РазделительГрупп = ",";       // UTF-8, e.g. U+00A0 in a Russian locale
    std::string ЗнакВалюты = "$";             // UTF-8, e.g. "₽" or "р."
};

// The number at the start of a text: blanks, tabs and line feeds are dropped anywhere; an optional
// sign, digits with at most one point and an optional exponent (E or D), or hexadecimal digits after
// &H, octal after &O; reading stops at the first other character (a comma too). No number gives 0.
// &H/&O read as unsigned magnitudes. A huge exponent gives +/-infinity, never an error.
double ТекстВЧисло(std::string_view текст);

// True when the whole text reads as a number in the user's locale: spaces around it, a sign before
// or after, parentheses for a negative, group separators, the currency sign, an exponent, &H and &O.
// Empty or blank text is not numeric.
bool ЭтоЧисло(std::string_view текст, const ЧисловойФормат& формат = {});

// The value a numeric text means in the user's locale, read by the rules of ЭтоЧисло: group
// separators skipped, the locale's decimal separator, a sign before or after, parentheses for a
// negative, the currency sign ignored. Nothing when the text is not numeric.
std::optional<double> ЧислоПоФормату(std::string_view текст, const ЧисловойФормат& формат = {});

// Nearest 32-bit integer, ties to even (2.5 -> 2, 3.5 -> 4). Nothing when the value does not fit
// (or is not finite): the overflow is a value, never a crash.
std::optional<std::int32_t> ОкруглитьДо32(double значение);

// Spaces (only U+0020) removed at both ends.
std::string_view Обрезать(std::string_view текст);

// Decimal digits, a minus sign for a negative, no leading space.
std::string ЧислоВТекст(std::int64_t значение);
// The same into `текст`, whose room is kept (one string filled again and again).
void ЧислоВТекст(std::int64_t значение, std::string& текст);

// Windows-1251 bytes to UTF-8. Every byte maps to exactly one character; the unassigned byte 0x98
// maps to U+0098, so ВCp1251(ИзCp1251(b)) == b for every byte string b.
std::string ИзCp1251(std::string_view байты);

// UTF-8 to Windows-1251. Nothing when a character has no byte in the code page or the UTF-8 is
// malformed; then `первыйНеверный`, if given, receives the first such character (as UTF-8).
std::optional<std::string> ВCp1251(std::string_view utf8, std::string* первыйНеверный = nullptr);

// The length of the UTF-8 sequence at `i` of `т`, or 0 when the bytes there are not UTF-8 (a stray
// continuation byte, an overlong form, a surrogate, past U+10FFFF, or cut short).
std::size_t ДлинаЗнака(std::string_view т, std::size_t i);

// The characters of a UTF-8 text: its bytes that begin one.
std::size_t ЗнаковUtf8(std::string_view т);

// Case folding of one Windows-1251 byte: Latin A-Z, Russian А-Я and Ё, and the other Cyrillic capitals
// of the code page (Ђ Ѓ Љ Њ Ќ Ћ Џ Ў Ј Ґ Є Ї І Ѕ) become their small letters; other bytes stay.
std::uint8_t СтрочнаяCp1251(std::uint8_t байт);

// Whether `образец` occurs in `текст`, both Windows-1251 bytes, case ignored as above.
// An empty pattern occurs in every text.
bool СодержитБезРегистра(std::string_view текст, std::string_view образец);

}  // namespace itemed
