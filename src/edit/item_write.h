#pragma once
// The steps of a write shared by the window's "Записать параметры" and by a batch of many items: what
// a display of an item's bytes gives, the check of the boxes' texts and the runs of bytes they become.
// The guarded write of the runs, with a way back, is the backup room's (backup/guarded_write.h): a
// restore writes through it too.

#include "editor.h"
#include "backup/guarded_write.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace itemed {

// What the display of an item's bytes gives: the boxes, and what a write of those boxes needs.
struct ПоказВещи {
    ВидВещи Вид;
    std::array<std::uint32_t, ЧислоПараметров> Значения{};  // stored fields, row order
    std::array<bool, ЧислоПараметров> ТолькоЧтение{};       // never written
    Урон ПоказанныйУрон{};  // the damage the boxes were given (0/0 when the pair is kept as stored)
};

// The item as the window shows it, from its bytes.
ПоказВещи ПоказатьОбраз(const ОбразВещи& образ);
// The same into `показ`, every part of it set anew; its strings' room is kept (many items, one `показ`).
void ПоказатьОбраз(const ОбразВещи& образ, ПоказВещи& показ);
// The boxes that show otherwise in the displays of two items' bytes, found from the stored values
// alone where that is enough, with no display made: each is handed to `отдать` (row, value in `а`,
// value in `б`; false: stop). False when it is not enough (the name fields or the damage pair
// differ): compare `ПоказатьОбраз` of both then.
bool РазличияПоЗначениям(const ОбразВещи& а, const ОбразВещи& б,
                         const std::function<bool(int ряд, std::uint32_t было, std::uint32_t стало)>& отдать);

// What the boxes ask to store, checked: the fields as the file holds them (base and spread for the
// damage pair) and the name in the game's code page, if one was given.
struct ПравкаВещи {
    std::array<std::uint32_t, ЧислоПараметров> Значения{};
    std::optional<std::string> Название;
};

// What a box of the item shown as `вид` cannot take, however the text reaches it (typed into the
// window, given to `set`, a cell of `apply`'s sheet): any value but the shown one in a disabled or
// read-only box (an empty text, which keeps the value, and the same number spelt otherwise, "0.0" for
// "0", are the shown one), and a name longer than the name field. `строка` is a row of `Параметры`
// or РядНазвания. The words of the refusal, or nothing when the box takes the text.
std::optional<std::string> ПроверитьПоле(const ВидВещи& вид, int ряд, std::string_view текст);

// The first box of `тексты` that `ПроверитьПоле` refuses (the name box first, then the rows in order).
struct ОтказПоля {
    int Ряд = РядНазвания;
    std::string Причина;
};
std::optional<ОтказПоля> ПроверитьПоля(const ВидВещи& вид, const ТекстыПолей& тексты);

// Checks the texts of the boxes of an item shown as `показ` by the window's rules, `ПроверитьПоля`
// first; a disabled box that passes it holds its shown value. On a refusal `ответ` holds the
// message, the outcome and the box to focus, and the result is false; emptied boxes are refilled
// (`ответ.Дозаполнить`) either way.
bool ПроверитьТексты(const ТекстыПолей& тексты, const ПоказВещи& показ, const ЧисловойФормат& формат,
                     ПравкаВещи& правка, Ответ& ответ);

// The rows whose value a write of these texts cuts to the row's limit.
std::vector<int> СрезанныеЗначения(const ТекстыПолей& тексты, const ВидВещи& вид);

// The bytes the item read as `образ` holds after a checked edit.
void СформироватьОбраз(const ПравкаВещи& правка, const ПоказВещи& показ, const ОбразВещи& образ,
                       ОбразВещи& станет);

// The runs the window writes for a checked edit of the item at `позиция` read as `образ`, and the
// bytes the item then holds (`станет`).
std::vector<УчастокЗаписи> СформироватьУчастки(const ПравкаВещи& правка, const ПоказВещи& показ,
                                               const ПозицияВещи& позиция, const ОбразВещи& образ,
                                               ОбразВещи& станет);

}  // namespace itemed
