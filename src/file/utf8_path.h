#pragma once
// The one border between paths and UTF-8 text. Every path that becomes text (a message, the output,
// a file's contents) and every text that becomes a path crosses here: mingw's path(std::string) and
// path::string() use the system's code page, not UTF-8, so no other conversion is used in src/
// (tools/check_paths fails the build's tests on `.string()` of a path).

#include <filesystem>
#include <string>
#include <string_view>

namespace itemed {

// A UTF-8 path as the standard library takes it, whatever the system's code page.
inline std::filesystem::path ПутьИзUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The other way: a path as UTF-8 text, for messages, output and ПутьИзUtf8.
inline std::string СтрокаПути(const std::filesystem::path& путь) {
    const std::u8string текст = путь.u8string();
    return std::string(текст.begin(), текст.end());
}

}  // namespace itemed
