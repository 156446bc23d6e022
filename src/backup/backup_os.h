#pragma once
// What the backup store needs from the system, in one place: where per-user state lives, how a file is
// identified, copied, locked and made durable. Another system gets its own backup_os_*.cpp. The
// read-only opens are file/'s (file/read_open.h), for the saves walk too.

#include "file/byte_source.h"
#include "file/read_open.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace itemed {

// The folder for the editor's own state: $XDG_STATE_HOME/itemed when that is an absolute path (the
// XDG rules ignore any other), else ~/.local/state/itemed; %LOCALAPPDATA%\itemed on Windows. Empty,
// with the reason in `причина`, when no variable gives an absolute path.
std::filesystem::path КаталогСостояния(std::string& причина);

// What the user should hear about the choice of that folder, or empty: on POSIX, an XDG_STATE_HOME
// that is set but not absolute, which the XDG rules tell to ignore.
std::string ЗамечаниеОСостоянии();

// The identity (device and index) of what the path names, folders included, links followed.
ОшибкаВВ ОпознатьФайл(const std::filesystem::path& путь, Отпечаток& отпечаток);

// A new file written in order under a temporary name of its own beside `куда`
// (`куда`.<МеткаПроцесса>.tmp). `Закончить` makes it durable and renames it to `куда`; one destroyed
// unfinished, or whose `Закончить` failed before the rename, leaves no temporary file.
class НовыйФайл {
public:
    virtual ~НовыйФайл() = default;
    virtual ОшибкаВВ Дописать(std::span<const std::uint8_t> байты) = 0;
    virtual ОшибкаВВ Закончить() = 0;
    // The same, under the name `куда` instead of the one given at the start (in the same folder).
    virtual ОшибкаВВ ЗакончитьКак(const std::filesystem::path& куда) = 0;
};
std::unique_ptr<НовыйФайл> НачатьФайл(const std::filesystem::path& куда, ОшибкаВВ& ошибка);

// Writes a small new file whole through `НачатьФайл`.
ОшибкаВВ ЗаписатьМалыйФайл(const std::filesystem::path& куда, std::string_view текст);

// Renames a file within its folder and makes the rename durable.
ОшибкаВВ Переименовать(const std::filesystem::path& откуда, const std::filesystem::path& куда);

// Removes a file and makes the removal durable; a file already gone is no error.
ОшибкаВВ УдалитьФайл(const std::filesystem::path& путь);

// A lock held by this process alone until it is destroyed. It is the system's advisory lock on a
// file (flock, LockFileEx), so a killed holder never leaves it behind.
class ЗамокПоПути {
public:
    virtual ~ЗамокПоПути() = default;
};

// Takes the lock of the file `путь` (made when missing), trying again until `ждать` has passed.
// Nothing when it could not be had: `занято` when another process held it all that time, else
// `ошибка` says why.
std::unique_ptr<ЗамокПоПути> Запереть(const std::filesystem::path& путь, std::chrono::milliseconds ждать,
                                      bool& занято, ОшибкаВВ& ошибка);

// A text no other process (nor another call of this one) gives: the process id and random digits,
// for the names of temporary files.
std::string МеткаПроцесса();

// Makes a folder and its parents, readable by the user alone.
ОшибкаВВ СоздатьКаталог(const std::filesystem::path& путь);

}  // namespace itemed
