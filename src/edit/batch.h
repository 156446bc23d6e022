#pragma once
// Many items changed at once from a sheet: every row read and checked by the rules of "Записать
// параметры" first, and written only when no row is refused, all or nothing.

#include "editor.h"
#include "file/item_reader.h"
#include "sheet/sheet.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace itemed {

// A change of one box, as the window would show it before and after.
struct РазличиеВещи {
    int Индекс = 0;
    std::string Поле;  // "name" or a field's name
    std::string Было;
    std::string Стало;
};

// An item a sheet changes: its bytes as read, and as they are to be. The boxes it shows otherwise
// are worked out again when they are printed (`Различия`): a sheet of every item keeps no texts.
struct ИзменениеВещи {
    int Индекс = 0;
    int ЧислоРазличий = 0;  // how many boxes the change shows otherwise
    ОбразВещи Было;
    ОбразВещи Станет;
};

// A row the rules refuse: where it is, which box, and why (the window's message).
struct ОтказСтроки {
    int Строка = 0;    // the line of the sheet
    int Индекс = -1;   // the item, when the row names one
    std::string Поле;  // "index", "number", "name" or a field's name
    std::string Причина;
};

// A value above its box's limit, written as the limit, as the window writes it.
struct СрезЗначения {
    int Индекс = 0;
    int Ряд = 0;       // row of `Параметры`
    std::string Было;  // the text asked for
    std::string Стало;
};

// The fingerprint `dump` gives an item: 64 bits of a hash (FNV-1a) of its marker, name field and
// parameter block, as 16 letters a-p, which no spreadsheet program takes for a number or a date.
std::string ОтпечатокВещи(const ОбразВещи& образ);
inline constexpr std::size_t ДлинаОтпечатка = 16;

// The refusals, and the values cut to their limits, a check keeps: the first ones; the rest are only
// counted.
inline constexpr std::size_t ХранимыхОтказов = 20;

// What the check of a sheet found.
struct ПроверкаЛиста {
    std::vector<ИзменениеВещи> Изменения;  // ascending index; rows equal to their items left out
    std::vector<ОтказСтроки> Отказы;  // the first `ХранимыхОтказов` by line, in the order of the sheet
    std::size_t ВсегоОтказов = 0;     // every refused row, those left out of `Отказы` too
    std::size_t ИзменилисьНаДиске = 0;             // rows refused because their item's bytes are no longer the
                                                   // ones their fingerprint was taken from
    std::vector<СрезЗначения> Срезы;               // the first `ХранимыхОтказов` by index and box
    std::size_t ВсегоСрезов = 0;                   // every value cut, those left out of `Срезы` too
    std::optional<ОшибкаЛиста> ОшибкаЧтенияЛиста;  // the sheet itself cannot be read
    std::optional<Ответ> ОшибкаФайла;              // the item file could not be read (its message)
};

// The boxes of two displays of one item that differ, the name first, then the table's rows.
std::vector<РазличиеВещи> Различия(int индекс, const ВидВещи& а, const ВидВещи& б);
// The boxes a change shows otherwise, as the window would show the item before and after.
std::vector<РазличиеВещи> Различия(const ИзменениеВещи& изменение);

}  // namespace itemed
