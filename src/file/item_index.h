#pragma once
// The index of the item records: for each item numbered 521 upward, the positions just after the
// first and the third occurrence of its marker "__G<number>".

#include "byte_source.h"

#include <cstdint>
#include <span>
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

// Told of the items as the scan meets them, while their bytes pass through its window, so that a
// caller that wants the items' bytes too needs no second pass over the file. An item told of may
// still be left out of the index (its second or third marker missing, or cut off after an item
// whose third marker ends the file); the index decides.
class НаблюдательИндекса {
public:
    virtual ~НаблюдательИндекса() = default;
    // The first marker of item `индекс` (number 521 + индекс) ends just before the 0-based `конец`:
    // the record begins there. Items are told in index order.
    virtual void Первая(int индекс, std::int64_t конец) = 0;
    // Its third marker ends just before `конец`: the parameter block begins there.
    virtual void Третья(int индекс, std::int64_t конец) = 0;
    // The bytes at the 0-based `начало` the scan holds, after the markers among them were told. The
    // windows follow each other and may overlap by a few bytes; together they cover every byte the
    // scan read. A scan that ends early (its items settled) leaves the rest of the file unread.
    virtual void Окно(std::int64_t начало, std::span<const std::uint8_t> байты) = 0;
};

// Scans the whole data source. The first search starts at the first byte of the first "__G521";
// each item's marker is looked for from the end of the previous item's second occurrence. An item
// whose second or third marker is missing is not indexed and the scan ends there; the scan ends
// after item 32767 and never forms a position past 2147483647.
// One forward pass with one buffer: every byte is read once, in order, whatever the layout.
// `размерБуфера` is the read window of the scan; tests pass a small one to make it move often.
ИтогИндекса Индексировать(ИсточникБайтов& источник, std::size_t размерБуфера = std::size_t{1} << 20,
                          НаблюдательИндекса* наблюдатель = nullptr);

}  // namespace itemed
