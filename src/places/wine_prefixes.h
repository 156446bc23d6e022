#pragma once
// Where a game started through Wine keeps its C: drive on Linux: the Wine prefixes in the places that
// Wine, Steam (Proton), Lutris and Bottles make them. Only those places are looked at, within a time
// they share; nothing is walked deeper than one folder per prefix.

#include "places/time_share.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace itemed {

// What the search depends on from outside, so that tests can hand it a home folder of their own.
struct Окружение {
    std::filesystem::path Дом;         // $HOME
    std::filesystem::path ДанныеXdg;   // $XDG_DATA_HOME; empty when unset (then ~/.local/share)
    std::filesystem::path WinePrefix;  // $WINEPREFIX; empty when unset
};

// The process's own environment.
Окружение ОкружениеПроцесса();

struct ПрефиксWine {
    std::string Надпись;          // as a player knows it: "C: (Steam 12345)"
    std::filesystem::path Папка;  // the prefix, without symbolic links
    std::filesystem::path ДискC() const { return Папка / "drive_c"; }
};

// A folder holding drive_c/ and system.reg.
bool ЭтоПрефикс(const std::filesystem::path& папка);

inline constexpr std::size_t ШаговВсегда = 64;

// How far the look for prefixes may go: until `Срок`, which the looks that may meet very many folders
// share in turn (СрокДоли): Steam's compatdata folders, Bottles' places, then ~/Games (Lutris'
// prefixes among whatever else a player keeps there), which goes through at most `Папок` of its
// entries. Each of the three always takes its first `ШаговВсегда` steps (an entry read, a prefix
// checked), however late, so that none is left unlooked at; past them it stops when its share is
// used. ~/.wine and $WINEPREFIX are always looked at. What the bound stopped is told: `Неполно` for
// ~/Games, `НеполноSteam` and `НеполноBottles` for the others. `Часы` tell the time.
struct ГраницаПрефиксов {
    std::chrono::steady_clock::time_point Срок = std::chrono::steady_clock::time_point::max();
    std::size_t Папок = 5000;
    ЧасыПоиска Часы;
    bool Неполно = false;
    bool НеполноSteam = false;
    bool НеполноBottles = false;
};

// The prefixes in the fixed places, each once: ~/.wine, then Steam's by application number, then
// Lutris' and Bottles' by name.
std::vector<ПрефиксWine> НайтиПрефиксы(const Окружение& окружение);
std::vector<ПрефиксWine> НайтиПрефиксы(const Окружение& окружение, ГраницаПрефиксов& граница);

// The same, and $WINEPREFIX after them when it is a prefix not found already.
std::vector<ПрефиксWine> ПрефиксыИWinePrefix(const Окружение& окружение);
std::vector<ПрефиксWine> ПрефиксыИWinePrefix(const Окружение& окружение, ГраницаПрефиксов& граница);

// The library folders a Steam libraryfolders.vdf lists (both the current and the old layout).
std::vector<std::filesystem::path> БиблиотекиSteam(std::string_view текстVdf);

// The path with the home folder written as "~".
std::string СТильдой(const std::filesystem::path& путь, const std::filesystem::path& дом);

}  // namespace itemed
