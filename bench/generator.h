#pragma once
// Synthetic item files for the benchmark: every item 521..32767 with its three markers, a record and
// a parameter block, optionally with 1-3 KB of other bytes before each marker or with the third
// markers after one long gap. Deterministic.

#include <cstdint>
#include <functional>
#include <span>

namespace itemed::bench {

struct ВидФайла {
    bool СНабивкой = false;    // 1-3 KB of other bytes before each marker
    std::uint64_t Семя = 521;  // the same seed gives the same bytes
    int Вещей = 32247;         // items 521 .. 521 + Вещей - 1 (at most 32247)
    // > 0: every item's first two markers come first, then this many other bytes, then every item's
    // third marker with its parameter block, in item order.
    std::size_t Зазор = 0;
};

// Hands the file's bytes, in order and in pieces, to `вывести`; returns the number of items written.
int Создать(const ВидФайла& вид, const std::function<void(std::span<const std::uint8_t>)>& вывести);

}  // namespace itemed::bench
