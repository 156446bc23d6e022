// The index scan and the buffered search over arbitrary bytes, each checked against a plain
// whole-buffer byte search that is too simple to be wrong.

#include "common/string_search.h"
#include "file/byte_source.h"
#include "file/item_index.h"
#include "file/search.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace itemed;

namespace {

using Байты = std::vector<std::uint8_t>;

[[noreturn]] void Провал(const char* что, long long а = 0, long long б = 0) {
    std::fprintf(stderr, "MISMATCH: %s (%lld, %lld)\n", что, а, б);
    std::abort();
}

// 0-based index of the first occurrence of `образец` at `от` or later.
std::optional<std::size_t> Найти(const Байты& данные, std::size_t от, std::string_view образец) {
    if (от > данные.size()) return std::nullopt;
    auto it = std::search(данные.begin() + static_cast<std::ptrdiff_t>(от), данные.end(), образец.begin(),
                          образец.end(), [](std::uint8_t а, char б) { return а == static_cast<std::uint8_t>(б); });
    if (it == данные.end() && !образец.empty()) return std::nullopt;
    return static_cast<std::size_t>(it - данные.begin());
}

struct Эталон {
    bool Поврежден = false;
    std::vector<ПозицияВещи> Записи;
};

Эталон ЭталонИндекса(const Байты& данные) {
    Эталон итог;
    auto первая = Найти(данные, 0, "__G521");
    if (!первая) {
        итог.Поврежден = true;
        return итог;
    }
    std::size_t p = *первая;
    for (int номер = НомерПервойВещи; номер <= НомерПоследнейВещи; ++номер) {
        const std::string m = "__G" + std::to_string(номер);
        auto a = Найти(данные, p, m);
        if (!a) break;
        auto b = Найти(данные, *a + m.size(), m);
        if (!b) break;
        auto c = Найти(данные, *b + m.size(), m);
        if (!c) break;
        // 1-based positions just after the first and the third occurrence
        итог.Записи.push_back(
            {static_cast<std::int32_t>(*a + m.size() + 1), static_cast<std::int32_t>(*c + m.size() + 1)});
        p = *b + m.size();
        // A third marker that ends at the last byte leaves the file at its end: the scan stops there
        // even if an earlier part of the file holds the next item's markers.
        if (*c + m.size() == данные.size()) break;
    }
    return итог;
}

void СверитьИндекс(const Байты& данные) {
    БайтыВПамяти источник(данные);
    // A window far smaller than the data, so that markers straddle its moves.
    const std::size_t размерБуфера = данные.empty() ? 1 : 1 + данные.back() % 64;
    const ИтогИндекса итог = Индексировать(источник, размерБуфера);
    const Эталон эталон = ЭталонИндекса(данные);
    if (итог.Ошибка) Провал("index of bytes in memory reported an I/O error", итог.Ошибка.Код);
    if (итог.Поврежден != эталон.Поврежден) Провал("damaged flag", итог.Поврежден, эталон.Поврежден);
    if (итог.Записи.size() != эталон.Записи.size())
        Провал("item count", static_cast<long long>(итог.Записи.size()),
               static_cast<long long>(эталон.Записи.size()));
    for (std::size_t k = 0; k < эталон.Записи.size(); ++k) {
        if (итог.Записи[k].Начало != эталон.Записи[k].Начало)
            Провал("Начало", итог.Записи[k].Начало, эталон.Записи[k].Начало);
        if (итог.Записи[k].Данные != эталон.Записи[k].Данные)
            Провал("Данные", итог.Записи[k].Данные, эталон.Записи[k].Данные);
    }
    if (источник.Байты != данные) Провал("the scan changed the bytes");
}

// ITEMED_FUZZ_TRACE=1 prints every search and read of a failing input.
const bool Следить = std::getenv("ITEMED_FUZZ_TRACE") != nullptr;

// A few searches and reads through one small-buffered Просмотр, in an order taken from the data, so
// that the buffer is reused forwards and backwards and matches straddle its refills.
void СверитьПросмотр(const Байты& данные) {
    if (данные.size() < 2) return;
    const std::size_t размерБуфера = 8 + данные[0] % 57;
    БайтыВПамяти источник(данные);
    test::ПоискСтроки просмотр(источник, размерБуфера);
    const auto размер = static_cast<std::int32_t>(данные.size());
    static const std::string_view метки[] = {"__G521", "__G522", "__G52", "_", "__G5210"};

    std::size_t курсор = 1;
    auto байт = [&]() -> std::uint8_t { return данные[курсор++ % данные.size()]; };
    const int шагов = 2 + байт() % 10;
    for (int шаг = 0; шаг < шагов; ++шаг) {
        const std::uint8_t вид = байт();
        const std::int32_t адрес = 1 + static_cast<std::int32_t>((байт() * 256u + байт()) % (данные.size() + 2));
        if (вид % 3 == 2) {
            const std::int32_t длина = static_cast<std::int32_t>((байт() * 3u) % 300u);
            std::string строка = "junk";
            const ОшибкаВВ ошибка = просмотр.ПрочестьСтроку(адрес, длина, строка);
            if (Следить)
                std::fprintf(stderr, "buffer %zu: read %d bytes at %d: code %d\n", размерБуфера, длина, адрес,
                             ошибка.Код);
            const bool внутри = длина <= 0 || static_cast<std::int64_t>(адрес) - 1 + длина <= размер;
            if (внутри) {
                if (ошибка) Провал("read inside the data failed", адрес, длина);
                const std::string_view ждём(
                    reinterpret_cast<const char*>(данные.data()) + (длина > 0 ? адрес - 1 : 0),
                    static_cast<std::size_t>(std::max(длина, 0)));
                if (строка != ждём) Провал("read returned other bytes", адрес, длина);
            } else {
                if (ошибка.Код != КодЗаКонцомФайла) Провал("read past the end not reported", адрес, длина);
                if (!строка.empty()) Провал("read past the end left text", адрес, длина);
            }
            continue;
        }
        std::string образец;
        if (вид % 3 == 0) {
            образец = метки[байт() % std::size(метки)];
        } else {
            // a slice of the data itself, so that it is usually found
            const std::size_t от = (байт() * 256u + байт()) % данные.size();
            const std::size_t длина = 1 + байт() % 8;
            образец.assign(данные.begin() + static_cast<std::ptrdiff_t>(от),
                           данные.begin() + static_cast<std::ptrdiff_t>(std::min(данные.size(), от + длина)));
        }
        const test::ИтогПоиска итог = просмотр.НайтиСтроку(адрес, образец);
        if (Следить) {
            std::fprintf(stderr, "buffer %zu: search [", размерБуфера);
            for (unsigned char c : образец) std::fprintf(stderr, "%02x", c);
            std::fprintf(stderr, "] from %d: %d at %d\n", адрес, итог.Найдено, итог.Позиция);
        }
        if (итог.Ошибка) Провал("search of bytes in memory reported an I/O error", итог.Ошибка.Код);
        const auto ждём = Найти(данные, static_cast<std::size_t>(адрес - 1), образец);
        if (итог.Найдено != ждём.has_value()) Провал("found flag", итог.Найдено, адрес);
        if (ждём && итог.Позиция != static_cast<std::int32_t>(*ждём + образец.size() + 1))
            Провал("found position", итог.Позиция, static_cast<long long>(*ждём + образец.size() + 1));
        if (!ждём && итог.Позиция > std::max(адрес, размер + 1)) Провал("not-found position", итог.Позиция, адрес);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Байты данные(data, data + size);
    СверитьИндекс(данные);
    СверитьПросмотр(данные);
    return 0;
}
