/*
 * Converts between UTF-8 and UTF-16 with the Win32 code page calls, each time asking for the
 * length first and then filling a string of exactly that size. ПутьДляWin32 builds on ВШирокую to
 * produce the long-path form, and ТекстОшибкиWin32 uses ВUtf8 to return the system's message text.
 */
#include "text_win.h"

#include <windows.h>

namespace itemed {

std::wstring ВШирокую(std::string_view utf8) {
    if (utf8.empty()) return {};
    // A call with a null output buffer returns the number of UTF-16 units needed; the second call
    // fills them.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring итог(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), итог.data(), n);
    return итог;
}

std::string ВUtf8(std::wstring_view широкая) {
    if (широкая.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, широкая.data(), static_cast<int>(широкая.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string итог(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, широкая.data(), static_cast<int>(широкая.size()), итог.data(), n, nullptr,
                        nullptr);
    return итог;
}

std::wstring ПутьДляWin32(std::string_view utf8) {
    std::wstring путь = ВШирокую(utf8);
    for (auto& c : путь)
        if (c == L'/') c = L'\\';
    // A path that already carries the prefix is returned as given, without being resolved.
    if (путь.starts_with(LR"(\\?\)")) return путь;
    const DWORD нужно = GetFullPathNameW(путь.c_str(), 0, nullptr, nullptr);
    if (нужно == 0) return путь;  // the open that follows reports why
    std::wstring полный(нужно, L'\0');
    const DWORD n = GetFullPathNameW(путь.c_str(), нужно, полный.data(), nullptr);
    // The second call returns the length without the terminator; a result not below нужно means
    // the buffer was too small, so the unresolved path is used.
    if (n == 0 || n >= нужно) return путь;
    полный.resize(n);
    if (полный.starts_with(LR"(\\.\)")) return полный;  // a device path stays as it is
    // For example, \\server\share\f becomes \\?\UNC\server\share\f.
    if (полный.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + полный.substr(2);
    return LR"(\\?\)" + полный;
}

std::string ТекстОшибкиWin32(unsigned long код) {
    wchar_t* буфер = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, код, 0, reinterpret_cast<wchar_t*>(&буфер), 0, nullptr);
    // FormatMessageW allocates the buffer itself, which is why it is released with LocalFree.
    std::wstring текст = n && буфер ? std::wstring(буфер, n) : std::wstring();
    if (буфер) LocalFree(буфер);
    while (!текст.empty() &&
           (текст.back() == L'\n' || текст.back() == L'\r' || текст.back() == L' ' || текст.back() == L'.'))
        текст.pop_back();
    // When the system has no message for the code, the number itself is reported.
    if (текст.empty()) return "ошибка Windows " + std::to_string(код);
    return ВUtf8(текст);
}

}  // namespace itemed
