/*
 * POSIX start-up: arguments as given; SIGPIPE ignored, so writes fail instead.
 */
#include "platform.h"

#include <csignal>

namespace itemed::cli {

std::vector<std::string> АргументыКоманды(int argc, char** argv) { return {argv + 1, argv + argc}; }

void ПодготовитьВывод() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace itemed::cli
