// How long finding the Wine prefixes takes (the drive list asks for it each time the window starts):
// builds a home folder with 50 prefixes spread over every place that is looked at, plus folders that
// look like prefixes but are not, then times the search. Goal: under 50 ms.
//
//   itemed-bench-prefixes [DIR]     (DIR defaults to /tmp/itemed-bench-prefixes; rebuilt each run)

#include "places/wine_prefixes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace itemed;

namespace {

// Both the median and the first run must stay under this.
constexpr double ЦельМс = 50.0;
// Дом makes 1 + 25 + 10 + 4 + 5 + 5 = 50 folders with registry files. Its compatdata folders
// without pfx and its native game folders have none.
constexpr std::size_t ЧислоПрефиксов = 50;

// Three drive_c subfolders plus system.reg and user.reg, each holding one header line.
void Префикс(const fs::path& папка) {
    fs::create_directories(папка / "drive_c/users/steamuser/Documents");
    fs::create_directories(папка / "drive_c/windows/system32");
    fs::create_directories(папка / "drive_c/Program Files");
    std::ofstream(папка / "system.reg") << "WINE REGISTRY Version 2\n";
    std::ofstream(папка / "user.reg") << "WINE REGISTRY Version 2\n";
}

void Дом(const fs::path& д, const fs::path& библиотека) {
    Префикс(д / ".wine");  // 1
    const fs::path steam = д / ".local/share/Steam";
    for (int i = 0; i < 25; ++i) Префикс(steam / "steamapps/compatdata" / std::to_string(1000 + i) / "pfx");
    for (int i = 0; i < 10; ++i)
        fs::create_directories(steam / "steamapps/compatdata" / std::to_string(228980 + i));
    for (int i = 0; i < 10; ++i) Префикс(библиотека / "steamapps/compatdata" / std::to_string(2000 + i) / "pfx");
    fs::create_directories(д / ".steam");
    // The link makes the same compatdata folders reachable through two paths, while the run still
    // expects exactly 50.
    fs::create_directory_symlink(steam, д / ".steam/steam");
    // The file lists the Steam folder and the library folder. The library sits outside the home
    // folder, so this file is the only thing that leads to its 10 prefixes.
    std::ofstream(steam / "steamapps/libraryfolders.vdf")
        << "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" << steam.string()
        << "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" << библиотека.string() << "\"\n\t}\n}\n";
    const fs::path flatpak = д / ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata";
    for (int i = 0; i < 4; ++i) Префикс(flatpak / std::to_string(3000 + i) / "pfx");  // 40 so far
    for (int i = 0; i < 5; ++i) Префикс(д / "Games" / ("game-" + std::to_string(i)));
    for (int i = 0; i < 20; ++i) fs::create_directories(д / "Games" / ("native-" + std::to_string(i)) / "data");
    for (int i = 0; i < 5; ++i) Префикс(д / ".local/share/bottles/bottles" / ("bottle-" + std::to_string(i)));
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path папка = argc > 1 ? fs::path(argv[1]) : fs::path("/tmp/itemed-bench-prefixes");
    // Clearing first keeps leftovers from an earlier run out of the count. It also matters because
    // create_directory_symlink throws if the link already exists.
    fs::remove_all(папка);
    const Окружение окружение{папка / "home", {}, {}};
    Дом(окружение.Дом, папка / "library");

    std::vector<double> мс;
    std::size_t найдено = 0;
    // An odd count of 21 makes index size / 2 (10) the exact median.
    for (int i = 0; i < 21; ++i) {
        const auto начало = std::chrono::steady_clock::now();
        найдено = НайтиПрефиксы(окружение).size();
        const auto прошло = std::chrono::steady_clock::now() - начало;
        мс.push_back(std::chrono::duration<double, std::milli>(прошло).count());
    }
    // Taken before sorting, since the sort loses which run came first.
    const double первый = мс.front();
    std::sort(мс.begin(), мс.end());
    std::printf("prefixes found: %zu (expected %zu)\n", найдено, ЧислоПрефиксов);
    std::printf("first run %.2f ms; over 21 runs: min %.2f, median %.2f, max %.2f ms (goal < %.0f ms)\n", первый,
                мс.front(), мс[мс.size() / 2], мс.back(), ЦельМс);
    // A wrong count fails the run however fast it was.
    if (найдено != ЧислоПрефиксов) return 1;
    if (мс[мс.size() / 2] >= ЦельМс || первый >= ЦельМс) {
        std::printf("GOAL MISSED\n");
        return 1;
    }
    return 0;
}
