#include "item_reader.h"

#include "record.h"
#include "search.h"

#include <algorithm>
#include <array>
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

// The length of the marker "__G<номер>".
std::int64_t ДлинаМетки(int номер) {
    std::int64_t цифр = 1;
    for (; номер >= 10; номер /= 10) ++цифр;
    return 3 + цифр;
}

// The bytes a part wants: the marker's, the name field's (its length byte read first) or the block's.
std::string& БайтыЧасти(ОбразВещи& образ, Часть часть) {
    return часть == ЧастьМетка ? образ.Метка : часть == ЧастьНазвание ? образ.ПолеНазвания : образ.Блок;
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

namespace {

// One pass of a `ЧтецВещей`: a request for every part of every item asked for, served in file order
// from one buffer read forward, and the items given on in index order as their parts come in.
class ПроходЧтеца {
public:
    ПроходЧтеца(ИсточникБайтов& источник, const std::vector<int>& индексы, std::size_t размерБуфера,
                const std::function<bool(int, ОбразВещи&)>& принять)
        : источник_(источник), индексы_(индексы), принять_(принять), ждут_(индексы.size()), буфер_(размерБуфера) {}

    // Asks for the parts of the items at `индексы_` of `позиции` in a file of `размер` bytes; a part
    // the file cannot hold gets its error now, and no request.
    void Спросить(const std::vector<ПозицияВещи>& позиции, std::int64_t размер);
    СбойЧтения Пройти();

private:
    std::int64_t КонецБуфера() const { return начало_ + static_cast<std::int64_t>(заполнено_); }
    // Gives every item whose parts are all read, in order; false when the pass ends here.
    bool Отдать();
    // Makes the buffer begin at the request, keeping what it holds from there on, and reads forward
    // as far as it takes, never past the last request.
    ОшибкаВВ Подгрузить(const Запрос& з);
    // Takes the request's bytes from the buffer into its item, or the error of that part.
    void Разобрать(const Запрос& з);

    ИсточникБайтов& источник_;
    const std::vector<int>& индексы_;
    const std::function<bool(int, ОбразВещи&)>& принять_;
    std::int64_t размер_ = 0;
    std::vector<Ожидание> ждут_;
    std::vector<Запрос> запросы_;
    std::int64_t последний_ = 0;  // the end of the request that reaches farthest
    std::size_t следующая_ = 0;   // the next item to give
    std::vector<std::uint8_t> буфер_;
    std::int64_t начало_ = 0;  // 0-based offset of буфер_[0]
    std::size_t заполнено_ = 0;
    СбойЧтения сбой_;
};

void ПроходЧтеца::Спросить(const std::vector<ПозицияВещи>& позиции, std::int64_t размер) {
    размер_ = размер;
    запросы_.reserve(ждут_.size() * ЧислоЧастей);
    for (std::size_t j = 0; j < ждут_.size(); ++j) {
        const int индекс = индексы_[j];
        const ПозицияВещи& п = позиции[static_cast<std::size_t>(индекс)];
        const std::int64_t метка = ДлинаМетки(НомерПервойВещи + индекс);
        const std::int64_t начало = std::int64_t{п.Начало} - 1;
        const std::int64_t данные = std::int64_t{п.Данные} - 1;
        auto& ж = ждут_[j];
        const auto добавить = [&](Часть часть, std::int64_t от, std::int64_t до) {
            запросы_.push_back({от, до, static_cast<std::uint32_t>(j), часть});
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
    if (!std::is_sorted(запросы_.begin(), запросы_.end(), раньше))
        std::stable_sort(запросы_.begin(), запросы_.end(), раньше);
    for (const auto& з : запросы_) последний_ = std::max(последний_, з.До);
}

СбойЧтения ПроходЧтеца::Пройти() {
    if (!Отдать()) return сбой_;
    for (const Запрос& з : запросы_) {
        if (з.От < начало_ || з.До > КонецБуфера()) {
            if (auto ошибка = Подгрузить(з)) return {ошибка, индексы_[следующая_]};
        }
        Разобрать(з);
        if (з.Вещь == следующая_ && !Отдать()) return сбой_;
    }
    Отдать();
    return сбой_;
}

bool ПроходЧтеца::Отдать() {
    while (следующая_ < ждут_.size() && ждут_[следующая_].Осталось == 0) {
        auto& ж = ждут_[следующая_];
        const int индекс = индексы_[следующая_];
        for (const int код : ж.Коды)
            if (код) {
                сбой_ = {ОшибкаПоКоду(код), индекс};
                return false;
            }
        if (!принять_(индекс, ж.Образ)) return false;
        ж.Образ = {};
        ++следующая_;
    }
    return true;
}

ОшибкаВВ ПроходЧтеца::Подгрузить(const Запрос& з) {
    if (з.От >= начало_ && з.От < КонецБуфера()) {
        const auto сдвиг = static_cast<std::size_t>(з.От - начало_);
        std::memmove(буфер_.data(), буфер_.data() + сдвиг, заполнено_ - сдвиг);
        заполнено_ -= сдвиг;
    } else {
        заполнено_ = 0;
    }
    начало_ = з.От;
    const std::int64_t цель = std::min(начало_ + static_cast<std::int64_t>(буфер_.size()), последний_);
    while (КонецБуфера() < цель) {
        const std::int64_t от = КонецБуфера();
        std::size_t прочитано = 0;
        if (auto ошибка = источник_.Прочесть(
                от, std::span(буфер_.data() + заполнено_, static_cast<std::size_t>(цель - от)), прочитано))
            return ошибка;
        if (прочитано == 0) break;  // the file is shorter now than when its size was read
        заполнено_ += прочитано;
    }
    const std::int64_t дальше = КонецБуфера();
    if (дальше < последний_)
        источник_.ЧитатьНаперед(
            дальше, std::min<std::int64_t>(static_cast<std::int64_t>(буфер_.size()), последний_ - дальше));
    return {};
}

void ПроходЧтеца::Разобрать(const Запрос& з) {
    auto& ж = ждут_[з.Вещь];
    const char* байты = reinterpret_cast<const char*>(буфер_.data()) + (з.От - начало_);
    const std::int64_t есть = std::min(з.До, КонецБуфера()) - з.От;
    int& код = ж.Коды[з.Какая];
    switch (з.Какая) {
    case ЧастьМетка:
    case ЧастьБлок:
        if (есть < з.До - з.От)
            код = КодЗаКонцомФайла;
        else
            БайтыЧасти(ж.Образ, з.Какая).assign(байты, static_cast<std::size_t>(есть));
        break;
    case ЧастьНазвание: {
        if (есть < 1) {
            код = КодЗаКонцомФайла;
            break;
        }
        const std::int64_t длина = СмещениеНазвания + static_cast<std::uint8_t>(байты[0]);
        код = ПроверитьУчасток(з.От, длина, размер_);
        if (!код && есть < длина) код = КодЗаКонцомФайла;
        if (!код) ж.Образ.ПолеНазвания.assign(байты, static_cast<std::size_t>(длина));
        break;
    }
    case ЧислоЧастей: break;
    }
    --ж.Осталось;
}

}  // namespace

СбойЧтения ЧтецВещей::Пройти(const std::function<bool(int, ОбразВещи&)>& принять) {
    std::int64_t размер = 0;
    if (auto ошибка = источник_.Размер(размер)) return {ошибка, индексы_.empty() ? -1 : индексы_.front()};
    ПроходЧтеца проход(источник_, индексы_, размерБуфера_, принять);
    проход.Спросить(позиции_, размер);
    return проход.Пройти();
}

// ---- Taking the items' bytes during the index scan -----------------------------------------------

struct СъемкаВещей::Вещь {
    std::int64_t Первая = 0;  // 0-based end of the first marker: the name field begins there
    std::int64_t Данные = 0;  // 0-based start of the parameter block
    std::array<std::uint32_t, ЧислоЧастей> Место{};  // of each part's bytes in the store
    std::array<std::uint16_t, ЧислоЧастей> Есть{};   // bytes taken so far
    std::array<std::uint16_t, ЧислоЧастей> Длина{};  // bytes wanted; the name's once its length byte is read
    std::array<int, ЧислоЧастей> Коды{};             // as in `Ожидание`
    bool ДлинаНазвания = false;                      // the name field's length byte is read
    std::uint8_t Отведено = 0;                       // bit per part: its room is set aside

    // All of part `ч` is in (the name's length byte first, then as many bytes as it says).
    bool Цела(std::size_t ч) const { return Есть[ч] >= Длина[ч] && (ч != ЧастьНазвание || ДлинаНазвания); }
};

struct СъемкаВещей::Ожидание {
    std::uint32_t Вещь = 0;
    Часть Какая = ЧастьМетка;
};

СъемкаВещей::СъемкаВещей(ИсточникБайтов& источник, ПриемВещи принять, std::size_t размерКуска)
    : источник_(источник),
      размерКуска_(std::max<std::size_t>(размерКуска, НаибольшееПолеНазвания)),
      принять_(std::move(принять)) {
    ошибкаРазмера_ = источник_.Размер(размер_);
    занятоВКуске_ = размерКуска_;  // no piece yet
}

СъемкаВещей::~СъемкаВещей() = default;

std::uint32_t СъемкаВещей::Отвести(std::size_t длина) {
    if (занятоВКуске_ + длина > размерКуска_) {
        if (!куски_.empty() && живых_[текущий_] == 0) свободные_.push_back(текущий_);
        if (!свободные_.empty()) {
            текущий_ = свободные_.back();
            свободные_.pop_back();
        } else {
            // Left uninitialised: only the bytes taken are ever written and read.
            текущий_ = куски_.size();
            куски_.push_back(std::make_unique_for_overwrite<char[]>(размерКуска_));
            живых_.push_back(0);
        }
        занятоВКуске_ = 0;
    }
    const std::size_t место = текущий_ * размерКуска_ + занятоВКуске_;
    занятоВКуске_ += длина;
    ++живых_[текущий_];
    return static_cast<std::uint32_t>(место);
}

char* СъемкаВещей::Байты(std::uint32_t место) const {
    return куски_[место / размерКуска_].get() + место % размерКуска_;
}

std::int64_t СъемкаВещей::Начало(std::size_t вещь, int часть) const {
    const Вещь& в = вещи_[вещь];
    switch (часть) {
    case ЧастьМетка: return в.Первая - ДлинаМетки(НомерПервойВещи + static_cast<int>(вещь));
    case ЧастьНазвание: return в.Первая;
    default: return в.Данные;
    }
}

void СъемкаВещей::Снимать(std::size_t вещь, int часть, std::int64_t длина) {
    auto& в = вещи_[вещь];
    const auto ч = static_cast<std::size_t>(часть);
    в.Длина[ч] = static_cast<std::uint16_t>(длина);
    // The name's room is set aside once its length byte tells how long it is.
    if (часть != ЧастьНазвание) {
        в.Место[ч] = Отвести(static_cast<std::size_t>(длина));
        в.Отведено |= static_cast<std::uint8_t>(1u << ч);
    }
    ждут_.push_back({static_cast<std::uint32_t>(вещь), static_cast<Часть>(часть)});
}

void СъемкаВещей::Первая(int индекс, std::int64_t конец) {
    const auto k = static_cast<std::size_t>(индекс);
    // Room for every item number at once (under 2 MiB, touched only as items come): no moves.
    if (вещи_.empty()) вещи_.reserve(НомерПоследнейВещи - НомерПервойВещи + 1);
    if (k >= вещи_.size()) вещи_.resize(k + 1);
    auto& в = вещи_[k];
    в.Первая = конец;
    const std::int64_t метка = ДлинаМетки(НомерПервойВещи + индекс);
    if (!(в.Коды[ЧастьМетка] = ПроверитьУчасток(конец - метка, метка, размер_))) Снимать(k, ЧастьМетка, метка);
    // The name's length is known once its byte is read: the field is taken as long as it can be.
    if (!(в.Коды[ЧастьНазвание] = ПроверитьУчасток(конец, 1, размер_))) {
        const std::int64_t предел = std::min<std::int64_t>(размер_, НаибольшаяПозиция);
        Снимать(k, ЧастьНазвание, std::min(НаибольшееПолеНазвания, предел - конец));
    }
}

void СъемкаВещей::Третья(int индекс, std::int64_t конец) {
    const auto k = static_cast<std::size_t>(индекс);
    if (k >= вещи_.size()) return;  // never: an item's first marker comes before its third
    вещи_[k].Данные = конец;
    if (!(вещи_[k].Коды[ЧастьБлок] = ПроверитьУчасток(конец, РазмерБлокаДанных, размер_)))
        Снимать(k, ЧастьБлок, РазмерБлокаДанных);
}

// Adds to a waiting part what `байты` at `начало` hold of it. True when the part is whole, or was
// refused by its length byte.
bool СъемкаВещей::Дополнить(std::size_t вещь, int часть, std::int64_t начало,
                            std::span<const std::uint8_t> байты) {
    auto& в = вещи_[вещь];
    const auto ч = static_cast<std::size_t>(часть);
    const std::int64_t от = Начало(вещь, часть);
    const std::int64_t конец = начало + static_cast<std::int64_t>(байты.size());
    const std::int64_t курсор = от + в.Есть[ч];
    if (курсор >= начало && курсор < конец) {
        if (часть == ЧастьНазвание && !в.ДлинаНазвания) {
            // The length byte first: the field is then taken as long as it is, and no longer.
            в.ДлинаНазвания = true;
            const std::int64_t длина = СмещениеНазвания + байты[static_cast<std::size_t>(курсор - начало)];
            if ((в.Коды[ч] = ПроверитьУчасток(от, длина, размер_))) return true;
            в.Длина[ч] = static_cast<std::uint16_t>(длина);
            в.Место[ч] = Отвести(static_cast<std::size_t>(длина));
            в.Отведено |= static_cast<std::uint8_t>(1u << ч);
        }
        const std::int64_t до = std::min(от + в.Длина[ч], конец);
        std::memcpy(Байты(в.Место[ч]) + в.Есть[ч], байты.data() + (курсор - начало),
                    static_cast<std::size_t>(до - курсор));
        в.Есть[ч] = static_cast<std::uint16_t>(до - от);
    }
    return в.Цела(ч);
}

void СъемкаВещей::Окно(std::int64_t начало, std::span<const std::uint8_t> байты) {
    std::erase_if(ждут_, [&](const Ожидание& о) { return Дополнить(о.Вещь, о.Какая, начало, байты); });
    if (принять_) Отдавать(вещи_.size(), false);
}

void СъемкаВещей::Отдавать(std::size_t до, bool всё) {
    // Whole: the third marker was met, and each part is either in or refused (a refusal is final).
    const auto цела = [](const Вещь& в) {
        if (в.Данные == 0) return false;
        for (std::size_t ч = 0; ч < ЧислоЧастей; ++ч) {
            if (!в.Коды[ч] && !в.Цела(ч)) return false;
        }
        return true;
    };
    while (!остановлено_ && отдано_ < до) {
        Вещь& в = вещи_[отдано_];
        if (!всё && !цела(в)) return;
        const int индекс = static_cast<int>(отдано_);
        if (auto ошибка = Взять(индекс, образ_)) {
            сбойОтдачи_ = {ошибка, индекс};
            остановлено_ = true;
            return;
        }
        // Its bytes are copied out: their room may be filled again.
        for (std::size_t ч = 0; ч < ЧислоЧастей; ++ч) {
            if (!(в.Отведено & (1u << ч))) continue;
            const std::size_t кусок = в.Место[ч] / размерКуска_;
            if (--живых_[кусок] == 0 && кусок != текущий_) свободные_.push_back(кусок);
        }
        в.Отведено = 0;
        ++отдано_;
        const ПозицияВещи позиция{static_cast<std::int32_t>(в.Первая + 1),
                                  static_cast<std::int32_t>(в.Данные + 1)};
        if (!принять_(индекс, позиция, образ_)) остановлено_ = true;
    }
}

СбойЧтения СъемкаВещей::Отдано() const {
    if (ошибкаРазмера_ && !сбойОтдачи_.Ошибка) return {ошибкаРазмера_, вещи_.empty() ? -1 : 0};
    return сбойОтдачи_;
}

void СъемкаВещей::Закончить(const std::vector<ПозицияВещи>& позиции) {
    const std::size_t n = позиции.size();
    вещи_.resize(std::min(вещи_.size(), n));
    std::erase_if(ждут_, [n](const Ожидание& о) { return о.Вещь >= n; });
    // What the scan did not read: the file past the point where its items were settled, or past the
    // last position it may name. A few parts at most, read one by one.
    std::vector<std::uint8_t> байты(static_cast<std::size_t>(НаибольшееПолеНазвания));
    for (const Ожидание& о : ждут_) {
        auto& в = вещи_[о.Вещь];
        const auto ч = static_cast<std::size_t>(о.Какая);
        const std::int64_t от = Начало(о.Вещь, о.Какая);
        for (;;) {
            const std::int64_t курсор = от + в.Есть[ч];
            if (курсор >= от + в.Длина[ч]) break;
            std::size_t прочитано = 0;
            if (auto ошибка = источник_.Прочесть(
                    курсор, std::span(байты.data(), static_cast<std::size_t>(от + в.Длина[ч] - курсор)),
                    прочитано)) {
                if (!сбой_.Ошибка || static_cast<int>(о.Вещь) < сбой_.Индекс)
                    сбой_ = {ошибка, static_cast<int>(о.Вещь)};
                break;
            }
            if (прочитано == 0) break;  // the file is shorter now than when its size was read
            if (Дополнить(о.Вещь, о.Какая, курсор, std::span<const std::uint8_t>(байты.data(), прочитано))) break;
        }
    }
    ждут_.clear();
    // A part still short of its end is past the end of the file, as a display's read would find.
    for (std::size_t k = отдано_; k < вещи_.size(); ++k) {
        auto& в = вещи_[k];
        for (std::size_t ч = 0; ч < ЧислоЧастей; ++ч) {
            if (!в.Коды[ч] && !в.Цела(ч)) в.Коды[ч] = КодЗаКонцомФайла;
        }
    }
    if (принять_) Отдавать(вещи_.size(), true);
}

ОшибкаВВ СъемкаВещей::Взять(int индекс, ОбразВещи& образ) const {
    if (ошибкаРазмера_) return ошибкаРазмера_;
    if (сбой_.Ошибка && индекс >= сбой_.Индекс) return сбой_.Ошибка;
    const Вещь& в = вещи_[static_cast<std::size_t>(индекс)];
    for (const int код : в.Коды)
        if (код) return ОшибкаПоКоду(код);
    for (int ч = 0; ч < ЧислоЧастей; ++ч) {
        const auto k = static_cast<std::size_t>(ч);
        БайтыЧасти(образ, static_cast<Часть>(ч)).assign(Байты(в.Место[k]), в.Есть[k]);
    }
    return {};
}

СбойЧтения СъемкаВещей::Пройти(const std::vector<int>& индексы,
                               const std::function<bool(int, ОбразВещи&)>& принять) const {
    if (принять_) return Отдано();  // their room may hold other items' bytes by now
    const std::size_t n = индексы.empty() ? вещи_.size() : индексы.size();
    if (ошибкаРазмера_) return {ошибкаРазмера_, n ? (индексы.empty() ? 0 : индексы.front()) : -1};
    ОбразВещи образ;  // its strings' room is kept from item to item
    for (std::size_t j = 0; j < n; ++j) {
        const int индекс = индексы.empty() ? static_cast<int>(j) : индексы[j];
        if (auto ошибка = Взять(индекс, образ)) return {ошибка, индекс};
        if (!принять(индекс, образ)) break;
    }
    return {};
}

}  // namespace itemed
