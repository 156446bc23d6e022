// Finding an item by a fragment of its name, and showing it.

#include "editor.h"

#include "editor_detail.h"
#include "item_write.h"

#include <algorithm>
#include <array>

namespace itemed {

using namespace детали;

void ПоказатьОбраз(const ОбразВещи& образ, ПоказВещи& показ) {
    std::array<std::uint8_t, РазмерБлокаДанных> блок{};
    std::copy_n(образ.Блок.begin(), блок.size(), блок.begin());

    const std::string_view название = std::string_view(образ.ПолеНазвания).substr(СмещениеНазвания);
    показ.Вид.Название = ИзCp1251(Обрезать(название));
    показ.Вид.МаксДлинаНазвания = static_cast<int>(название.size());
    показ.ПоказанныйУрон = {};
    auto& значения = показ.Значения;
    auto& толькоЧтение = показ.ТолькоЧтение;
    for (std::size_t r = 0; r < Параметры.size(); ++r) {
        const std::uint32_t v = ПрочестьЗначение(блок, Параметры[r].Смещение);
        значения[r] = v;
        // A field with its highest bit set is not a value this editor can form; it is shown as stored
        // and never written back, so the game keeps whatever it meant by it.
        толькоЧтение[r] = v > НаибольшееЗначение;
        auto& поле = показ.Вид.Поля[r];
        ЧислоВТекст(v, поле.Текст);
        поле.Доступно = v != 0 || Параметры[r].ДоступенПриНуле;
        поле.ТолькоЧтение = толькоЧтение[r];
    }

    const std::uint32_t основа = значения[РядМинУрона];
    const std::uint32_t разброс = значения[РядМаксУрона];
    if (основа != 0 || разброс != 0) {
        auto& мин = показ.Вид.Поля[РядМинУрона];
        auto& макс = показ.Вид.Поля[РядМаксУрона];
        мин.Доступно = макс.Доступно = true;
        // The boxes show the damage, decoded, whatever the stored fields hold.
        const Урон показан = РаскрытьУрон(основа, разброс);
        ЧислоВТекст(показан.Минимум, мин.Текст);
        ЧислоВТекст(показан.Максимум, макс.Текст);
        if (толькоЧтение[РядМинУрона] || толькоЧтение[РядМаксУрона] || основа == НаибольшееЗначение) {
            // The pair is one quantity: a minimum the editor cannot form (past 2147483647) or half of
            // a pair kept as stored would make the other half meaningless to edit.
            мин.ТолькоЧтение = макс.ТолькоЧтение = true;
            толькоЧтение[РядМинУрона] = толькоЧтение[РядМаксУрона] = true;
        } else {
            показ.ПоказанныйУрон = показан;
        }
    }
}

// Beside the display, whose rule it reads: every box but the damage pair shows its own stored
// value (`ЧислоВТекст`), and the name box the name field. So with the name fields and the pair's
// two fields alike, the boxes that show otherwise are those whose stored values differ.
bool РазличияПоЗначениям(const ОбразВещи& а, const ОбразВещи& б,
                         const std::function<bool(int ряд, std::uint32_t было, std::uint32_t стало)>& отдать) {
    if (а.ПолеНазвания != б.ПолеНазвания || а.Блок.size() < РазмерБлокаДанных || б.Блок.size() < РазмерБлокаДанных)
        return false;
    const auto значение = [](const std::string& блок, int смещение) {
        return ПрочестьЗначение(std::span<const std::uint8_t, РазмерБлокаДанных>(
                                    reinterpret_cast<const std::uint8_t*>(блок.data()), РазмерБлокаДанных),
                                смещение);
    };
    for (const int ряд : {РядМинУрона, РядМаксУрона}) {
        const int смещение = Параметры[static_cast<std::size_t>(ряд)].Смещение;
        if (значение(а.Блок, смещение) != значение(б.Блок, смещение)) return false;
    }
    for (std::size_t r = 0; r < Параметры.size(); ++r) {
        const std::uint32_t было = значение(а.Блок, Параметры[r].Смещение);
        const std::uint32_t стало = значение(б.Блок, Параметры[r].Смещение);
        if (было != стало && !отдать(static_cast<int>(r), было, стало)) break;
    }
    return true;
}

ПоказВещи ПоказатьОбраз(const ОбразВещи& образ) {
    ПоказВещи показ;
    ПоказатьОбраз(образ, показ);
    return показ;
}

Ответ Редактор::ИскатьСНачала(const std::string& текстПоиска) {
    текЗапись_ = 0;
    return Найти(текстПоиска);
}

Ответ Редактор::НайтиДалее(const std::string& текстПоиска) {
    if (текЗапись_ < ЧислоЗаписей() - 1) {
        ++текЗапись_;
        return Найти(текстПоиска);
    }
    return Отказ(Информация("Это последняя запись"));
}

Ответ Редактор::Найти(const std::string& текстПоиска) {
    if (!ФайлОткрыт()) return Отказ(Информация("Сначала выберите папку с сохраненной игрой!"));
    образец_ = std::string(Обрезать(текстПоиска));
    Ответ ответ;
    if (образец_.empty()) return ответ;
    if (!ФайлНаМесте(ответ)) return ответ;

    // Names are read from the file at every search, never kept: a name just written is found by its
    // new text. A pattern the game's code page cannot spell cannot occur in any name.
    if (const auto образец = ВCp1251(образец_)) {
        Просмотр просмотр(*файл_, БуферПоиска);
        std::string название;
        for (int i = текЗапись_; i < ЧислоЗаписей(); ++i) {
            const auto& позиция = записи_[static_cast<std::size_t>(i)];
            if (auto ошибка = ПрочестьНазвание(просмотр, позиция.Начало, название))
                return СбойФайла(ОшибкаЧтения(путьФайла_, ошибка, "Поиск прерван."));
            if (СодержитБезРегистра(название, *образец)) return Вывести(просмотр, i);
        }
    }
    ответ.Известить = Информация("Ничего не найдено");
    return ответ;
}

Ответ Редактор::Показать(std::int16_t индекс) {
    if (!ФайлОткрыт()) return Отказ(Информация("Сначала выберите папку с сохраненной игрой!"));
    if (индекс < 0 || индекс >= ЧислоЗаписей())
        return Отказ(Предупреждение("В файле нет вещи с номером " + ЧислоВТекст(индекс)));
    Ответ ответ;
    if (!ФайлНаМесте(ответ)) return ответ;
    Просмотр просмотр(*файл_, БуферОднойВещи);
    std::string название;
    if (auto ошибка = ПрочестьНазвание(просмотр, записи_[static_cast<std::size_t>(индекс)].Начало, название))
        return СбойФайла(ОшибкаЧтения(путьФайла_, ошибка, "Вещь не показана."));
    return Вывести(просмотр, индекс);
}

Ответ Редактор::Вывести(Просмотр& просмотр, int индекс) {
    Ответ ответ;
    const auto& позиция = записи_[static_cast<std::size_t>(индекс)];
    ОбразВещи образ;
    // The whole item is read before anything is shown, so a record cut short by the end of the file
    // shows nothing rather than half an item. A write compares these bytes with the file again.
    if (auto ошибка = ПрочестьОбраз(просмотр, индекс, позиция, образ))
        return СбойФайла(ОшибкаЧтения(путьФайла_, ошибка, "Вещь не показана."));
    ПоказВещи показ = ПоказатьОбраз(образ);
    значения_ = показ.Значения;
    толькоЧтение_ = показ.ТолькоЧтение;
    показанныйУрон_ = показ.ПоказанныйУрон;
    вид_ = показ.Вид;
    образ_ = std::move(образ);
    текЗапись_ = static_cast<std::int16_t>(индекс);
    найдено_ = true;
    показанная_ = static_cast<std::int16_t>(индекс);
    ответ.Вывести = std::move(показ.Вид);
    return ответ;
}

}  // namespace itemed
