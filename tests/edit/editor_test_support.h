#pragma once
// What the editor model's tests share: a game folder with a built items.000 and an editor on it, the
// bytes a write may change, and a file whose writes or flush fail on request.

#include "common/code_page.h"
#include "common/failing_source.h"
#include "common/item_fixture.h"
#include "edit/editor.h"
#include "file/item_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace itemed::test {

inline std::uint32_t ПолеВФайле(const std::vector<std::uint8_t>& файл, const ПозицияВещи& вещь, int строка) {
    const std::size_t начало =
        static_cast<std::size_t>(вещь.Данные - 1 + Параметры[static_cast<std::size_t>(строка)].Смещение);
    std::uint32_t v = 0;
    for (int j = 3; j >= 0; --j) v = v * 256u + файл.at(начало + static_cast<std::size_t>(j));
    return v;
}

inline std::string НазваниеВФайле(const std::vector<std::uint8_t>& файл, const ПозицияВещи& вещь) {
    const std::size_t начало = static_cast<std::size_t>(вещь.Начало - 1);
    const std::size_t L = файл.at(начало);
    return {файл.begin() + static_cast<std::ptrdiff_t>(начало + 4),
            файл.begin() + static_cast<std::ptrdiff_t>(начало + 4 + L)};
}

// 0-based offsets of the bytes a write of `вещь` may change: its name field and its 24 value fields.
inline std::set<std::size_t> БайтыВещи(const std::vector<std::uint8_t>& файл, const ПозицияВещи& вещь) {
    std::set<std::size_t> итог;
    const std::size_t начало = static_cast<std::size_t>(вещь.Начало - 1);
    for (std::size_t i = 0; i < файл.at(начало); ++i) итог.insert(начало + 4 + i);
    for (const auto& п : Параметры)
        for (int j = 0; j < 4; ++j) итог.insert(static_cast<std::size_t>(вещь.Данные - 1 + п.Смещение + j));
    return итог;
}

inline std::set<std::size_t> ИзменившиесяБайты(const std::vector<std::uint8_t>& было,
                                               const std::vector<std::uint8_t>& стало) {
    EXPECT_EQ(было.size(), стало.size());
    std::set<std::size_t> итог;
    for (std::size_t i = 0; i < std::min(было.size(), стало.size()); ++i)
        if (было[i] != стало[i]) итог.insert(i);
    return итог;
}

// A folder holding one saved game, and an editor that has opened it.
struct Игра {
    explicit Игра(const std::vector<ВещьДляФайла>& вещи, ОткрытиеФайла открытие = {}, ЧисловойФормат формат = {})
        : Файл(СобратьФайл(вещи)),
          Путь(Папка.ЗаписатьВещи(Файл.Байты)),
          Редактор(std::move(формат), std::move(открытие)) {}

    ВременнаяПапка Папка;
    СобранныйФайл Файл;
    std::string Путь;
    itemed::Редактор Редактор;

    Ответ Открыть() { return Редактор.ВыбратьПапку(Папка.Строка()); }
    std::vector<std::uint8_t> Байты() const { return ПрочестьВесьФайл(Путь); }
    // Opens the game and shows item `индекс`; the texts are what the window's boxes then hold.
    ТекстыПолей Показать(std::int16_t индекс) {
        if (!Редактор.ФайлОткрыт()) {
            EXPECT_EQ(Открыть().Итог, Исход::Готово);
        }
        const Ответ ответ = Редактор.Показать(индекс);
        EXPECT_TRUE(ответ.Вывести.has_value()) << (ответ.Известить ? ответ.Известить->Текст("\n") : "");
        return ответ.Вывести ? ТекстыВида(*ответ.Вывести) : ТекстыПолей{};
    }
};

}  // namespace itemed::test
