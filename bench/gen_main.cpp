// itemed-bench-gen [--padded] [--items N] [--gap BYTES] [--seed S] FILE: writes a synthetic item file, prints its
// item count.
#include "generator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    itemed::bench::ВидФайла вид;
    const char* путь = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string а = argv[i];
        if (а == "--padded") {
            вид.СНабивкой = true;
        } else if (а == "--items" && i + 1 < argc) {
            // atoi gives 0 for text that is not a number; Создать clamps the count, so a negative
            // or too large N writes 0 or the most items.
            вид.Вещей = std::atoi(argv[++i]);
        } else if (а == "--gap" && i + 1 < argc) {
            вид.Зазор = std::strtoull(argv[++i], nullptr, 10);
        } else if (а == "--seed" && i + 1 < argc) {
            вид.Семя = std::strtoull(argv[++i], nullptr, 10);
        } else if (!путь && а.rfind("--", 0) != 0) {
            путь = argv[i];
        } else {
            путь = nullptr;
            break;
        }
    }
    if (!путь) {
        std::fprintf(stderr, "usage: itemed-bench-gen [--padded] [--items N] [--gap BYTES] [--seed S] FILE\n");
        return 64;
    }
    std::FILE* f = std::fopen(путь, "wb");
    if (!f) {
        std::fprintf(stderr, "%s: %s\n", путь, std::strerror(errno));
        return 1;
    }
    bool ошибка = false;
    // A short write only sets the flag and generation goes on. The flag is checked after fclose,
    // so a failed close also counts as a failed write.
    const int вещей = itemed::bench::Создать(вид, [&](std::span<const std::uint8_t> кусок) {
        if (std::fwrite(кусок.data(), 1, кусок.size(), f) != кусок.size()) ошибка = true;
    });
    if (std::fclose(f) != 0 || ошибка) {
        std::fprintf(stderr, "%s: write failed\n", путь);
        return 1;
    }
    // Prints the count after clamping, not the requested N.
    std::printf("%d\n", вещей);
    return 0;
}
