#pragma once
// The open item file: an existing file opened for reading and writing in place, reached with
// positioned reads and writes (pread/pwrite), never created, truncated, resized or memory-mapped.

#include "byte_source.h"

#include <cstdint>
#include <memory>
#include <string>

namespace itemed {

class ФайлВещей final : public ИсточникБайтов {
public:
    // Opens an existing regular file for reading and writing. A missing file, a directory, a FIFO or
    // a device, a read-only file or file system, no permission: an error with the system's reason.
    static std::unique_ptr<ФайлВещей> Открыть(const std::string& путь, ОшибкаВВ& ошибка);
    // The same for reading only: every write through it fails, and nothing on disk can change.
    static std::unique_ptr<ФайлВещей> ОткрытьДляЧтения(const std::string& путь, ОшибкаВВ& ошибка);
    ~ФайлВещей() override;
    ФайлВещей(const ФайлВещей&) = delete;
    ФайлВещей& operator=(const ФайлВещей&) = delete;

    ОшибкаВВ Прочесть(std::int64_t смещение, std::span<std::uint8_t> куда, std::size_t& прочитано) override;
    ОшибкаВВ Записать(std::int64_t смещение, std::span<const std::uint8_t> что) override;
    ОшибкаВВ Сбросить() override;
    ОшибкаВВ Размер(std::int64_t& размер) override;
    // Read-ahead advice to the kernel (posix_fadvise): sequential access, and these bytes soon.
    void ЧитатьНаперед(std::int64_t смещение, std::int64_t длина) override;

    // The identity of the open descriptor (fstat), so that a file the game renamed over ours after
    // the opening is not mistaken for the one we read.
    ОшибкаВВ ВзятьОтпечаток(std::optional<Отпечаток>& итог) const override;
    // The identity of whatever the path names now, following symbolic links (stat).
    ОшибкаВВ ОтпечатокПути(std::optional<Отпечаток>& итог) const override;
    const std::string& Путь() const { return путь_; }

private:
    static std::unique_ptr<ФайлВещей> Открыть(const std::string& путь, int доступ, ОшибкаВВ& ошибка);
    ФайлВещей(int fd, std::string путь) : fd_(fd), путь_(std::move(путь)) {}
    int fd_ = -1;
    std::string путь_;
};

}  // namespace itemed
