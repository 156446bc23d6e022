#pragma once
// The descriptor-level pieces the POSIX units share (read_open_posix.cpp, backup_os_posix.cpp): how a
// descriptor is opened, kept, and known for a regular file. Never included by a Windows unit.

#include "byte_source.h"
#include "item_file.h"

#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace itemed {

// Every descriptor is opened at 3 or above, like the item file's: a program started with standard
// input, output or error closed would otherwise write its messages into it.
int ОткрытьВыше2(const char* путь, int флаги, mode_t права = 0);

// A descriptor closed at the end of its scope unless given away.
class Дескриптор {
public:
    explicit Дескриптор(int fd = -1) : fd_(fd) {}
    ~Дескриптор();
    Дескриптор(const Дескриптор&) = delete;
    Дескриптор& operator=(const Дескриптор&) = delete;
    int get() const { return fd_; }
    int Закрыть();
    int Отдать() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

Отпечаток ОтпечатокСостояния(const struct stat& st);

// Whether the open `fd` is a regular file (`st` then holds its state); else `код` says what it is.
bool ОбычныйФайл(int fd, struct stat& st, int& код);

// Whether the path names a regular file (`до` then holds its state), looked at without opening it:
// opening some devices has effects of their own, and a FIFO would wait for a writer. `безСсылки`: the
// last part is looked at itself, a link refused (ELOOP). Else `код` says what is there.
bool ОбычныйПоПути(const std::filesystem::path& путь, bool безСсылки, struct stat& до, int& код);

// A regular file opened for reading, its type looked at before the open (`ОбычныйПоПути`). What the
// open then gives must be what was looked at. -1 with the reason in `код` otherwise.
int ОткрытьОбычный(const std::filesystem::path& путь, struct stat& st, int& код);

// The open of the item file and of every file read as one (`флаги`: the access mode, O_NOFOLLOW
// too): at descriptor 3 or above, never created or truncated, a FIFO never waited on, anything but
// a regular file refused with its kind in words.
std::unique_ptr<ФайлВещей> ОткрытьФайлСФлагами(const std::string& путь, int флаги, ОшибкаВВ& ошибка);

}  // namespace itemed
