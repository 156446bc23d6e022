#pragma once
// Byte-string search and string read over the item file, with 1-based 32-bit positions.
// A Просмотр reads through one bounded buffer that lives for one user action: never one system
// call per byte, never the whole file. What it returns reflects the bytes on disk when read.

#include "byte_source.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace itemed {

// Positions are 1-based and 32-bit: the last byte a position can name is at 2147483647, and a
// result is at most 2147483647, so bytes beyond position 2147483646 of a larger file are not searched.
inline constexpr std::int32_t НаибольшаяПозиция = 2147483647;

struct ИтогПоиска {
    // Found: the position just after the first occurrence that starts at Адрес or later.
    // Not found: the position at which the search stopped (one past the last byte searched).
    std::int32_t Позиция = 0;
    bool Найдено = false;
    ОшибкаВВ Ошибка;  // a failed read: Найдено is false
};

class Просмотр {
public:
    explicit Просмотр(ИсточникБайтов& источник, std::size_t размерБуфера = std::size_t{1} << 20);

    // First occurrence of the bytes of `Строка` (case matters, no special characters) starting at
    // `Адрес` (>= 1) or later. An empty `Строка` is found at `Адрес`. A start past the end is not found.
    // An occurrence that ends at the last byte is found (result: size + 1).
    ИтогПоиска НайтиСтроку(std::int32_t Адрес, std::string_view Строка);

    // Exactly `Длина` bytes starting at `Адрес` into `Строка` (empty when Длина <= 0). Bytes past the
    // end of the file are an error with code КодЗаКонцомФайла, and `Строка` is then empty.
    ОшибкаВВ ПрочестьСтроку(std::int32_t Адрес, std::int32_t Длина, std::string& Строка);

private:
    ОшибкаВВ УзнатьРазмер();
    // Makes буфер_ start at the 0-based `от`, keeping what it already holds from there on, and reads
    // after that as much as fits, never past `предел`. `прибавилось`: some byte was read.
    ОшибкаВВ Подгрузить(std::int64_t от, std::int64_t предел, bool& прибавилось);

    ИсточникБайтов& источник_;
    std::vector<std::uint8_t> буфер_;
    std::int64_t начало_ = 0;    // 0-based file offset of буфер_[0]
    std::size_t заполнено_ = 0;  // valid bytes in буфер_
    std::int64_t размер_ = -1;   // file size, read once per Просмотр
};

}  // namespace itemed
