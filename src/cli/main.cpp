#include "commands.h"
#include "file/std_streams.h"
#include "platform.h"

namespace {
constexpr int СтандартныйВывод = 1, СтандартныеОшибки = 2;
}

int main(int argc, char** argv) {
    // Before anything is opened: a closed stdout or stderr would otherwise be the item file.
    if (!itemed::ОткрытьСтандартныеПотоки()) return itemed::cli::КодОшибкаФайла;
    // A reader that went away is then a failed write, and the run ends with the code it had so far.
    itemed::cli::ПодготовитьВывод();
    const std::vector<std::string> аргументы = itemed::cli::АргументыКоманды(argc, argv);
    itemed::cli::ПисательДескриптора вывод(СтандартныйВывод), сообщения(СтандартныеОшибки);
    return itemed::cli::Выполнить(аргументы, вывод, сообщения);
}
