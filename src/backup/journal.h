#pragma once
// The rollback journal of a write into a save: the old bytes of every run about to change and a
// checksum of the new ones, made durable before the first byte of the save is written and removed
// once the new bytes are durable. A write that a kill or a power cut stops half way leaves its
// journal behind, and the next open of that save puts the old bytes back: the save is then whole
// again, as it was before that write.
//
// The journal lies beside the item file for the duration of the write (`items.000.itemed-journal`),
// so that every copy of the program finds it, whatever path, link, mount or state folder it reaches
// the save through. It is played back only over the very bytes its own write left: each run must hold
// its old bytes or its new ones, piece by piece; a file that holds anything else there was written by
// another program (the game) after the interruption, and is left as it is.

#include "file/outcome.h"
#include "file/byte_source.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace itemed {

// A run of bytes to write: what the file held before, to put back if a later step fails.
struct УчастокЗаписи {
    std::int64_t Смещение = 0;  // 0-based
    std::vector<std::uint8_t> Было;
    std::vector<std::uint8_t> Станет;
};

// The new bytes of a run are recorded as a checksum of each piece between multiples of this many
// bytes of the file: a write interrupted by a kill or a power cut leaves each piece whole, old or new.
inline constexpr std::int64_t КусокЖурнала = 512;

// The longest run the journal keeps as one: a longer one is kept in parts, so that the journal is
// written, checked and played back a bounded piece at a time, whatever the size of the write.
inline constexpr std::size_t НаибольшийУчасток = std::size_t{1} << 20;

// The runs of a write, their bytes fetched when needed: a restore's runs together may be as large as
// the save.
class УчасткиЗаписи {
public:
    virtual ~УчасткиЗаписи() = default;
    virtual std::size_t Число() const = 0;
    virtual std::int64_t Смещение(std::size_t k) const = 0;
    // The bytes run k held before the write (`новые` false) or will hold: a view into the runs' own
    // memory, or into `буфер`, filled for it.
    virtual ОшибкаВВ Байты(std::size_t k, bool новые, std::vector<std::uint8_t>& буфер,
                           std::span<const std::uint8_t>& байты) = 0;
};

// Runs whose bytes are all in memory.
class УчасткиВПамяти final : public УчасткиЗаписи {
public:
    explicit УчасткиВПамяти(std::span<const УчастокЗаписи> участки) : участки_(участки) {}
    std::size_t Число() const override { return участки_.size(); }
    std::int64_t Смещение(std::size_t k) const override { return участки_[k].Смещение; }
    ОшибкаВВ Байты(std::size_t k, bool новые, std::vector<std::uint8_t>&,
                   std::span<const std::uint8_t>& байты) override {
        байты = новые ? участки_[k].Станет : участки_[k].Было;
        return {};
    }

private:
    std::span<const УчастокЗаписи> участки_;
};

// Where the journal of a write into the item file `файл` lies: beside it (beside the file a link
// names, when `файл` is a link), under its name with `.itemed-journal` added.
std::filesystem::path ПутьЖурнала(const std::filesystem::path& файл);

// Writes the journal of a write into `файл` (the open save, whose identity and size it records): the
// old bytes of every run and a checksum of each piece of its new bytes, with a checksum over all of
// it; made durable and then put at `журнал` in one rename, so a journal is either whole or not there.
// On a failure no journal is left at `журнал`, nor its temporary file.
ОшибкаВВ ЗаписатьЖурнал(const std::filesystem::path& журнал, ИсточникБайтов& файл, std::string_view путьФайла,
                        УчасткиЗаписи& участки);
ОшибкаВВ ЗаписатьЖурнал(const std::filesystem::path& журнал, ИсточникБайтов& файл, std::string_view путьФайла,
                        std::span<const УчастокЗаписи> участки);

// Removes the journal once the save is whole, and makes the removal durable.
ОшибкаВВ УдалитьЖурнал(const std::filesystem::path& журнал);

// Moves a journal out of the way of the next write, under a name no other journal has
// (`…itemed-journal.<time>-<process>.kept`), kept for whoever wants to look. The new path, or the
// error with nothing moved.
ОшибкаВВ ОтложитьЖурнал(const std::filesystem::path& журнал, std::filesystem::path& куда);

// What the next open found.
enum class НайденЖурнал {
    Нет,            // no journal: the last write ended
    Возвращен,      // a write was cut short: its old bytes were put back and the journal removed
    ПисательЖив,    // the journal's writer still holds the save: its write is in progress
    Отложен,        // damaged, or the file was changed after the interruption: nothing written, kept aside
    НеВозвращен,    // playing it back failed: kept where it is, for the next open to try again
    НетБлокировки,  // the file system refuses the save's lock: not played back, kept where it is
};

struct ИтогЖурнала {
    НайденЖурнал Найден = НайденЖурнал::Нет;
    std::optional<Сообщение> Известить;
};

// Looks for the journal beside `файл` (the path of an item file) and plays it back when its writer is
// gone and the file holds, in every piece of every run, either the old bytes or the new ones; any
// other journal is moved aside and the message names it. The temporary files of journals whose
// writers died are removed.
ИтогЖурнала ВернутьПоЖурналу(const std::string& файл);

}  // namespace itemed
