#pragma once
// One time bound shared among places looked at in turn, so that one huge place cannot hide the others:
// each place gets the time left divided by the places still to come (itself among them), so that
// every place has at least an equal share, and the time one does not use goes to those after it.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>

namespace itemed {

// What tells the time: empty for the steady clock; a test hands in a clock of its own.
using ЧасыПоиска = std::function<std::chrono::steady_clock::time_point()>;

inline std::chrono::steady_clock::time_point УзнатьВремя(const ЧасыПоиска& часы) {
    return часы ? часы() : std::chrono::steady_clock::now();
}

// Until when a place may go, at `сейчас`, when `осталось` places (this one and those after it) share
// the time until `срок`.
inline std::chrono::steady_clock::time_point СрокДоли(std::chrono::steady_clock::time_point сейчас,
                                                      std::chrono::steady_clock::time_point срок,
                                                      std::size_t осталось) {
    if (сейчас >= срок || срок == std::chrono::steady_clock::time_point::max()) return срок;
    using Число = std::chrono::steady_clock::duration::rep;
    return сейчас + (срок - сейчас) / static_cast<Число>(std::max<std::size_t>(осталось, 1));
}

}  // namespace itemed
