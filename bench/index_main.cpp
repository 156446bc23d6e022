// itemed-bench-index DIR: the index scan alone over DIR/items.000, the count of items on stdout.
// Exit codes as the command line's index: 2 no items.000, 3 damaged, 4 cannot open or read.
#include "file/item_file.h"
#include "file/item_index.h"

#include <cstdio>
#include <sys/stat.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: itemed-bench-index DIR\n");
        return 64;
    }
    const std::string путь = std::string(argv[1]) + "/items.000";
    struct stat st {};
    if (::stat(путь.c_str(), &st) != 0) {
        std::fprintf(stderr, "%s: no such file\n", путь.c_str());
        return 2;
    }
    itemed::ОшибкаВВ ошибка;
    auto файл = itemed::ФайлВещей::Открыть(путь, ошибка);
    if (!файл) {
        std::fprintf(stderr, "%s: %s\n", путь.c_str(), ошибка.Причина.c_str());
        return 4;
    }
    const auto итог = itemed::Индексировать(*файл);
    if (итог.Ошибка) {
        std::fprintf(stderr, "%s: %s\n", путь.c_str(), итог.Ошибка.Причина.c_str());
        return 4;
    }
    if (итог.Поврежден) {
        std::fprintf(stderr, "%s: damaged\n", путь.c_str());
        return 3;
    }
    std::printf("%zu\n", итог.Записи.size());
    return 0;
}
