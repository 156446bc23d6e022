#include "platform.h"

namespace itemed::cli {

std::vector<std::string> АргументыКоманды(int argc, char** argv) { return {argv + 1, argv + argc}; }

void ПодготовитьВывод() {}

} // namespace itemed::cli
