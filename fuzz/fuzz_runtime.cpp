// The text/number rules of the boxes and the code page over arbitrary text: no undefined behaviour,
// no crash, and the properties the editor relies on.

#include "file/runtime.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

using namespace itemed;

namespace {

[[noreturn]] void Провал(const char* что, std::string_view текст = {}) {
    std::fprintf(stderr, "MISMATCH: %s [%.*s]\n", что, static_cast<int>(текст.size()), текст.data());
    std::abort();
}

const ЧисловойФормат СиФормат{};
const ЧисловойФормат РусскийФормат{",", "\u00A0", "\u20BD"};

bool Одинаковы(double а, double б) { return (std::isnan(а) && std::isnan(б)) || а == б; }

void СверитьОкругление(double x) {
    const auto v = ОкруглитьДо32(x);
    if (!std::isfinite(x)) {
        if (v) Провал("a value that is not finite was rounded");
        return;
    }
    const double ближайшее = std::nearbyint(x);  // ties to even in the default rounding mode
    const bool влезает = ближайшее >= -2147483648.0 && ближайшее <= 2147483647.0;
    if (v.has_value() != влезает) Провал("rounding: fits or not");
    if (v && static_cast<double>(*v) != ближайшее) Провал("rounding: not the nearest, ties to even");
}

std::string БезПробелов(std::string_view текст) {
    std::string итог;
    for (char c : текст)
        if (c != ' ' && c != '\t' && c != '\n') итог += c;
    return итог;
}

std::string Строчные(std::string_view байты) {
    std::string итог(байты);
    for (char& c : итог) c = static_cast<char>(СтрочнаяCp1251(static_cast<std::uint8_t>(c)));
    return итог;
}

void СверитьТекст(std::string_view текст) {
    // The number at the start of a text ignores blanks, tabs and line feeds wherever they stand.
    const double число = ТекстВЧисло(текст);
    if (!Одинаковы(число, ТекстВЧисло(БезПробелов(текст)))) Провал("blanks changed the number", текст);
    СверитьОкругление(число);

    const bool числоС = ЭтоЧисло(текст, СиФормат);
    const bool числоР = ЭтоЧисло(текст, РусскийФормат);
    if (Обрезать(текст).empty() && (числоС || числоР)) Провал("blank text is numeric", текст);
    // Spaces around a number do not change whether it is one.
    if (ЭтоЧисло(" " + std::string(текст) + " ", СиФормат) != числоС)
        Провал("spaces around changed numeric", текст);

    const std::string_view обрезан = Обрезать(текст);
    if (!обрезан.empty() && (обрезан.front() == ' ' || обрезан.back() == ' ')) Провал("trim left a space", текст);
    if (обрезан.data() < текст.data() || обрезан.data() + обрезан.size() > текст.data() + текст.size())
        Провал("trim is not a part of the text", текст);
    for (const char* p = текст.data(); p < обрезан.data(); ++p)
        if (*p != ' ') Провал("trim removed more than spaces", текст);

    // Every byte string survives the code page both ways; valid text survives the other way round.
    const std::string utf8 = ИзCp1251(текст);
    const auto назад = ВCp1251(utf8);
    if (!назад || *назад != текст) Провал("cp1251 round trip lost bytes", текст);
    std::string неверный;
    if (const auto cp = ВCp1251(текст, &неверный)) {
        if (ИзCp1251(*cp) != текст) Провал("utf-8 round trip changed text", текст);
    }

    // Case-insensitive containment, against lower-casing both sides and a plain search.
    const std::string нижний = Строчные(текст);
    for (std::size_t от : {std::size_t{0}, текст.size() / 3, текст.size() / 2}) {
        for (std::size_t длина : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{7}}) {
            if (от > текст.size()) continue;
            const std::string_view образец = текст.substr(от, длина);
            if (!СодержитБезРегистра(текст, образец)) Провал("a part of a text is not found in it", текст);
            const std::string верхний = std::string(образец);
            const bool ждём = нижний.find(Строчные(образец)) != std::string::npos;
            if (СодержитБезРегистра(нижний, верхний) != ждём) Провал("case-insensitive search", текст);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (int b = 0; b < 256; ++b) {
        const auto н = СтрочнаяCp1251(static_cast<std::uint8_t>(b));
        if (СтрочнаяCp1251(н) != н) Провал("lower case is not idempotent");
    }
    if (ЭтоЧисло("") || ЭтоЧисло("   ")) Провал("empty text is numeric");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view текст(reinterpret_cast<const char*>(data), size);
    СверитьТекст(текст);

    FuzzedDataProvider fdp(data, size);
    double x;
    const auto сырые = fdp.ConsumeBytes<std::uint8_t>(sizeof x);
    if (сырые.size() == sizeof x) {
        std::memcpy(&x, сырые.data(), sizeof x);
        СверитьОкругление(x);
        СверитьОкругление(x / 1e300);
        СверитьОкругление(std::ldexp(std::fmod(x, 1.0), 31));
    }

    // A plain integer, as the display writes it, reads back as itself and is numeric in any locale.
    const std::int64_t n =
        fdp.ConsumeIntegralInRange<std::int64_t>(-(std::int64_t{1} << 53), std::int64_t{1} << 53);
    const std::string s = ЧислоВТекст(n);
    if (s != std::to_string(n)) Провал("number to text", s);
    if (!ЭтоЧисло(s, СиФормат) || !ЭтоЧисло(s, РусскийФормат)) Провал("an integer text is not numeric", s);
    if (!ЭтоЧисло("  " + s + " ", СиФормат)) Провал("an integer text with spaces is not numeric", s);
    if (ТекстВЧисло(s) != static_cast<double>(n)) Провал("an integer text does not read back", s);
    if (n >= INT32_MIN && n <= INT32_MAX && ОкруглитьДо32(ТекстВЧисло(s)) != static_cast<std::int32_t>(n))
        Провал("an integer in range does not round to itself", s);
    return 0;
}
