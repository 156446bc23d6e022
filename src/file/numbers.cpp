// Numbers as the boxes read and show them: the number at the start of a text, whether a text is
// numeric in the user's locale and what it then means, rounding, trimming and decimal text.

#include "file/runtime.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace itemed {

namespace {

bool ЭтоЦифра(char c) { return c >= '0' && c <= '9'; }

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

char ВЗаглавную(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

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
struct ДесятичноеЧисло {
    bool Минус = false;
    std::string Цифры;           // integer digits, then fraction digits, without the point
    std::int64_t ЦелыхЦифр = 0;  // how many of Цифры stand before the point
    std::int64_t Порядок = 0;    // the exponent as typed, saturated
};

constexpr std::int64_t ПределПорядка = 1'000'000;  // far beyond any double, far from overflow

// Appends one exponent digit, saturating so that a thousand-digit exponent is still well defined.
void ДобавитьЦифруПорядка(std::int64_t& порядок, char цифра) {
    if (порядок < ПределПорядка) {
        порядок = порядок * 10 + (цифра - '0');
    }
}

double ВЧисло(const ДесятичноеЧисло& число) {
    // Leading zeros carry nothing and trailing fraction digits would only make the text longer.
    std::size_t первая = число.Цифры.find_first_not_of('0');
    if (первая == std::string::npos) {
        return число.Минус ? -0.0 : 0.0;
    }
    // Decimal position of the first significant digit: the value lies in [10^(m-1), 10^m).
    const std::int64_t m = число.ЦелыхЦифр - static_cast<std::int64_t>(первая) + число.Порядок;
    if (m > 400) {
        return число.Минус ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (m < -400) {
        return число.Минус ? -0.0 : 0.0;
    }
    // Rewrite as 0.<significant digits>e<m>; from_chars rounds correctly however many digits there are.
    std::string текст = "0.";
    текст.append(число.Цифры, первая);
    текст += 'e';
    текст += std::to_string(m);
    double значение = 0;
    auto [конец, ошибка] = std::from_chars(текст.data(), текст.data() + текст.size(), значение);
    (void)конец;
    if (ошибка == std::errc::result_out_of_range) {
        значение = m > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return число.Минус ? -значение : значение;
}

}  // namespace

double ТекстВЧисло(std::string_view текст) {
    // The usual text of a box, up to 15 plain digits, is the whole number it spells, exactly; a batch
    // checks every box of every item it changes.
    if (!текст.empty() && текст.size() <= 15 && std::all_of(текст.begin(), текст.end(), ЭтоЦифра)) {
        std::int64_t целое = 0;
        for (const char c : текст) целое = целое * 10 + (c - '0');
        return static_cast<double>(целое);
    }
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

    ДесятичноеЧисло число;
    if (чтец.Текущий() == '+' || чтец.Текущий() == '-') {
        число.Минус = чтец.Текущий() == '-';
        чтец.Дальше();
    }
    bool точка = false;
    for (;; чтец.Дальше()) {
        const char c = чтец.Текущий();
        if (ЭтоЦифра(c)) {
            число.Цифры += c;
            число.ЦелыхЦифр += точка ? 0 : 1;
        } else if (c == '.' && !точка) {
            точка = true;
        } else {
            break;
        }
    }
    if (число.Цифры.empty()) {
        return 0;  // "-", ".", "e5": no number at all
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
                ДобавитьЦифруПорядка(число.Порядок, чтец.Текущий());
            }
            if (минусПорядка) {
                число.Порядок = -число.Порядок;
            }
        }  // else "1e", "1e+": the mantissa alone
    }
    return ВЧисло(число);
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
    std::string канон_;  // the number in plain ASCII, as ТекстВЧисло reads it: digits, '.', 'E'...
    int скобка_ = 0;     // 0 none, 1 opened, 2 closed
};

}  // namespace

bool ЭтоЧисло(std::string_view текст, const ЧисловойФормат& формат) { return Разбор(текст, формат).Число(); }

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
    const double остаток = значение - пол;  // exact for values this small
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

void ЧислоВТекст(std::int64_t значение, std::string& текст) {
    std::array<char, 24> буфер;
    const auto [конец, ошибка] = std::to_chars(буфер.data(), буфер.data() + буфер.size(), значение);
    (void)ошибка;  // 24 characters hold any 64-bit value
    текст.assign(буфер.data(), конец);
}

std::string ЧислоВТекст(std::int64_t значение) {
    std::string текст;
    ЧислоВТекст(значение, текст);
    return текст;
}

}  // namespace itemed
