// The descriptor writer on Windows, past the C runtime's text mode: a console gets UTF-16 through
// WriteConsoleW (so Cyrillic shows whatever the console's code page), a file or a pipe gets the UTF-8
// bytes unchanged, with no CR put before LF, exactly as on POSIX.
#include "writer.h"

#include "file/text_win.h"

#include <algorithm>
#include <cerrno>
#include <io.h>
#include <windows.h>

namespace itemed::cli {
namespace {

int КодЗаписи(DWORD код) {
    // A reader that went away, as EPIPE on POSIX: the run ends quietly.
    if (код == ERROR_BROKEN_PIPE || код == ERROR_NO_DATA) return EPIPE;
    if (код == ERROR_DISK_FULL || код == ERROR_HANDLE_DISK_FULL) return ENOSPC;
    return EIO;
}

// How many leading bytes of `текст` are whole UTF-8 characters; the rest waits for the next write.
std::size_t ЦелыхБайтов(std::string_view текст) {
    std::size_t целых = текст.size();
    std::size_t назад = 0;
    while (назад < 3 && назад < целых && (static_cast<unsigned char>(текст[целых - 1 - назад]) & 0xC0) == 0x80)
        ++назад;
    if (назад < целых) {
        const auto ведущий = static_cast<unsigned char>(текст[целых - 1 - назад]);
        const std::size_t длина = ведущий >= 0xF0 ? 4 : ведущий >= 0xE0 ? 3 : ведущий >= 0xC0 ? 2 : 1;
        if (длина > назад + 1) целых -= назад + 1;
    }
    return целых;
}

}  // namespace

int ПисательДескриптора::ЗаписатьВсё(std::string_view текст) {
    const auto описатель = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
    if (описатель == INVALID_HANDLE_VALUE || описатель == nullptr) return EBADF;
    DWORD режим = 0;
    if (!GetConsoleMode(описатель, &режим)) {
        while (!текст.empty()) {
            DWORD n = 0;
            const auto сколько = static_cast<DWORD>(std::min<std::size_t>(текст.size(), 1u << 20));
            if (!WriteFile(описатель, текст.data(), сколько, &n, nullptr)) return КодЗаписи(GetLastError());
            if (n == 0) return EIO;
            текст.remove_prefix(n);
        }
        return 0;
    }
    неполный_.append(текст);
    const std::size_t целых = ЦелыхБайтов(неполный_);
    const std::wstring широкий = ВШирокую(std::string_view(неполный_).substr(0, целых));
    неполный_.erase(0, целых);
    std::wstring_view остаток(широкий);
    while (!остаток.empty()) {
        DWORD n = 0;
        const auto сколько = static_cast<DWORD>(std::min<std::size_t>(остаток.size(), 8192));
        if (!WriteConsoleW(описатель, остаток.data(), сколько, &n, nullptr)) return КодЗаписи(GetLastError());
        if (n == 0) return EIO;
        остаток.remove_prefix(n);
    }
    return 0;
}

}  // namespace itemed::cli
