#include "item_reader.h"

#include "file/record.h"
#include "file/search.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace itemed {

namespace {

// The parts of an item, in the order a display reads them and reports the first that fails.
enum Часть : std::uint8_t { ЧастьМетка, ЧастьНазвание, ЧастьБлок, ЧислоЧастей };

// The most a name field can take: the length byte, three more bytes and up to 255 bytes of name.
constexpr std::int64_t НаибольшееПолеНазвания = СмещениеНазвания + 255;

struct Запрос {
    std::int64_t От = 0;  // 0-based, the end excluded
    std::int64_t До = 0;
    std::uint32_t Вещь = 0;  // position in the list of items asked for
    Часть Какая = ЧастьМетка;
};

struct Ожидание {
    ОбразВещи Образ;
    std::array<int, ЧислоЧастей> Коды{};  // the error of each part, as an errno-style code; 0: none
    std::uint8_t Осталось = 0;            // parts not yet read
};

// The code a display's read of the `длина` bytes at the 0-based `от` reports before reading anything.
int ПроверитьУчасток(std::int64_t от, std::int64_t длина, std::int64_t размер) {
    if (от < 0) return КодЗаКонцомФайла;
    if (от + длина > размер) return КодЗаКонцомФайла;
    // Bytes of a larger file that no 32-bit position names.
    if (от + длина > НаибольшаяПозиция) return EOVERFLOW;
    return 0;
}

// The length of the marker "__G<номер>".
std::int64_t ДлинаМетки(int номер) {
    std::int64_t цифр = 1;
    for (; номер >= 10; номер /= 10) ++цифр;
    return 3 + цифр;
}

}  // namespace

ЧтецВещей::ЧтецВещей(ИсточникБайтов& источник, const std::vector<ПозицияВещи>& позиции, std::vector<int> индексы,
                     std::size_t размерБуфера)
    : источник_(источник),
      позиции_(позиции),
      индексы_(std::move(индексы)),
      размерБуфера_(std::max<std::size_t>(размерБуфера, НаибольшееПолеНазвания)) {
    if (индексы_.empty()) {
        индексы_.resize(позиции_.size());
        for (std::size_t k = 0; k < индексы_.size(); ++k) индексы_[k] = static_cast<int>(k);
    }
}

СбойЧтения ЧтецВещей::Пройти(const std::function<bool(int, ОбразВещи&)>& принять) {
    std::int64_t размер = 0;
    if (auto ошибка = источник_.Размер(размер)) return {ошибка, индексы_.empty() ? -1 : индексы_.front()};

    const std::size_t n = индексы_.size();
    std::vector<Ожидание> ждут(n);
    std::vector<Запрос> запросы;
    запросы.reserve(n * ЧислоЧастей);
    for (std::size_t j = 0; j < n; ++j) {
        const int индекс = индексы_[j];
        const ПозицияВещи& п = позиции_[static_cast<std::size_t>(индекс)];
        const std::int64_t метка = ДлинаМетки(НомерПервойВещи + индекс);
        const std::int64_t начало = std::int64_t{п.Начало} - 1;
        const std::int64_t данные = std::int64_t{п.Данные} - 1;
        auto& ж = ждут[j];
        const auto добавить = [&](Часть часть, std::int64_t от, std::int64_t до) {
            запросы.push_back({от, до, static_cast<std::uint32_t>(j), часть});
            ++ж.Осталось;
        };
        if (!(ж.Коды[ЧастьМетка] = ПроверитьУчасток(начало - метка, метка, размер)))
            добавить(ЧастьМетка, начало - метка, начало);
        // The name's length is known once its byte is read: the field is read as long as it can be.
        if (!(ж.Коды[ЧастьНазвание] = ПроверитьУчасток(начало, 1, размер))) {
            const std::int64_t предел = std::min<std::int64_t>(размер, НаибольшаяПозиция);
            добавить(ЧастьНазвание, начало, std::min(начало + НаибольшееПолеНазвания, предел));
        }
        if (!(ж.Коды[ЧастьБлок] = ПроверитьУчасток(данные, РазмерБлокаДанных, размер)))
            добавить(ЧастьБлок, данные, данные + РазмерБлокаДанных);
    }
    // In most files the items' parts already follow each other in file order.
    const auto раньше = [](const Запрос& а, const Запрос& б) { return а.От < б.От; };
    if (!std::is_sorted(запросы.begin(), запросы.end(), раньше))
        std::stable_sort(запросы.begin(), запросы.end(), раньше);
    std::int64_t последний = 0;
    for (const auto& з : запросы) последний = std::max(последний, з.До);

    std::size_t следующая = 0;  // the next item to give
    // Gives every item whose parts are all read, in order; false when the pass ends here.
    const auto отдать = [&](СбойЧтения& сбой) {
        while (следующая < n && ждут[следующая].Осталось == 0) {
            auto& ж = ждут[следующая];
            const int индекс = индексы_[следующая];
            for (const int код : ж.Коды)
                if (код) {
                    сбой = {ОшибкаПоКоду(код), индекс};
                    return false;
                }
            if (!принять(индекс, ж.Образ)) return false;
            ж.Образ = {};
            ++следующая;
        }
        return true;
    };

    std::vector<std::uint8_t> буфер(размерБуфера_);
    std::int64_t начало = 0;  // 0-based offset of буфер[0]
    std::size_t заполнено = 0;
    СбойЧтения сбой;
    if (!отдать(сбой)) return сбой;
    for (const Запрос& з : запросы) {
        const std::int64_t конецБуфера = начало + static_cast<std::int64_t>(заполнено);
        if (з.От < начало || з.До > конецБуфера) {
            // Keeps what the buffer holds from the request on, then reads on after it.
            if (з.От >= начало && з.От < конецБуфера) {
                const auto сдвиг = static_cast<std::size_t>(з.От - начало);
                std::memmove(буфер.data(), буфер.data() + сдвиг, заполнено - сдвиг);
                заполнено -= сдвиг;
            } else {
                заполнено = 0;
            }
            начало = з.От;
            const std::int64_t цель = std::min(начало + static_cast<std::int64_t>(буфер.size()), последний);
            while (начало + static_cast<std::int64_t>(заполнено) < цель) {
                const std::int64_t от = начало + static_cast<std::int64_t>(заполнено);
                std::size_t прочитано = 0;
                if (auto ошибка = источник_.Прочесть(
                        от, std::span(буфер.data() + заполнено, static_cast<std::size_t>(цель - от)), прочитано))
                    return {ошибка, индексы_[следующая]};
                if (прочитано == 0) break;  // the file is shorter now than when its size was read
                заполнено += прочитано;
            }
            const std::int64_t дальше = начало + static_cast<std::int64_t>(заполнено);
            if (дальше < последний)
                источник_.ЧитатьНаперед(
                    дальше, std::min<std::int64_t>(static_cast<std::int64_t>(буфер.size()), последний - дальше));
        }

        auto& ж = ждут[з.Вещь];
        const char* байты = reinterpret_cast<const char*>(буфер.data()) + (з.От - начало);
        const std::int64_t есть = std::min(з.До, начало + static_cast<std::int64_t>(заполнено)) - з.От;
        int& код = ж.Коды[з.Какая];
        switch (з.Какая) {
        case ЧастьМетка:
        case ЧастьБлок:
            if (есть < з.До - з.От)
                код = КодЗаКонцомФайла;
            else
                (з.Какая == ЧастьМетка ? ж.Образ.Метка : ж.Образ.Блок)
                    .assign(байты, static_cast<std::size_t>(есть));
            break;
        case ЧастьНазвание: {
            if (есть < 1) {
                код = КодЗаКонцомФайла;
                break;
            }
            const std::int64_t длина = СмещениеНазвания + static_cast<std::uint8_t>(байты[0]);
            код = ПроверитьУчасток(з.От, длина, размер);
            if (!код && есть < длина) код = КодЗаКонцомФайла;
            if (!код) ж.Образ.ПолеНазвания.assign(байты, static_cast<std::size_t>(длина));
            break;
        }
        case ЧислоЧастей: break;
        }
        --ж.Осталось;
        if (з.Вещь == следующая && !отдать(сбой)) return сбой;
    }
    отдать(сбой);
    return сбой;
}

}  // namespace itemed
