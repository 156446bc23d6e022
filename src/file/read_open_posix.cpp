#include "read_open.h"

#include "posix_files.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <span>
#include <unistd.h>

namespace itemed {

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

namespace {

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

}  // namespace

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

}  // namespace itemed
