#pragma once
// The open item file: an existing file opened for reading and writing in place, reached with
// positioned reads and writes (pread/pwrite), never created, truncated, resized or memory-mapped.

#include "byte_source.h"
#include "utf8_path.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace itemed {

// A file of a folder as messages show it: the folder, a separator and the name, with the system's
// own separators (a drive's root thus shows two).
inline std::string ПутьФайлаВещей(std::string папка, std::string_view имя = "items.000") {
    constexpr char разделитель = static_cast<char>(std::filesystem::path::preferred_separator);
    if constexpr (разделитель != '/')
        for (char& c : папка)
            if (c == '/') c = разделитель;
    return (папка + разделитель).append(имя);
}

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
    // Read-ahead advice to the kernel (posix_fadvise): sequential access, and these bytes soon. Windows'
    // own read-ahead serves the sequential reads, so there it does nothing.
    void ЧитатьНаперед(std::int64_t смещение, std::int64_t длина) override;

    // The identity of the open descriptor (fstat), so that a file the game renamed over ours after
    // the opening is not mistaken for the one we read.
    ОшибкаВВ ВзятьОтпечаток(std::optional<Отпечаток>& итог) const override;
    // The identity of whatever the path names now, following symbolic links (stat).
    ОшибкаВВ ОтпечатокПути(std::optional<Отпечаток>& итог) const override;
    // flock on POSIX (bound to this open file, not to the process's other descriptors of it); on
    // Windows LockFileEx on one byte far past any item file's end, so that the game's own reads and
    // writes of the data are never blocked by it.
    ОшибкаВВ Запереть(bool общий, bool& занят) override;
    void Отпереть() override;
    const std::string& Путь() const { return путь_; }

private:
#ifdef _WIN32
    static std::unique_ptr<ФайлВещей> Открыть(const std::string& путь, bool дляЗаписи, ОшибкаВВ& ошибка);
    ФайлВещей(void* описатель, std::string путь) : описатель_(описатель), путь_(std::move(путь)) {}
    void* описатель_ = nullptr;  // HANDLE
#else
    // The one open of every file of this kind on POSIX (posix_files.h), the read-only opens too.
    friend std::unique_ptr<ФайлВещей> ОткрытьФайлСФлагами(const std::string& путь, int флаги, ОшибкаВВ& ошибка);
    ФайлВещей(int fd, std::string путь) : fd_(fd), путь_(std::move(путь)) {}
    int fd_ = -1;
#endif
    std::string путь_;
};

}  // namespace itemed
