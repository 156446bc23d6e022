#pragma once
// What the command line's start needs from the system: its arguments in UTF-8, and output that fails
// as a write rather than ending the program.

#include <string>
#include <vector>

namespace itemed::cli {

// The arguments after the program's name, in UTF-8 (on Windows from the wide command line, whatever
// the code page).
std::vector<std::string> АргументыКоманды(int argc, char** argv);
// POSIX: SIGPIPE is ignored, so a reader that went away is a failed write (EPIPE). Windows: nothing.
void ПодготовитьВывод();

}  // namespace itemed::cli
