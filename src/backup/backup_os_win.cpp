// The backup store's system calls on Windows: the copies live in %LOCALAPPDATA%\itemed, files are
// reached through handles with every kind of sharing, and a rename replaces with write-through.
#include "backup_os.h"

#include "file/text_win.h"
#include "file/utf8_path.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>
#include <windows.h>

namespace itemed {
namespace {

// The wide form that every W call here takes, obtained through the path's UTF-8 text.
std::wstring ДляWin32(const std::filesystem::path& путь) { return ПутьДляWin32(СтрокаПути(путь)); }

// It must be called right after the failing call, before another call changes the thread's last
// error.
ОшибкаВВ ПоследняяОшибка() { return ОшибкаWin32(GetLastError()); }

// Owns one HANDLE and closes it once. Both INVALID_HANDLE_VALUE and null count as not open.
class Описатель {
public:
    explicit Описатель(HANDLE h) : h_(h) {}
    ~Описатель() {
        if (Открыт()) CloseHandle(h_);
    }
    Описатель(const Описатель&) = delete;
    Описатель& operator=(const Описатель&) = delete;
    bool Открыт() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }
    // Returns whether CloseHandle succeeded. The handle is dropped either way, so the destructor
    // will not close it again.
    bool Закрыть() {
        const bool ок = CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return ок;
    }

private:
    HANDLE h_;
};

// While a handle is held, others can still read, write or delete the file.
constexpr DWORD ВсеСовместно = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

// No variable is ever ignored on Windows, so there is nothing to report.
std::string ЗамечаниеОСостоянии() { return {}; }

// Only a non-empty, absolute LOCALAPPDATA is used; an empty value counts as unset.
std::filesystem::path КаталогСостояния(std::string& причина) {
    const wchar_t* значение = _wgetenv(L"LOCALAPPDATA");
    if (значение && *значение) {
        const std::filesystem::path путь(значение);
        if (путь.is_absolute()) return путь / "itemed";
    }
    причина = значение && *значение ? "LOCALAPPDATA задана не абсолютным путем" : "LOCALAPPDATA не задана";
    return {};
}

ОшибкаВВ ОпознатьФайл(const std::filesystem::path& путь, Отпечаток& отпечаток) {
    // Backup semantics let a folder be opened too; no access is asked, only its information.
    Описатель h(CreateFileW(ДляWin32(путь).c_str(), 0, ВсеСовместно, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.Открыт()) return ПоследняяОшибка();
    BY_HANDLE_FILE_INFORMATION сведения{};
    if (!GetFileInformationByHandle(h.get(), &сведения)) return ПоследняяОшибка();
    // Each 64-bit value is joined from two 32-bit halves: high 1 and low 2 give 2^32+2. The fields
    // are the volume serial, file index, size and last-write time. FILETIME counts 100 ns ticks,
    // and times 100 gives nanoseconds.
    отпечаток = {
        сведения.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(сведения.nFileIndexHigh) << 32) | сведения.nFileIndexLow,
        static_cast<std::int64_t>((static_cast<std::uint64_t>(сведения.nFileSizeHigh) << 32) |
                                  сведения.nFileSizeLow),
        static_cast<std::int64_t>((static_cast<std::uint64_t>(сведения.ftLastWriteTime.dwHighDateTime) << 32) |
                                  сведения.ftLastWriteTime.dwLowDateTime) *
            100};
    return {};
}

class ЗамокФайла final : public ЗамокПоПути {
public:
    explicit ЗамокФайла(HANDLE h) : h_(h) {}

private:
    Описатель h_;  // closing the handle frees the lock, as the end of the process does
};

std::unique_ptr<ЗамокПоПути> Запереть(const std::filesystem::path& путь, std::chrono::milliseconds ждать,
                                      bool& занято, ОшибкаВВ& ошибка) {
    занято = false;
    // OPEN_ALWAYS creates the lock file when it is missing. With full sharing, exclusion comes
    // from LockFileEx alone, not from the open.
    HANDLE h = CreateFileW(ДляWin32(путь).c_str(), GENERIC_READ | GENERIC_WRITE, ВсеСовместно, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        ошибка = ПоследняяОшибка();
        return nullptr;
    }
    // Wrapped at once, so every return below closes the handle unless the lock is handed out.
    auto замок = std::make_unique<ЗамокФайла>(h);
    // Only a disk file can hold the lock; a pipe or device is refused with ENXIO, as POSIX would
    // give.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        ошибка = ОшибкаПоКоду(ENXIO);
        return nullptr;
    }
    const auto до = std::chrono::steady_clock::now() + ждать;
    for (;;) {
        // A fresh zeroed OVERLAPPED puts the one locked byte at offset zero. ERROR_LOCK_VIOLATION
        // or ERROR_IO_PENDING means the lock is held elsewhere and is retried every 20 ms until
        // the deadline; any other code is returned as the error.
        OVERLAPPED начало{};
        if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &начало)) return замок;
        const DWORD код = GetLastError();
        if (код != ERROR_LOCK_VIOLATION && код != ERROR_IO_PENDING) {
            ошибка = ОшибкаWin32(код);
            return nullptr;
        }
        if (std::chrono::steady_clock::now() >= до) {
            занято = true;
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string МеткаПроцесса() {
    // Same scheme as on POSIX, with the Windows process id: a seed mixed with the id and up to 12
    // random digits.
    static std::mt19937_64 случай{std::random_device{}() ^ static_cast<std::uint64_t>(GetCurrentProcessId())};
    return std::to_string(GetCurrentProcessId()) + "-" + std::to_string(случай() % 1'000'000'000'000ULL);
}

namespace {

class НовыйФайлWin final : public НовыйФайл {
public:
    НовыйФайлWin(std::wstring временный, std::filesystem::path куда, HANDLE h)
        : временный_(std::move(временный)), куда_(std::move(куда)), h_(h) {}
    ~НовыйФайлWin() override {
        // The temporary was opened with no sharing, so it is closed first; otherwise DeleteFileW
        // would fail on it.
        if (h_.Открыт()) (void)h_.Закрыть();
        if (!готов_) DeleteFileW(временный_.c_str());
    }
    ОшибкаВВ Дописать(std::span<const std::uint8_t> байты) override {
        for (std::size_t записано = 0; записано < байты.size();) {
            // WriteFile takes a DWORD length, so the bytes go in pieces of at most 1 GiB. A
            // successful write of zero bytes becomes ENOSPC so the loop cannot spin.
            const auto часть = static_cast<DWORD>(std::min<std::size_t>(байты.size() - записано, 1u << 30));
            DWORD n = 0;
            if (!WriteFile(h_.get(), байты.data() + записано, часть, &n, nullptr)) return ПоследняяОшибка();
            if (n == 0) return ОшибкаПоКоду(ENOSPC);
            записано += n;
        }
        return {};
    }
    ОшибкаВВ Закончить() override { return ЗакончитьКак(куда_); }
    ОшибкаВВ ЗакончитьКак(const std::filesystem::path& куда) override {
        ОшибкаВВ ошибка;
        // A failed flush still lets the handle close; the close is needed before MoveFileExW,
        // since the handle shares nothing.
        if (!FlushFileBuffers(h_.get())) ошибка = ПоследняяОшибка();
        if (!h_.Закрыть() && !ошибка) ошибка = ПоследняяОшибка();
        if (ошибка) return ошибка;
        // Write-through: the call returns once the rename is on disk.
        if (!MoveFileExW(временный_.c_str(), ДляWin32(куда).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return ПоследняяОшибка();
        // Set only after the move, so any earlier failure leaves the destructor to delete the
        // temporary.
        готов_ = true;
        return {};
    }

private:
    std::wstring временный_;
    std::filesystem::path куда_;
    Описатель h_;
    bool готов_ = false;
};

}  // namespace

std::unique_ptr<НовыйФайл> НачатьФайл(const std::filesystem::path& куда, ОшибкаВВ& ошибка) {
    auto временный = куда;
    // In parts: GCC 12 at -O3 takes the one-line sum for an overlapping copy (-Wrestrict).
    временный += ".";
    временный += МеткаПроцесса();
    временный += ".tmp";
    // The wide path is kept for the destructor's DeleteFileW and for the move.
    std::wstring путь = ДляWin32(временный);
    // CREATE_NEW fails when the name exists. Share mode 0 keeps other opens out while the
    // temporary is written.
    HANDLE h = CreateFileW(путь.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        ошибка = ПоследняяОшибка();
        return nullptr;
    }
    return std::make_unique<НовыйФайлWin>(std::move(путь), куда, h);
}

ОшибкаВВ Переименовать(const std::filesystem::path& откуда, const std::filesystem::path& куда) {
    // Write-through: the call returns once the rename is on disk, as the folder's fsync gives on POSIX.
    if (!MoveFileExW(ДляWin32(откуда).c_str(), ДляWin32(куда).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return ПоследняяОшибка();
    return {};
}

ОшибкаВВ УдалитьФайл(const std::filesystem::path& путь) {
    // Both not-found codes mean the file is already gone: the file itself, or a folder on its
    // path, is missing.
    if (!DeleteFileW(ДляWin32(путь).c_str())) {
        const DWORD код = GetLastError();
        if (код == ERROR_FILE_NOT_FOUND || код == ERROR_PATH_NOT_FOUND) return {};
        return ОшибкаWin32(код);
    }
    return {};
}

ОшибкаВВ СоздатьКаталог(const std::filesystem::path& путь) {
    // The folder under %LOCALAPPDATA% inherits that folder's access list: the user's alone.
    std::filesystem::path часть;
    for (const auto& звено : путь) {
        часть /= звено;
        if (!часть.has_relative_path()) continue;  // the drive's root
        if (CreateDirectoryW(ДляWin32(часть).c_str(), nullptr)) continue;
        // An existing component that is a folder goes on; when its attributes cannot be read, the
        // final check decides.
        if (GetLastError() != ERROR_ALREADY_EXISTS) return ПоследняяОшибка();
        // A file where a folder of the path should be: said so, as POSIX says it.
        const DWORD есть = GetFileAttributesW(ДляWin32(часть).c_str());
        if (есть != INVALID_FILE_ATTRIBUTES && !(есть & FILE_ATTRIBUTE_DIRECTORY)) return ОшибкаПоКоду(ENOTDIR);
    }
    // The whole path must end as a folder; anything else there gives ENOTDIR.
    const DWORD атрибуты = GetFileAttributesW(ДляWin32(путь).c_str());
    if (атрибуты == INVALID_FILE_ATTRIBUTES) return ПоследняяОшибка();
    if (!(атрибуты & FILE_ATTRIBUTE_DIRECTORY)) return ОшибкаПоКоду(ENOTDIR);
    return {};
}

}  // namespace itemed
