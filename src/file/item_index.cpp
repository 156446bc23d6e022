#include "item_index.h"

#include "search.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace itemed {

std::string Метка(int номер) { return "__G" + std::to_string(номер); }

namespace {

// The longest marker, "__G32767": an occurrence of "__G" needs this many bytes to be judged.
constexpr std::size_t ДлиннейшаяМетка = 8;
constexpr int ЧислоНомеров = НомерПоследнейВещи - НомерПервойВещи + 1;

// Offset of the first "__G" in the `длина` bytes at `с`, or `длина` when there is none.
std::size_t НайтиПодчеркиванияG(const std::uint8_t* с, std::size_t длина) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i подчеркивание = _mm_set1_epi8('_');
    const __m128i буваG = _mm_set1_epi8('G');
    // Starts i .. i+15 are tested together; the last byte they read is с[i + 17].
    for (; i + 18 <= длина; i += 16) {
        const __m128i а = _mm_loadu_si128(reinterpret_cast<const __m128i*>(с + i));
        const __m128i б = _mm_loadu_si128(reinterpret_cast<const __m128i*>(с + i + 1));
        const __m128i в = _mm_loadu_si128(reinterpret_cast<const __m128i*>(с + i + 2));
        const auto маска = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(а, подчеркивание), _mm_cmpeq_epi8(б, подчеркивание)),
                          _mm_cmpeq_epi8(в, буваG))));
        if (маска != 0) return i + static_cast<std::size_t>(__builtin_ctz(маска));
    }
#endif
    for (; i + 3 <= длина; ++i)
        if (с[i] == '_' && с[i + 1] == '_' && с[i + 2] == 'G') return i;
    return длина;
}

// The scan as one forward pass over the occurrences of "__G".
//
// Item N's markers, searched one after the other, are: a, the first occurrence of "__G<N>" after the
// second marker of item N-1 (for item 521, the first in the file); b, the next one after a; c, the
// next one after b. No occurrence of "__G" can start inside a marker that matched (its bytes after
// the first are "_G" and digits), so "after" is simply "further on", and a and b of successive items
// follow each other in file order. Only c lags behind: it waits in a slot of its own number, which
// no later item uses again. An occurrence followed by the digits "52210" stands for 522 and 5221 at
// once (52210 is no item number): each number it begins is looked at.
class Проход {
public:
    Проход(std::int64_t размер, std::int64_t предел, НаблюдательИндекса* наблюдатель)
        : размер_(размер), предел_(предел), ждетТретьей_(ЧислоНомеров), наблюдатель_(наблюдатель) {}

    // The occurrence of "__G" at the 0-based `начало`, with `после` the bytes after "__G" that lie
    // within the data (at most 5 of them are looked at).
    void Вхождение(std::int64_t начало, const std::uint8_t* после, std::size_t доступно) {
        int число = 0;
        for (std::size_t k = 0; k < std::min<std::size_t>(доступно, 5); ++k) {
            const std::uint8_t ц = после[k];
            if (ц < '0' || ц > '9' || (k == 0 && ц == '0')) break;
            число = число * 10 + (ц - '0');
            const std::int64_t конец = начало + 3 + static_cast<std::int64_t>(k) + 1;
            // The position after the marker must fit in 32 bits: it ends at 2147483646 at the latest.
            if (конец > предел_) break;
            if (k >= 2 && число >= НомерПервойВещи && число <= НомерПоследнейВещи) Совпало(число, конец);
        }
    }

    // Nothing more can change the result: every item's chain and third marker is settled.
    bool Решено() const { return номер_ > НомерПоследнейВещи && ждут_ == 0; }

    bool ЕстьПервая() const { return номер_ > НомерПервойВещи || стадия_ > 0; }

    std::vector<ПозицияВещи> Итог() && {
        // The items up to the first one without its third marker, and none after one whose third
        // marker ends at the last byte (the scan leaves the file at its end there).
        std::size_t n = std::min(обрезка_, записи_.size());
        for (std::size_t k = 0; k < n; ++k)
            if (записи_[k].Данные == 0) n = k;
        записи_.resize(n);
        return std::move(записи_);
    }

private:
    void Совпало(int число, std::int64_t конец) {
        const auto k = static_cast<std::size_t>(число - НомерПервойВещи);
        if (ждетТретьей_[k]) {
            ждетТретьей_[k] = false;
            --ждут_;
            записи_[k].Данные = static_cast<std::int32_t>(конец + 1);
            if (конец == размер_) обрезка_ = std::min(обрезка_, k + 1);
            if (наблюдатель_) наблюдатель_->Третья(static_cast<int>(k), конец);
            return;  // its number is behind the chain: nothing else to do with it
        }
        if (число != номер_) return;
        if (стадия_ == 0) {
            первая_ = static_cast<std::int32_t>(конец + 1);
            стадия_ = 1;
            if (наблюдатель_) наблюдатель_->Первая(static_cast<int>(k), конец);
            return;
        }
        записи_.push_back({первая_, 0});
        ждетТретьей_[k] = true;
        ++ждут_;
        ++номер_;
        стадия_ = 0;
    }

    std::int64_t размер_;
    std::int64_t предел_;
    int номер_ = НомерПервойВещи;  // the item whose first (стадия_ 0) or second (1) marker comes next
    int стадия_ = 0;
    std::int32_t первая_ = 0;        // position after that item's first marker
    std::vector<bool> ждетТретьей_;  // by number - 521: the second marker is found, the third not yet
    int ждут_ = 0;
    std::vector<ПозицияВещи> записи_;  // Данные 0 until the third marker is found
    std::size_t обрезка_ = static_cast<std::size_t>(-1);
    НаблюдательИндекса* наблюдатель_;
};

}  // namespace

ИтогИндекса Индексировать(ИсточникБайтов& источник, std::size_t размерБуфера, НаблюдательИндекса* наблюдатель) {
    ИтогИндекса итог;
    std::int64_t размер = 0;
    if (auto ошибка = источник.Размер(размер)) {
        итог.Ошибка = ошибка;
        return итог;
    }
    размер = std::max<std::int64_t>(размер, 0);
    // No marker may end past position 2147483646, so that the position after it fits in 32 bits.
    const std::int64_t предел = std::min<std::int64_t>(размер, НаибольшаяПозиция - 1);

    // Room for a marker's tail kept from the previous read and for new bytes after it.
    std::vector<std::uint8_t> буфер(std::max(размерБуфера, 2 * ДлиннейшаяМетка));
    Проход проход(размер, предел, наблюдатель);
    std::int64_t начало = 0;  // 0-based offset of буфер[0]
    std::size_t заполнено = 0;
    bool конецДанных = предел == 0;
    while (!конецДанных && !проход.Решено()) {
        const std::int64_t от = начало + static_cast<std::int64_t>(заполнено);
        const auto хочу = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(буфер.size() - заполнено), предел - от));
        std::size_t прочитано = 0;
        if (auto ошибка = источник.Прочесть(от, std::span(буфер.data() + заполнено, хочу), прочитано)) {
            итог.Ошибка = ошибка;
            return итог;
        }
        заполнено += прочитано;
        // Only an empty read ends the data early (the file is shorter than it was when its size was
        // read); a short one is followed by another read.
        const std::int64_t дальше = от + static_cast<std::int64_t>(прочитано);
        конецДанных = прочитано == 0 || дальше >= предел;
        // The bytes after these will be wanted next: the source may fetch them while these are scanned.
        if (!конецДанных) {
            источник.ЧитатьНаперед(
                дальше, std::min<std::int64_t>(static_cast<std::int64_t>(буфер.size()), предел - дальше));
        }

        // At the end of the data every start is judged with what there is; before it, a start is
        // judged once the longest marker's bytes are all here, and the rest waits for the next read.
        const std::size_t последнийСтарт =
            конецДанных ? заполнено : (заполнено >= ДлиннейшаяМетка ? заполнено - ДлиннейшаяМетка + 1 : 0);
        std::size_t i = 0;
        while (i < последнийСтарт) {
            const std::size_t видно = std::min(заполнено, последнийСтарт + 2);
            const std::size_t k = i + НайтиПодчеркиванияG(буфер.data() + i, видно - i);
            if (k >= последнийСтарт) break;
            проход.Вхождение(начало + static_cast<std::int64_t>(k), буфер.data() + k + 3, заполнено - k - 3);
            i = k + 1;
        }
        if (наблюдатель) наблюдатель->Окно(начало, std::span<const std::uint8_t>(буфер.data(), заполнено));
        i = std::max(i, последнийСтарт);
        std::memmove(буфер.data(), буфер.data() + i, заполнено - i);
        начало += static_cast<std::int64_t>(i);
        заполнено -= i;
    }
    if (!проход.ЕстьПервая()) {
        итог.Поврежден = true;
        return итог;
    }
    итог.Записи = std::move(проход).Итог();
    return итог;
}

}  // namespace itemed
