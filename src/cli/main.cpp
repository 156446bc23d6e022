#include "commands.h"
#include "file/std_streams.h"

#include <csignal>
#include <unistd.h>

int main(int argc, char **argv) {
    // Before anything is opened: a closed stdout or stderr would otherwise be the item file.
    if (!itemed::ОткрытьСтандартныеПотоки())
        return itemed::cli::КодОшибкаФайла;
    // A reader that went away is then a failed write, and the run ends with the code it had so far.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> аргументы(argv + 1, argv + argc);
    itemed::cli::ПисательДескриптора вывод(STDOUT_FILENO), сообщения(STDERR_FILENO);
    return itemed::cli::Выполнить(аргументы, вывод, сообщения);
}
