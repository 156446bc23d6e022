#pragma once
// The open item file: an existing file opened for reading and writing in place, reached with
// positioned reads and writes (pread/pwrite), never created, truncated, resized or memory-mapped.

#include "byte_source.h"

#include <cstdint>
#include <memory>
#include <string>

namespace itemed {

// What identifies the file on disk, to notice that the game replaced or rewrote it meanwhile.
struct Отпечаток {
    std::uint64_t Устройство = 0;
    std::uint64_t Inode = 0;
    std::int64_t Размер = 0;
    std::int64_t ВремяИзмененияНс = 0;  // st_mtim in nanoseconds
    bool operator==(const Отпечаток&) const = default;
};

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
    // Read-ahead advice to the kernel (posix_fadvise): sequential access, and these bytes soon.
    void ЧитатьНаперед(std::int64_t смещение, std::int64_t длина) override;

    // The fingerprint of the open descriptor (fstat).
    ОшибкаВВ ВзятьОтпечаток(Отпечаток& итог) const;
    const std::string& Путь() const { return путь_; }

private:
    ФайлВещей(int fd, std::string путь) : fd_(fd), путь_(std::move(путь)) {}
    int fd_ = -1;
    std::string путь_;
};

}  // namespace itemed
