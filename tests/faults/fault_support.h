#pragma once
// What the fault tests share: a small game with a name worth searching for, and an editor whose file
// goes through a failing source.

#include "common/code_page.h"
#include "common/failing_source.h"
#include "common/item_fixture.h"
#include "edit/editor.h"

#include <memory>
#include <string>
#include <vector>

namespace itemed::test {

// Three items with Cyrillic names and values; the second is the one searched for, shown and written.
inline std::vector<ВещьДляФайла> МечКольчугаЩит() {
    std::vector<ВещьДляФайла> вещи(3);
    вещи[0].Название = Cp("Меч длинный");
    вещи[0].СУроном(5, 12).С(Ряд::НачПрочность, 40).С(Ряд::ТекПрочность, 35).С(Ряд::Атака, 7);
    вещи[1].Название = Cp("Кольчуга");
    вещи[1].ДлинаНазвания = 12;
    вещи[1]
        .С(Ряд::Доспех, 30)
        .С(Ряд::НачПрочность, 60)
        .С(Ряд::ТекПрочность, 55)
        .С(Ряд::Сила, 3)
        .С(Ряд::ТребСила, 40);
    вещи[2].Название = Cp("Щит");
    вещи[2].С(Ряд::Доспех, 12);
    return вещи;
}

// An editor whose every file is wrapped in a СбойныйИсточник driven by `План`.
struct РедакторСоСбоями {
    std::shared_ptr<ПланСбоев> План = std::make_shared<ПланСбоев>();
    Редактор Ред{ЧисловойФормат{}, ОткрытиеСоСбоями(План)};
};

// The texts of the boxes after the user renamed the shown item and changed a few values.
inline ТекстыПолей Правка(const ВидВещи& вид) {
    ТекстыПолей т;
    т.Название = "Кираса";
    for (std::size_t r = 0; r < вид.Поля.size(); ++r) т.Значения[r] = вид.Поля[r].Текст;
    т.Значения[Ряд::Доспех] = "45";
    т.Значения[Ряд::НачПрочность] = "70";
    т.Значения[Ряд::Сила] = "4";
    return т;
}

// Where two files part, for a failure message that does not print megabytes.
inline std::string ПерваяРазница(const std::vector<std::uint8_t>& а, const std::vector<std::uint8_t>& б) {
    if (а.size() != б.size()) return "sizes " + std::to_string(а.size()) + " and " + std::to_string(б.size());
    for (std::size_t i = 0; i < а.size(); ++i)
        if (а[i] != б[i]) return "first difference at byte " + std::to_string(i);
    return "equal";
}

}  // namespace itemed::test
