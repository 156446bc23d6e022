#include "search.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace itemed {

namespace {

// Offset of the first occurrence of `строка` in the `длина` bytes at `стог`, or npos.
//
// memchr on the first byte alone stops at every '_' of the data, about every 256 bytes of binary
// content; testing the first and the last byte of the string together, 16 start positions at a time,
// leaves a candidate only about every 65536 bytes. The rest is string_view::find (memchr-based).
std::size_t Найти(const std::uint8_t* стог, std::size_t длина, std::string_view строка) {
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

}  // namespace

Просмотр::Просмотр(ИсточникБайтов& источник, std::size_t размерБуфера)
    : источник_(источник), буфер_(std::max<std::size_t>(размерБуфера, 1)) {}

ОшибкаВВ Просмотр::УзнатьРазмер() {
    if (размер_ >= 0) return {};
    std::int64_t размер = 0;
    if (auto ошибка = источник_.Размер(размер)) return ошибка;
    размер_ = std::max<std::int64_t>(размер, 0);
    return {};
}

ОшибкаВВ Просмотр::Подгрузить(std::int64_t от, std::int64_t предел, bool& прибавилось) {
    прибавилось = false;
    const std::int64_t конец = начало_ + static_cast<std::int64_t>(заполнено_);
    if (заполнено_ > 0 && от >= начало_ && от <= конец) {
        // Only the tail that may still begin a match moves; what lies before `от` is done with.
        const auto сдвиг = static_cast<std::size_t>(от - начало_);
        std::memmove(буфер_.data(), буфер_.data() + сдвиг, заполнено_ - сдвиг);
        заполнено_ -= сдвиг;
    } else {
        заполнено_ = 0;
    }
    начало_ = от;
    const std::int64_t доПредела =
        std::max<std::int64_t>(предел - (начало_ + static_cast<std::int64_t>(заполнено_)), 0);
    const auto хочу = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(буфер_.size() - заполнено_), доПредела));
    if (хочу == 0) return {};
    std::size_t прочитано = 0;
    if (auto ошибка = источник_.Прочесть(начало_ + static_cast<std::int64_t>(заполнено_),
                                         std::span(буфер_.data() + заполнено_, хочу), прочитано)) {
        заполнено_ = 0;
        return ошибка;
    }
    заполнено_ += прочитано;
    прибавилось = прочитано > 0;
    return {};
}

ИтогПоиска Просмотр::НайтиСтроку(std::int32_t Адрес, std::string_view Строка) {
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
            const auto k = Найти(буфер_.data() + (поз - начало_), static_cast<std::size_t>(видно), Строка);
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

ОшибкаВВ Просмотр::ПрочестьСтроку(std::int32_t Адрес, std::int32_t Длина, std::string& Строка) {
    Строка.clear();
    if (Длина <= 0) return {};
    if (Адрес < 1) return ОшибкаПоКоду(EINVAL);
    if (auto ошибка = УзнатьРазмер()) return ошибка;
    const std::int64_t от = static_cast<std::int64_t>(Адрес) - 1;
    const std::int64_t до = от + Длина;
    if (до > размер_) return ОшибкаПоКоду(КодЗаКонцомФайла);
    // Bytes of a larger file that no 32-bit position names.
    if (до > НаибольшаяПозиция) return ОшибкаПоКоду(EOVERFLOW);

    const auto длина = static_cast<std::size_t>(Длина);
    if (длина > буфер_.size()) {
        Строка.resize(длина);
        std::size_t прочитано = 0;
        auto ошибка =
            источник_.Прочесть(от, std::span(reinterpret_cast<std::uint8_t*>(Строка.data()), длина), прочитано);
        if (!ошибка && прочитано < длина) ошибка = ОшибкаПоКоду(КодЗаКонцомФайла);
        if (ошибка) Строка.clear();
        return ошибка;
    }
    if (от < начало_ || до > начало_ + static_cast<std::int64_t>(заполнено_)) {
        bool прибавилось = false;
        if (auto ошибка = Подгрузить(от, размер_, прибавилось)) return ошибка;
        if (до > начало_ + static_cast<std::int64_t>(заполнено_)) return ОшибкаПоКоду(КодЗаКонцомФайла);
    }
    Строка.assign(reinterpret_cast<const char*>(буфер_.data() + (от - начало_)), длина);
    return {};
}

}  // namespace itemed
