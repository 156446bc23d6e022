// The reasons of failed file operations in the window's language. The codes are POSIX errno values
// (the Windows item file maps its Win32 errors onto them, and adds КодФайлЗанят); the few codes
// Windows' C runtime lacks are left out there. Nothing outside this file names an errno constant for
// the sake of wording.

#include "byte_source.h"

#include <cerrno>
#include <string_view>

namespace itemed {

namespace {

std::string_view ПричинаПоРусски(int код) {
    switch (код) {
    case КодЗаКонцомФайла: return "данные лежат за концом файла";
    case КодФайлЗанят: return "файл занят другой программой (возможно, игрой)";
    case КодКвоты: return "исчерпана дисковая квота";
    case ENOENT: return "файл или папка не найдены";
    case EACCES: return "нет прав доступа";
    case EPERM: return "операция не разрешена";
    case ELOOP:
        return "слишком много символических ссылок (возможно, ссылка указывает сама на себя) или ссылка там, "
               "где ссылки не открываются";
    case ENOTDIR: return "часть пути не является папкой";
    case EISDIR: return "это папка, а не файл";
    case ENXIO: return "это не обычный файл (устройство, именованный канал или сокет) или нет такого устройства";
#ifdef ETXTBSY
    case ETXTBSY: return "файл занят выполняющейся программой";
#endif
    case EROFS: return "файловая система доступна только для чтения";
    case ENOSPC: return "на диске нет места";
    case EFBIG: return "файл слишком велик";
    case EIO: return "ошибка ввода-вывода";
    case EOVERFLOW: return "данные лежат дальше позиций, которые редактор может адресовать";
    case EBUSY: return "устройство или файл заняты";
    case EAGAIN: return "ресурс временно недоступен, попробуйте еще раз";
    case EINTR: return "операция прервана";
    case ENAMETOOLONG: return "слишком длинное имя файла или путь";
    case EEXIST: return "файл или папка с таким именем уже есть";
    case ENOTEMPTY: return "папка не пуста";
    case EXDEV: return "файл нельзя перенести на другой диск переименованием";
    case EINVAL: return "недопустимый аргумент или имя";
    case ENODEV: return "нет такого устройства";
    case EMLINK: return "слишком много ссылок";
    case ETIMEDOUT: return "время ожидания истекло";
    case EBADF: return "файл открыт не для этого действия";
    case EMFILE:
    case ENFILE: return "открыто слишком много файлов";
    case ENOMEM: return "недостаточно памяти";
#ifdef ENOLCK
    case ENOLCK: return "файловая система не дает запереть файл";
#endif
#ifdef EOPNOTSUPP
    case EOPNOTSUPP: return "файловая система не поддерживает это действие";
#endif
    case ENOSYS: return "система не поддерживает это действие";
#ifdef ESTALE
    case ESTALE: return "файл на сетевом диске больше недоступен";
#endif
    default: return {};
    }
}

}  // namespace

std::string ВСкобках(const ОшибкаВВ& ошибка, std::string_view дальше) {
    // Built in steps: GCC 12 at -O3 takes a sum that starts with a literal for an overlapping copy
    // (-Wrestrict).
    std::string текст = "(";
    текст += ПричинаСловами(ошибка);
    текст += ")";
    текст += дальше;
    return текст;
}

std::string ПричинаСловами(const ОшибкаВВ& ошибка) {
    const std::string_view русская = ПричинаПоРусски(ошибка.Код);
    if (!русская.empty()) {
        if (ошибка.Причина.empty() || ошибка.Причина == русская) return std::string(русская);
        return std::string(русская) + " (" + ошибка.Причина + ")";
    }
    if (!ошибка.Причина.empty()) return ошибка.Причина;
    if (ошибка.Код == 0) return "причина неизвестна";
    return "ошибка ввода-вывода " + std::to_string(ошибка.Код);
}

}  // namespace itemed
