#pragma once
// Reading many items at once: the bytes of every item asked for (its marker, name field and parameter
// block, as `ОбразВещи`) in one forward pass over the file through one large buffer, as the index
// reads it, instead of a few small reads per item.

#include "byte_source.h"
#include "item_index.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace itemed {

// The bytes of one item as read from the file: the marker just before `Начало`, the name field (its
// length byte, three more bytes and the name) and the parameter block. What the display read is
// compared with the file again right before a write.
struct ОбразВещи {
    std::string Метка;
    std::string ПолеНазвания;
    std::string Блок;
    bool operator==(const ОбразВещи&) const = default;
};

// An item handed on as soon as its bytes are in: its index, its positions as the index gives them
// and its bytes. False: hand on no more.
using ПриемВещи = std::function<bool(int индекс, const ПозицияВещи& позиция, ОбразВещи& образ)>;

// Where a pass stopped short.
struct СбойЧтения {
    ОшибкаВВ Ошибка;  // empty when every item asked for was given
    int Индекс = -1;  // the item that could not be read (a read error names the next one due)
};

class ЧтецВещей {
public:
    // The items at `индексы` of the index `позиции` (ascending; empty: all of them).
    ЧтецВещей(ИсточникБайтов& источник, const std::vector<ПозицияВещи>& позиции, std::vector<int> индексы = {},
              std::size_t размерБуфера = std::size_t{1} << 20);

    // Gives each item, in ascending index order, to `принять` (false: stop there). The bytes are those
    // a display of the item would read (`ПрочестьОбраз`), and an item the display could not read (its
    // bytes past the end of the file, or past the positions the editor can name) ends the pass with
    // that display's error, after every item before it was given. The bytes are read in file order;
    // an item is given once all of its bytes and those of every item before it are read, so a file
    // whose third markers all lie far behind holds its items until then (a few hundred bytes each).
    СбойЧтения Пройти(const std::function<bool(int индекс, ОбразВещи& образ)>& принять);

private:
    ИсточникБайтов& источник_;
    const std::vector<ПозицияВещи>& позиции_;
    std::vector<int> индексы_;
    std::size_t размерБуфера_;
};

// The items' bytes taken while the index scans the file (`Индексировать` with this as its
// observer): the same bytes a `ЧтецВещей` would give, without a second pass. Each item's parts are
// taken as the scan passes them, a few hundred bytes per item; parts the scan did not read (past the
// end of a scan that stopped early) are read at `Закончить`.
// Without a receiver every item is kept for `Пройти` and `Взять`. With one, each item is handed to it
// in index order as soon as its bytes and those of every item before it are in, during the scan, and
// its room is used again: a file read in order keeps a few items at a time. An item so handed on is
// always one the index keeps (its third marker and every one before it were met), and `Закончить`
// hands on the rest; `Отдано` then says how it ended.
class СъемкаВещей final : public НаблюдательИндекса {
public:
    // `размерКуска`: the pieces the bytes are kept in (tests make them small to have many).
    explicit СъемкаВещей(ИсточникБайтов& источник, ПриемВещи принять = {},
                         std::size_t размерКуска = std::size_t{1} << 20);
    ~СъемкаВещей() override;
    СъемкаВещей(const СъемкаВещей&) = delete;
    СъемкаВещей& operator=(const СъемкаВещей&) = delete;

    void Первая(int индекс, std::int64_t конец) override;
    void Третья(int индекс, std::int64_t конец) override;
    void Окно(std::int64_t начало, std::span<const std::uint8_t> байты) override;

    // After the scan: keeps the items of its index `позиции` only and reads what is still missing.
    // A failed read is the pass's error, given by `Пройти` when it reaches that item. With a
    // receiver, the items not yet handed on are handed on now.
    void Закончить(const std::vector<ПозицияВещи>& позиции);
    // With a receiver, after `Закончить`: how the handing on ended, as `Пройти` over every item would.
    СбойЧтения Отдано() const;

    // Without a receiver: as `ЧтецВещей::Пройти` over the items at `индексы` (ascending; empty: all
    // of them). With one, the items were handed on already: nothing is given, and the result is
    // `Отдано`.
    СбойЧтения Пройти(const std::vector<int>& индексы,
                      const std::function<bool(int индекс, ОбразВещи& образ)>& принять) const;
    // Without a receiver, one item, `индекс` below the number of items kept: its bytes as `Пройти`
    // gives them, or the error a pass stops with there.
    ОшибкаВВ Взять(int индекс, ОбразВещи& образ) const;

private:
    struct Вещь;
    struct Ожидание;
    void Снимать(std::size_t вещь, int часть, std::int64_t длина);
    // Hands on the items whose bytes are all in (`всё`: every item below `до`, as they are).
    void Отдавать(std::size_t до, bool всё);
    std::int64_t Начало(std::size_t вещь, int часть) const;
    bool Дополнить(std::size_t вещь, int часть, std::int64_t начало, std::span<const std::uint8_t> байты);
    // Room for `длина` bytes of a part, in the current piece of the store or a new one: a number
    // that `Байты` turns into their place.
    std::uint32_t Отвести(std::size_t длина);
    char* Байты(std::uint32_t место) const;

    ИсточникБайтов& источник_;
    std::int64_t размер_ = 0;
    ОшибкаВВ ошибкаРазмера_;
    std::vector<Вещь> вещи_;
    std::vector<Ожидание> ждут_;  // parts not yet whole, in file order
    СбойЧтения сбой_;             // a read at `Закончить` failed
    // The parts' bytes, one after the other in pieces of a fixed size that never move: a few hundred
    // bytes per item, with no allocation of their own. With a receiver, a piece whose parts were all
    // handed on is filled again.
    std::size_t размерКуска_;
    std::vector<std::unique_ptr<char[]>> куски_;
    std::vector<std::uint32_t> живых_;    // parts in each piece not yet handed on
    std::vector<std::size_t> свободные_;  // pieces to fill again
    std::size_t текущий_ = 0;             // the piece being filled
    std::size_t занятоВКуске_ = 0;

    ПриемВещи принять_;
    std::size_t отдано_ = 0;  // items handed on
    bool остановлено_ = false;
    СбойЧтения сбойОтдачи_;
    ОбразВещи образ_;  // the item being handed on; its strings' room is kept
};

}  // namespace itemed
