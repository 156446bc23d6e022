#pragma once
// The rollback journal of a write into a save: the old bytes of every run about to change, made
// durable before the first byte of the save is written and removed once the new bytes are durable.
// A write that a kill or a power cut stops half way leaves its journal behind, and the next open of
// that save puts the old bytes back: the save is then whole again, as it was before that write.
//
// The journal lives in the editor's own state folder, beside the backup stores and under the same
// name as the save folder's store (a folder holding the file `journal`), never in the save folder (the
// game and cloud sync see that one).

#include "file/outcome.h"
#include "file/byte_source.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace itemed {

// Old bytes at a 0-based offset of the save.
struct СтарыеБайты {
    std::int64_t Смещение = 0;
    std::vector<std::uint8_t> Байты;
};

// Where the journal of the item file `файл` lives. Empty, with the reason in `причина`, when the
// state folder is not known or lies in the save folder.
std::filesystem::path ПутьЖурнала(const std::filesystem::path& файл, std::string& причина);

// Writes the journal of a write into `файл` (the open save, whose identity and size it records): the
// old bytes of every run, with a checksum over all of it; made durable and then put at `журнал` in
// one rename, so a journal is either whole or not there at all.
ОшибкаВВ ЗаписатьЖурнал(const std::filesystem::path& журнал, ИсточникБайтов& файл, std::string_view путьФайла,
                        std::span<const СтарыеБайты> участки);

// Removes the journal once the save is whole, and makes the removal durable.
ОшибкаВВ УдалитьЖурнал(const std::filesystem::path& журнал);

// What the next open found.
enum class НайденЖурнал {
    Нет,          // no journal: the last write ended
    Возвращен,    // a write was cut short: its old bytes were put back and the journal removed
    ПисательЖив,  // the journal's writer still holds the save: its write is in progress
    Отложен,      // not played back (torn, another file, or the file could not be written): kept aside
    НеВозвращен,  // playing it back failed: kept where it is, for the next open to try again
};

struct ИтогЖурнала {
    НайденЖурнал Найден = НайденЖурнал::Нет;
    std::optional<Сообщение> Известить;
};

// Looks for the journal of `файл` (the path of an item file) and plays it back when its writer is
// gone: only a whole journal of this very file (identity and size) is played back; any other is
// moved aside under a name that says so, and the message names it.
ИтогЖурнала ВернутьПоЖурналу(const std::string& файл);

}  // namespace itemed
