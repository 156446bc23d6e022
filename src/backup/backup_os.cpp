// What backup_os.h gives the same way on every system, over its system parts.
#include "backup_os.h"

namespace itemed {

ОшибкаВВ ЗаписатьМалыйФайл(const std::filesystem::path& куда, std::string_view текст) {
    ОшибкаВВ ошибка;
    const auto файл = НачатьФайл(куда, ошибка);
    if (!файл) return ошибка;
    if ((ошибка = файл->Дописать({reinterpret_cast<const std::uint8_t*>(текст.data()), текст.size()})))
        return ошибка;
    return файл->Закончить();
}

}  // namespace itemed
