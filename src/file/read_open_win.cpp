// The read-only opens on Windows: the item file's own read-only open, after a look at the path that
// follows no link.

#include "read_open.h"

#include "item_file.h"
#include "text_win.h"
#include "utf8_path.h"

#include <cerrno>
#include <windows.h>

namespace itemed {

std::unique_ptr<ИсточникБайтов> ОткрытьДляЧтения(const std::filesystem::path& путь, ОшибкаВВ& ошибка) {
    return ФайлВещей::ОткрытьДляЧтения(СтрокаПути(путь), ошибка);
}

std::unique_ptr<ИсточникБайтов> ОткрытьБезСсылок(const std::filesystem::path& путь, ОшибкаВВ& ошибка) {
    const DWORD атрибуты = GetFileAttributesW(ПутьДляWin32(СтрокаПути(путь)).c_str());
    if (атрибуты == INVALID_FILE_ATTRIBUTES) {
        ошибка = ОшибкаWin32(GetLastError());
        return nullptr;
    }
    if (атрибуты & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
        ошибка = ОшибкаПоКоду(атрибуты & FILE_ATTRIBUTE_REPARSE_POINT ? ELOOP : EISDIR);
        return nullptr;
    }
    return ФайлВещей::ОткрытьДляЧтения(СтрокаПути(путь), ошибка);
}

}  // namespace itemed
