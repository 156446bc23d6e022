#pragma once
// Backups of a save's items.000, made only when the player asks for them on the command line. They
// live in the user's state folder, one subfolder per save folder, never in the save folder itself.

#include "file/byte_source.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace itemed::cli {

struct РезервнаяКопия {
    std::filesystem::path Путь;
    std::string Время;  // UTC, "2026-12-13 00:45:12.123456"
    std::int64_t Размер = 0;
};

struct ИтогКопирования {
    std::optional<РезервнаяКопия> Копия;  // the copy made, or the newest one when it already held the file
    bool Новая = false;
    std::string Ошибка;      // why no copy could be made, in Russian
    bool Изменился = false;  // the file changed while it was copied
};

class ХранилищеКопий {
public:
    // The store of the save folder `папка` (its items.000 is `папка`/items.000). Empty, with the
    // reason in `ошибка`, when no state folder is known or it would lie inside the save folder.
    static std::optional<ХранилищеКопий> Для(const std::filesystem::path& папка, std::string& ошибка);

    const std::filesystem::path& Каталог() const { return каталог_; }
    // Newest first.
    std::vector<РезервнаяКопия> Список() const;
    // Copies the file whole, unless the newest backup holds the same bytes, then keeps the newest
    // `Хранить` backups and `сохранить` besides.
    ИтогКопирования Сделать(const std::filesystem::path& файл, const std::filesystem::path& сохранить = {}) const;

    static constexpr std::size_t Хранить = 20;

private:
    explicit ХранилищеКопий(std::filesystem::path каталог) : каталог_(std::move(каталог)) {}
    std::filesystem::path каталог_;
};

// Puts `копия` back into `файл` in place, keeping its length, and makes it durable. On a failure
// writes `прежняя` (the backup of the file made just before) back the same way.
struct ИтогВосстановления {
    ОшибкаВВ Ошибка;        // why the restore failed (none: restored)
    bool Откат = false;     // the failure was rolled back
    ОшибкаВВ ОшибкаОтката;  // why the rollback failed
};
ИтогВосстановления Восстановить(ИсточникБайтов& копия, ИсточникБайтов& файл, ИсточникБайтов& прежняя,
                                std::int64_t размер);

}  // namespace itemed::cli
