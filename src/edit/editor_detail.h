#pragma once
// Helpers shared by the sources of the editor model; not part of its interface.

#include "editor.h"
#include "file/search.h"

#include <cstdint>
#include <string>

namespace itemed::детали {

inline Сообщение Информация(std::string текст) { return {{std::move(текст)}, Значок::Информация}; }
inline Сообщение Предупреждение(std::string текст) { return {{std::move(текст)}, Значок::Предупреждение}; }
inline Сообщение Ошибка(std::string текст) { return {{std::move(текст)}, Значок::Ошибка}; }
inline Сообщение Предупреждение(std::vector<std::string> строки) {
    return {std::move(строки), Значок::Предупреждение};
}
inline Сообщение Ошибка(std::vector<std::string> строки) { return {std::move(строки), Значок::Ошибка}; }

// An answer that is only a message and how the action ended.
inline Ответ Ответить(Исход итог, Сообщение сообщение) {
    Ответ ответ;
    ответ.Итог = итог;
    ответ.Известить = std::move(сообщение);
    return ответ;
}
inline Ответ Отказ(Сообщение сообщение) { return Ответить(Исход::Отказ, std::move(сообщение)); }
inline Ответ СбойФайла(Сообщение сообщение) { return Ответить(Исход::ОшибкаФайла, std::move(сообщение)); }

// The system's reason in words, never empty, so that a message never ends in a bare colon.
std::string Причина(const ОшибкаВВ& ошибка);

// A read failure reported to the user: the file, the reason and what it means for the action.
Сообщение ОшибкаЧтения(const std::string& путь, const ОшибкаВВ& ошибка, std::string_view последствие = {});

// `длина` bytes at the 1-based 64-bit `позиция`, refused as `ПроверитьУчасток` refuses them, so
// that the display and the reader of many items give one item the same error.
ОшибкаВВ ПрочестьУчасток(Просмотр& просмотр, std::int64_t позиция, std::int64_t длина, std::string& куда);

// The name of the item whose record begins at `начало`: its length byte, then that many bytes.
ОшибкаВВ ПрочестьНазвание(Просмотр& просмотр, std::int32_t начало, std::string& название);

// The marker, the name field and the block of the item at `индекс` of the index.
ОшибкаВВ ПрочестьОбраз(Просмотр& просмотр, int индекс, const ПозицияВещи& позиция, ОбразВещи& образ);

// A small window is enough for the few hundred bytes of one item; a search walks many names.
inline constexpr std::size_t БуферОднойВещи = 4096;
// A search reads the names one after another: 64 KiB holds dozens of records yet costs little when
// the match is the very next item, as it is for "Найти далее" through a run of similar names.
inline constexpr std::size_t БуферПоиска = 64 * 1024;

}  // namespace itemed::детали
