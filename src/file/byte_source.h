#pragma once
// Byte access behind a tiny interface, so the same search and the same editor run on a real file,
// on bytes in memory, or on a device that fails on purpose in tests.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace itemed {

// Bytes for large reads of a file, aligned to a page: the system copies a read into such a buffer
// several times faster than into the heap's 16-byte alignment (5x for 1 MiB pieces on x86-64).
template <class T>
struct ВыравниваниеСтраницы {
    using value_type = T;
    static constexpr std::align_val_t Страница{4096};
    ВыравниваниеСтраницы() = default;
    template <class U>
    ВыравниваниеСтраницы(const ВыравниваниеСтраницы<U>&)
    noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), Страница)); }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, Страница); }
    template <class U>
    bool operator==(const ВыравниваниеСтраницы<U>&) const noexcept {
        return true;
    }
};
using БуферЧтения = std::vector<std::uint8_t, ВыравниваниеСтраницы<std::uint8_t>>;

// A failed input/output operation: errno-style code and the system's reason in words. Never dropped
// unseen: a discard that is meant says so with a cast to void.
struct [[nodiscard]] ОшибкаВВ {
    int Код = 0;
    std::string Причина;
    explicit operator bool() const { return Код != 0; }
};

// Code used when a read needs bytes that lie past the end of the file.
inline constexpr int КодЗаКонцомФайла = -1;
// Code used on Windows when another program holds the file open without sharing it.
inline constexpr int КодФайлЗанят = -2;
// EDQUOT where the system has disk quotas; Windows' C runtime has no such code.
#ifdef EDQUOT
inline constexpr int КодКвоты = EDQUOT;
#else
inline constexpr int КодКвоты = -3;
#endif

// Code used for an error the system names only in its own words (no errno value stands for it).
inline constexpr int КодСистемы = -4;

// The error for an errno value (or КодЗаКонцомФайла), with the system's reason in words.
ОшибкаВВ ОшибкаПоКоду(int код);
// The error a std::error_code of the standard library stands for (none for none): its errno value
// where it has one (the standard library maps a Windows code onto it where it can), else
// КодСистемы with the system's words. Its number is never read as an errno value: on Windows the
// same number means another error.
ОшибкаВВ ОшибкаИзКода(const std::error_code& код);

// Whether `длина` bytes at `смещение` lie within data of `размер` bytes: a write never makes the data
// grow, so one reaching past the end is refused whole (КодЗаКонцомФайла), before any byte of it.
ОшибкаВВ ПроверитьМестоЗаписи(std::int64_t смещение, std::size_t длина, std::int64_t размер);

// The reason in the user's language, with the system's own words in parentheses when they differ
// (they are what a search on the web or a bug report needs); never empty. The table of codes is the
// one platform-specific piece of wording: it lives in io_reasons.cpp.
std::string ПричинаСловами(const ОшибкаВВ& ошибка);
// "(reason)" and what follows, for a line of a message.
std::string ВСкобках(const ОшибкаВВ& ошибка, std::string_view дальше = {});

// What identifies a file on disk, to notice that the game replaced or rewrote it meanwhile.
struct Отпечаток {
    std::uint64_t Устройство = 0;
    std::uint64_t Индекс = 0;  // the inode on POSIX, the file index on Windows
    std::int64_t Размер = 0;
    std::int64_t ВремяИзмененияНс = 0;  // modification time in nanoseconds
    bool operator==(const Отпечаток&) const = default;
};

class ИсточникБайтов {
public:
    virtual ~ИсточникБайтов() = default;
    // Reads up to куда.size() bytes starting at the 0-based `смещение`. `прочитано` receives the
    // count, which is less than asked only at the end of the data. Never reads past what is asked.
    virtual ОшибкаВВ Прочесть(std::int64_t смещение, std::span<std::uint8_t> куда, std::size_t& прочитано) = 0;
    // Writes all of `что` at the 0-based `смещение`, or reports why not (a short write is an error).
    virtual ОшибкаВВ Записать(std::int64_t смещение, std::span<const std::uint8_t> что) = 0;
    // Makes the written data durable (fdatasync for a file).
    virtual ОшибкаВВ Сбросить() = 0;
    virtual ОшибкаВВ Размер(std::int64_t& размер) = 0;

    // The identity of what is open, and of what the source's path names now. A source without one
    // (bytes in memory) leaves `итог` empty; two empty identities are the same file.
    virtual ОшибкаВВ ВзятьОтпечаток(std::optional<Отпечаток>& итог) const {
        итог.reset();
        return {};
    }
    virtual ОшибкаВВ ОтпечатокПути(std::optional<Отпечаток>& итог) const {
        итог.reset();
        return {};
    }

    // One writer per file: an advisory lock on the open file itself, so that no lock file is needed and
    // the lock ends with its process however that ends. `общий`: many may hold it together (reading
    // a whole copy), none while another holds it alone (writing). `занят` tells that another holder
    // has it now (the call does not wait). A source without locks (bytes in memory) always gets it.
    virtual ОшибкаВВ Запереть(bool общий, bool& занят) {
        (void)общий;
        занят = false;
        return {};
    }
    virtual void Отпереть() {}

    // A hint: the `длина` bytes at `смещение` will be read next, in order, so the source may start
    // fetching them while the caller works on what it has. Ignored unless a source can use it.
    virtual void ЧитатьНаперед(std::int64_t смещение, std::int64_t длина) {
        (void)смещение;
        (void)длина;
    }
};

// Holds the lock of `источник` until destroyed, waiting up to `ожидание` for another holder to let it
// go. `Занят()`: the wait ran out; `Ошибка()`: the system refused the lock itself.
class Замок {
public:
    Замок(ИсточникБайтов& источник, bool общий, int ожиданиеМс);
    ~Замок();
    Замок(const Замок&) = delete;
    Замок& operator=(const Замок&) = delete;
    bool Взят() const { return взят_; }
    bool Занят() const { return занят_; }
    const ОшибкаВВ& Ошибка() const { return ошибка_; }

private:
    ИсточникБайтов& источник_;
    bool взят_ = false;
    bool занят_ = false;
    ОшибкаВВ ошибка_;
};

// How long a second writer waits for the first before it gives up.
inline constexpr int ОжиданиеЗамкаМс = 2000;

// Bytes in memory; for tests and fuzzing. Writes inside the data only: the length never changes.
class БайтыВПамяти final : public ИсточникБайтов {
public:
    explicit БайтыВПамяти(std::vector<std::uint8_t> байты) : Байты(std::move(байты)) {}
    ОшибкаВВ Прочесть(std::int64_t смещение, std::span<std::uint8_t> куда, std::size_t& прочитано) override;
    ОшибкаВВ Записать(std::int64_t смещение, std::span<const std::uint8_t> что) override;
    ОшибкаВВ Сбросить() override { return {}; }
    ОшибкаВВ Размер(std::int64_t& размер) override {
        размер = static_cast<std::int64_t>(Байты.size());
        return {};
    }
    std::vector<std::uint8_t> Байты;
};

}  // namespace itemed
