#pragma once
// The steps of a write shared by the window's "Записать параметры" and by a batch of many items: what
// a display of an item's bytes gives, the check of the boxes' texts, the runs of bytes they become,
// and the guarded write of runs with a way back.

#include "editor.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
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

// What the boxes ask to store, checked: the fields as the file holds them (base and spread for the
// damage pair) and the name in the game's code page, if one was given.
struct ПравкаВещи {
    std::array<std::uint32_t, ЧислоПараметров> Значения{};
    std::optional<std::string> Название;
};

// A run of bytes to write: what the file held before, to put back if a later step fails.
struct УчастокЗаписи {
    std::int64_t Смещение = 0;  // 0-based
    std::vector<std::uint8_t> Было;
    std::vector<std::uint8_t> Станет;
};

// Checks the texts of the boxes of an item shown as `показ` by the window's rules. On a refusal
// `ответ` holds the message, the outcome and the box to focus, and the result is false; emptied
// boxes are refilled (`ответ.Дозаполнить`) either way.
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

// How a guarded write went.
struct ИтогЗаписи {
    ОшибкаВВ Ошибка;           // the first failed write, or the failed flush after them
    bool ЗаписиПрошли = true;  // every run was written; the flush failed
    ОшибкаВВ ОшибкаВозврата;   // putting the runs back failed too
    std::size_t Записано = 0;  // runs written before the failure
    // The journal could not be written (nothing was written then) or removed (the runs were put back).
    ОшибкаВВ ОшибкаЖурнала;
    // After the flush the path named another file than the one written (the game saved meanwhile):
    // the runs were put back into the file written, which is no longer the save.
    bool Заменен = false;
    // Nothing of the write stays: not begun, or put back whole.
    bool Прежний() const { return (Ошибка || ОшибкаЖурнала || Заменен) && !ОшибкаВозврата; }
    bool Удалась() const { return !Ошибка && !ОшибкаЖурнала && !Заменен; }
};

// What guards a write besides putting the runs back on a failure.
struct ЗащитаЗаписи {
    // The rollback journal, kept while the runs are written: empty, none (the window keeps no file of
    // its own).
    std::filesystem::path Журнал;
    std::string ПутьФайла;  // the save as the user named it, recorded in the journal
};

// Writes the runs in order and flushes once; with a journal, their old bytes are made durable there
// first and the journal is removed last. After the flush the path must still name the file written.
// On a failure every run that may have been touched, the failing one included (a short write may have
// changed part of it), is put back, latest first, and flushed.
ИтогЗаписи ЗаписатьСВозвратом(ИсточникБайтов& источник, std::span<const УчастокЗаписи> участки,
                              const ЗащитаЗаписи& защита = {});

// The first lines of the message for a write that failed: what failed, where and why.
std::vector<std::string> СтрокиСбояЗаписи(const ИтогЗаписи& итог, const std::string& путь,
                                          const ЗащитаЗаписи& защита);

// Whether the path of `источник` still names the very file it has open (device and index); a source
// without an identity always does.
bool ПутьНаТотЖеФайл(const ИсточникБайтов& источник);

}  // namespace itemed
