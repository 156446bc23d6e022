#include "commands.h"
#include "platform.h"

#include <iostream>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    itemed::cli::ПодготовитьВывод();
    const std::vector<std::string> аргументы = itemed::cli::АргументыКоманды(argc, argv);
    int код = itemed::cli::Выполнить(аргументы, std::cout, std::cerr);
    // Data that never reached its reader (a full disk, a closed pipe) must not end as success.
    if (!std::cout.flush() && код == itemed::cli::КодГотово) {
        std::cerr << "Не удалось вывести данные\n";
        код = itemed::cli::КодОшибкаФайла;
    }
    return код;
}
