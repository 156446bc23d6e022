#pragma once
// What the editor knows of one item record: the name field after `Начало` and the 24 parameter
// values after `Данные`, with the table that ties each value to its box.

#include <array>
#include <cstdint>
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
    std::string_view Поле;  // object name of the box in the main window
};

inline constexpr int ЧислоПараметров = 24;
inline constexpr int СтрокаМаксУрона = 1;  // holds the damage spread in the file
inline constexpr int СтрокаМинУрона = 2;   // holds the damage base in the file

// Row order is the order of display, of checking and of writing.
inline constexpr std::array<ПараметрВещи, ЧислоПараметров> Параметры{{
    {"Доспех", 12, 9999, false, "tbДоспех"},
    {"Максимальный урон", 4, 9999, false, "tbМаксУрон"},
    {"Минимальный урон", 8, 9999, false, "tbМинУрон"},
    {"Количество гемм", 16, 5, true, "tbКолГемм"},
    {"Исходная прочность", 20, 9999, true, "tbНачПрочность"},
    {"Текущая прочность", 24, 9999, true, "tbТекПрочность"},
    {"К жизни", 40, 9999, true, "tbЖизнь"},
    {"К магии", 44, 9999, true, "tbМагия"},
    {"К атаке", 48, 9999, true, "tbАтака"},
    {"К обороне", 52, 9999, true, "tbОборона"},
    {"К обзору", 56, 9999, true, "tbОбзор"},
    {"К слуху", 60, 9999, true, "tbСлух"},
    {"Резист к молнии", 64, 9999, true, "tbМолния"},
    {"Резист к ядам", 68, 9999, true, "tbЯды"},
    {"Резист к огню", 72, 9999, true, "tbОгонь"},
    {"Резист к духам", 76, 9999, true, "tbДухи"},
    {"К силе", 109, 9999, true, "tbСила"},
    {"К ловкости", 113, 9999, true, "tbЛовкость"},
    {"К интеллекту", 117, 9999, true, "tbИнтеллект"},
    {"К телосложению", 121, 9999, true, "tbТелосложение"},
    {"Требуемая сила", 93, 255, true, "tbТребСила"},
    {"Требуемая ловкость", 97, 255, true, "tbТребЛовкость"},
    {"Требуемый интеллект", 101, 255, true, "tbТребИнтеллект"},
    {"Требуемое телосложение", 105, 255, true, "tbТребТелосложение"},
}};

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
