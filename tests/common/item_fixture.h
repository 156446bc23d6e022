#pragma once
// Builds item files for tests: each item is its marker, the record (name length, three unused bytes,
// the name), the marker again, a few bytes, the marker a third time and the 125-byte parameter block.
// Bytes the editor must never write are filled with 0xA5, so a stray write shows in a comparison.

#include "file/item_index.h"
#include "file/record.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace itemed::test {

// The rows of the parameter table by their fields' names: a test names the field it means, so a row
// inserted into the table moves no value a test stores or expects.
namespace Ряд {
inline constexpr int Доспех = *РядПоКлючу("Доспех");
inline constexpr int МаксУрон = *РядПоКлючу("МаксУрон");
inline constexpr int МинУрон = *РядПоКлючу("МинУрон");
inline constexpr int КолГемм = *РядПоКлючу("КолГемм");
inline constexpr int НачПрочность = *РядПоКлючу("НачПрочность");
inline constexpr int ТекПрочность = *РядПоКлючу("ТекПрочность");
inline constexpr int Жизнь = *РядПоКлючу("Жизнь");
inline constexpr int Магия = *РядПоКлючу("Магия");
inline constexpr int Атака = *РядПоКлючу("Атака");
inline constexpr int Оборона = *РядПоКлючу("Оборона");
inline constexpr int Обзор = *РядПоКлючу("Обзор");
inline constexpr int Слух = *РядПоКлючу("Слух");
inline constexpr int Молния = *РядПоКлючу("Молния");
inline constexpr int Яды = *РядПоКлючу("Яды");
inline constexpr int Огонь = *РядПоКлючу("Огонь");
inline constexpr int Духи = *РядПоКлючу("Духи");
inline constexpr int Сила = *РядПоКлючу("Сила");
inline constexpr int Ловкость = *РядПоКлючу("Ловкость");
inline constexpr int Интеллект = *РядПоКлючу("Интеллект");
inline constexpr int Телосложение = *РядПоКлючу("Телосложение");
inline constexpr int ТребСила = *РядПоКлючу("ТребСила");
inline constexpr int ТребЛовкость = *РядПоКлючу("ТребЛовкость");
inline constexpr int ТребИнтеллект = *РядПоКлючу("ТребИнтеллект");
inline constexpr int ТребТелосложение = *РядПоКлючу("ТребТелосложение");
}  // namespace Ряд

struct ВещьДляФайла {
    std::string Название;    // Windows-1251 bytes, stored as they are
    int ДлинаНазвания = -1;  // the length byte; -1: the size of Название (padded with spaces if larger)
    std::array<std::uint32_t, ЧислоПараметров> Значения{};  // stored fields in row order
    int ЧислоМеток = 3;                                     // how often the marker is written (1..3)
    int Номер = 0;                                          // item number; 0: 521 + position in the list

    // Stores damage min..max as base and spread (0/0 for no damage range).
    ВещьДляФайла& СУроном(std::uint32_t минимум, std::uint32_t максимум);
    ВещьДляФайла& С(int строка, std::uint32_t значение);
};

struct СобранныйФайл {
    std::vector<std::uint8_t> Байты;
    std::vector<ПозицияВещи> Позиции;  // expected Начало/Данные of every item written three times
};

// `пролог` bytes go before the first item (file header stand-in).
СобранныйФайл СобратьФайл(const std::vector<ВещьДляФайла>& вещи, std::size_t пролог = 16);

// A fresh folder under the temporary folder, removed with everything in it at the end of the test.
class ВременнаяПапка {
public:
    ВременнаяПапка();
    ~ВременнаяПапка();
    ВременнаяПапка(const ВременнаяПапка&) = delete;
    ВременнаяПапка& operator=(const ВременнаяПапка&) = delete;
    const std::filesystem::path& Путь() const { return путь_; }
    std::string Строка() const;  // UTF-8

    // Writes `байты` to <папка>/items.000 and returns the file's path.
    std::string ЗаписатьВещи(const std::vector<std::uint8_t>& байты) const;

private:
    std::filesystem::path путь_;
};

// Writes `байты` as the whole file at `путь` (made or cut to size); throws when the file cannot be
// written.
void ЗаписатьФайл(const std::filesystem::path& путь, const std::vector<std::uint8_t>& байты);

// The whole file at `путь` (UTF-8), in one read; nothing for a file that cannot be opened.
std::vector<std::uint8_t> ПрочестьВесьФайл(const std::string& путь);

}  // namespace itemed::test
