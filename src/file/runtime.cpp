#include "file/runtime.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace itemed {

namespace {

bool ЭтоЦифра(char c) {
    return c >= '0' && c <= '9';
}

// Value of a digit in base 16 (or 8), or -1 when the character is no digit of that base.
int ЗначениеЦифры(char c, int основание) {
    int значение = -1;
    if (c >= '0' && c <= '9') {
        значение = c - '0';
    } else if (c >= 'A' && c <= 'F') {
        значение = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
        значение = c - 'a' + 10;
    }
    return значение < основание ? значение : -1;
}

char ВЗаглавную(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Reads `текст` with blanks, tabs and line feeds skipped wherever they stand.
class Чтец {
public:
    explicit Чтец(std::string_view текст) : текст_(текст) { ПропуститьПробелы(); }

    bool Конец() const { return место_ >= текст_.size(); }
    char Текущий() const { return Конец() ? '\0' : текст_[место_]; }
    void Дальше() {
        ++место_;
        ПропуститьПробелы();
    }

private:
    void ПропуститьПробелы() {
        while (место_ < текст_.size() &&
               (текст_[место_] == ' ' || текст_[место_] == '\t' || текст_[место_] == '\n')) {
            ++место_;
        }
    }

    std::string_view текст_;
    std::size_t место_ = 0;
};

// Digits after &H or &O. The magnitude grows as a double, so a long run of digits only loses
// precision (and finally reaches infinity); it never wraps.
double ПрочестьПоОснованию(Чтец& чтец, int основание) {
    double значение = 0;
    for (int цифра; (цифра = ЗначениеЦифры(чтец.Текущий(), основание)) >= 0; чтец.Дальше()) {
        значение = значение * основание + цифра;
    }
    return значение;
}

// The decimal part of a number, gathered as plain ASCII so that the conversion is exact and does
// not depend on the C locale (a Qt program runs under the user's locale, where the point may be
// a comma).
struct ДесятичнаяЗапись {
    bool Минус = false;
    std::string Цифры;          // integer digits, then fraction digits, without the point
    std::int64_t ЦелыхЦифр = 0; // how many of Цифры stand before the point
    std::int64_t Порядок = 0;   // the exponent as typed, saturated
};

constexpr std::int64_t ПределПорядка = 1'000'000; // far beyond any double, far from overflow

// Appends one exponent digit, saturating so that a thousand-digit exponent is still well defined.
void ДобавитьЦифруПорядка(std::int64_t& порядок, char цифра) {
    if (порядок < ПределПорядка) {
        порядок = порядок * 10 + (цифра - '0');
    }
}

double ВЧисло(const ДесятичнаяЗапись& запись) {
    // Leading zeros carry nothing and trailing fraction digits would only make the text longer.
    std::size_t первая = запись.Цифры.find_first_not_of('0');
    if (первая == std::string::npos) {
        return запись.Минус ? -0.0 : 0.0;
    }
    // Decimal position of the first significant digit: the value lies in [10^(m-1), 10^m).
    const std::int64_t m = запись.ЦелыхЦифр - static_cast<std::int64_t>(первая) + запись.Порядок;
    if (m > 400) {
        return запись.Минус ? -std::numeric_limits<double>::infinity()
                            : std::numeric_limits<double>::infinity();
    }
    if (m < -400) {
        return запись.Минус ? -0.0 : 0.0;
    }
    // Rewrite as 0.<significant digits>e<m>; from_chars rounds correctly however many digits there are.
    std::string текст = "0.";
    текст.append(запись.Цифры, первая);
    текст += 'e';
    текст += std::to_string(m);
    double значение = 0;
    auto [конец, ошибка] = std::from_chars(текст.data(), текст.data() + текст.size(), значение);
    (void)конец;
    if (ошибка == std::errc::result_out_of_range) {
        значение = m > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return запись.Минус ? -значение : значение;
}

} // namespace

double ТекстВЧисло(std::string_view текст) {
    Чтец чтец(текст);
    if (чтец.Текущий() == '&') {
        Чтец запомненный = чтец;
        чтец.Дальше();
        const char буква = ВЗаглавную(чтец.Текущий());
        if (буква == 'H' || буква == 'O') {
            чтец.Дальше();
            return ПрочестьПоОснованию(чтец, буква == 'H' ? 16 : 8);
        }
        чтец = запомненный;
    }

    ДесятичнаяЗапись запись;
    if (чтец.Текущий() == '+' || чтец.Текущий() == '-') {
        запись.Минус = чтец.Текущий() == '-';
        чтец.Дальше();
    }
    bool точка = false;
    for (;; чтец.Дальше()) {
        const char c = чтец.Текущий();
        if (ЭтоЦифра(c)) {
            запись.Цифры += c;
            запись.ЦелыхЦифр += точка ? 0 : 1;
        } else if (c == '.' && !точка) {
            точка = true;
        } else {
            break;
        }
    }
    if (запись.Цифры.empty()) {
        return 0; // "-", ".", "e5": no number at all
    }

    const char e = ВЗаглавную(чтец.Текущий());
    if (e == 'E' || e == 'D') {
        чтец.Дальше();
        bool минусПорядка = false;
        if (чтец.Текущий() == '+' || чтец.Текущий() == '-') {
            минусПорядка = чтец.Текущий() == '-';
            чтец.Дальше();
        }
        if (ЭтоЦифра(чтец.Текущий())) {
            for (; ЭтоЦифра(чтец.Текущий()); чтец.Дальше()) {
                ДобавитьЦифруПорядка(запись.Порядок, чтец.Текущий());
            }
            if (минусПорядка) {
                запись.Порядок = -запись.Порядок;
            }
        } // else "1e", "1e+": the mantissa alone
    }
    return ВЧисло(запись);
}

// Whether a text is numeric, by these rules (a text that passes always reads as a number here; how
// ТекстВЧисло reads it is a separate matter, as it knows no locale):
//  - spaces and tabs may stand at both ends and between the parts around the digits (a sign, the
//    currency sign, a parenthesis), never among the digits themselves: "- 5" and "5 ₽" pass, "1 2" not;
//  - one sign at most, before or after the digits; parentheses around the number make it negative
//    and exclude a sign; the currency sign at most once, before or after, on either side of the sign;
//  - the digits: group separators only between two integer digits, one decimal separator at most,
//    at least one digit on either side of it ("5." and ".5" pass), then an exponent E or D (either
//    case) with an optional sign and at least one digit;
//  - or &H with hexadecimal digits, &O with octal digits (either case), nothing else but the spaces
//    around them;
//  - an empty separator or currency sign in the format never matches anything.
namespace {

class Разбор {
public:
    Разбор(std::string_view текст, const ЧисловойФормат& формат) : текст_(текст), формат_(формат) {}

    // The value the text means in the user's locale; only after Число() returned true.
    double Значение() const {
        const double величина = ТекстВЧисло(канон_);
        return минус_ || скобка_ == 2 ? -величина : величина;
    }

    bool Число() {
        ПропуститьПробелы();
        if (Конец()) {
            return false;
        }
        if (Текущий() == '&') {
            return ШестнадцатеричноеИлиВосьмеричное();
        }
        Обрамление(true);
        if (!Цифры()) {
            return false;
        }
        Обрамление(false);
        ПропуститьПробелы();
        return Конец() && (скобка_ == 0 || скобка_ == 2) && !(скобка_ == 2 && знак_);
    }

private:
    bool Конец() const { return место_ >= текст_.size(); }
    char Текущий() const { return Конец() ? '\0' : текст_[место_]; }

    void ПропуститьПробелы() {
        while (!Конец() && (Текущий() == ' ' || Текущий() == '\t')) {
            ++место_;
        }
    }

    bool Принять(std::string_view что) {
        if (!что.empty() && текст_.substr(место_).starts_with(что)) {
            место_ += что.size();
            return true;
        }
        return false;
    }

    // "&H1F", "&o17": at least one digit of the base, then nothing but spaces.
    bool ШестнадцатеричноеИлиВосьмеричное() {
        const char буква = место_ + 1 < текст_.size() ? ВЗаглавную(текст_[место_ + 1]) : '\0';
        if (буква != 'H' && буква != 'O') {
            return false;
        }
        место_ += 2;
        const int основание = буква == 'H' ? 16 : 8;
        const std::size_t начало = место_;
        канон_ = буква == 'H' ? "&H" : "&O";
        while (!Конец() && ЗначениеЦифры(Текущий(), основание) >= 0) {
            канон_ += Текущий();
            ++место_;
        }
        const bool естьЦифры = место_ > начало;  // before the spaces, or "&H " would pass without a digit
        ПропуститьПробелы();
        return естьЦифры && Конец();
    }

    // The sign, the currency sign and the parenthesis before (`до`) or after the digits.
    void Обрамление(bool до) {
        for (;;) {
            ПропуститьПробелы();
            if (!валюта_ && Принять(формат_.ЗнакВалюты)) {
                валюта_ = true;
            } else if (!знак_ && (Текущий() == '+' || Текущий() == '-')) {
                знак_ = true;
                минус_ = Текущий() == '-';
                ++место_;
            } else if (до && скобка_ == 0 && Текущий() == '(') {
                скобка_ = 1;
                ++место_;
            } else if (!до && скобка_ == 1 && Текущий() == ')') {
                скобка_ = 2;
                ++место_;
            } else {
                return;
            }
        }
    }

    bool Цифры() {
        std::size_t целых = 0;
        std::size_t дробных = 0;
        bool разделитель = false;
        for (;;) {
            if (ЭтоЦифра(Текущий())) {
                канон_ += Текущий();
                ++место_;
                (разделитель ? дробных : целых) += 1;
            } else if (!разделитель && Принять(формат_.ДесятичныйРазделитель)) {
                канон_ += '.';
                разделитель = true;
            } else if (!разделитель && целых > 0) {
                const std::size_t доГруппы = место_;
                if (Принять(формат_.РазделительГрупп) && ЭтоЦифра(Текущий())) {
                    continue;
                }
                место_ = доГруппы;
                break;
            } else {
                break;
            }
        }
        if (целых + дробных == 0) {
            return false;
        }
        const char e = ВЗаглавную(Текущий());
        if (e == 'E' || e == 'D') {
            // Without digits this is no exponent; leave the letter to a currency sign such as "EUR",
            // and if it is none, the text fails as a whole ("1e").
            const std::size_t доПорядка = место_;
            std::string порядок = "E";
            ++место_;
            if (Текущий() == '+' || Текущий() == '-') {
                порядок += Текущий();
                ++место_;
            }
            if (!ЭтоЦифра(Текущий())) {
                место_ = доПорядка;
                порядок.clear();
            }
            while (ЭтоЦифра(Текущий())) {
                порядок += Текущий();
                ++место_;
            }
            канон_ += порядок;
        }
        return true;
    }

    std::string_view текст_;
    const ЧисловойФормат& формат_;
    std::size_t место_ = 0;
    bool знак_ = false;
    bool минус_ = false;
    bool валюта_ = false;
    std::string канон_; // the number in plain ASCII, as ТекстВЧисло reads it: digits, '.', 'E'...
    int скобка_ = 0; // 0 none, 1 opened, 2 closed
};

} // namespace

bool ЭтоЧисло(std::string_view текст, const ЧисловойФормат& формат) {
    return Разбор(текст, формат).Число();
}

std::optional<double> ЧислоПоФормату(std::string_view текст, const ЧисловойФормат& формат) {
    Разбор разбор(текст, формат);
    if (!разбор.Число()) {
        return std::nullopt;
    }
    return разбор.Значение();
}

std::optional<std::int32_t> ОкруглитьДо32(double значение) {
    // The bounds are the halfway points around the 32-bit range; both are exact doubles.
    if (!std::isfinite(значение) || значение < -2147483648.5 || значение > 2147483647.5) {
        return std::nullopt;
    }
    // Round half to even by hand: the floating rounding mode is not ours to rely on.
    const double пол = std::floor(значение);
    const double остаток = значение - пол; // exact for values this small
    double итог = пол;
    if (остаток > 0.5 || (остаток == 0.5 && std::fmod(пол, 2.0) != 0.0)) {
        итог = пол + 1;
    }
    if (итог < -2147483648.0 || итог > 2147483647.0) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(итог);
}

std::string_view Обрезать(std::string_view текст) {
    const std::size_t начало = текст.find_first_not_of(' ');
    if (начало == std::string_view::npos) {
        return текст.substr(текст.size());
    }
    const std::size_t конец = текст.find_last_not_of(' ');
    return текст.substr(начало, конец - начало + 1);
}

std::string ЧислоВТекст(std::int64_t значение) {
    std::array<char, 24> буфер{};
    auto [конец, ошибка] = std::to_chars(буфер.data(), буфер.data() + буфер.size(), значение);
    (void)ошибка; // 24 characters hold any 64-bit value
    return std::string(буфер.data(), конец);
}

namespace {

// Characters of the bytes 0x80-0xBF; 0xC0-0xFF are А-я at U+0410-U+044F in order.
// 0x98 has no character in the code page; U+0098 keeps the byte through a round trip.
constexpr std::array<char32_t, 64> ВерхняяТаблица{
    U'\u0402', U'\u0403', U'\u201A', U'\u0453', U'\u201E', U'\u2026', U'\u2020', U'\u2021', // 80
    U'\u20AC', U'\u2030', U'\u0409', U'\u2039', U'\u040A', U'\u040C', U'\u040B', U'\u040F', // 88
    U'\u0452', U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2022', U'\u2013', U'\u2014', // 90
    U'\u0098', U'\u2122', U'\u0459', U'\u203A', U'\u045A', U'\u045C', U'\u045B', U'\u045F', // 98
    U'\u00A0', U'\u040E', U'\u045E', U'\u0408', U'\u00A4', U'\u0490', U'\u00A6', U'\u00A7', // A0
    U'\u0401', U'\u00A9', U'\u0404', U'\u00AB', U'\u00AC', U'\u00AD', U'\u00AE', U'\u0407', // A8
    U'\u00B0', U'\u00B1', U'\u0406', U'\u0456', U'\u0491', U'\u00B5', U'\u00B6', U'\u00B7', // B0
    U'\u0451', U'\u2116', U'\u0454', U'\u00BB', U'\u0458', U'\u0405', U'\u0455', U'\u0457', // B8
};

char32_t СимволБайта(std::uint8_t байт) {
    if (байт < 0x80) {
        return байт;
    }
    if (байт >= 0xC0) {
        return U'\u0410' + (байт - 0xC0);
    }
    return ВерхняяТаблица[байт - 0x80];
}

std::optional<std::uint8_t> БайтСимвола(char32_t символ) {
    if (символ < 0x80) {
        return static_cast<std::uint8_t>(символ);
    }
    if (символ >= U'\u0410' && символ <= U'\u044F') {
        return static_cast<std::uint8_t>(0xC0 + (символ - U'\u0410'));
    }
    for (std::size_t i = 0; i < ВерхняяТаблица.size(); ++i) {
        if (ВерхняяТаблица[i] == символ) {
            return static_cast<std::uint8_t>(0x80 + i);
        }
    }
    return std::nullopt;
}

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
    if (текст.size() - место < длина) {
        ++место;
        return std::nullopt;
    }
    for (std::size_t i = 1; i < длина; ++i) {
        if ((байт(место + i) & 0xC0) != 0x80) {
            ++место;
            return std::nullopt;
        }
        c = (c << 6) | (байт(место + i) & 0x3F);
    }
    if (c < наименьший || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++место;
        return std::nullopt;
    }
    место += длина;
    return c;
}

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

} // namespace

std::string ИзCp1251(std::string_view байты) {
    std::string итог;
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
        const std::optional<char32_t> символ = ПрочестьUtf8(utf8, место);
        const std::optional<std::uint8_t> байт = символ ? БайтСимвола(*символ) : std::nullopt;
        if (!байт) {
            if (первыйНеверный != nullptr) {
                первыйНеверный->clear();
                ДобавитьUtf8(*первыйНеверный, символ.value_or(U'\uFFFD'));
            }
            return std::nullopt;
        }
        итог += static_cast<char>(*байт);
    }
    return итог;
}

std::uint8_t СтрочнаяCp1251(std::uint8_t байт) {
    return ТаблицаСтрочных[байт];
}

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

} // namespace itemed
