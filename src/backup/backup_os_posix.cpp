#include "backup_os.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace itemed {
namespace {

// Every descriptor of the store is opened at 3 or above, like the item file.
int ОткрытьВыше2(const char* путь, int флаги, mode_t права = 0) {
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

class Дескриптор {
public:
    explicit Дескриптор(int fd = -1) : fd_(fd) {}
    ~Дескриптор() {
        if (fd_ >= 0) close(fd_);
    }
    Дескриптор(const Дескриптор&) = delete;
    Дескриптор& operator=(const Дескриптор&) = delete;
    int get() const { return fd_; }
    int Закрыть() {
        const int итог = close(fd_);
        fd_ = -1;
        return итог;
    }
    int Отдать() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

Отпечаток ОтпечатокСостояния(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

class ФайлДляЧтения final : public ИсточникБайтов {
public:
    explicit ФайлДляЧтения(int fd) : fd_(fd) {}
    ОшибкаВВ Прочесть(std::int64_t смещение, std::span<std::uint8_t> куда, std::size_t& прочитано) override {
        прочитано = 0;
        while (прочитано < куда.size()) {
            const ssize_t n = pread(fd_.get(), куда.data() + прочитано, куда.size() - прочитано,
                                    static_cast<off_t>(смещение) + static_cast<off_t>(прочитано));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return ОшибкаПоКоду(errno);
            if (n == 0) break;
            прочитано += static_cast<std::size_t>(n);
        }
        return {};
    }
    ОшибкаВВ Записать(std::int64_t, std::span<const std::uint8_t>) override { return ОшибкаПоКоду(EBADF); }
    ОшибкаВВ Сбросить() override { return {}; }
    ОшибкаВВ Размер(std::int64_t& размер) override {
        struct stat st {};
        if (fstat(fd_.get(), &st) != 0) return ОшибкаПоКоду(errno);
        размер = st.st_size;
        return {};
    }
    ОшибкаВВ ВзятьОтпечаток(std::optional<Отпечаток>& итог) const override {
        struct stat st {};
        if (fstat(fd_.get(), &st) != 0) return ОшибкаПоКоду(errno);
        итог = ОтпечатокСостояния(st);
        return {};
    }

private:
    Дескриптор fd_;
};

bool ОбычныйФайл(int fd, struct stat& st, int& код) {
    if (fstat(fd, &st) != 0) {
        код = errno;
        return false;
    }
    if (S_ISDIR(st.st_mode))
        код = EISDIR;
    else if (!S_ISREG(st.st_mode))
        код = ENXIO;
    else
        код = 0;
    return код == 0;
}

ОшибкаВВ СинхронизироватьКаталог(const std::filesystem::path& каталог) {
    Дескриптор fd(ОткрытьВыше2(каталог.c_str(), O_RDONLY | O_DIRECTORY));
    if (fd.get() < 0) return ОшибкаПоКоду(errno);
    if (fsync(fd.get()) != 0) return ОшибкаПоКоду(errno);
    return {};
}

ОшибкаВВ Скопировать(int откуда, int куда, std::int64_t размер) {
    std::int64_t сделано = 0;
    bool прямо = true;  // copy_file_range shares blocks where the file system can
    std::vector<char> буфер;
    while (сделано < размер) {
        const std::size_t кусок = static_cast<std::size_t>(std::min<std::int64_t>(размер - сделано, 1 << 30));
        ssize_t n = -1;
        if (прямо) {
            loff_t из = сделано, в = сделано;
            n = copy_file_range(откуда, &из, куда, &в, кусок, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                прямо = false;
                continue;
            }
        } else {
            буфер.resize(1 << 20);
            n = pread(откуда, буфер.data(), std::min(кусок, буфер.size()), сделано);
            if (n > 0) {
                for (ssize_t записано = 0; записано < n;) {
                    const ssize_t m = pwrite(куда, буфер.data() + записано, static_cast<std::size_t>(n - записано),
                                             сделано + записано);
                    if (m < 0 && errno == EINTR) continue;
                    if (m <= 0) return ОшибкаПоКоду(m < 0 ? errno : EIO);
                    записано += m;
                }
            }
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ОшибкаПоКоду(errno);
        if (n == 0) return ОшибкаПоКоду(КодЗаКонцомФайла);  // the source shrank meanwhile
        сделано += n;
    }
    return {};
}

}  // namespace

std::filesystem::path КаталогСостояния(std::string& причина) {
    std::string почему;
    for (const auto& [переменная, дальше] : {std::pair{"XDG_STATE_HOME", ""}, std::pair{"HOME", ".local/state"}}) {
        const char* значение = std::getenv(переменная);
        if (значение && *значение == '/') return std::filesystem::path(значение) / дальше / "itemed";
        if (!почему.empty()) почему += ", ";
        почему += std::string(переменная) +
                  (значение && *значение ? " задана не абсолютным путем и не учитывается" : " не задана");
    }
    причина = почему;
    return {};
}

namespace {

// The type is looked at before the open: opening some devices has effects of its own, and a FIFO
// would wait for a writer. What the open then gives must be what was looked at.
int ОткрытьОбычный(const std::filesystem::path& путь, struct stat& st, int& код) {
    struct stat до {};
    if (stat(путь.c_str(), &до) != 0) {
        код = errno;
        return -1;
    }
    if (!S_ISREG(до.st_mode)) {
        код = S_ISDIR(до.st_mode) ? EISDIR : ENXIO;
        return -1;
    }
    const int fd = ОткрытьВыше2(путь.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        код = errno;
        return -1;
    }
    if (!ОбычныйФайл(fd, st, код) || st.st_dev != до.st_dev || st.st_ino != до.st_ino) {
        if (код == 0) код = ENXIO;
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::unique_ptr<ИсточникБайтов> ОткрытьДляЧтения(const std::filesystem::path& путь, ОшибкаВВ& ошибка) {
    struct stat st {};
    int код = 0;
    const int fd = ОткрытьОбычный(путь, st, код);
    if (fd < 0) {
        ошибка = ОшибкаПоКоду(код);
        return nullptr;
    }
    return std::make_unique<ФайлДляЧтения>(fd);
}

std::unique_ptr<ИсточникБайтов> ОткрытьБезСсылок(const std::filesystem::path& путь, ОшибкаВВ& ошибка) {
    struct stat до {};
    if (fstatat(AT_FDCWD, путь.c_str(), &до, AT_SYMLINK_NOFOLLOW) != 0) {
        ошибка = ОшибкаПоКоду(errno);
        return nullptr;
    }
    if (S_ISLNK(до.st_mode) || !S_ISREG(до.st_mode)) {
        ошибка = ОшибкаПоКоду(S_ISLNK(до.st_mode) ? ELOOP : S_ISDIR(до.st_mode) ? EISDIR : ENXIO);
        return nullptr;
    }
    const int fd = ОткрытьВыше2(путь.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        ошибка = ОшибкаПоКоду(errno);
        return nullptr;
    }
    auto файл = std::make_unique<ФайлДляЧтения>(fd);
    struct stat st {};
    int код = 0;
    if (!ОбычныйФайл(fd, st, код)) {
        ошибка = ОшибкаПоКоду(код);
        return nullptr;
    }
    // Swapped for something else between the look and the open: refused as if seen so.
    if (st.st_dev != до.st_dev || st.st_ino != до.st_ino) {
        ошибка = ОшибкаПоКоду(ENXIO);
        return nullptr;
    }
    return файл;
}

ОшибкаВВ ОпознатьФайл(const std::filesystem::path& путь, Отпечаток& отпечаток) {
    struct stat st {};
    if (stat(путь.c_str(), &st) != 0) return ОшибкаПоКоду(errno);
    отпечаток = ОтпечатокСостояния(st);
    return {};
}

class ЗамокФайла final : public ЗамокПоПути {
public:
    explicit ЗамокФайла(int fd) : fd_(fd) {}

private:
    Дескриптор fd_;  // closing it frees the lock
};

std::unique_ptr<ЗамокПоПути> Запереть(const std::filesystem::path& путь, std::chrono::milliseconds ждать, bool& занято,
                                ОшибкаВВ& ошибка) {
    занято = false;
    // A lock on a FIFO or device is meaningless and their open may block: only a regular file.
    Дескриптор fd(ОткрытьВыше2(путь.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (fd.get() < 0) {
        ошибка = ОшибкаПоКоду(errno);
        return nullptr;
    }
    struct stat st {};
    int код = 0;
    if (!ОбычныйФайл(fd.get(), st, код)) {
        ошибка = ОшибкаПоКоду(код);
        return nullptr;
    }
    const auto до = std::chrono::steady_clock::now() + ждать;
    while (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            ошибка = ОшибкаПоКоду(errno);
            return nullptr;
        }
        if (std::chrono::steady_clock::now() >= до) {
            занято = true;
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::make_unique<ЗамокФайла>(fd.Отдать());
}

std::string МеткаПроцесса() {
    static std::mt19937_64 случай{std::random_device{}() ^ static_cast<std::uint64_t>(getpid())};
    return std::to_string(getpid()) + "-" + std::to_string(случай() % 1'000'000'000'000ULL);
}

ОшибкаВВ ЗаписатьМалыйФайл(const std::filesystem::path& куда, std::string_view текст) {
    auto временный = куда;
    временный += "." + МеткаПроцесса() + ".tmp";
    Дескриптор fd(ОткрытьВыше2(временный.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
    if (fd.get() < 0) return ОшибкаПоКоду(errno);
    ОшибкаВВ ошибка;
    for (std::size_t записано = 0; !ошибка && записано < текст.size();) {
        const ssize_t n = write(fd.get(), текст.data() + записано, текст.size() - записано);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ошибка = ОшибкаПоКоду(n < 0 ? errno : EIO);
        else
            записано += static_cast<std::size_t>(n);
    }
    if (!ошибка && fsync(fd.get()) != 0) ошибка = ОшибкаПоКоду(errno);
    if (fd.Закрыть() != 0 && !ошибка) ошибка = ОшибкаПоКоду(errno);
    if (!ошибка) ошибка = Переименовать(временный, куда);
    if (ошибка) unlink(временный.c_str());
    return ошибка;
}

ОшибкаВВ СкопироватьФайл(const std::filesystem::path& откуда, const std::filesystem::path& куда, bool& изменился) {
    изменился = false;
    struct stat до {};
    int код = 0;
    Дескриптор из(ОткрытьОбычный(откуда, до, код));
    if (из.get() < 0) return ОшибкаПоКоду(код);

    Дескриптор в(ОткрытьВыше2(куда.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
    if (в.get() < 0) return ОшибкаПоКоду(errno);
    ОшибкаВВ ошибка = Скопировать(из.get(), в.get(), до.st_size);
    if (!ошибка && fsync(в.get()) != 0) ошибка = ОшибкаПоКоду(errno);
    if (в.Закрыть() != 0 && !ошибка) ошибка = ОшибкаПоКоду(errno);
    struct stat после {};
    if (!ошибка && fstat(из.get(), &после) != 0) ошибка = ОшибкаПоКоду(errno);
    if (!ошибка)
        изменился = после.st_size != до.st_size || после.st_mtim.tv_sec != до.st_mtim.tv_sec ||
                    после.st_mtim.tv_nsec != до.st_mtim.tv_nsec;
    if (ошибка.Код == КодЗаКонцомФайла) {
        ошибка = {};
        изменился = true;
    }
    if (ошибка || изменился) unlink(куда.c_str());
    return ошибка;
}

ОшибкаВВ Переименовать(const std::filesystem::path& откуда, const std::filesystem::path& куда) {
    if (rename(откуда.c_str(), куда.c_str()) != 0) return ОшибкаПоКоду(errno);
    return СинхронизироватьКаталог(куда.parent_path());
}

ОшибкаВВ УдалитьФайл(const std::filesystem::path& путь) {
    if (unlink(путь.c_str()) != 0) return errno == ENOENT ? ОшибкаВВ{} : ОшибкаПоКоду(errno);
    return СинхронизироватьКаталог(путь.parent_path());
}

ОшибкаВВ СоздатьКаталог(const std::filesystem::path& путь) {
    std::filesystem::path часть;
    for (const auto& звено : путь) {
        часть /= звено;
        if (mkdir(часть.c_str(), 0700) != 0 && errno != EEXIST) return ОшибкаПоКоду(errno);
    }
    struct stat st {};
    if (stat(путь.c_str(), &st) != 0) return ОшибкаПоКоду(errno);
    if (!S_ISDIR(st.st_mode)) return ОшибкаПоКоду(ENOTDIR);
    return {};
}

}  // namespace itemed
