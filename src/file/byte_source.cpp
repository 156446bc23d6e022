#include "byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace itemed {

ОшибкаВВ ОшибкаПоКоду(int код) {
    if (код == КодЗаКонцомФайла) return {код, "данные лежат за концом файла"};
    if (код == КодФайлЗанят) return {код, "файл занят другой программой (возможно, игрой)"};
    return {код, std::strerror(код)};
}

ОшибкаВВ БайтыВПамяти::Прочесть(std::int64_t смещение, std::span<std::uint8_t> куда, std::size_t& прочитано) {
    прочитано = 0;
    if (смещение < 0) return ОшибкаПоКоду(EINVAL);
    const auto размер = static_cast<std::int64_t>(Байты.size());
    if (смещение >= размер) return {};
    прочитано = static_cast<std::size_t>(
        std::min<std::int64_t>(размер - смещение, static_cast<std::int64_t>(куда.size())));
    std::copy_n(Байты.begin() + смещение, прочитано, куда.begin());
    return {};
}

ОшибкаВВ БайтыВПамяти::Записать(std::int64_t смещение, std::span<const std::uint8_t> что) {
    if (смещение < 0) return ОшибкаПоКоду(EINVAL);
    const auto размер = static_cast<std::int64_t>(Байты.size());
    // The data never grows: a write that would reach past the end is refused whole.
    if (смещение > размер || static_cast<std::int64_t>(что.size()) > размер - смещение)
        return ОшибкаПоКоду(КодЗаКонцомФайла);
    std::copy(что.begin(), что.end(), Байты.begin() + смещение);
    return {};
}

}  // namespace itemed
