#pragma once
// String reads over the item file, with 1-based 32-bit positions. A Просмотр reads through one
// bounded buffer that lives for one user action: never one system call per byte, never the whole
// file. What it returns reflects the bytes on disk when read. (The byte-string search that once ran
// over it, the chain of searches the index was built with, is the tests' reference now:
// tests/common/string_search.h.)

#include "byte_source.h"

#include <cstdint>
#include <string>
#include <vector>

namespace itemed {

// Positions are 1-based and 32-bit: the last byte a position can name is at 2147483647, and a
// result is at most 2147483647, so bytes beyond position 2147483646 of a larger file are not searched.
inline constexpr std::int32_t НаибольшаяПозиция = 2147483647;

// The one rule for bytes of a record that may lie beyond the file, for the display, the reader of
// many items and the reads here: 0 when the `длина` bytes at the 0-based `от` of a file of `размер`
// bytes can be read, otherwise the code a read reports before reading anything. The end of the file
// is tested first, so that a file too short to hold them says so, and only one that reaches that far
// is told that no 32-bit position names them.
int ПроверитьУчасток(std::int64_t от, std::int64_t длина, std::int64_t размер);

class Просмотр {
public:
    explicit Просмотр(ИсточникБайтов& источник, std::size_t размерБуфера = std::size_t{1} << 20);

    // Exactly `Длина` bytes starting at `Адрес` into `Строка` (empty when Длина <= 0). Bytes past the
    // end of the file are an error with code КодЗаКонцомФайла, and `Строка` is then empty.
    ОшибкаВВ ПрочестьСтроку(std::int32_t Адрес, std::int32_t Длина, std::string& Строка);
    // The same for the 0-based 64-bit `от`, which may lie outside the file or beyond the positions
    // (`ПроверитьУчасток`); `длина` <= 0 reads nothing.
    ОшибкаВВ ПрочестьУчасток(std::int64_t от, std::int64_t длина, std::string& куда);

protected:  // the buffer, for a reader that walks the file through it (the tests' reference search)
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
