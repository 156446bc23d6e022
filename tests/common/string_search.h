#pragma once
// The byte-string search over the item file, kept as the reference the one-pass index is checked
// against (index_reference.h, fuzz_index_pass) and as the search the fuzzer and the benchmark time.
// It walks the file through a Просмотр's bounded buffer, so consecutive searches read each byte once.

#include "file/search.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace itemed::test {

struct ИтогПоиска {
    // Found: the position just after the first occurrence that starts at Адрес or later.
    // Not found: the position at which the search stopped (one past the last byte searched).
    std::int32_t Позиция = 0;
    bool Найдено = false;
    ОшибкаВВ Ошибка;  // a failed read: Найдено is false
};

namespace detail {

// Offset of the first occurrence of `строка` in the `длина` bytes at `стог`, or npos.
//
// memchr on the first byte alone stops at every '_' of the data, about every 256 bytes of binary
// content; testing the first and the last byte of the string together, 16 start positions at a time,
// leaves a candidate only about every 65536 bytes. The rest is string_view::find (memchr-based).
inline std::size_t Найти(const std::uint8_t* стог, std::size_t длина, std::string_view строка) {
    const std::size_t n = строка.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    if (n >= 2 && длина >= n + 15) {
        const __m128i первый = _mm_set1_epi8(строка[0]);
        const __m128i последний = _mm_set1_epi8(строка[n - 1]);
        // Starts i .. i+15 are tested together; the last byte they read is стог[i + 15 + n - 1].
        for (; i + 15 + n <= длина; i += 16) {
            const __m128i а = _mm_loadu_si128(reinterpret_cast<const __m128i*>(стог + i));
            const __m128i б = _mm_loadu_si128(reinterpret_cast<const __m128i*>(стог + i + n - 1));
            auto маска = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(а, первый), _mm_cmpeq_epi8(б, последний))));
            while (маска != 0) {
                const auto бит = static_cast<std::size_t>(__builtin_ctz(маска));
                if (std::memcmp(стог + i + бит + 1, строка.data() + 1, n - 2) == 0) return i + бит;
                маска &= маска - 1;
            }
        }
    }
#endif
    const std::string_view остаток(reinterpret_cast<const char*>(стог + i), длина - i);
    const auto k = остаток.find(строка);
    return k == std::string_view::npos ? k : i + k;
}

}  // namespace detail

class ПоискСтроки : public Просмотр {
public:
    using Просмотр::Просмотр;

    // First occurrence of the bytes of `Строка` (case matters, no special characters) starting at
    // `Адрес` (>= 1) or later. An empty `Строка` is found at `Адрес`. A start past the end is not found.
    // An occurrence that ends at the last byte is found (result: size + 1).
    ИтогПоиска НайтиСтроку(std::int32_t Адрес, std::string_view Строка) {
        ИтогПоиска итог;
        итог.Позиция = Адрес;
        if (Адрес < 1) {
            итог.Ошибка = ОшибкаПоКоду(EINVAL);
            return итог;
        }
        const auto n = static_cast<std::int64_t>(Строка.size());
        if (n == 0) {
            итог.Найдено = true;
            return итог;
        }
        if (auto ошибка = УзнатьРазмер()) {
            итог.Ошибка = ошибка;
            return итог;
        }
        // An occurrence must end at position 2147483646 at the latest, so that the position after it fits.
        const std::int64_t предел = std::min<std::int64_t>(размер_, НаибольшаяПозиция - 1);
        std::int64_t конецДанных = предел;
        // Room for a partial match plus at least one new byte, or the window could not move on.
        if (буфер_.size() < Строка.size()) буфер_.resize(Строка.size());

        std::int64_t поз = static_cast<std::int64_t>(Адрес) - 1;
        while (поз + n <= конецДанных) {
            const std::int64_t конецБуфера = начало_ + static_cast<std::int64_t>(заполнено_);
            if (поз >= начало_ && поз < конецБуфера) {
                const std::int64_t видно = std::min(конецБуфера, предел) - поз;
                const auto k =
                    detail::Найти(буфер_.data() + (поз - начало_), static_cast<std::size_t>(видно), Строка);
                if (k != std::string_view::npos) {
                    итог.Найдено = true;
                    итог.Позиция = static_cast<std::int32_t>(поз + static_cast<std::int64_t>(k) + n + 1);
                    return итог;
                }
                if (конецБуфера >= предел) break;
                // The last n-1 bytes may begin an occurrence that the next bytes complete.
                поз = std::max(поз, конецБуфера - (n - 1));
            }
            bool прибавилось = false;
            if (auto ошибка = Подгрузить(поз, предел, прибавилось)) {
                итог.Ошибка = ошибка;
                return итог;
            }
            if (!прибавилось) {
                // The file is shorter than it was when its size was read.
                конецДанных = начало_ + static_cast<std::int64_t>(заполнено_);
                break;
            }
        }
        итог.Позиция = static_cast<std::int32_t>(std::max<std::int64_t>(Адрес, конецДанных + 1));
        return итог;
    }
};

}  // namespace itemed::test
