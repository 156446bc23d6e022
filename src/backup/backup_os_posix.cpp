/*
 * Gives the backup store its system calls on POSIX: the state folder from XDG_STATE_HOME or HOME,
 * identity by stat, locks by flock, new files written under a temporary name, and folder creation.
 * Each rename or unlink here is followed by an fsync of the folder it changed, through
 * СинхронизироватьКаталог, so the change is on disk when the call returns. НачатьФайл creates the
 * temporary with O_EXCL under a name from МеткаПроцесса and hands its descriptor to
 * НовыйФайлPosix. Its ЗакончитьКак flushes, closes, renames and then flushes the folder, and its
 * destructor unlinks the temporary unless the rename took place.
 */
#include "backup_os.h"

#include "file/posix_files.h"
#include "file/utf8_path.h"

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

// The descriptor is closed on return; only the fsync of the folder itself makes an earlier rename
// or unlink in it durable.
ОшибкаВВ СинхронизироватьКаталог(const std::filesystem::path& каталог) {
    Дескриптор fd(ОткрытьВыше2(каталог.c_str(), O_RDONLY | O_DIRECTORY));
    if (fd.get() < 0) return ОшибкаПоКоду(errno);
    if (fsync(fd.get()) != 0) return ОшибкаПоКоду(errno);
    return {};
}

}  // namespace

std::filesystem::path КаталогСостояния(std::string& причина) {
    std::string почему;
    // XDG_STATE_HOME is tried first, then HOME with ".local/state" added; the first value that
    // starts with '/' wins. For example, with XDG_STATE_HOME unset and HOME=/home/u the result is
    // /home/u/.local/state/itemed.
    for (const auto& [переменная, дальше] : {std::pair{"XDG_STATE_HOME", ""}, std::pair{"HOME", ".local/state"}}) {
        const char* значение = std::getenv(переменная);
        if (значение && *значение == '/') return std::filesystem::path(значение) / дальше / "itemed";
        // Each rejected variable adds a clause, comma-separated, telling a relative value from an
        // unset one; an empty value counts as unset.
        if (!почему.empty()) почему += ", ";
        почему += std::string(переменная) +
                  (значение && *значение ? " задана не абсолютным путем и не учитывается" : " не задана");
    }
    причина = почему;
    return {};
}

std::string ЗамечаниеОСостоянии() {
    const char* значение = std::getenv("XDG_STATE_HOME");
    // Only a set, non-empty, relative value yields a remark; the folder used instead is named when
    // HOME gives one.
    if (!значение || !*значение || *значение == '/') return {};
    std::string причина;
    const std::filesystem::path папка = КаталогСостояния(причина);
    return "XDG_STATE_HOME задана не абсолютным путем (" + std::string(значение) +
           ") и не учитывается, как велят правила XDG" +
           (папка.empty() ? std::string() : ": свои файлы программа держит в " + СтрокаПути(папка));
}

ОшибкаВВ ОпознатьФайл(const std::filesystem::path& путь, Отпечаток& отпечаток) {
    struct stat st {};
    // stat follows links, so a link is identified as what it points to.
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

std::unique_ptr<ЗамокПоПути> Запереть(const std::filesystem::path& путь, std::chrono::milliseconds ждать,
                                      bool& занято, ОшибкаВВ& ошибка) {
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
    // The deadline is fixed once. LOCK_NB makes each try return at once, and a lock held elsewhere
    // (EWOULDBLOCK) is tried again every 20 ms. With ждать of zero, one failed try already passes
    // the deadline and gives занято.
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
    // Отдать passes the descriptor on, so it is not closed here and the lock stays held while
    // ЗамокФайла lives.
    return std::make_unique<ЗамокФайла>(fd.Отдать());
}

std::string МеткаПроцесса() {
    // Seeded once per process from random_device mixed with the pid; being static, each call draws
    // a new number. For pid 4242 the text is "4242-" followed by up to 12 digits.
    static std::mt19937_64 случай{std::random_device{}() ^ static_cast<std::uint64_t>(getpid())};
    return std::to_string(getpid()) + "-" + std::to_string(случай() % 1'000'000'000'000ULL);
}

namespace {

class НовыйФайлPosix final : public НовыйФайл {
public:
    НовыйФайлPosix(std::filesystem::path временный, std::filesystem::path куда, int fd)
        : временный_(std::move(временный)), куда_(std::move(куда)), fd_(fd) {}
    ~НовыйФайлPosix() override {
        // Without a successful rename, the temporary is removed; after it, that name no longer
        // exists.
        if (!готов_) unlink(временный_.c_str());
    }
    ОшибкаВВ Дописать(std::span<const std::uint8_t> байты) override {
        // write may take fewer bytes than asked, so the loop goes on from the count written. EINTR
        // is retried, and a zero return becomes EIO so the loop cannot spin.
        for (std::size_t записано = 0; записано < байты.size();) {
            const ssize_t n = write(fd_.get(), байты.data() + записано, байты.size() - записано);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return ОшибкаПоКоду(n < 0 ? errno : EIO);
            записано += static_cast<std::size_t>(n);
        }
        return {};
    }
    ОшибкаВВ Закончить() override { return ЗакончитьКак(куда_); }
    ОшибкаВВ ЗакончитьКак(const std::filesystem::path& куда) override {
        ОшибкаВВ ошибка;
        // A failed fsync still lets the close run; the first error is the one returned.
        if (fsync(fd_.get()) != 0) ошибка = ОшибкаПоКоду(errno);
        if (fd_.Закрыть() != 0 && !ошибка) ошибка = ОшибкаПоКоду(errno);
        if (ошибка) return ошибка;
        // Renamed: the temporary name is gone, whatever the folder's flush then says.
        if (rename(временный_.c_str(), куда.c_str()) != 0) return ОшибкаПоКоду(errno);
        готов_ = true;
        // The folder's flush error is the result, though the file is already in place under
        // `куда`.
        return СинхронизироватьКаталог(куда.parent_path());
    }

private:
    std::filesystem::path временный_, куда_;
    Дескриптор fd_;
    bool готов_ = false;
};

}  // namespace

std::unique_ptr<НовыйФайл> НачатьФайл(const std::filesystem::path& куда, ОшибкаВВ& ошибка) {
    auto временный = куда;
    // In parts: GCC 12 at -O3 takes the one-line sum for an overlapping copy (-Wrestrict).
    временный += ".";
    временный += МеткаПроцесса();
    временный += ".tmp";
    // O_EXCL fails when the name exists, so no existing file is ever reused or truncated.
    const int fd = ОткрытьВыше2(временный.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        ошибка = ОшибкаПоКоду(errno);
        return nullptr;
    }
    return std::make_unique<НовыйФайлPosix>(std::move(временный), куда, fd);
}

ОшибкаВВ Переименовать(const std::filesystem::path& откуда, const std::filesystem::path& куда) {
    if (rename(откуда.c_str(), куда.c_str()) != 0) return ОшибкаПоКоду(errno);
    return СинхронизироватьКаталог(куда.parent_path());
}

ОшибкаВВ УдалитьФайл(const std::filesystem::path& путь) {
    // A missing file counts as removed, with no folder flush.
    if (unlink(путь.c_str()) != 0) return errno == ENOENT ? ОшибкаВВ{} : ОшибкаПоКоду(errno);
    return СинхронизироватьКаталог(путь.parent_path());
}

ОшибкаВВ СоздатьКаталог(const std::filesystem::path& путь) {
    std::filesystem::path часть;
    // Each component is made in turn, with EEXIST ignored. An existing file as the last component
    // also gives EEXIST, which is why the stat check follows.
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
