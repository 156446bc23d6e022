#pragma once
// The backup store's own pieces that its two sources share: the store and its listing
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

// A backup's file name says all that proves it: "items.000.<number>.<time>.<sha256>", with the
// store's sequence number (the larger, the newer, whatever the clock said), the UTC time it was made
// ("20261213T004512.123456Z") and the SHA-256 of its bytes, as git names an object. Nothing else in
// the store is needed to list a backup, order it or check it.
struct ИмяКопии {
    std::uint64_t Номер = 0;
    std::string Метка;  // the time, as in the name
    std::string Хеш;    // 64 lower-case hexadecimal digits
};
std::optional<ИмяКопии> РазобратьИмяКопии(std::string_view имя);
std::string СоставитьИмяКопии(const ИмяКопии& имя);
// The time a stamp stands for, as `backups` shows it ("2026-12-13 00:45:12.123456"); none for a text
// that is no stamp.
std::optional<std::string> ВремяМетки(std::string_view метка);
// A backup's name as 1.0.0 gave it, "items.000.<time>", with no checksum: the stamp, or none.
std::optional<std::string> МеткаПрежнегоИмени(std::string_view имя);

// The SHA-256 of the first `размер` bytes of `источник`, read once. With `сравнить`, whether it holds
// the same bytes too: the reading stops at the first that differs (or a read error of `сравнить`,
// which goes to `ошибкаСравнения`), with no checksum then.
ОшибкаВВ ХешИСравнение(ИсточникБайтов& источник, std::int64_t размер, std::string& хеш, ИсточникБайтов* сравнить,
                       bool& равны, ОшибкаВВ& ошибкаСравнения);
// Whether two sources hold the same `размер` bytes, read side by side a piece at a time.
ОшибкаВВ Сравнить(ИсточникБайтов& а, ИсточникБайтов& б, std::int64_t размер, bool& равны);
bool ТотЖеФайл(const Отпечаток& а, const Отпечаток& б);
std::optional<Отпечаток> Опознать(const fs::path& путь);
// A refusal (a warning) or a failure (an error) with its lines.
ИтогКопий Провал(Исход исход, std::vector<std::string> строки);

// The backups of a store as its folder lists them, newest first, and the next number of its sequence.
struct Опись {
    std::uint64_t Следующий = 1;
    std::vector<РезервнаяКопия> Копии;  // newest first
    // Backups named as 1.0.0 named them (none once a writer has opened the store): their paths, in Копии
    // too.
    std::vector<fs::path> Прежние;
};
void Упорядочить(std::vector<РезервнаяКопия>& копии);

// A backup, or a file named as one, opened as every file of the store is: a regular file only.
ФайлСИндексом ОткрытьКопию(const fs::path& путь);
// A backup of the store: the bytes it was made with, and an item file.
ИтогКопий ПроверитьОткрытую(ФайлСИндексом& файл, const РезервнаяКопия& копия);
// The same, opened first into `файл`; whatever lies in a backup's place and is no regular file is a
// damaged backup, never opened.
ИтогКопий ОткрытьПроверенную(const РезервнаяКопия& копия, ФайлСИндексом& файл);
// What the journal of a write cut short said, before the message of the action itself.
ИтогКопий СЖурналом(const ИтогЖурнала& журнал, ИтогКопий итог);

}  // namespace копии

// The store locked, with its backups.
struct ХранилищеКопий::Открытое {
    std::unique_ptr<ЗамокПоПути> Держит;
    копии::Опись Перечень;
};

// The change of a backup's number, or a new backup, as a writer makes it: what undoes it.
struct ХранилищеКопий::Перемена {
    std::filesystem::path Было;   // the name before (empty: the backup is new)
    std::filesystem::path Стало;  // the name now
};

}  // namespace itemed
