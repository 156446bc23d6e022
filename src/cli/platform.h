#pragma once
// What the command line's start needs from the system: its arguments in UTF-8, and standard output
// and error that carry UTF-8 unchanged (on Windows, to a console as text, to a file or a pipe as bytes).

#include <string>
#include <vector>

namespace itemed::cli {

std::vector<std::string> АргументыКоманды(int argc, char** argv);
void ПодготовитьВывод();

} // namespace itemed::cli
