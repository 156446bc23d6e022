#pragma once
// The guarded write of runs of bytes into a save, with a way back: the rollback journal first, the
// runs, one flush, and every run put back when a step fails. An edit in the editor and a restore from
// the backup store both write through it.

#include "journal.h"
#include "file/byte_source.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace itemed {

// How a guarded write went.
struct ИтогЗаписи {
    ОшибкаВВ Ошибка;                   // the first failed write, or the failed flush after them
    bool ЗаписиПрошли = true;          // every run was written; the flush failed
    ОшибкаВВ ОшибкаВозврата;           // putting the runs back failed too
    std::size_t ЗаписаноУчастков = 0;  // runs written before the failure
    // The journal could not be written (nothing was written then) or removed (the runs were put back).
    ОшибкаВВ ОшибкаЖурнала;
    // After the flush the path named another file than the one written (the game saved meanwhile):
    // the runs were put back into the file written, which is no longer the save.
    bool Заменен = false;
    // After the flush the runs, or what the caller checks around them, did not hold what was written
    // and read: another program (the game) wrote the file during the write. Nothing was put back (it
    // would go over that program's bytes); the journal was set aside, never to be played back.
    bool Перекрыт = false;
    std::filesystem::path ОтложенЖурнал;  // where it went; empty when it could not be moved
    ОшибкаВВ ОшибкаОткладывания;          // why it could not
    // Every run written and durable, in the file the path names, and the journal gone.
    bool Удалась() const { return !Ошибка && !ОшибкаЖурнала && !Заменен && !Перекрыт; }
};

// What guards a write besides putting the runs back on a failure.
struct ЗащитаЗаписи {
    // The rollback journal, kept while the runs are written: empty, none (the window keeps no file of
    // its own).
    std::filesystem::path Журнал;
    std::string ПутьФайла;  // the save as the user named it, recorded in the journal
    // After the flush: whether the file holds what the write left, runs and what the caller knows
    // around them (`цел`). Without it, each run is read back and compared with its new bytes.
    std::function<ОшибкаВВ(bool& цел)> Сверить;
};

// What keeps a guarded write into the save `файл` (as messages show it) from beginning, checked right
// before it with the save's lock `замок` taken: another copy of the program writing it, a file system
// that refuses the lock, or the journal of an interrupted write still standing beside it (a write now
// would leave the file half old for that journal's playback), `какВернуть` then saying how that one
// is played back. The lines of the refusal, or nothing, `защита` then set for the write (with a
// journal of its own when `сЖурналом`).
std::optional<std::vector<std::string>> ПомехаЗаписи(const Замок& замок, const std::string& файл, bool сЖурналом,
                                                     std::string_view какВернуть, ЗащитаЗаписи& защита);

// Writes the runs in order and flushes once; with a journal, their old bytes are made durable there
// first and the journal is removed last. After the flush the path must still name the file written,
// and the file must hold what was written (`ЗащитаЗаписи::Сверить`).
// On a failure every run that may have been touched, the failing one included (a short write may have
// changed part of it), is put back, latest first, and flushed.
ИтогЗаписи ЗаписатьСВозвратом(ИсточникБайтов& источник, УчасткиЗаписи& участки, const ЗащитаЗаписи& защита);
ИтогЗаписи ЗаписатьСВозвратом(ИсточникБайтов& источник, std::span<const УчастокЗаписи> участки,
                              const ЗащитаЗаписи& защита = {});

// The first lines of the message for a write that failed: what failed, where and why.
std::vector<std::string> СтрокиСбояЗаписи(const ИтогЗаписи& итог, const std::string& путь,
                                          const ЗащитаЗаписи& защита);

// Whether the path of `источник` still names the very file it has open (device and index); a source
// without an identity always does.
bool ПутьНаТотЖеФайл(const ИсточникБайтов& источник);

}  // namespace itemed
