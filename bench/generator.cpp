/*
 * Builds a deterministic synthetic item file: 64 leading bytes, then for each item a first marker
 * with a name record, a second marker, and a third marker with a parameter block. Filler can go
 * before every marker, or the third markers can all follow one long run of filler. Bytes collect
 * in a Сборщик buffer and reach the caller's callback in order, in pieces of about 1 MiB. All
 * randomness comes from one Случай seeded from ВидФайла, so the same options give the same bytes.
 */
#include "generator.h"

#include "file/item_index.h"
#include "file/record.h"

#include <algorithm>
#include <string>
#include <vector>

namespace itemed::bench {

namespace {

// xorshift64*: the same bytes on every platform and library, unlike the standard distributions.
class Случай {
public:
    // A zero state would stay zero forever under xorshift, so a zero seed is replaced by a fixed
    // nonzero constant.
    explicit Случай(std::uint64_t семя) : с_(семя ? семя : 0x9E3779B97F4A7C15ull) {}
    std::uint64_t Следующее() {
        с_ ^= с_ >> 12;
        с_ ^= с_ << 25;
        с_ ^= с_ >> 27;
        return с_ * 0x2545F4914F6CDD1Dull;
    }
    // Takes the high 32 bits modulo n, giving 0..n-1; n must be nonzero. For example, До(2049)
    // gives 0..2048.
    std::uint32_t До(std::uint32_t n) { return static_cast<std::uint32_t>((Следующее() >> 32) % n); }

private:
    std::uint64_t с_;
};

class Сборщик {
public:
    // Only a reference to the callback is kept, so the function object must outlive the Сборщик;
    // in Создать it is the caller's parameter, which does.
    Сборщик(const std::function<void(std::span<const std::uint8_t>)>& вывести) : вывести_(вывести) {
        буфер_.reserve(1 << 20);
    }
    // Sends whatever is still buffered; after the explicit Слить in Создать the buffer is empty
    // and nothing more goes out.
    ~Сборщик() { Слить(); }
    void Добавить(std::string_view s) { Добавить(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }
    void Добавить(const std::uint8_t* p, std::size_t n) {
        буфер_.insert(буфер_.end(), p, p + n);
        // Pieces go out once the buffer reaches 1 MiB, so a single larger Добавить is passed on as
        // one larger piece.
        if (буфер_.size() >= (1u << 20)) Слить();
    }
    void Байт(std::uint8_t b) { Добавить(&b, 1); }
    void Слить() {
        // The callback is never called with an empty span.
        if (!буфер_.empty()) вывести_(буфер_);
        буфер_.clear();
    }

private:
    const std::function<void(std::span<const std::uint8_t>)>& вывести_;
    std::vector<std::uint8_t> буфер_;
};

// Other bytes of any value, but never "__G": only the item markers may hold it.
void Набивка(Сборщик& с, Случай& случай, std::size_t n) {
    std::vector<std::uint8_t> б(n);
    for (std::size_t i = 0; i < n; ++i) {
        б[i] = static_cast<std::uint8_t>(случай.Следующее() >> 56);
        // No 'G' in the first two bytes either: "__" before them may end the bytes written earlier.
        if (б[i] == 'G' && (i < 2 || (б[i - 1] == '_' && б[i - 2] == '_'))) б[i] = 'H';
    }
    с.Добавить(б.data(), б.size());
}

}  // namespace

int Создать(const ВидФайла& вид, const std::function<void(std::span<const std::uint8_t>)>& вывести) {
    Случай случай(вид.Семя);
    Сборщик с(вывести);
    // Clamps a negative or oversized count to 0 or to the number of item numbers, so Метка is
    // never given a number past НомерПоследнейВещи.
    const int вещей = std::clamp(вид.Вещей, 0, НомерПоследнейВещи - НомерПервойВещи + 1);
    // A header stand-in before the first item.
    for (int i = 0; i < 64; ++i) с.Байт(static_cast<std::uint8_t>(i));
    auto МожетНабивка = [&] {
        // 1024 + 0..2048 gives 1024..3072 bytes. These draw from the same generator, so switching
        // padding on changes every later parameter value.
        if (вид.СНабивкой) Набивка(с, случай, 1024 + случай.До(2049));
    };
    auto Начало = [&](int k) {
        const std::string метка = Метка(НомерПервойВещи + k);
        // k % 3 nonzero gives " of steel". For example, k = 4 gives "Item 4 of steel", 15 bytes,
        // and k = 3 gives " of the north". The length must fit the one byte written below it.
        std::string имя = "Item " + std::to_string(k) + (k % 3 ? " of steel" : " of the north");
        МожетНабивка();
        с.Добавить(метка);
        с.Байт(static_cast<std::uint8_t>(имя.size()));
        с.Добавить(std::string_view("\x01\x00\x00", 3));
        с.Добавить(имя);
        с.Добавить(std::string_view("\0\0\0\x10\0\0\0", 7));
        МожетНабивка();
        с.Добавить(метка);
        с.Добавить(std::string_view("\0\0\0\0\x02", 5));
    };
    auto Данные = [&](int k) {
        МожетНабивка();
        с.Добавить(Метка(НомерПервойВещи + k));
        std::array<std::uint8_t, РазмерБлокаДанных> блок{};
        for (const auto& п : Параметры)
            ЗаписатьЗначение(блок, п.Смещение, случай.До(static_cast<std::uint32_t>(п.Максимум) + 1));
        с.Добавить(блок.data(), блок.size());
        с.Добавить(std::string_view("\0\0\0\0\0\0\0\0\0", 9));
    };
    // With no gap, each item's three markers are written together; otherwise all first and second
    // markers come first, then the gap, then all third markers.
    if (вид.Зазор == 0) {
        for (int k = 0; k < вещей; ++k) {
            Начало(k);
            Данные(k);
        }
    } else {
        for (int k = 0; k < вещей; ++k) Начало(k);
        for (std::size_t осталось = вид.Зазор; осталось > 0;) {
            // The gap is made in pieces of at most 1 MiB, so Набивка's temporary vector stays
            // bounded. For example, 2.5 MiB becomes 1, 1 and 0.5 MiB.
            const std::size_t кусок = std::min<std::size_t>(осталось, 1 << 20);
            Набивка(с, случай, кусок);
            осталось -= кусок;
        }
        for (int k = 0; k < вещей; ++k) Данные(k);
    }
    // Flushes before returning, so the caller has every byte by the time it gets the count.
    с.Слить();
    return вещей;
}

}  // namespace itemed::bench
