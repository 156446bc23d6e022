#pragma once
// The open item file: an existing file opened for reading and writing in place, reached with
// positioned reads and writes (pread/pwrite; ReadFile/WriteFile at an offset on Windows), never
// created, truncated, resized or memory-mapped. Paths are UTF-8.

#include "byte_source.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace itemed {

// What identifies the file on disk, to notice that the game replaced or rewrote it meanwhile.
struct Отпечаток {
    std::uint64_t Устройство = 0;
    std::uint64_t Inode = 0;
    std::int64_t Размер = 0;
    std::int64_t ВремяИзмененияНс = 0;  // st_mtim in nanoseconds
    bool operator==(const Отпечаток&) const = default;
};

// A UTF-8 path as the standard library takes it, whatever the system's code page.
inline std::filesystem::path ПутьИзUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The item file of a folder as messages show it: the folder, a separator and items.000, with the
// system's own separators (a drive's root thus shows two).
inline std::string ПутьФайлаВещей(std::string папка) {
    constexpr char разделитель = static_cast<char>(std::filesystem::path::preferred_separator);
    if constexpr (разделитель != '/')
        for (char& c : папка)
            if (c == '/') c = разделитель;
    return папка + разделитель + "items.000";
}

// The fingerprint of whatever the path names now (following symbolic links).
ОшибкаВВ ОтпечатокПути(const std::string& путь, Отпечаток& итог);

class ФайлВещей final : public ИсточникБайтов {
public:
    // Opens an existing regular file for reading and writing. A missing file, a directory, a FIFO or
    // a device, a read-only file or file system, no permission: an error with the system's reason.
    static std::unique_ptr<ФайлВещей> Открыть(const std::string& путь, ОшибкаВВ& ошибка);
    ~ФайлВещей() override;
    ФайлВещей(const ФайлВещей&) = delete;
    ФайлВещей& operator=(const ФайлВещей&) = delete;

    ОшибкаВВ Прочесть(std::int64_t смещение, std::span<std::uint8_t> куда, std::size_t& прочитано) override;
    ОшибкаВВ Записать(std::int64_t смещение, std::span<const std::uint8_t> что) override;
    ОшибкаВВ Сбросить() override;
    ОшибкаВВ Размер(std::int64_t& размер) override;

    // The fingerprint of the open descriptor (fstat).
    ОшибкаВВ ВзятьОтпечаток(Отпечаток& итог) const;
    const std::string& Путь() const { return путь_; }

private:
#ifdef _WIN32
    ФайлВещей(void* описатель, std::string путь) : описатель_(описатель), путь_(std::move(путь)) {}
    void* описатель_ = nullptr;  // HANDLE
#else
    ФайлВещей(int fd, std::string путь) : fd_(fd), путь_(std::move(путь)) {}
    int fd_ = -1;
#endif
    std::string путь_;
};

}  // namespace itemed
