// itemed-bench-writes DIR: the least that writing every item of DIR/items.000 costs on the editor's
// write path, whatever is checked before it. The file is indexed, the first 4 bytes of every item's
// parameter block read and the file flushed (so that its pages start clean, as after an earlier
// write); then each item's 4 bytes are written back as they are, one write per item through
// `ФайлВещей::Записать` (with its length guard), and the file is flushed once. Prints the
// milliseconds of the index, of the writes and of the flush: `apply` of a sheet that changes every
// item does all three, so bench/run compares their sum with `dump --csv`. The file's bytes stay as
// they were.
#include "file/item_file.h"
#include "file/item_index.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

double Мс(std::chrono::steady_clock::time_point от, std::chrono::steady_clock::time_point до) {
    return std::chrono::duration<double, std::milli>(до - от).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: itemed-bench-writes DIR\n");
        return 64;
    }
    const std::string путь = std::string(argv[1]) + "/items.000";
    itemed::ОшибкаВВ ошибка;
    auto файл = itemed::ФайлВещей::Открыть(путь, ошибка);
    if (!файл) {
        std::fprintf(stderr, "%s: %s\n", путь.c_str(), ошибка.Причина.c_str());
        return 4;
    }
    const auto т0 = std::chrono::steady_clock::now();
    const auto итог = itemed::Индексировать(*файл);
    const auto т1 = std::chrono::steady_clock::now();
    if (итог.Ошибка || итог.Поврежден || итог.Записи.empty()) {
        std::fprintf(stderr, "%s: no items indexed\n", путь.c_str());
        return 3;
    }

    using Байты = std::array<std::uint8_t, 4>;
    std::vector<Байты> было(итог.Записи.size());
    for (std::size_t k = 0; k < было.size(); ++k) {
        std::size_t прочитано = 0;
        if ((ошибка = файл->Прочесть(итог.Записи[k].Данные - 1, было[k], прочитано)) || прочитано != 4) {
            std::fprintf(stderr, "%s: item %zu cannot be read\n", путь.c_str(), k);
            return 4;
        }
    }
    if ((ошибка = файл->Сбросить())) {
        std::fprintf(stderr, "%s: %s\n", путь.c_str(), ошибка.Причина.c_str());
        return 4;
    }

    const auto т2 = std::chrono::steady_clock::now();
    for (std::size_t k = 0; k < было.size(); ++k) {
        if ((ошибка = файл->Записать(итог.Записи[k].Данные - 1, было[k]))) {
            std::fprintf(stderr, "%s: %s\n", путь.c_str(), ошибка.Причина.c_str());
            return 4;
        }
    }
    const auto т3 = std::chrono::steady_clock::now();
    if ((ошибка = файл->Сбросить())) {
        std::fprintf(stderr, "%s: %s\n", путь.c_str(), ошибка.Причина.c_str());
        return 4;
    }
    const auto т4 = std::chrono::steady_clock::now();
    std::printf("%.1f %.1f %.1f\n", Мс(т0, т1), Мс(т2, т3), Мс(т3, т4));
    return 0;
}
