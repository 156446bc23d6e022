// Finding an item by a fragment of its name, and showing it.

#include "editor.h"

#include "editor_detail.h"

#include <algorithm>

namespace itemed {

using namespace детали;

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
            if (СодержитБезРегистра(название, *образец)) return Вывести(просмотр, i, название);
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
    return Вывести(просмотр, индекс, название);
}

Ответ Редактор::Вывести(Просмотр& просмотр, int индекс, const std::string& название) {
    Ответ ответ;
    const auto& позиция = записи_[static_cast<std::size_t>(индекс)];
    ОбразВещи образ;
    // The whole item is read before anything is shown, so a record cut short by the end of the file
    // shows nothing rather than half an item. A write compares these bytes with the file again.
    if (auto ошибка = ПрочестьОбраз(просмотр, индекс, позиция, образ))
        return СбойФайла(ОшибкаЧтения(путьФайла_, ошибка, "Вещь не показана."));
    std::array<std::uint8_t, РазмерБлокаДанных> блок{};
    std::copy_n(образ.Блок.begin(), блок.size(), блок.begin());

    ВидВещи вид;
    вид.Название = ИзCp1251(Обрезать(название));
    вид.МаксДлинаНазвания = static_cast<int>(название.size());
    std::array<std::uint32_t, ЧислоПараметров> значения{};
    std::array<bool, ЧислоПараметров> толькоЧтение{};
    for (std::size_t r = 0; r < Параметры.size(); ++r) {
        const std::uint32_t v = ПрочестьЗначение(блок, Параметры[r].Смещение);
        значения[r] = v;
        // A field with its highest bit set is not a value this editor can form; it is shown as stored
        // and never written back, so the game keeps whatever it meant by it.
        толькоЧтение[r] = v > НаибольшееЗначение;
        вид.Поля[r] = {ЧислоВТекст(v), v != 0 || Параметры[r].ДоступенПриНуле, толькоЧтение[r]};
    }

    Урон урон{};
    const std::uint32_t основа = значения[СтрокаМинУрона];
    const std::uint32_t разброс = значения[СтрокаМаксУрона];
    if (основа != 0 || разброс != 0) {
        auto& мин = вид.Поля[СтрокаМинУрона];
        auto& макс = вид.Поля[СтрокаМаксУрона];
        мин.Доступно = макс.Доступно = true;
        // The boxes show the damage, decoded, whatever the stored fields hold.
        const Урон показан = РаскрытьУрон(основа, разброс);
        мин.Текст = ЧислоВТекст(показан.Минимум);
        макс.Текст = ЧислоВТекст(показан.Максимум);
        if (толькоЧтение[СтрокаМинУрона] || толькоЧтение[СтрокаМаксУрона] || основа == НаибольшееЗначение) {
            // The pair is one quantity: a minimum the editor cannot form (past 2147483647) or half of
            // a pair kept as stored would make the other half meaningless to edit.
            мин.ТолькоЧтение = макс.ТолькоЧтение = true;
            толькоЧтение[СтрокаМинУрона] = толькоЧтение[СтрокаМаксУрона] = true;
        } else {
            урон = показан;
        }
    }

    значения_ = значения;
    толькоЧтение_ = толькоЧтение;
    показанныйУрон_ = урон;
    образ_ = std::move(образ);
    текЗапись_ = static_cast<std::int16_t>(индекс);
    найдено_ = true;
    показанная_ = static_cast<std::int16_t>(индекс);
    ответ.Вывести = std::move(вид);
    return ответ;
}

}  // namespace itemed
