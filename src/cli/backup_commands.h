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

// Prints the store's answer and returns its exit code.
int Завершить(const ИтогКопий& итог, Писатель& сообщения);

// Makes a backup of DIR's item file and says where it is (on stdout too when `вывестиПуть`); when
// the copy fails before a write (`set --backup`), the message adds that nothing was written.
int СделатьКопию(const std::string& папка, Среда& среда, bool вывестиПуть);

}  // namespace itemed::cli
