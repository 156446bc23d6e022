#include "fake_home.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace itemed::test {

namespace fs = std::filesystem;

namespace {

// setenv and unsetenv, or their Windows counterpart (an empty value removes the variable there).
void Установить(const char* имя, const char* значение) {
#ifdef _WIN32
    _putenv_s(имя, значение ? значение : "");
#else
    if (значение)
        setenv(имя, значение, 1);
    else
        unsetenv(имя);
#endif
}

void Записать(const fs::path& путь, const std::string& текст) {
    fs::create_directories(путь.parent_path());
    std::ofstream f(путь, std::ios::binary | std::ios::trunc);
    f << текст;
    if (!f) throw std::runtime_error("cannot write " + путь.string());
}

}  // namespace

void СделатьПрефикс(const fs::path& папка, const std::string& пользователь) {
    fs::create_directories(папка / "drive_c/users" / пользователь);
    fs::create_directories(папка / "drive_c/windows");
    fs::create_directories(папка / "dosdevices");
    Записать(папка / "system.reg", "WINE REGISTRY Version 2\n");
}

ПоддельныйДом::ПоддельныйДом() : дом_(папка_.Путь() / "home/игрок") {
    const fs::path& д = дом_;
    СделатьПрефикс(д / ".wine", "игрок");
    fs::create_directory_symlink("/", д / ".wine/dosdevices/z:");

    // Native Steam: ~/.steam/steam is a link to the real folder, as Steam makes it.
    const fs::path steam = д / ".local/share/Steam";
    СделатьПрефикс(steam / "steamapps/compatdata/12345/pfx");
    fs::create_directories(steam / "steamapps/compatdata/228980");  // a tool's folder: no pfx
    fs::create_directories(д / ".steam");
    fs::create_directory_symlink(steam, д / ".steam/steam");
    fs::create_directory_symlink(steam, д / ".steam/root");
    СделатьПрефикс(ВтораяБиблиотека() / "steamapps/compatdata/400/pfx");
    Записать(
        steam / "steamapps/libraryfolders.vdf",
        "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + steam.string() +
            "\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"12345\"\t\t\"1000\"\n\t\t}\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" +
            ВтораяБиблиотека().string() + "\"\n\t}\n}\n");

    // Flatpak Steam.
    СделатьПрефикс(д / ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/777/pfx");

    // Lutris: one prefix, one game folder that is none (no system.reg).
    СделатьПрефикс(д / "Games/my-game");
    fs::create_directories(д / "Games/native-game/drive_c");

    // Bottles.
    СделатьПрефикс(д / ".local/share/bottles/bottles/Игры");

    // A prefix where nobody looks: found only by a deep walk, which discovery never makes.
    СделатьПрефикс(д / "stuff/old/prefix");
}

std::vector<ПоддельныйДом::Ожидаемый> ПоддельныйДом::Префиксы() const {
    const fs::path& д = дом_;
    return {
        {"C: (Wine ~/.wine)", д / ".wine"},
        {"C: (Steam 400)", ВтораяБиблиотека() / "steamapps/compatdata/400/pfx"},
        {"C: (Steam 777)", д / ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/777/pfx"},
        {"C: (Steam 12345)", ПрефиксSteam()},
        {"C: (Lutris: my-game)", д / "Games/my-game"},
        {"C: (Bottles: Игры)", д / ".local/share/bottles/bottles/Игры"},
    };
}

fs::path ПоддельныйДом::ПрефиксSteam() const { return дом_ / ".local/share/Steam/steamapps/compatdata/12345/pfx"; }

ПеременнаяОкружения::ПеременнаяОкружения(const char* имя, const char* значение) : имя_(имя) {
    if (const char* было = std::getenv(имя)) {
        было_ = true;
        прежнее_ = было;
    }
    Установить(имя, значение);
}

ПеременнаяОкружения::~ПеременнаяОкружения() { Установить(имя_.c_str(), было_ ? прежнее_.c_str() : nullptr); }

}  // namespace itemed::test
