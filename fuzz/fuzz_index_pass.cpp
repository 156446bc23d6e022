// The one-pass index scan against the scan by byte-string searches it replaced (the reference),
// on two kinds of input, chosen by the first byte:
// - even: the rest of the input is the file, scanned through a small buffer of a size taken from it,
//   and for half of these values read back in short pieces;
// - odd: the rest is a compact description of a large, mostly empty file (markers, runs of whole
//   items up to past item 32767, gaps of 10 MiB, a jump to just below the 2 GiB position limit, a
//   size past 2 GiB), decoded into a sparse source that costs no memory for its empty bytes.
// Any difference in the damaged flag, the count or a position aborts. The items' bytes taken during
// the scan, both kept and handed on as they come (through the smallest pieces), are then checked
// against a second pass that reads them (`ЧтецВещей`).

#include "file/item_reader.h"
#include "file/byte_source.h"
#include "file/index_reference.h"
#include "file/item_index.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace itemed;

namespace {

[[noreturn]] void Провал(const char* что, long long а = 0, long long б = 0) {
    std::fprintf(stderr, "MISMATCH: %s (%lld, %lld)\n", что, а, б);
    std::abort();
}

// Zero bytes with pieces of text written one after the other at increasing offsets.
class РедкийФайл final : public ИсточникБайтов {
public:
    std::int64_t Конец = 0;  // where the next piece goes
    std::int64_t РазмерФайла = 0;

    void Дописать(const std::string& s) {
        if (s.empty()) return;
        куски_[Конец] = s;
        Конец += static_cast<std::int64_t>(s.size());
    }
    ОшибкаВВ Прочесть(std::int64_t смещение, std::span<std::uint8_t> куда, std::size_t& прочитано) override {
        прочитано = 0;
        if (смещение < 0) return ОшибкаПоКоду(EINVAL);
        if (смещение >= РазмерФайла) return {};
        прочитано = static_cast<std::size_t>(
            std::min<std::int64_t>(РазмерФайла - смещение, static_cast<std::int64_t>(куда.size())));
        std::memset(куда.data(), 0, прочитано);
        const std::int64_t конец = смещение + static_cast<std::int64_t>(прочитано);
        auto it = куски_.upper_bound(смещение);
        if (it != куски_.begin()) --it;  // pieces never overlap: only the one before may reach in
        for (; it != куски_.end() && it->first < конец; ++it) {
            const std::int64_t от = std::max(смещение, it->first);
            const std::int64_t до = std::min(конец, it->first + static_cast<std::int64_t>(it->second.size()));
            if (от < до)
                std::memcpy(куда.data() + (от - смещение), it->second.data() + (от - it->first),
                            static_cast<std::size_t>(до - от));
        }
        return {};
    }
    ОшибкаВВ Записать(std::int64_t, std::span<const std::uint8_t>) override { return ОшибкаПоКоду(EROFS); }
    ОшибкаВВ Сбросить() override { return {}; }
    ОшибкаВВ Размер(std::int64_t& размер) override {
        размер = РазмерФайла;
        return {};
    }

private:
    std::map<std::int64_t, std::string> куски_;
};

// Another source's bytes in short reads of at most `Шаг` bytes, as a pipe or a network file gives them.
class ДробныйИсточник final : public ИсточникБайтов {
public:
    ДробныйИсточник(ИсточникБайтов& источник, std::size_t шаг) : источник_(источник), шаг_(шаг) {}
    ОшибкаВВ Прочесть(std::int64_t смещение, std::span<std::uint8_t> куда, std::size_t& прочитано) override {
        return источник_.Прочесть(смещение, куда.first(std::min(куда.size(), шаг_)), прочитано);
    }
    ОшибкаВВ Записать(std::int64_t смещение, std::span<const std::uint8_t> что) override {
        return источник_.Записать(смещение, что);
    }
    ОшибкаВВ Сбросить() override { return {}; }
    ОшибкаВВ Размер(std::int64_t& размер) override { return источник_.Размер(размер); }

private:
    ИсточникБайтов& источник_;
    std::size_t шаг_;
};

struct Чтец {
    const std::uint8_t* д;
    std::size_t n;
    std::size_t i = 0;
    bool Есть() const { return i < n; }
    std::uint8_t Байт() { return i < n ? д[i++] : 0; }
};

constexpr std::int64_t МиБ = std::int64_t{1} << 20;
constexpr std::int64_t Предел = 2147483646;  // the last position a marker may end at

// Decodes the description. Past 16 MiB every search of the reference that crosses the empty bytes
// costs a pass over them, so only a few more pieces are written there, and the file grows no more
// but for one jump to the position limit.
void Разобрать(Чтец& ч, РедкийФайл& ф, std::uint8_t хвост) {
    int номер = НомерПервойВещи - 1;
    int дорогих = 0;
    bool прыгнул = false;
    while (ч.Есть()) {
        const std::uint8_t оп = ч.Байт();
        const std::uint8_t а = ч.Байт();
        const bool далеко = ф.Конец >= 16 * МиБ;
        if (далеко && оп % 8 != 5 && ++дорогих > 6) continue;
        if (далеко && оп % 8 == 3 && а % 4 >= 2) continue;
        switch (оп % 8) {
        case 0:
        case 1: {  // one marker, of the current number, the next, a later or an earlier one
            int н = номер;
            switch (а % 4) {
            case 0: н = номер; break;
            case 1: н = ++номер; break;
            case 2: н = номер + 1 + (а / 4) % 4; break;
            case 3: н = номер - 1; break;
            }
            std::string м = Метка(н);
            if (а & 0x40) м += static_cast<char>('0' + ч.Байт() % 10);  // "__G5220" also begins "__G522"
            if (а & 0x80) м += static_cast<char>('0' + ч.Байт() % 10);
            ф.Дописать(м);
            break;
        }
        case 2: {  // a whole item: its marker three times, with a few bytes between
            const std::string м = Метка(++номер);
            const std::string между(а % 5, 'x');
            ф.Дописать(м + между + м + между + м + между);
            break;
        }
        case 3:  // empty bytes
            switch (а % 4) {
            case 0: ф.Конец += а / 4; break;
            case 1: ф.Конец += 4096 + а; break;
            case 2: ф.Конец += 10 * МиБ; break;
            case 3: ф.Конец += 10 * МиБ + std::int64_t{а} * 4099; break;
            }
            break;
        case 4: {  // raw bytes: parts of markers, digits, anything
            std::string s;
            for (int k = а % 9; k > 0; --k) s += static_cast<char>(ч.Байт());
            ф.Дописать(s);
            break;
        }
        case 5:  // to just before the last position a marker may end at (rare: each costs seconds)
            if (а == 0xA5 && хвост == 0x7F && !прыгнул) ф.Конец = std::max(ф.Конец, Предел - ч.Байт() % 48);
            прыгнул = прыгнул || а == 0xA5;
            break;
        case 6: {  // whole items one after the other, up to past the last item number
            if (далеко) break;
            const int до = а >= 128 ? НомерПоследнейВещи + 1 : номер + 1 + а * 8;
            std::string s;
            for (int н = номер + 1; н <= до; ++н) {
                const std::string м = Метка(н);
                s += м + м + м;
            }
            номер = std::max(номер, до);
            ф.Дописать(s);
            break;
        }
        case 7:  // jump to another item number
            номер = НомерПервойВещи - 1 + (а * 256 + ч.Байт()) % (НомерПоследнейВещи - НомерПервойВещи + 2);
            break;
        }
    }
    ф.РазмерФайла = ф.Конец;
    switch (хвост % 4) {
    case 0: break;  // the last piece ends at the last byte
    case 1: ф.РазмерФайла += 1 + хвост / 4 % 8; break;
    case 2: ф.РазмерФайла += 4096; break;
    case 3:  // past the 2 GiB positions can reach, when the file is that far out anyway (kind 0xFF)
        if (ф.Конец >= Предел - 4096) ф.РазмерФайла = std::max(ф.Конец, std::int64_t{5} << 29);
        break;
    }
}

// ITEMED_FUZZ_TRACE=1 prints what each input became.
const bool Следить = std::getenv("ITEMED_FUZZ_TRACE") != nullptr;

// Tells two observers what one scan meets.
class ДваНаблюдателя final : public НаблюдательИндекса {
public:
    ДваНаблюдателя(НаблюдательИндекса& а, НаблюдательИндекса& б) : а_(а), б_(б) {}
    void Первая(int индекс, std::int64_t конец) override {
        а_.Первая(индекс, конец);
        б_.Первая(индекс, конец);
    }
    void Третья(int индекс, std::int64_t конец) override {
        а_.Третья(индекс, конец);
        б_.Третья(индекс, конец);
    }
    void Окно(std::int64_t начало, std::span<const std::uint8_t> байты) override {
        а_.Окно(начало, байты);
        б_.Окно(начало, байты);
    }

private:
    НаблюдательИндекса& а_;
    НаблюдательИндекса& б_;
};

// What the taking that hands items on during the scan was given.
struct Отданное {
    std::vector<std::pair<int, ОбразВещи>> Вещи;
    std::vector<ПозицияВещи> Позиции;
};

// The items' bytes taken during the scan, kept and handed on, against a second pass over the file
// that reads them.
void СверитьСъемку(ИсточникБайтов& источник, СъемкаВещей& съемка, СъемкаВещей& сразу, const Отданное& отдано,
                   const std::vector<ПозицияВещи>& позиции) {
    съемка.Закончить(позиции);
    сразу.Закончить(позиции);
    std::vector<std::pair<int, ОбразВещи>> снято, прочитано;
    const auto собрать = [](auto& куда) {
        return [&куда](int индекс, ОбразВещи& образ) {
            куда.emplace_back(индекс, образ);
            return true;
        };
    };
    const СбойЧтения сбойСъемки = съемка.Пройти({}, собрать(снято));
    ЧтецВещей чтец(источник, позиции);
    const СбойЧтения сбойЧтеца = чтец.Пройти(собрать(прочитано));
    if (снято.size() != прочитано.size())
        Провал("items taken", static_cast<long long>(снято.size()), static_cast<long long>(прочитано.size()));
    for (std::size_t k = 0; k < снято.size(); ++k)
        if (снято[k] != прочитано[k]) Провал("item bytes", static_cast<long long>(k));
    if (сбойСъемки.Ошибка.Код != сбойЧтеца.Ошибка.Код || сбойСъемки.Индекс != сбойЧтеца.Индекс)
        Провал("item error", сбойСъемки.Ошибка.Код, сбойЧтеца.Ошибка.Код);
    if (отдано.Вещи != прочитано)
        Провал("items handed on", static_cast<long long>(отдано.Вещи.size()),
               static_cast<long long>(прочитано.size()));
    for (std::size_t k = 0; k < отдано.Позиции.size(); ++k)
        if (отдано.Позиции[k].Начало != позиции[k].Начало || отдано.Позиции[k].Данные != позиции[k].Данные)
            Провал("position handed on", static_cast<long long>(k));
    if (сразу.Отдано().Ошибка.Код != сбойЧтеца.Ошибка.Код || сразу.Отдано().Индекс != сбойЧтеца.Индекс)
        Провал("error handing on", сразу.Отдано().Ошибка.Код, сбойЧтеца.Ошибка.Код);
}

void Сверить(ИсточникБайтов& источник, std::size_t буфер, std::size_t буферЭталона) {
    СъемкаВещей съемка(источник);
    // Pieces of the least size, so that they are filled again as often as can be.
    Отданное отдано;
    СъемкаВещей сразу(
        источник,
        [&отдано](int индекс, const ПозицияВещи& позиция, ОбразВещи& образ) {
            отдано.Вещи.emplace_back(индекс, образ);
            отдано.Позиции.push_back(позиция);
            return true;
        },
        1);
    ДваНаблюдателя оба(съемка, сразу);
    const ИтогИндекса итог = Индексировать(источник, буфер, &оба);
    const ИтогИндекса эталон = test::ИндексироватьПоиском(источник, буферЭталона);
    if (Следить) {
        std::int64_t размер = 0;
        (void)источник.Размер(размер);
        std::fprintf(stderr, "size %lld, buffer %zu: damaged %d, %zu items\n", static_cast<long long>(размер),
                     буфер, эталон.Поврежден, эталон.Записи.size());
    }
    if (итог.Ошибка || эталон.Ошибка) Провал("I/O error", итог.Ошибка.Код, эталон.Ошибка.Код);
    if (итог.Поврежден != эталон.Поврежден) Провал("damaged flag", итог.Поврежден, эталон.Поврежден);
    if (итог.Записи.size() != эталон.Записи.size())
        Провал("item count", static_cast<long long>(итог.Записи.size()),
               static_cast<long long>(эталон.Записи.size()));
    for (std::size_t k = 0; k < эталон.Записи.size(); ++k) {
        if (итог.Записи[k].Начало != эталон.Записи[k].Начало)
            Провал("Начало", итог.Записи[k].Начало, эталон.Записи[k].Начало);
        if (итог.Записи[k].Данные != эталон.Записи[k].Данные)
            Провал("Данные", итог.Записи[k].Данные, эталон.Записи[k].Данные);
    }
    if (итог.Поврежден && !отдано.Вещи.empty()) Провал("items handed on from a damaged file");
    if (!итог.Поврежден) СверитьСъемку(источник, съемка, сразу, отдано, итог.Записи);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Чтец ч{data, size};
    const std::uint8_t вид = ч.Байт();
    const std::uint8_t буфер = ч.Байт();
    if (вид % 2 == 0) {
        // 1..96 bytes: every buffer size a marker (3 to 8 bytes) can straddle; the scan keeps 16 at least.
        БайтыВПамяти память(std::vector<std::uint8_t>(data + ч.i, data + size));
        if (вид % 4 == 2) {
            // Short reads: the scan must ask again, not take them for the end of the file.
            ДробныйИсточник дробный(память, 1 + вид / 4 % 13);
            Сверить(дробный, 1 + буфер % 96, std::size_t{1} << 16);
        } else {
            Сверить(память, 1 + буфер % 96, std::size_t{1} << 16);
        }
        return 0;
    }
    РедкийФайл файл;
    Разобрать(ч, файл, вид / 2);
    // Large files through large buffers, or the scan would take millions of reads.
    const std::size_t б = файл.РазмерФайла > 4 * МиБ ? (std::size_t{64} << 10) + std::size_t{буфер} * 4093
                                                     : 16 + std::size_t{буфер} * 37;
    Сверить(файл, б, std::size_t{1} << 20);
    return 0;
}
