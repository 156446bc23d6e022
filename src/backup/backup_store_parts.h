#pragma once
// The backup store's own pieces that its two sources share: the store and its catalog
// (backup_store.cpp) and a restore (backup_restore.cpp). Not for use outside src/backup.

#include "backup_os.h"
#include "backup_store.h"
#include "journal.h"
#include "file/item_open.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace itemed {
namespace копии {

namespace fs = std::filesystem;

inline constexpr std::size_t РазмерКуска = std::size_t{1} << 20;

// The time a backup's file name carries, for `backups` to show; none for a name that is not a backup's.
std::optional<std::string> ВремяКопии(std::string_view имя);
// Whether two sources hold the same `размер` bytes, read side by side a piece at a time.
ОшибкаВВ Сравнить(ИсточникБайтов& а, ИсточникБайтов& б, std::int64_t размер, bool& равны);
bool ТотЖеФайл(const Отпечаток& а, const Отпечаток& б);
std::optional<Отпечаток> Опознать(const fs::path& путь);
// A refusal (a warning) or a failure (an error) with its lines.
ИтогКопий Провал(Исход исход, std::vector<std::string> строки);

// The catalog as read: the next number of the sequence and the backups, newest first.
struct Опись {
    std::uint64_t Следующий = 1;
    std::vector<РезервнаяКопия> Копии;  // newest first
};
void Упорядочить(std::vector<РезервнаяКопия>& копии);
ОшибкаВВ ЗаписатьОпись(const fs::path& каталог, const Опись& опись);

// A backup, or a file named as one, opened as every file of the store is: a regular file only.
ФайлСИндексом ОткрытьКопию(const fs::path& путь);
// A backup of the store: the bytes it was made with, and an item file.
ИтогКопий ПроверитьОткрытую(ФайлСИндексом& файл, const РезервнаяКопия& копия);
// What the journal of a write cut short said, before the message of the action itself.
ИтогКопий СЖурналом(const ИтогЖурнала& журнал, ИтогКопий итог);

}  // namespace копии

// The store locked, with its catalog.
struct ХранилищеКопий::Открытое {
    std::unique_ptr<ЗамокПоПути> Держит;
    копии::Опись Перечень;
};

}  // namespace itemed
