// Checking the edited boxes and writing the item on display back into its record, in three steps:
// check the texts, form the runs of bytes, write them with a way back.

#include "editor.h"

#include "editor_detail.h"
#include "item_write.h"

#include <algorithm>
#include <span>

namespace itemed {

using namespace детали;

namespace {

// The field a number becomes, or nothing when the record cannot hold it. Anything above the row's
// limit is the limit, whatever its size, so the comparison is made before rounding could overflow.
std::optional<std::uint32_t> ВПоле(double число, std::int32_t максимум) {
    if (число > максимум) return static_cast<std::uint32_t>(максимум);
    const auto целое = ОкруглитьДо32(число);
    if (!целое || *целое < 0) return std::nullopt;
    return static_cast<std::uint32_t>(*целое);
}

// The value of a box, or nothing when it is not a value the record can hold. The number written is
// read from the start of the text, which knows no locale; the text is taken only when the locale's
// reading of the whole of it is that very number, before any rounding or cutting. So "1,000" with a
// comma for groups, "(5)" or "$5" are refused instead of silently written as 1 or 0, and a fraction
// typed with a decimal comma ("2,5", "2,4", "3,5") is refused whatever its digits, because the start
// of the text ends at the comma; a fraction both readings agree on ("2.5" where the point is the
// decimal separator, "25E-1") is rounded half to even, and "12,0" is 12.
std::optional<std::uint32_t> ЗначениеПоля(std::string_view текст, std::int32_t максимум,
                                          const ЧисловойФормат& формат) {
    const auto поФормату = ЧислоПоФормату(текст, формат);
    if (!поФормату || ТекстВЧисло(текст) != *поФормату) return std::nullopt;
    return ВПоле(*поФормату, максимум);
}

std::vector<std::uint8_t> Байты(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace

Ответ Редактор::Записать(const ТекстыПолей& тексты) {
    if (!ФайлОткрыт()) return Отказ(Информация("Сохранять нечего - Вы не выбрали папку с игрой"));
    // Only the item the boxes came from may be written: the cursor moves with every search, even
    // one that shows nothing, and an opening leaves it pointing into another game.
    if (!показанная_) return Отказ(Информация("Сохранять нечего - вещь не найдена"));

    Ответ ответ;
    ПравкаВещи правка;
    if (!ПроверитьТексты(тексты, правка, ответ)) return ответ;
    // One writer per save, from the checks against the disk to the end of the write.
    const Отпереть отпереть{*this};
    ЗащитаЗаписи защита;
    if (!ГотовКЗаписи(Запереть(), защита, "Параметры не записаны.", ответ)) return ответ;
    if (!ФайлНаМесте(ответ)) return ответ;
    // Everything is formed before the first byte is written, so that a failure on the way leaves the
    // record as it was rather than half old and half new. The runs start from the bytes the display
    // read; the file is then read once more and compared, and only then written.
    ОбразВещи станет;
    const std::vector<УчастокЗаписи> участки = СформироватьУчастки(правка, станет);
    if (!ВещьНаМесте(ответ)) return ответ;
    ЗаписатьУчастки(участки, станет, защита, ответ);
    return ответ;
}

const Замок& Редактор::Запереть() {
    замок_ = std::make_unique<Замок>(*файл_, false, ОжиданиеЗамкаМс);
    return *замок_;
}

bool Редактор::ГотовКЗаписи(const Замок& замок, ЗащитаЗаписи& защита, std::string_view последствие, Ответ& ответ) {
    auto строки =
        ПомехаЗаписи(замок, путьФайла_, журнал_,
                     "Выберите папку с сохраненной игрой еще раз: прежние байты вернутся по журналу.", защита);
    if (!строки) return true;
    строки->emplace_back(последствие);
    ответ.Итог = Исход::ОшибкаФайла;
    ответ.Известить = Ошибка(std::move(*строки));
    return false;
}

bool Редактор::ПроверитьТексты(const ТекстыПолей& тексты, ПравкаВещи& правка, Ответ& ответ) const {
    return itemed::ПроверитьТексты(тексты, Показ(), формат_, правка, ответ);
}

std::vector<УчастокЗаписи> Редактор::СформироватьУчастки(const ПравкаВещи& правка, ОбразВещи& станет) const {
    return itemed::СформироватьУчастки(правка, Показ(), записи_[static_cast<std::size_t>(*показанная_)], образ_,
                                       станет);
}

ПоказВещи Редактор::Показ() const {
    ПоказВещи показ;
    показ.Значения = значения_;
    показ.ТолькоЧтение = толькоЧтение_;
    показ.ПоказанныйУрон = показанныйУрон_;
    показ.Вид = вид_;
    return показ;
}

std::vector<int> СрезанныеЗначения(const ТекстыПолей& тексты, const ВидВещи& вид) {
    std::vector<int> итог;
    for (std::size_t r = 0; r < Параметры.size(); ++r) {
        const std::string& текст = тексты.Значения[r];
        if (вид.Поля[r].ТолькоЧтение || текст.empty()) continue;
        if (ТекстВЧисло(текст) > Параметры[r].Максимум) итог.push_back(static_cast<int>(r));
    }
    return итог;
}

std::optional<std::string> ПроверитьПоле(const ВидВещи& вид, int ряд, std::string_view текст) {
    if (ряд == РядНазвания) {
        // Characters past the length of the name field would be dropped without a word.
        if (ЗнаковUtf8(текст) <= static_cast<std::size_t>(вид.МаксДлинаНазвания)) return std::nullopt;
        return "Название длиннее поля в файле: не более " + std::to_string(вид.МаксДлинаНазвания) + " знаков";
    }
    const ПолеНаЭкране& поле = вид.Поля[static_cast<std::size_t>(ряд)];
    if (поле.Доступно && !поле.ТолькоЧтение) return std::nullopt;
    if (текст.empty() || текст == поле.Текст || (ЭтоЧисло(текст) && ТекстВЧисло(текст) == ТекстВЧисло(поле.Текст)))
        return std::nullopt;
    std::string отказ =
        "Поле " + std::string(Параметры[static_cast<std::size_t>(ряд)].Ключ) + " у этой вещи изменить нельзя";
    if (поле.ТолькоЧтение) отказ += ". Значение только для показа: редактор его не записывает";
    return отказ;
}

std::optional<ОтказПоля> ПроверитьПоля(const ВидВещи& вид, const ТекстыПолей& тексты) {
    if (auto причина = ПроверитьПоле(вид, РядНазвания, тексты.Название))
        return ОтказПоля{РядНазвания, std::move(*причина)};
    for (int r = 0; r < ЧислоПараметров; ++r)
        if (auto причина = ПроверитьПоле(вид, r, тексты.Значения[static_cast<std::size_t>(r)]))
            return ОтказПоля{r, std::move(*причина)};
    return std::nullopt;
}

bool ПроверитьТексты(const ТекстыПолей& тексты, const ПоказВещи& показ, const ЧисловойФормат& формат,
                     ПравкаВещи& правка, Ответ& ответ) {
    const auto отказ = [&ответ](Сообщение сообщение, int ряд) {
        ответ.Итог = Исход::Отказ;
        ответ.Известить = std::move(сообщение);
        ответ.Фокус = ряд;
        return false;
    };
    if (auto поле = ПроверитьПоля(показ.Вид, тексты)) return отказ(Предупреждение(поле->Причина), поле->Ряд);

    auto& новые = правка.Значения;
    for (std::size_t r = 0; r < Параметры.size(); ++r) {
        if (показ.ТолькоЧтение[r]) continue;
        const auto& параметр = Параметры[r];
        std::string текст = тексты.Значения[r];
        // A disabled box that got this far holds its shown value, however spelt: read by the locale's
        // rules, "0.0" would be refused where the decimal separator is a comma.
        if (!текст.empty() && !показ.Вид.Поля[r].Доступно) текст = показ.Вид.Поля[r].Текст;
        if (текст.empty()) {
            // An emptied box keeps its value. The damage boxes showed the decoded damage, not the
            // stored base and spread, so they get back what they showed: refilling them with the
            // stored fields would silently lower the damage by one on every such write.
            std::int64_t прежнее = показ.Значения[r];
            if (static_cast<int>(r) == РядМинУрона) прежнее = показ.ПоказанныйУрон.Минимум;
            if (static_cast<int>(r) == РядМаксУрона) прежнее = показ.ПоказанныйУрон.Максимум;
            текст = ЧислоВТекст(прежнее);
            ответ.Дозаполнить.emplace_back(static_cast<int>(r), текст);
        }
        const auto значение = ЗначениеПоля(текст, параметр.Максимум, формат);
        if (!значение)
            return отказ(Предупреждение("Введено недопустимое значение в окне" + std::string(параметр.Имя)),
                         static_cast<int>(r));
        новые[r] = *значение;
    }

    const bool уронПишется = !показ.ТолькоЧтение[РядМинУрона];
    if (уронПишется) {
        const std::uint32_t минимум = новые[РядМинУрона];
        const std::uint32_t максимум = новые[РядМаксУрона];
        if (минимум > максимум)
            return отказ(Предупреждение("Минимальный урон не может быть больше максимального!"), РядМинУрона);
        // The base is the minimum less one: a minimum of 0 beside a real maximum cannot be stored.
        if (минимум == 0 && максимум != 0)
            return отказ(Предупреждение("Минимальный урон не может быть равен 0, если максимальный урон больше 0"),
                         РядМинУрона);
    }

    if (!тексты.Название.empty()) {
        std::string неверный;
        правка.Название = ВCp1251(тексты.Название, &неверный);
        if (!правка.Название)
            return отказ(
                Предупреждение("В названии есть символ «" + неверный + "», которого нет в кодировке игры"),
                РядНазвания);
    }

    if (уронПишется) {
        const auto урон = СвернутьУрон(static_cast<std::int32_t>(новые[РядМинУрона]),
                                       static_cast<std::int32_t>(новые[РядМаксУрона]));
        новые[РядМинУрона] = урон.Основа;
        новые[РядМаксУрона] = урон.Разброс;
    }
    return true;
}

void СформироватьОбраз(const ПравкаВещи& правка, const ПоказВещи& показ, const ОбразВещи& образ,
                       ОбразВещи& станет) {
    станет = образ;
    // The length byte stays as it is: the name field has a fixed size, padded with spaces.
    const std::size_t L = static_cast<std::uint8_t>(образ.ПолеНазвания[СмещениеДлиныНазвания]);
    if (правка.Название && L > 0) {
        std::string название = *правка.Название;
        название.resize(L, ' ');
        станет.ПолеНазвания.replace(СмещениеНазвания, L, название);
    }
    std::array<std::uint8_t, РазмерБлокаДанных> блок{};
    std::copy_n(образ.Блок.begin(), блок.size(), блок.begin());
    for (std::size_t r = 0; r < Параметры.size(); ++r)
        if (!показ.ТолькоЧтение[r]) ЗаписатьЗначение(блок, Параметры[r].Смещение, правка.Значения[r]);
    станет.Блок.assign(блок.begin(), блок.end());
}

std::vector<УчастокЗаписи> СформироватьУчастки(const ПравкаВещи& правка, const ПоказВещи& показ,
                                               const ПозицияВещи& позиция, const ОбразВещи& образ,
                                               ОбразВещи& станет) {
    СформироватьОбраз(правка, показ, образ, станет);
    std::vector<УчастокЗаписи> участки;
    const std::size_t L = static_cast<std::uint8_t>(образ.ПолеНазвания[СмещениеДлиныНазвания]);
    if (правка.Название && L > 0) {
        участки.push_back({std::int64_t{позиция.Начало} - 1 + СмещениеНазвания,
                           Байты(std::string_view(образ.ПолеНазвания).substr(СмещениеНазвания, L)),
                           Байты(std::string_view(станет.ПолеНазвания).substr(СмещениеНазвания, L))});
    }

    std::array<bool, РазмерБлокаДанных> пишется{};
    for (std::size_t r = 0; r < Параметры.size(); ++r)
        if (!показ.ТолькоЧтение[r]) std::fill_n(пишется.begin() + Параметры[r].Смещение, 4, true);
    // Contiguous fields go out in one write each; a field kept as stored splits its run.
    const std::string_view было = образ.Блок, блок = станет.Блок;
    for (std::size_t i = 0; i < пишется.size();) {
        if (!пишется[i]) {
            ++i;
            continue;
        }
        std::size_t конец = i;
        while (конец < пишется.size() && пишется[конец]) ++конец;
        участки.push_back({std::int64_t{позиция.Данные} - 1 + static_cast<std::int64_t>(i),
                           Байты(было.substr(i, конец - i)), Байты(блок.substr(i, конец - i))});
        i = конец;
    }
    return участки;
}

bool Редактор::ВещьНаМесте(Ответ& ответ) {
    // One read and one compare between this check and the first write.
    Просмотр просмотр(*файл_, БуферОднойВещи);
    ОбразВещи сейчас;
    if (auto ошибка =
            ПрочестьОбраз(просмотр, *показанная_, записи_[static_cast<std::size_t>(*показанная_)], сейчас)) {
        ответ.Итог = Исход::ОшибкаФайла;
        ответ.Известить = ОшибкаЧтения(путьФайла_, ошибка, "Параметры не записаны.");
        return false;
    }
    if (сейчас == образ_) return true;
    ОтказатьИзменилсяНаДиске(ответ);
    return false;
}

void Редактор::ЗаписатьУчастки(const std::vector<УчастокЗаписи>& участки, const ОбразВещи& станет,
                               const ЗащитаЗаписи& защита, Ответ& ответ) {
    // After the flush the whole record is read back: the runs and the bytes between them.
    ЗащитаЗаписи сверка = защита;
    сверка.Сверить = [&](bool& цел) {
        Просмотр просмотр(*файл_, БуферОднойВещи);
        ОбразВещи сейчас;
        if (auto ошибка =
                ПрочестьОбраз(просмотр, *показанная_, записи_[static_cast<std::size_t>(*показанная_)], сейчас))
            return ошибка;
        цел = сейчас == станет;
        return ОшибкаВВ{};
    };
    const ИтогЗаписи итог = ЗаписатьСВозвратом(*файл_, участки, сверка);
    if (итог.Удалась()) {
        ОбновитьОтпечаток();
        образ_ = станет;
        ответ.Известить = Информация("Параметры записаны");
        return;
    }
    std::vector<std::string> строки = СтрокиСбояЗаписи(итог, путьФайла_, защита);
    ответ.Итог = Исход::ОшибкаФайла;
    if (итог.Заменен || итог.Перекрыт) {
        // Every position of the index may be stale in the file the path names now.
        строки.push_back("Параметры не записаны: выберите папку с сохраненной игрой еще раз.");
        ответ.Известить = Ошибка(std::move(строки));
        Закрыть();
        return;
    }
    ОбновитьОтпечаток();  // what changed on disk meanwhile was our own doing

    // A failed way back need not mean damage: on a full disk the first write often never landed.
    // The item is read back, and damage is reported only when its bytes are not the original ones.
    bool можетБытьПовреждена = false;
    if (итог.ОшибкаВозврата) {
        Просмотр просмотр(*файл_, БуферОднойВещи);
        ОбразВещи сейчас;
        if (ПрочестьОбраз(просмотр, *показанная_, записи_[static_cast<std::size_t>(*показанная_)], сейчас)) {
            можетБытьПовреждена = true;
        } else if (сейчас != образ_) {
            можетБытьПовреждена = true;
            образ_ = std::move(сейчас);  // our own doing as well: a repeated write starts from there
        }
    }
    строки.push_back("Параметры не записаны.");
    ответ.ФайлЗадет = можетБытьПовреждена;
    if (можетБытьПовреждена)
        строки.push_back("Вернуть прежние байты вещи тоже не удалось (" + Причина(итог.ОшибкаВозврата) +
                         "): вещь в файле может быть записана не полностью.");
    ответ.Известить = Ошибка(std::move(строки));
}

}  // namespace itemed
