#pragma once
// What the backup store needs from the system, in one place: where per-user state lives, and how a
// file is read, copied and made durable. Another system gets its own backup_os_*.cpp.

#include "file/byte_source.h"

#include <filesystem>
#include <memory>
#include <string>

namespace itemed::cli {

// The folder for the editor's own state: $XDG_STATE_HOME/itemed, else ~/.local/state/itemed. Empty,
// with the reason in `причина`, when neither variable gives an absolute path.
std::filesystem::path КаталогСостояния(std::string& причина);

// Opens an existing regular file for reading only (no FIFO or device: those are refused, never waited on).
std::unique_ptr<ИсточникБайтов> ОткрытьДляЧтения(const std::filesystem::path& путь, ОшибкаВВ& ошибка);

// Copies `откуда` whole into the new file `куда` (which must not exist, and is left behind on no
// path of failure) and makes the copy durable. Block-sharing file systems copy without moving the
// data. `изменился` tells that the source changed size or time while it was copied.
ОшибкаВВ СкопироватьФайл(const std::filesystem::path& откуда, const std::filesystem::path& куда, bool& изменился);

// Renames a file within its folder and makes the rename durable.
ОшибкаВВ Переименовать(const std::filesystem::path& откуда, const std::filesystem::path& куда);

// Makes a folder and its parents, readable by the user alone.
ОшибкаВВ СоздатьКаталог(const std::filesystem::path& путь);

}  // namespace itemed::cli
