#pragma once
// A home folder of a Linux player, made of files under /tmp: a Wine prefix in each of the places that
// Wine, Steam (native, with a second library, and Flatpak), Lutris and Bottles use, and a few folders
// that look like prefixes but are not, or lie where nobody looks. And a clock that makes the places'
// searches take the same time on every machine.

#include "common/item_fixture.h"
#include "places/wine_prefixes.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace itemed::test {

// Makes `папка` a prefix: drive_c/users/<user>/ and system.reg.
void СделатьПрефикс(const std::filesystem::path& папка, const std::string& пользователь = "steamuser");

class ПоддельныйДом {
public:
    ПоддельныйДом();
    const std::filesystem::path& Дом() const { return дом_; }
    // The second Steam library, outside the home, as libraryfolders.vdf lists it.
    std::filesystem::path ВтораяБиблиотека() const { return библиотека_.Путь(); }
    Окружение ОкружениеДома() const { return {дом_, {}, {}}; }

    // What the drive list and `saves` must find, in order: label and prefix folder.
    struct Ожидаемый {
        std::string Надпись;
        std::filesystem::path Папка;
    };
    std::vector<Ожидаемый> Префиксы() const;
    std::filesystem::path ПрефиксSteam() const;  // the one of application 12345

private:
    ВременнаяПапка папка_;
    ВременнаяПапка библиотека_;
    std::filesystem::path дом_;
};

// A clock for the places' searches that moves on a millisecond each time it is read, from the steady
// clock's zero: a search reads it at each step it takes, so its time is the work it does, the same on
// any machine.
inline ЧасыПоиска ЧасыПоШагам() {
    auto сейчас = std::make_shared<std::chrono::steady_clock::time_point>();
    return [сейчас] { return *сейчас += std::chrono::milliseconds(1); };
}

// Sets an environment variable (or unsets it, for nullptr) until the end of the scope.
class ПеременнаяОкружения {
public:
    ПеременнаяОкружения(const char* имя, const char* значение);
    ~ПеременнаяОкружения();
    ПеременнаяОкружения(const ПеременнаяОкружения&) = delete;
    ПеременнаяОкружения& operator=(const ПеременнаяОкружения&) = delete;

private:
    std::string имя_;
    bool было_ = false;
    std::string прежнее_;
};

// Points HOME at the fake home and clears the variables that would send the search elsewhere.
struct ОкружениеПоддельногоДома {
    explicit ОкружениеПоддельногоДома(const ПоддельныйДом& дом)
        : home("HOME", дом.Дом().string().c_str()), xdg("XDG_DATA_HOME", nullptr), wine("WINEPREFIX", nullptr) {}
    ПеременнаяОкружения home, xdg, wine;
};

}  // namespace itemed::test
