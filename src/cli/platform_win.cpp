#include "platform.h"

#include "file/text_win.h"

#include <windows.h>
#include <shellapi.h>

namespace itemed::cli {

std::vector<std::string> АргументыКоманды(int argc, char** argv) {
    // The wide command line is the one the user typed, whatever the code page; argv (UTF-8 under the
    // program's manifest) is only the fallback should the system not give it.
    int n = 0;
    wchar_t** широкие = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!широкие) return {argv + 1, argv + argc};
    std::vector<std::string> итог;
    for (int i = 1; i < n; ++i) итог.push_back(ВUtf8(широкие[i]));
    LocalFree(широкие);
    return итог;
}

// The writers go to the handles themselves (see writer_win.cpp); a closed pipe is a failed write.
void ПодготовитьВывод() {}

}  // namespace itemed::cli
