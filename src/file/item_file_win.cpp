// The item file on Windows: the same contract as the POSIX file, through Win32 handles.
#include "item_file.h"
#include "text_win.h"

#include <algorithm>
#include <cerrno>
#include <windows.h>

namespace itemed {

// A Win32 error as the editor's errno-style code, with the system's own words.
ОшибкаВВ ОшибкаWin32(DWORD код) {
    int errnoКод = EIO;
    switch (код) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: errnoКод = ENOENT; break;
    case ERROR_ACCESS_DENIED: errnoКод = EACCES; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: errnoКод = EEXIST; break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: errnoКод = КодФайлЗанят; break;
    case ERROR_WRITE_PROTECT: errnoКод = EROFS; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errnoКод = ENOSPC; break;
    case ERROR_FILENAME_EXCED_RANGE: errnoКод = ENAMETOOLONG; break;
    case ERROR_TOO_MANY_OPEN_FILES: errnoКод = EMFILE; break;
    case ERROR_DIRECTORY: errnoКод = ENOTDIR; break;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER: errnoКод = EINVAL; break;
    default: break;
    }
    return {errnoКод, ТекстОшибкиWin32(код)};
}

namespace {

ОшибкаВВ ПоследняяОшибка() { return ОшибкаWin32(GetLastError()); }

// FILETIME counts 100 ns from 1601; the fingerprint counts nanoseconds from 1970, as on POSIX.
std::int64_t ВНаносекунды(const FILETIME& время) {
    const std::int64_t тики =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(время.dwHighDateTime) << 32) | время.dwLowDateTime);
    return (тики - 116444736000000000LL) * 100;
}

ОшибкаВВ ОтпечатокОписателя(HANDLE описатель, Отпечаток& итог) {
    BY_HANDLE_FILE_INFORMATION сведения{};
    if (!GetFileInformationByHandle(описатель, &сведения)) return ПоследняяОшибка();
    итог.Устройство = сведения.dwVolumeSerialNumber;
    итог.Индекс = (static_cast<std::uint64_t>(сведения.nFileIndexHigh) << 32) | сведения.nFileIndexLow;
    итог.Размер = static_cast<std::int64_t>((static_cast<std::uint64_t>(сведения.nFileSizeHigh) << 32) |
                                            сведения.nFileSizeLow);
    итог.ВремяИзмененияНс = ВНаносекунды(сведения.ftLastWriteTime);
    return {};
}

constexpr DWORD ВсеСовместно = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Why a path that failed to open as a file failed: a folder is named as such, not "access denied".
ОшибкаВВ ОшибкаОткрытия(const std::wstring& путь, DWORD код) {
    if (код == ERROR_ACCESS_DENIED) {
        const DWORD атрибуты = GetFileAttributesW(путь.c_str());
        if (атрибуты != INVALID_FILE_ATTRIBUTES && (атрибуты & FILE_ATTRIBUTE_DIRECTORY))
            return {EISDIR, "не обычный файл, а папка (directory)"};
    }
    return ОшибкаWin32(код);
}

ОшибкаВВ ОтпечатокПоПути(const std::string& путь, Отпечаток& итог) {
    const std::wstring широкий = ПутьДляWin32(путь);
    // No access rights are asked: reading the attributes is allowed even to a file held without sharing.
    HANDLE описатель =
        CreateFileW(широкий.c_str(), 0, ВсеСовместно, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (описатель == INVALID_HANDLE_VALUE) return ПоследняяОшибка();
    // A file deleted while another program holds it keeps its name until the last handle closes;
    // for the editor it is gone.
    FILE_STANDARD_INFO стандарт{};
    if (GetFileInformationByHandleEx(описатель, FileStandardInfo, &стандарт, sizeof стандарт) &&
        стандарт.DeletePending) {
        CloseHandle(описатель);
        return ОшибкаWin32(ERROR_FILE_NOT_FOUND);
    }
    const ОшибкаВВ ошибка = ОтпечатокОписателя(описатель, итог);
    CloseHandle(описатель);
    return ошибка;
}

}  // namespace

std::unique_ptr<ФайлВещей> ФайлВещей::Открыть(const std::string& путь, ОшибкаВВ& ошибка) {
    return Открыть(путь, true, ошибка);
}

std::unique_ptr<ФайлВещей> ФайлВещей::ОткрытьДляЧтения(const std::string& путь, ОшибкаВВ& ошибка) {
    return Открыть(путь, false, ошибка);
}

std::unique_ptr<ФайлВещей> ФайлВещей::Открыть(const std::string& путь, bool дляЗаписи, ОшибкаВВ& ошибка) {
    ошибка = {};
    const std::wstring широкий = ПутьДляWin32(путь);
    // OPEN_EXISTING: never created or truncated. Every kind of sharing, so that the game (or another
    // reader) is not locked out while the editor holds the file.
    HANDLE описатель = CreateFileW(широкий.c_str(), дляЗаписи ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                                   ВсеСовместно, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (описатель == INVALID_HANDLE_VALUE) {
        ошибка = ОшибкаОткрытия(широкий, GetLastError());
        return nullptr;
    }
    const DWORD вид = GetFileType(описатель);
    if (вид != FILE_TYPE_DISK) {
        ошибка = {EINVAL, вид == FILE_TYPE_PIPE ? "не обычный файл, а именованный канал (FIFO)"
                                                : "не обычный файл, а устройство (device)"};
        CloseHandle(описатель);
        return nullptr;
    }
    return std::unique_ptr<ФайлВещей>(new ФайлВещей(описатель, путь));
}

ФайлВещей::~ФайлВещей() {
    if (описатель_) CloseHandle(static_cast<HANDLE>(описатель_));
}

ОшибкаВВ ФайлВещей::Прочесть(std::int64_t смещение, std::span<std::uint8_t> куда, std::size_t& прочитано) {
    прочитано = 0;
    if (смещение < 0) return ОшибкаПоКоду(EINVAL);
    while (прочитано < куда.size()) {
        const std::uint64_t где = static_cast<std::uint64_t>(смещение) + прочитано;
        OVERLAPPED позиция{};
        позиция.Offset = static_cast<DWORD>(где);
        позиция.OffsetHigh = static_cast<DWORD>(где >> 32);
        const DWORD сколько = static_cast<DWORD>(std::min<std::size_t>(куда.size() - прочитано, 1u << 30));
        DWORD n = 0;
        if (!ReadFile(static_cast<HANDLE>(описатель_), куда.data() + прочитано, сколько, &n, &позиция)) {
            const DWORD код = GetLastError();
            if (код == ERROR_HANDLE_EOF) break;  // at or past the end
            return ОшибкаWin32(код);
        }
        if (n == 0) break;
        прочитано += n;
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
        const std::uint64_t где = static_cast<std::uint64_t>(смещение) + записано;
        OVERLAPPED позиция{};
        позиция.Offset = static_cast<DWORD>(где);
        позиция.OffsetHigh = static_cast<DWORD>(где >> 32);
        const DWORD сколько = static_cast<DWORD>(std::min<std::size_t>(что.size() - записано, 1u << 30));
        DWORD n = 0;
        if (!WriteFile(static_cast<HANDLE>(описатель_), что.data() + записано, сколько, &n, &позиция))
            return ПоследняяОшибка();
        if (n == 0) return ОшибкаПоКоду(ENOSPC);
        записано += n;
    }
    return {};
}

ОшибкаВВ ФайлВещей::Сбросить() {
    if (!FlushFileBuffers(static_cast<HANDLE>(описатель_))) return ПоследняяОшибка();
    return {};
}

ОшибкаВВ ФайлВещей::Размер(std::int64_t& размер) {
    LARGE_INTEGER величина{};
    if (!GetFileSizeEx(static_cast<HANDLE>(описатель_), &величина)) return ПоследняяОшибка();
    размер = величина.QuadPart;
    return {};
}

void ФайлВещей::ЧитатьНаперед(std::int64_t, std::int64_t) {}

namespace {
// The locked byte: far past the end of any item file, where a lock blocks no read or write of data.
constexpr DWORD БайтЗамкаНиз = 0;
constexpr DWORD БайтЗамкаВерх = 0x40000000;
}  // namespace

ОшибкаВВ ФайлВещей::Запереть(bool общий, bool& занят) {
    занят = false;
    OVERLAPPED где{};
    где.Offset = БайтЗамкаНиз;
    где.OffsetHigh = БайтЗамкаВерх;
    const DWORD флаги = LOCKFILE_FAIL_IMMEDIATELY | (общий ? 0 : LOCKFILE_EXCLUSIVE_LOCK);
    if (LockFileEx(static_cast<HANDLE>(описатель_), флаги, 0, 1, 0, &где)) return {};
    if (GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING) {
        занят = true;
        return {};
    }
    return ПоследняяОшибка();
}

void ФайлВещей::Отпереть() {
    OVERLAPPED где{};
    где.Offset = БайтЗамкаНиз;
    где.OffsetHigh = БайтЗамкаВерх;
    (void)UnlockFileEx(static_cast<HANDLE>(описатель_), 0, 1, 0, &где);
}

ОшибкаВВ ФайлВещей::ВзятьОтпечаток(std::optional<Отпечаток>& итог) const {
    итог.reset();
    Отпечаток отпечаток;
    if (auto ошибка = ОтпечатокОписателя(static_cast<HANDLE>(описатель_), отпечаток)) return ошибка;
    итог = отпечаток;
    return {};
}

ОшибкаВВ ФайлВещей::ОтпечатокПути(std::optional<Отпечаток>& итог) const {
    итог.reset();
    Отпечаток отпечаток;
    if (auto ошибка = ОтпечатокПоПути(путь_, отпечаток)) return ошибка;
    итог = отпечаток;
    return {};
}

}  // namespace itemed
