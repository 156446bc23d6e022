#pragma once
// Backups of a save's items.000, made only when the player asks for them on the command line, and the
// restore of one of them. They live in the user's state folder, one store per save folder, never in
// the save folder itself. Each store records the full path of its save folder, and every action
// checks that the store it found is the one of its folder.

#include "sha256.h"
#include "file/outcome.h"
#include "file/byte_source.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace itemed {

// A backup as its name gives it: the name carries its number, its time and its checksum.
struct РезервнаяКопия {
    std::filesystem::path Путь;
    std::string Время;        // UTC, "2026-12-13 00:45:12.123456" (the clock when it was made)
    std::int64_t Размер = 0;  // as listed (0: no regular file)
    std::uint64_t Номер = 0;  // the store's own sequence: the larger, the newer, whatever the clock said
    std::string Хеш;          // SHA-256 of its bytes when it was made
};

// How an action of the store ended, as the editor's actions do (`ИтогДействия`: paths in the message
// are UTF-8 as the system gives them; ФайлЗадет: a restore's failed write could not be put back
// whole), and the backup it concerns.
struct ИтогКопий : ИтогДействия {
    std::optional<РезервнаяКопия> Копия;         // backup: the copy made or matched; restore: the one put back
    bool Новая = false;                          // backup: a new copy was made
    std::vector<std::filesystem::path> Удалены;  // backup: old backups removed past the limit
};

// The hash that tells save folders of the same name apart, as hexadecimal digits; tests replace it
// to make two folders meet in one store.
using ХешПути = std::function<std::string(std::string_view путь)>;

// SHA-256 of the first `размер` bytes of `источник`.
ОшибкаВВ ХешИсточника(ИсточникБайтов& источник, std::int64_t размер, std::string& хеш);

// The save folder's full path as the store records it: absolute, without links where they resolve.
std::filesystem::path ПолныйПуть(const std::filesystem::path& папка);

// The store folder's name for the save folder `папка` (a full path): its own name, shortened at a
// character's end where needed, "-", and the first 32 digits of `хеш` of the path; never longer
// than a file name may be.
std::string ИмяХранилища(const std::filesystem::path& папка, const ХешПути& хеш = {});

// Whether `каталог` (a folder in the state folder, made or not) lies in the save folder `папка` (a full
// path). Nothing but items.000 is ever written into the save folder: the game and a cloud sync see it.
bool ВПапкеИгры(const std::filesystem::path& папка, const std::filesystem::path& каталог);

// What a restore lets tests do between its steps.
struct ХодВосстановления {
    ОткрытиеФайла Открытие;  // opens the item file for writing (default: ФайлВещей::Открыть)
    std::function<void()> ПослеКопии;  // runs right after the copy of the current file is made
};

class ХранилищеКопий {
public:
    // The store of the save folder that holds `файл` (its items.000). Empty, with the refusal in
    // `отказ`, when no state folder is known, it would lie inside the save folder, or the store found
    // belongs to another save folder.
    static std::optional<ХранилищеКопий> Для(const std::filesystem::path& файл, ИтогКопий& отказ,
                                             const ХешПути& хеш = {});

    const std::filesystem::path& Каталог() const { return каталог_; }
    const std::filesystem::path& Файл() const { return файл_; }

    // The backups of the store, newest (by the store's sequence) first, as their names give them. No
    // lock is taken and nothing is written: a backup or a restore running meanwhile is not waited for
    // (the list is one it had before or after each of its changes), and a read-only store lists too.
    // An error when the store cannot be read; no store yet is no backups.
    ИтогКопий Перечислить(std::vector<РезервнаяКопия>& копии) const;
    // The same, errors left out.
    std::vector<РезервнаяКопия> Список() const;

    // Whether `копия` is a regular file that still holds the bytes its name's checksum gives, and an
    // item file; the refusal (Поврежден) says which check failed. A restore checks the same way.
    ИтогКопий ПроверитьКопию(const РезервнаяКопия& копия) const;

    // Copies the item file whole, unless a backup already holds the same bytes (that one then counts
    // as the newest), then keeps the newest `Хранить` backups and the file `сохранить` names (by
    // identity, not by path); `Удалены` names the others, removed. An old backup that could not be
    // removed leaves the outcome done, with a warning that names it and why: the backup asked for is
    // there.
    ИтогКопий Сделать(const std::optional<Отпечаток>& сохранить = {}) const;

    // Puts a backup back into the item file: the newest, or `копия` (a path, or a name in this store).
    // A backup of the store must match the checksum recorded for it and be an item file. A file outside
    // this store needs `силой`, and must still be an item file. The current file is copied first;
    // right before writing, the file must still be the one opened and hold exactly the bytes of that
    // copy. Only the bytes that differ are written, then made durable; a failed write is put back from
    // that copy. Nothing is pruned; and when nothing of the file was changed in the end, the store is
    // left as it was (the copy removed, or the order it changed put back).
    ИтогКопий Восстановить(const std::string& копия, bool силой, const ХодВосстановления& ход = {}) const;

    static constexpr std::size_t Хранить = 20;

    // What tests set: the clock that names new backups, what runs once a copy has read the item file
    // (before it checks that the file did not change meanwhile), and how long a command waits for the
    // store's lock held by another.
    std::function<std::chrono::system_clock::time_point()> Часы;
    std::function<void()> ПриКопии;
    std::chrono::milliseconds Ждать{3000};

private:
    ХранилищеКопий(std::filesystem::path файл, std::filesystem::path папка, std::filesystem::path каталог)
        : файл_(std::move(файл)), папка_(std::move(папка)), каталог_(std::move(каталог)) {}
    struct Открытое;
    struct Перемена;
    std::optional<ИтогКопий> Открыть(Открытое& открытое, bool создать) const;
    ИтогКопий НеПрочестьЗаписьПапки(const ОшибкаВВ& ошибка) const;
    ИтогКопий НеСкопировать(const ОшибкаВВ& ошибка) const;
    // Сделать within the store already locked: the copy of `файл` (the item file, open), then the pruning.
    ИтогКопий СделатьВОткрытом(Открытое& открытое, ИсточникБайтов& файл,
                               const std::optional<Отпечаток>& сохранить) const;
    // The item file's state as the newest backup: copied, or a listed backup with the same bytes
    // renamed to the end of the sequence; `перемена` says which, for Отменить.
    ИтогКопий СкопироватьВОткрытое(Открытое& открытое, ИсточникБайтов& файл, Перемена& перемена) const;
    // The backup `путь` renamed to the end of the sequence (nothing when it is there already).
    std::optional<ИтогКопий> СделатьНовейшей(Открытое& открытое, const std::filesystem::path& путь,
                                             Перемена& перемена) const;
    // Undoes a copy or a renaming; what cannot be undone stays (a backup of a state the save held).
    void Отменить(Открытое& открытое, const Перемена& перемена) const;
    // The newest `Хранить` backups stay, and the one `сохранить` names; the others are removed and
    // named in `удалены`. A warning naming each one that could not be removed, and why.
    std::optional<Сообщение> Проредить(Открытое& открытое, const std::optional<Отпечаток>& сохранить,
                                       std::vector<std::filesystem::path>& удалены) const;
    ИтогКопий ВосстановитьПослеЖурнала(const std::string& копия, bool силой, const ХодВосстановления& ход) const;
    // A restore's steps: the backup chosen and checked, then, with the item file open and locked, the
    // current state copied and the backup's bytes written over it.
    struct Выбранная;
    std::optional<ИтогКопий> ВыбратьДляВосстановления(const Открытое& открытое, const std::string& копия,
                                                      bool силой, Выбранная& выбранная) const;
    ИтогКопий Переписать(Открытое& открытое, Выбранная& выбранная, ИсточникБайтов& цель,
                         const std::optional<Отпечаток>& открытый, const std::filesystem::path& путьЖурнала,
                         const ХодВосстановления& ход) const;

    std::filesystem::path файл_;     // the item file, as found
    std::filesystem::path папка_;    // the save folder's full path, without links
    std::filesystem::path каталог_;  // the store
};

// Writes into `файл` the bytes of `копия` that differ from `прежняя` (which holds what `файл` holds
// now), then makes them durable. On a failure every range written, the failing one too, is put back
// from `прежняя`.
// With a journal in `журнал`, the old bytes of every range go there first (`ЗаписатьСВозвратом`),
// and after the flush the path must still name the file written.
struct ИтогПереписи {
    ОшибкаВВ Ошибка;                  // why the write failed (none: written)
    bool Возвращен = false;           // the failure was put back
    ОшибкаВВ ОшибкаВозврата;          // why the rollback failed
    std::int64_t ЗаписаноБайтов = 0;  // bytes that differed and were written
    ОшибкаВВ ОшибкаЖурнала;           // the journal could not be written (nothing was) or removed (rolled back)
    bool Заменен = false;             // the path named another file after the flush: rolled back
    bool Перекрыт = false;            // another program wrote the file meanwhile: nothing put back
    std::filesystem::path ОтложенЖурнал;  // the journal of such a write, set aside (empty: not moved)
    bool Удалась() const { return !Ошибка && !ОшибкаЖурнала && !Заменен && !Перекрыт; }
};
ИтогПереписи ПереписатьОтличия(ИсточникБайтов& копия, ИсточникБайтов& файл, ИсточникБайтов& прежняя,
                               std::int64_t размер, const std::filesystem::path& журнал = {},
                               const std::string& путьФайла = {});

}  // namespace itemed
