#pragma once
// What the editor knows of one item record: the name field after `Начало` and the 24 parameter
// values after `Данные`, with the table that describes each value. The table names each field
// itself (`Ключ`); the window ties its boxes to the rows, the command line and JSON use the keys.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace itemed {

// Offsets from `Начало`.
inline constexpr int СмещениеДлиныНазвания = 0;  // one unsigned byte: the name length L
inline constexpr int СмещениеНазвания = 4;       // L bytes of Windows-1251 text

// The parameter block: bytes `Данные` + 0 .. `Данные` + 124.
inline constexpr int РазмерБлокаДанных = 125;

struct ПараметрВещи {
    std::string_view Имя;   // display name, used in messages
    std::int16_t Смещение;  // byte offset of the 4-byte little-endian value from `Данные`
    std::int32_t Максимум;  // a larger input is written as this value
    bool ДоступенПриНуле;   // false: the box is disabled when the stored value is 0
    std::string_view Ключ;  // the field's name: FIELD of the command line, key of the JSON output
};

inline constexpr int ЧислоПараметров = 24;
inline constexpr int РядМаксУрона = 1;  // holds the damage spread in the file
inline constexpr int РядМинУрона = 2;   // holds the damage base in the file

// Row order is the order of display, of checking and of writing.
inline constexpr std::array<ПараметрВещи, ЧислоПараметров> Параметры{{
    {"Доспех", 12, 9999, false, "Доспех"},
    {"Максимальный урон", 4, 9999, false, "МаксУрон"},
    {"Минимальный урон", 8, 9999, false, "МинУрон"},
    {"Количество гемм", 16, 5, true, "КолГемм"},
    {"Исходная прочность", 20, 9999, true, "НачПрочность"},
    {"Текущая прочность", 24, 9999, true, "ТекПрочность"},
    {"К жизни", 40, 9999, true, "Жизнь"},
    {"К магии", 44, 9999, true, "Магия"},
    {"К атаке", 48, 9999, true, "Атака"},
    {"К обороне", 52, 9999, true, "Оборона"},
    {"К обзору", 56, 9999, true, "Обзор"},
    {"К слуху", 60, 9999, true, "Слух"},
    {"Резист к молнии", 64, 9999, true, "Молния"},
    {"Резист к ядам", 68, 9999, true, "Яды"},
    {"Резист к огню", 72, 9999, true, "Огонь"},
    {"Резист к духам", 76, 9999, true, "Духи"},
    {"К силе", 109, 9999, true, "Сила"},
    {"К ловкости", 113, 9999, true, "Ловкость"},
    {"К интеллекту", 117, 9999, true, "Интеллект"},
    {"К телосложению", 121, 9999, true, "Телосложение"},
    {"Требуемая сила", 93, 255, true, "ТребСила"},
    {"Требуемая ловкость", 97, 255, true, "ТребЛовкость"},
    {"Требуемый интеллект", 101, 255, true, "ТребИнтеллект"},
    {"Требуемое телосложение", 105, 255, true, "ТребТелосложение"},
}};

// The row whose field is named `ключ`, if any.
constexpr std::optional<int> РядПоКлючу(std::string_view ключ) {
    for (int r = 0; r < ЧислоПараметров; ++r)
        if (Параметры[static_cast<std::size_t>(r)].Ключ == ключ) return r;
    return std::nullopt;
}

// Little-endian 32-bit field at `смещение` of the parameter block, as an unsigned value.
constexpr std::uint32_t ПрочестьЗначение(std::span<const std::uint8_t, РазмерБлокаДанных> блок, int смещение) {
    std::uint32_t v = 0;
    for (int j = 3; j >= 0; --j) v = v * 256u + блок[static_cast<std::size_t>(смещение + j)];
    return v;
}

constexpr void ЗаписатьЗначение(std::span<std::uint8_t, РазмерБлокаДанных> блок, int смещение, std::uint32_t v) {
    for (int j = 0; j < 4; ++j) {
        блок[static_cast<std::size_t>(смещение + j)] = static_cast<std::uint8_t>(v % 256u);
        v /= 256u;
    }
}

// The values the editor can show and write: 0 to 2147483647 (highest byte 0 to 127).
inline constexpr std::uint32_t НаибольшееЗначение = 2147483647u;

// Damage in the file: base = minimum - 1, spread = maximum - minimum + 1; both 0 mean no damage range.
struct Урон {
    std::int64_t Минимум = 0;
    std::int64_t Максимум = 0;
};

// Decodes stored base and spread (any 32-bit values) into the damage shown; the sums are exact in
// 64 bits, so a maximum past 2147483647 is shown whole.
constexpr Урон РаскрытьУрон(std::uint32_t основа, std::uint32_t разброс) {
    if (основа == 0 && разброс == 0) return {0, 0};
    return {static_cast<std::int64_t>(основа) + 1,
            static_cast<std::int64_t>(основа) + static_cast<std::int64_t>(разброс)};
}

struct ХранимыйУрон {
    std::uint32_t Основа = 0;
    std::uint32_t Разброс = 0;
};

// Encodes a checked damage range (0/0, or 1 <= minimum <= maximum <= 2147483647) for the file.
constexpr ХранимыйУрон СвернутьУрон(std::int32_t минимум, std::int32_t максимум) {
    if (минимум == 0 && максимум == 0) return {0, 0};
    const auto основа = static_cast<std::uint32_t>(минимум - 1);
    return {основа, static_cast<std::uint32_t>(максимум) - основа};
}

}  // namespace itemed
