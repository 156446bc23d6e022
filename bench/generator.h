#pragma once
// Synthetic item files for the benchmark: every item 521..32767 with its three markers, a record and
// a parameter block, optionally with 1-3 KB of other bytes before each marker. Deterministic.

#include <cstdint>
#include <functional>
#include <span>

namespace itemed::bench {

struct ВидФайла {
    bool СНабивкой = false;     // 1-3 KB of other bytes before each marker
    std::uint64_t Семя = 521;   // the same seed gives the same bytes
    int Вещей = 32247;          // items 521 .. 521 + Вещей - 1 (at most 32247)
};

// Hands the file's bytes, in order and in pieces, to `вывести`; returns the number of items written.
int Создать(const ВидФайла& вид, const std::function<void(std::span<const std::uint8_t>)>& вывести);

}  // namespace itemed::bench
