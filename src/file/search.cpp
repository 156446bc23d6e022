/*
 * Reads byte ranges of the item file through one bounded buffer that slides forward over the file.
 * ПрочестьСтроку turns a 1-based 32-bit position into a 0-based offset and hands off to
 * ПрочестьУчасток. That function learns the file size once, checks the range with
 * ПроверитьУчасток, and then either reads a range larger than the buffer straight into the result
 * or serves it from the buffer. When the buffer does not hold the whole range, Подгрузить refills
 * it, keeping held bytes from the new start onward.
 */
#include "search.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace itemed {

int ПроверитьУчасток(std::int64_t от, std::int64_t длина, std::int64_t размер) {
    // For example, от=10, длина=5, размер=12 reaches byte 15 of a 12-byte file and gives
    // КодЗаКонцомФайла.
    if (от < 0 || от + длина > размер) return КодЗаКонцомФайла;
    if (от + длина > НаибольшаяПозиция) return EOVERFLOW;
    return 0;
}

Просмотр::Просмотр(ИсточникБайтов& источник, std::size_t размерБуфера)
    : источник_(источник), буфер_(std::max<std::size_t>(размерБуфера, 1)) {}

ОшибкаВВ Просмотр::УзнатьРазмер() {
    // The size is cached; -1 means the source has not been asked yet.
    if (размер_ >= 0) return {};
    std::int64_t размер = 0;
    if (auto ошибка = источник_.Размер(размер)) return ошибка;
    // A negative size from the source is stored as 0, so the cache is filled and every later
    // non-empty range reports end of file.
    размер_ = std::max<std::int64_t>(размер, 0);
    return {};
}

ОшибкаВВ Просмотр::Подгрузить(std::int64_t от, std::int64_t предел, bool& прибавилось) {
    прибавилось = false;
    const std::int64_t конец = начало_ + static_cast<std::int64_t>(заполнено_);
    // Held bytes are reused only when the new start falls inside them; any other start discards
    // the buffer.
    if (заполнено_ > 0 && от >= начало_ && от <= конец) {
        // Only the tail that may still begin a match moves; what lies before `от` is done with.
        const auto сдвиг = static_cast<std::size_t>(от - начало_);
        std::memmove(буфер_.data(), буфер_.data() + сдвиг, заполнено_ - сдвиг);
        заполнено_ -= сдвиг;
    } else {
        заполнено_ = 0;
    }
    начало_ = от;
    // Example: предел=100, начало_=90, заполнено_=4 gives доПредела=6, so at most 6 bytes are read
    // even with a large buffer.
    const std::int64_t доПредела =
        std::max<std::int64_t>(предел - (начало_ + static_cast<std::int64_t>(заполнено_)), 0);
    const auto хочу = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(буфер_.size() - заполнено_), доПредела));
    if (хочу == 0) return {};
    std::size_t прочитано = 0;
    if (auto ошибка = источник_.Прочесть(начало_ + static_cast<std::int64_t>(заполнено_),
                                         std::span(буфер_.data() + заполнено_, хочу), прочитано)) {
        // After a failed read the buffer is emptied, so no partly read bytes are served later.
        заполнено_ = 0;
        return ошибка;
    }
    заполнено_ += прочитано;
    прибавилось = прочитано > 0;
    return {};
}

ОшибкаВВ Просмотр::ПрочестьСтроку(std::int32_t Адрес, std::int32_t Длина, std::string& Строка) {
    Строка.clear();
    if (Длина <= 0) return {};
    // Position 1 becomes offset 0; a position below 1 has no offset.
    if (Адрес < 1) return ОшибкаПоКоду(EINVAL);
    return ПрочестьУчасток(static_cast<std::int64_t>(Адрес) - 1, Длина, Строка);
}

ОшибкаВВ Просмотр::ПрочестьУчасток(std::int64_t от, std::int64_t длина, std::string& куда) {
    куда.clear();
    if (длина <= 0) return {};
    if (auto ошибка = УзнатьРазмер()) return ошибка;
    if (const int код = ПроверитьУчасток(от, длина, размер_)) return ОшибкаПоКоду(код);
    const std::int64_t до = от + длина;

    const auto байт = static_cast<std::size_t>(длина);
    // A range larger than the buffer bypasses it and leaves the buffer untouched; a short read
    // counts as end of file.
    if (байт > буфер_.size()) {
        куда.resize(байт);
        std::size_t прочитано = 0;
        auto ошибка =
            источник_.Прочесть(от, std::span(reinterpret_cast<std::uint8_t*>(куда.data()), байт), прочитано);
        if (!ошибка && прочитано < байт) ошибка = ОшибкаПоКоду(КодЗаКонцомФайла);
        if (ошибка) куда.clear();
        return ошибка;
    }
    if (от < начало_ || до > начало_ + static_cast<std::int64_t>(заполнено_)) {
        bool прибавилось = false;
        // The limit is the file size, so the refill never asks for bytes past the end.
        if (auto ошибка = Подгрузить(от, размер_, прибавилось)) return ошибка;
        // The source may return fewer bytes than asked, so the range is checked again after the
        // refill.
        if (до > начало_ + static_cast<std::int64_t>(заполнено_)) return ОшибкаПоКоду(КодЗаКонцомФайла);
    }
    куда.assign(reinterpret_cast<const char*>(буфер_.data() + (от - начало_)), байт);
    return {};
}

}  // namespace itemed
