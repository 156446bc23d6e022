#pragma once
// An item file opened and indexed: the one step the editor, diff, a restore and the saves walk take
// before they look at a file's items. How it went is told by steps, and each caller words its own
// messages from that.

#include "byte_source.h"
#include "item_index.h"
#include "item_reader.h"
#include "outcome.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace itemed {

// Where opening and indexing stopped.
enum class СбойОткрытия : std::uint8_t {
    Нет,
    Открытие,     // the file did not open: `Ошибка`
    Чтение,       // a read of the index scan failed: `Ошибка`, and no index
    НеФайлВещей,  // no "__G521" in the file at all
};

struct ФайлСИндексом {
    СбойОткрытия Сбой = СбойОткрытия::Нет;
    ОшибкаВВ Ошибка;
    std::unique_ptr<ИсточникБайтов> Источник;  // null when it did not open
    std::vector<ПозицияВещи> Позиции;          // the index, once the scan went through
    std::unique_ptr<СъемкаВещей> Вещи;         // the items' bytes the scan took, when asked for
};

// How the file is opened, and what the scan takes besides the index.
struct КакОткрыть {
    ОткрытиеФайла Открытие;  // empty: for reading only (`ФайлВещей::ОткрытьДляЧтения`)
    bool ВзятьВещи = false;  // the items' bytes are taken during the scan (`ФайлСИндексом::Вещи`)
    ПриемВещи Принять;       // ... and each handed on as soon as it is in, instead of kept
};

ФайлСИндексом ОткрытьИИндексировать(const std::string& путь, const КакОткрыть& как = {});

// The two halves of it, for a caller that looks at the open file before the scan (a backup's
// checksum is tested before its index): the open alone, then the index of what it opened.
ФайлСИндексом ОткрытьФайлВещей(const std::string& путь, const ОткрытиеФайла& открытие = {});
void ИндексироватьФайл(ФайлСИндексом& файл, const КакОткрыть& как = {});
// The end of `ИндексироватьФайл`, for a caller that ran `Индексировать` with an observer of its own
// (one that hands the scan on to `файл.Вещи`): the index or where the scan stopped, and the items
// not handed on yet.
void ЗакончитьИндекс(ФайлСИндексом& файл, ИтогИндекса индекс);

}  // namespace itemed
