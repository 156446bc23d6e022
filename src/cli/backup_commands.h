#pragma once
// The open step of the commands that work on the backups of a save folder (`backup`, `backups`,
// `restore`, and `set --backup`): DIR's item file and its store, or the refusal printed.

#include "command.h"
#include "backup/backup_store.h"

#include <optional>
#include <string>

namespace itemed::cli {

// The store of DIR's save folder. Without one, the reason is printed and `код` holds the exit code: a
// usage error when DIR has no item file, a file error when the store cannot be used.
std::optional<ХранилищеКопий> ОткрытьКопии(const std::string& папка, Писатель& сообщения, int& код);

// Makes a backup of DIR's item file and says on stderr where it is, after what the store adds (a
// journal played back first, an old backup it could not remove). The backup made or matched;
// nothing once the refusal was printed, with its exit code in `код`.
std::optional<РезервнаяКопия> СделатьКопию(const std::string& папка, Писатель& сообщения, int& код);

// The backup `set --backup` and `apply --backup` make before they write: a refusal adds that nothing
// was written. Returns the exit code, 0 when the backup is there.
int СделатьКопиюПередЗаписью(const std::string& папка, Писатель& сообщения);

}  // namespace itemed::cli
