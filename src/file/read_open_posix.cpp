/*
 * Opens existing regular files for reading on POSIX, and holds the descriptor helpers these opens
 * share. Each open first looks at the path without opening it, then opens at descriptor 3 or above
 * with close-on-exec, and then checks that what was opened has the device and inode seen by the
 * look. A mismatch, or any kind of file other than a regular one, is refused with an errno-style
 * code.
 */
#include "read_open.h"

#include "posix_files.h"
#include "utf8_path.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace itemed {

// open is retried while interrupted (EINTR). A result at 0 to 2 is duplicated to 3 or above and
// the low one closed. errno from the duplication is kept across close, so a failure reports why
// the duplication failed.
int ОткрытьВыше2(const char* путь, int флаги, mode_t права) {
    int fd = -1;
    do fd = open(путь, флаги | O_CLOEXEC, права);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 || fd > 2) return fd;
    const int выше = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int код = errno;
    close(fd);
    errno = код;
    return выше;
}

// The modification time is packed as nanoseconds: 2 s and 5 ns give 2000000005.
Отпечаток ОтпечатокСостояния(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

bool ОбычныйФайл(int fd, struct stat& st, int& код) {
    if (fstat(fd, &st) != 0) {
        код = errno;
        return false;
    }
    // A directory gives EISDIR; a FIFO, device or socket gives ENXIO.
    if (S_ISDIR(st.st_mode))
        код = EISDIR;
    else if (!S_ISREG(st.st_mode))
        код = ENXIO;
    else
        код = 0;
    return код == 0;
}

Дескриптор::~Дескриптор() {
    if (fd_ >= 0) close(fd_);
}

int Дескриптор::Закрыть() {
    const int итог = close(fd_);
    fd_ = -1;
    return итог;
}

bool ОбычныйПоПути(const std::filesystem::path& путь, bool безСсылки, struct stat& до, int& код) {
    if (fstatat(AT_FDCWD, путь.c_str(), &до, безСсылки ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
        код = errno;
        return false;
    }
    // A link is only seen here when `безСсылки` stops fstatat from following it, and it gets
    // ELOOP.
    if (S_ISREG(до.st_mode))
        код = 0;
    else if (S_ISLNK(до.st_mode))
        код = ELOOP;
    else if (S_ISDIR(до.st_mode))
        код = EISDIR;
    else
        код = ENXIO;
    return код == 0;
}

int ОткрытьОбычный(const std::filesystem::path& путь, struct stat& st, int& код) {
    struct stat до {};
    if (!ОбычныйПоПути(путь, false, до, код)) return -1;
    // O_NONBLOCK keeps a FIFO that replaced the file after the look from blocking the open.
    const int fd = ОткрытьВыше2(путь.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        код = errno;
        return -1;
    }
    // When fstat succeeds but the identity differs, `код` is still 0, so it is set to ENXIO.
    if (!ОбычныйФайл(fd, st, код) || st.st_dev != до.st_dev || st.st_ino != до.st_ino) {
        if (код == 0) код = ENXIO;
        close(fd);
        return -1;
    }
    return fd;
}

namespace {

// A regular file read through the item file's own class, looked at before it is opened.
std::unique_ptr<ИсточникБайтов> ОткрытьОбычныйДляЧтения(const std::filesystem::path& путь, bool безСсылок,
                                                        ОшибкаВВ& ошибка) {
    struct stat до {};
    int код = 0;
    if (!ОбычныйПоПути(путь, безСсылок, до, код)) {
        ошибка = ОшибкаПоКоду(код);
        return nullptr;
    }
    // O_NOFOLLOW makes the open itself refuse a link put in after the look.
    auto файл = ОткрытьФайлСФлагами(СтрокаПути(путь), безСсылок ? O_RDONLY | O_NOFOLLOW : O_RDONLY, ошибка);
    if (!файл) return nullptr;
    // Swapped for something else between the look and the open: refused as if seen so.
    std::optional<Отпечаток> открыт;
    if ((ошибка = файл->ВзятьОтпечаток(открыт))) return nullptr;
    // A source that gives no fingerprint counts as a mismatch.
    if (!открыт || открыт->Устройство != static_cast<std::uint64_t>(до.st_dev) ||
        открыт->Индекс != static_cast<std::uint64_t>(до.st_ino)) {
        ошибка = ОшибкаПоКоду(ENXIO);
        return nullptr;
    }
    return файл;
}

}  // namespace

std::unique_ptr<ИсточникБайтов> ОткрытьДляЧтения(const std::filesystem::path& путь, ОшибкаВВ& ошибка) {
    return ОткрытьОбычныйДляЧтения(путь, false, ошибка);
}

std::unique_ptr<ИсточникБайтов> ОткрытьБезСсылок(const std::filesystem::path& путь, ОшибкаВВ& ошибка) {
    return ОткрытьОбычныйДляЧтения(путь, true, ошибка);
}

}  // namespace itemed
