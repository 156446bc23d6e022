#include "item_file.h"

#include "posix_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace itemed {

namespace {

// Why a file that opened is still not one the editor may work on, or nothing for a regular file.
const char* НеОбычныйФайл(mode_t режим) {
    if (S_ISREG(режим)) return nullptr;
    if (S_ISDIR(режим)) return "не обычный файл, а папка (directory)";
    if (S_ISFIFO(режим)) return "не обычный файл, а именованный канал (FIFO)";
    if (S_ISCHR(режим) || S_ISBLK(режим)) return "не обычный файл, а устройство (device)";
    if (S_ISSOCK(режим)) return "не обычный файл, а сокет (socket)";
    return "не обычный файл";
}

}  // namespace

std::unique_ptr<ФайлВещей> ОткрытьФайлСФлагами(const std::string& путь, int флаги, ОшибкаВВ& ошибка) {
    ошибка = {};
    // Never O_CREAT or O_TRUNC: the game's own file is edited in place or not at all. O_NONBLOCK keeps
    // a FIFO named items.000 from hanging the open; it is refused just below.
    Дескриптор fd(ОткрытьВыше2(путь.c_str(), флаги | O_NONBLOCK));
    if (fd.get() < 0) {
        ошибка = ОшибкаПоКоду(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        ошибка = ОшибкаПоКоду(errno);
        return nullptr;
    }
    if (const char* почему = НеОбычныйФайл(st.st_mode)) {
        ошибка = {S_ISDIR(st.st_mode) ? EISDIR : EINVAL, почему};
        return nullptr;
    }
    const int флагиФайла = ::fcntl(fd.get(), F_GETFL);
    if (флагиФайла < 0 || ::fcntl(fd.get(), F_SETFL, флагиФайла & ~O_NONBLOCK) != 0) {
        ошибка = ОшибкаПоКоду(errno);
        return nullptr;
    }
    return std::unique_ptr<ФайлВещей>(new ФайлВещей(fd.Отдать(), путь));
}

std::unique_ptr<ФайлВещей> ФайлВещей::Открыть(const std::string& путь, ОшибкаВВ& ошибка) {
    return ОткрытьФайлСФлагами(путь, O_RDWR, ошибка);
}

std::unique_ptr<ФайлВещей> ФайлВещей::ОткрытьДляЧтения(const std::string& путь, ОшибкаВВ& ошибка) {
    return ОткрытьФайлСФлагами(путь, O_RDONLY, ошибка);
}

ФайлВещей::~ФайлВещей() {
    // Not retried on EINTR: on Linux the descriptor is released either way.
    if (fd_ >= 0) ::close(fd_);
}

ОшибкаВВ ФайлВещей::Прочесть(std::int64_t смещение, std::span<std::uint8_t> куда, std::size_t& прочитано) {
    прочитано = 0;
    if (смещение < 0) return ОшибкаПоКоду(EINVAL);
    while (прочитано < куда.size()) {
        const ssize_t n = ::pread(fd_, куда.data() + прочитано, куда.size() - прочитано,
                                  static_cast<off_t>(смещение + static_cast<std::int64_t>(прочитано)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return ОшибкаПоКоду(errno);
        }
        if (n == 0) break;  // end of the file
        прочитано += static_cast<std::size_t>(n);
    }
    return {};
}

ОшибкаВВ ФайлВещей::Записать(std::int64_t смещение, std::span<const std::uint8_t> что) {
    // The file's length never changes: a write reaching past the end (the game shortened the file
    // meanwhile) is refused before any byte of it is written.
    std::int64_t размер = 0;
    if (auto о = Размер(размер)) return о;
    if (auto о = ПроверитьМестоЗаписи(смещение, что.size(), размер)) return о;
    std::size_t записано = 0;
    while (записано < что.size()) {
        const ssize_t n = ::pwrite(fd_, что.data() + записано, что.size() - записано,
                                   static_cast<off_t>(смещение + static_cast<std::int64_t>(записано)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return ОшибкаПоКоду(errno);
        }
        // A write that makes no progress would loop for ever; report it as a full disk.
        if (n == 0) return ОшибкаПоКоду(ENOSPC);
        записано += static_cast<std::size_t>(n);
    }
    return {};
}

ОшибкаВВ ФайлВещей::Сбросить() {
    int r;
    do {
        r = ::fdatasync(fd_);
    } while (r != 0 && errno == EINTR);
    return r == 0 ? ОшибкаВВ{} : ОшибкаПоКоду(errno);
}

ОшибкаВВ ФайлВещей::Размер(std::int64_t& размер) {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return ОшибкаПоКоду(errno);
    размер = static_cast<std::int64_t>(st.st_size);
    return {};
}

void ФайлВещей::ЧитатьНаперед(std::int64_t смещение, std::int64_t длина) {
    if (смещение < 0 || длина <= 0) return;
    // Advice only: a refusal changes the speed, never the bytes read, so its result is not needed.
    // SEQUENTIAL widens the kernel's own read-ahead; WILLNEED starts reading these pages now, so the
    // disk works while the caller scans the bytes it already has.
    (void)::posix_fadvise(fd_, static_cast<off_t>(смещение), 0, POSIX_FADV_SEQUENTIAL);
    (void)::posix_fadvise(fd_, static_cast<off_t>(смещение), static_cast<off_t>(длина), POSIX_FADV_WILLNEED);
}

ОшибкаВВ ФайлВещей::Запереть(bool общий, bool& занят) {
    занят = false;
    int r;
    do {
        r = ::flock(fd_, (общий ? LOCK_SH : LOCK_EX) | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r == 0) return {};
    if (errno == EWOULDBLOCK) {
        занят = true;
        return {};
    }
    return ОшибкаПоКоду(errno);
}

void ФайлВещей::Отпереть() { (void)::flock(fd_, LOCK_UN); }

ОшибкаВВ ФайлВещей::ВзятьОтпечаток(std::optional<Отпечаток>& итог) const {
    итог.reset();
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return ОшибкаПоКоду(errno);
    итог = ОтпечатокСостояния(st);
    return {};
}

ОшибкаВВ ФайлВещей::ОтпечатокПути(std::optional<Отпечаток>& итог) const {
    итог.reset();
    struct stat st {};
    if (::stat(путь_.c_str(), &st) != 0) return ОшибкаПоКоду(errno);
    итог = ОтпечатокСостояния(st);
    return {};
}

}  // namespace itemed
