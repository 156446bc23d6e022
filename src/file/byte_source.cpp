/*
 * Turns system error codes into ОшибкаВВ and serves reads and writes for bytes held in memory,
 * with writes checked against the data's bounds. Замок keeps retrying a source's lock until it is
 * taken, refused, or out of time.
 */
#include "byte_source.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstring>

namespace itemed {

ОшибкаВВ ОшибкаПоКоду(int код) {
    // The editor's own negative codes get fixed words, since strerror does not know them.
    if (код == КодЗаКонцомФайла) return {код, "данные лежат за концом файла"};
    if (код == КодФайлЗанят) return {код, "файл занят другой программой (возможно, игрой)"};
    return {код, std::strerror(код)};
}

ОшибкаВВ ОшибкаИзКода(const std::error_code& код) {
    if (!код) return {};
    const std::error_condition условие = код.default_error_condition();
    std::string слова = код.message();
    // Only the generic category holds errno values. Any other category becomes КодСистемы, so its
    // number is never read as errno.
    if (условие.category() == std::generic_category()) return {условие.value(), std::move(слова)};
    if (слова.empty()) слова = "ошибка " + std::string(код.category().name()) + " " + std::to_string(код.value());
    return {КодСистемы, std::move(слова)};
}

ОшибкаВВ БайтыВПамяти::Прочесть(std::int64_t смещение, std::span<std::uint8_t> куда, std::size_t& прочитано) {
    прочитано = 0;
    if (смещение < 0) return ОшибкаПоКоду(EINVAL);
    const auto размер = static_cast<std::int64_t>(Байты.size());
    // An offset at or past the end reads nothing, without an error, just like the end of a file.
    if (смещение >= размер) return {};
    // Example: 10 bytes, offset 8, a 4-byte buffer → 2 bytes are read.
    прочитано = static_cast<std::size_t>(
        std::min<std::int64_t>(размер - смещение, static_cast<std::int64_t>(куда.size())));
    std::copy_n(Байты.begin() + смещение, прочитано, куда.begin());
    return {};
}

ОшибкаВВ ПроверитьМестоЗаписи(std::int64_t смещение, std::size_t длина, std::int64_t размер) {
    if (смещение < 0) return ОшибкаПоКоду(EINVAL);
    // Compares against the room left instead of adding, which cannot overflow. With size 10 and
    // offset 8, a length of 2 passes and 3 is refused.
    if (смещение > размер || длина > static_cast<std::uint64_t>(размер - смещение))
        return ОшибкаПоКоду(КодЗаКонцомФайла);
    return {};
}

ОшибкаВВ БайтыВПамяти::Записать(std::int64_t смещение, std::span<const std::uint8_t> что) {
    if (auto о = ПроверитьМестоЗаписи(смещение, что.size(), static_cast<std::int64_t>(Байты.size()))) return о;
    std::copy(что.begin(), что.end(), Байты.begin() + смещение);
    return {};
}

}  // namespace itemed

namespace itemed {

Замок::Замок(ИсточникБайтов& источник, bool общий, int ожиданиеМс) : источник_(источник) {
    using namespace std::chrono;
    const auto до = steady_clock::now() + milliseconds(ожиданиеМс);
    for (;;) {
        // A refusal by the system ends the wait at once; being busy leads to another try.
        ошибка_ = источник_.Запереть(общий, занят_);
        if (ошибка_) return;
        if (!занят_) {
            взят_ = true;
            return;
        }
        // Checked after a busy try, so even a 0 ms wait tries once.
        if (steady_clock::now() >= до) return;
        std::this_thread::sleep_for(milliseconds(50));
    }
}

Замок::~Замок() {
    // Released only if this object took it.
    if (взят_) источник_.Отпереть();
}

}  // namespace itemed
