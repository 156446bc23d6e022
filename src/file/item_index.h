#pragma once
// The index of the item records: for each item numbered 521 upward, the positions just after the
// first and the third occurrence of its marker "__G<number>".

#include "byte_source.h"

#include <cstdint>
#include <string>
#include <vector>

namespace itemed {

struct ПозицияВещи {
    std::int32_t Начало = 0;  // just after the first marker: the record proper begins here
    std::int32_t Данные = 0;  // just after the third marker: the base of the parameter values
    bool operator==(const ПозицияВещи&) const = default;
};

inline constexpr int НомерПервойВещи = 521;
inline constexpr int НомерПоследнейВещи = 32767;  // item numbers are 16-bit

struct ИтогИндекса {
    bool Поврежден = false;           // no "__G521" in the file at all
    std::vector<ПозицияВещи> Записи;  // entries 0..ЧислоЗаписей-1, item 521 + k at index k
    ОшибкаВВ Ошибка;                  // a read failed: nothing of the index may be used
};

// Marker text of item number `номер`: "__G" and the decimal number.
std::string Метка(int номер);

// Scans the whole data source. The first search starts at the first byte of the first "__G521";
// each item's marker is looked for from the end of the previous item's second occurrence. An item
// whose second or third marker is missing is not indexed and the scan ends there; the scan ends
// after item 32767 and never forms a position past 2147483647.
// One forward pass with one buffer: every byte is read once, in order, whatever the layout.
// `размерБуфера` is the read window of the scan; tests pass a small one to make it move often.
ИтогИндекса Индексировать(ИсточникБайтов& источник, std::size_t размерБуфера = std::size_t{1} << 20);

}  // namespace itemed
