#pragma once
// Files opened for reading only, outside the item file's own open: a backup copy, a journal, a save
// the saves walk looks into. Another system gets its own read_open_*.cpp.

#include "byte_source.h"

#include <filesystem>
#include <memory>

namespace itemed {

// Opens an existing regular file for reading only (no FIFO or device: those are refused, never waited
// on). The source knows its identity (`ВзятьОтпечаток`).
std::unique_ptr<ИсточникБайтов> ОткрытьДляЧтения(const std::filesystem::path& путь, ОшибкаВВ& ошибка);

// The same, but the path's last part is looked at without following a link, and only a regular file
// is opened at all: a link or a device named like the item file is refused before any open (opening
// some devices has effects of its own).
std::unique_ptr<ИсточникБайтов> ОткрытьБезСсылок(const std::filesystem::path& путь, ОшибкаВВ& ошибка);

}  // namespace itemed
