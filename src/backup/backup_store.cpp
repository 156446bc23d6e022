#include "backup_store.h"
#include "backup_store_parts.h"

#include "backup_os.h"
#include "guarded_write.h"
#include "journal.h"
#include "sha256.h"
#include "file/item_file.h"
#include "file/item_open.h"
#include "file/utf8_path.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace itemed {
namespace копии {

constexpr std::string_view ИмяФайлаПапки = "folder";  // the store's own record of its save folder
// The store's name leaves room below the 255 bytes a file name may take; the hash keeps it unique.
constexpr std::size_t ДлинаИмениПапки = 200;
constexpr std::size_t ЦифрХеша = 32;  // 128 bits

constexpr std::string_view ПрефиксКопии = "items.000.";
constexpr std::size_t ДлинаМетки = std::string_view("20261213T004512.123456Z").size();

// "20261213T004512.123456Z": UTC, without colons, sorting as the time does.
std::string МеткаВремени(std::chrono::system_clock::time_point когда) {
    using namespace std::chrono;
    const auto мкс = time_point_cast<microseconds>(когда);
    const auto дни = floor<days>(мкс);
    const year_month_day дата{дни};
    const hh_mm_ss время{мкс - дни};
    char текст[40];
    std::snprintf(текст, sizeof текст, "%04d%02u%02uT%02d%02d%02d.%06lldZ", static_cast<int>(дата.year()),
                  static_cast<unsigned>(дата.month()), static_cast<unsigned>(дата.day()),
                  static_cast<int>(время.hours().count()), static_cast<int>(время.minutes().count()),
                  static_cast<int>(время.seconds().count()), static_cast<long long>(время.subseconds().count()));
    return текст;
}

// "2026-12-13 00:45:12.123456" for a stamp, or nothing when the name is not a backup's.
std::optional<std::string> ВремяКопии(std::string_view имя) {
    if (!имя.starts_with(ПрефиксКопии)) return std::nullopt;
    const std::string_view м = имя.substr(ПрефиксКопии.size());
    if (м.size() != ДлинаМетки || м[8] != 'T' || м[15] != '.' || м.back() != 'Z') return std::nullopt;
    for (std::size_t i = 0; i + 1 < м.size(); ++i)
        if (i != 8 && i != 15 && (м[i] < '0' || м[i] > '9')) return std::nullopt;
    std::string т;
    т.append(м.substr(0, 4)).append("-").append(м.substr(4, 2)).append("-").append(м.substr(6, 2));
    т.append(" ").append(м.substr(9, 2)).append(":").append(м.substr(11, 2)).append(":").append(м.substr(13, 2));
    т.append(м.substr(15, 7));
    return т;
}

// Whether two sources hold the same `размер` bytes, read side by side a piece at a time.
ОшибкаВВ Сравнить(ИсточникБайтов& а, ИсточникБайтов& б, std::int64_t размер, bool& равны) {
    равны = false;
    std::vector<std::uint8_t> ба(РазмерКуска), бб(РазмерКуска);
    for (std::int64_t где = 0; где < размер;) {
        const auto кусок = static_cast<std::size_t>(std::min<std::int64_t>(размер - где, РазмерКуска));
        std::size_t na = 0, nb = 0;
        if (ОшибкаВВ ошибка = а.Прочесть(где, std::span(ба).first(кусок), na)) return ошибка;
        if (ОшибкаВВ ошибка = б.Прочесть(где, std::span(бб).first(кусок), nb)) return ошибка;
        if (na != кусок || nb != кусок) return {};  // one of them is shorter
        if (std::memcmp(ба.data(), бб.data(), кусок) != 0) return {};
        где += static_cast<std::int64_t>(кусок);
    }
    равны = true;
    return {};
}

// True when both files hold the same bytes.
bool Одинаковы(const fs::path& а, const fs::path& б) {
    ОшибкаВВ ошибка;
    auto x = ОткрытьДляЧтения(а, ошибка);
    auto y = ОткрытьДляЧтения(б, ошибка);
    std::int64_t размерX = 0, размерY = 0;
    if (!x || !y || x->Размер(размерX) || y->Размер(размерY) || размерX != размерY) return false;
    bool равны = false;
    return !Сравнить(*x, *y, размерX, равны) && равны;
}

bool ТотЖеФайл(const Отпечаток& а, const Отпечаток& б) {
    return а.Устройство == б.Устройство && а.Индекс == б.Индекс;
}

std::optional<Отпечаток> Опознать(const fs::path& путь) {
    Отпечаток о;
    if (ОпознатьФайл(путь, о)) return std::nullopt;
    return о;
}

ИтогКопий Провал(Исход исход, std::vector<std::string> строки) {
    ИтогКопий итог;
    итог.Итог = исход;
    итог.Известить = Сообщение{std::move(строки), исход == Исход::Отказ ? Значок::Предупреждение : Значок::Ошибка};
    return итог;
}

}  // namespace копии

using namespace копии;

ОшибкаВВ ХешИсточника(ИсточникБайтов& источник, std::int64_t размер, std::string& хеш) {
    СчетSha256 счет;
    std::vector<std::uint8_t> буфер(РазмерКуска);
    for (std::int64_t где = 0; где < размер;) {
        const auto кусок = static_cast<std::size_t>(std::min<std::int64_t>(размер - где, РазмерКуска));
        std::size_t прочитано = 0;
        if (ОшибкаВВ ошибка = источник.Прочесть(где, std::span(буфер).first(кусок), прочитано)) return ошибка;
        if (прочитано != кусок) return ОшибкаПоКоду(КодЗаКонцомФайла);
        счет.Добавить(std::span(буфер).first(кусок));
        где += static_cast<std::int64_t>(кусок);
    }
    хеш = счет.Итог();
    return {};
}

fs::path ПолныйПуть(const fs::path& папка) {
    std::error_code код;
    auto полный = fs::weakly_canonical(fs::absolute(папка, код), код);
    if (код) полный = fs::absolute(папка, код).lexically_normal();
    if (!полный.has_filename() && полный.has_relative_path()) полный = полный.parent_path();
    return полный;
}

std::string ИмяХранилища(const fs::path& папка, const ХешПути& хеш) {
    std::string имя = СтрокаПути(папка.filename());
    if (имя.empty()) имя = "root";
    if (имя.size() > ДлинаИмениПапки) {
        // Cut at the start of a character, never inside one.
        std::size_t конец = ДлинаИмениПапки;
        while (конец > 0 && (static_cast<unsigned char>(имя[конец]) & 0xC0) == 0x80) --конец;
        имя.resize(конец);
    }
    const std::string путь = СтрокаПути(папка);
    std::string цифры = хеш ? хеш(путь) : Sha256(путь);
    цифры.resize(std::min(цифры.size(), ЦифрХеша));
    return имя + "-" + цифры;
}

bool ВПапкеИгры(const fs::path& папка, const fs::path& каталог) {
    // Not by the text of the paths, nor through a link or a bind mount that shows the save folder
    // again on the way.
    std::error_code код;
    const auto путь = fs::weakly_canonical(каталог, код).lexically_normal();
    const auto [где, _] = std::mismatch(папка.begin(), папка.end(), путь.begin(), путь.end());
    bool внутри = где == папка.end();
    if (const auto отпечаток = Опознать(папка); отпечаток && !внутри) {
        // Up the resolved path: a folder spelt through the save folder (`SAVE/../x`) lies where `..`
        // takes it, not below the save folder.
        for (fs::path часть = путь; !внутри; часть = часть.parent_path()) {
            const auto звено = Опознать(часть);
            внутри = звено && ТотЖеФайл(*звено, *отпечаток);
            if (!часть.has_relative_path()) break;
        }
    }
    return внутри;
}

// ---- The catalog ---------------------------------------------------------------------------------------

namespace копии {

// The store's own record of its backups: a line per backup with its place in the store's sequence,
// the SHA-256 and the length of its bytes when it was made, and its name. It is what makes a file
// of the store a backup (a file moved in is not one), what a restore checks the bytes against, and
// the order of the backups, which the clock that names them cannot be trusted with.
constexpr std::string_view ИмяОписи = "catalog";
constexpr std::string_view ЗаголовокОписи = "itemed backups 1";
constexpr std::string_view ИмяЗамка = "lock";

void Упорядочить(std::vector<РезервнаяКопия>& копии) {
    std::sort(копии.begin(), копии.end(), [](const auto& а, const auto& б) { return а.Номер > б.Номер; });
}

bool ЦифрыХеша(std::string_view т) {
    return т.size() == 64 && std::all_of(т.begin(), т.end(),
                                         [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

template <class Число>
bool Число10(std::string_view т, Число& число) {
    const auto [где, ошибка] = std::from_chars(т.data(), т.data() + т.size(), число);
    return ошибка == std::errc{} && где == т.data() + т.size();
}

// Nothing when the text is a catalog, else what is wrong with it.
std::optional<std::string> РазобратьОпись(std::string_view текст, const fs::path& каталог, Опись& опись) {
    std::vector<std::string_view> строки;
    while (!текст.empty()) {
        const auto конец = текст.find('\n');
        if (конец == std::string_view::npos) return "она оборвана";
        строки.push_back(текст.substr(0, конец));
        текст.remove_prefix(конец + 1);
    }
    if (строки.size() < 2 || строки[0] != ЗаголовокОписи || !строки[1].starts_with("next ") ||
        !Число10(строки[1].substr(5), опись.Следующий))
        return "нет заголовка";
    for (std::size_t i = 2; i < строки.size(); ++i) {
        std::string_view поля[4];
        std::string_view строка = строки[i];
        for (auto& поле : поля) {
            const auto пробел = строка.find(' ');
            поле = строка.substr(0, пробел);
            строка = пробел == std::string_view::npos ? std::string_view{} : строка.substr(пробел + 1);
        }
        РезервнаяКопия копия;
        const auto время = ВремяКопии(поля[3]);
        if (!строка.empty() || !Число10(поля[0], копия.Номер) || !ЦифрыХеша(поля[1]) ||
            !Число10(поля[2], копия.Размер) || !время || копия.Номер >= опись.Следующий)
            return "строка " + std::to_string(i + 1) + " непонятна";
        копия.Хеш = поля[1];
        копия.Время = *время;
        копия.Путь = каталог / ПутьИзUtf8(std::string(поля[3]));
        опись.Копии.push_back(std::move(копия));
    }
    Упорядочить(опись.Копии);
    return std::nullopt;
}

ОшибкаВВ ЗаписатьОпись(const fs::path& каталог, const Опись& опись) {
    std::string текст = std::string(ЗаголовокОписи) + "\nnext " + std::to_string(опись.Следующий) + "\n";
    for (const auto& к : опись.Копии)
        текст += std::to_string(к.Номер) + " " + к.Хеш + " " + std::to_string(к.Размер) + " " +
                 СтрокаПути(к.Путь.filename()) + "\n";
    return ЗаписатьМалыйФайл(каталог / ИмяОписи, текст);
}

// A file of the store whole (a catalog of a few kilobytes; anything past 64 MiB is none).
ОшибкаВВ ПрочестьМалыйФайл(const fs::path& путь, std::string& текст) {
    ОшибкаВВ ошибка;
    auto источник = ОткрытьДляЧтения(путь, ошибка);
    std::int64_t размер = 0;
    if (!источник) return ошибка;
    if ((ошибка = источник->Размер(размер))) return ошибка;
    if (размер > (std::int64_t{64} << 20)) return ОшибкаПоКоду(EFBIG);
    текст.resize(static_cast<std::size_t>(размер));
    std::size_t прочитано = 0;
    if ((ошибка = источник->Прочесть(0, std::span(reinterpret_cast<std::uint8_t*>(текст.data()), текст.size()),
                                     прочитано)))
        return ошибка;
    текст.resize(прочитано);
    return {};
}

// The SHA-256 and length of a whole file.
ОшибкаВВ ХешФайла(const fs::path& путь, std::string& хеш, std::int64_t& размер) {
    ОшибкаВВ ошибка;
    auto источник = ОткрытьДляЧтения(путь, ошибка);
    if (!источник) return ошибка;
    if ((ошибка = источник->Размер(размер))) return ошибка;
    return ХешИсточника(*источник, размер, хеш);
}

// The save folder the store records in its file `folder`: none when there is no such file, an error
// when it cannot be read (then nobody may take the store for one that records no folder).
ОшибкаВВ ПрочестьФайлПапки(const fs::path& каталог, std::optional<std::string>& папка) {
    папка.reset();
    std::string текст;
    if (ОшибкаВВ ошибка = ПрочестьМалыйФайл(каталог / ИмяФайлаПапки, текст)) {
        if (ошибка.Код == ENOENT) return {};
        return ошибка;
    }
    if (текст.ends_with('\n')) текст.pop_back();
    папка = std::move(текст);
    return {};
}

// Temporary files are made only by a command that holds the store's lock: one found by the holder
// was left by a command that was killed.
bool ВременныйФайл(const std::string& имя) {
    return имя.ends_with(".tmp") &&
           (имя.starts_with("." + std::string(ПрефиксКопии)) ||
            имя.starts_with(std::string(ИмяФайлаПапки) + ".") || имя.starts_with(std::string(ИмяОписи) + "."));
}

// ".<name>.<process>.tmp": the temporary name of a copy on its way into the store. In parts: GCC 12 at
// -O3 takes the one-line sum for an overlapping copy (-Wrestrict).
std::string ИмяВременного(const fs::path& путь) {
    std::string имя = ".";
    имя += СтрокаПути(путь.filename());
    имя += ".";
    имя += МеткаПроцесса();
    имя += ".tmp";
    return имя;
}

}  // namespace копии

// ---- The store ----------------------------------------------------------------------------------------

std::optional<ХранилищеКопий> ХранилищеКопий::Для(const fs::path& файл, ИтогКопий& отказ, const ХешПути& хеш) {
    std::string причина;
    const auto состояние = КаталогСостояния(причина);
    if (состояние.empty()) {
        отказ = Провал(Исход::ОшибкаФайла, {"Некуда положить резервные копии: " + причина});
        return std::nullopt;
    }
    const fs::path полный = ПолныйПуть(файл.parent_path().empty() ? fs::path(".") : файл.parent_path());
    auto каталог = состояние / "backups" / ПутьИзUtf8(ИмяХранилища(полный, хеш));

    std::error_code код;
    if (ВПапкеИгры(полный, каталог)) {
        отказ = Провал(Исход::ОшибкаФайла, {"Каталог резервных копий",
                                            СтрокаПути(fs::weakly_canonical(каталог, код).lexically_normal()),
                                            "лежит в папке игры; задайте другой в XDG_STATE_HOME"});
        return std::nullopt;
    }

    ХранилищеКопий итог(файл, полный, std::move(каталог));
    // A store is used only by the save folder it records: two folders whose names and hashes met
    // would otherwise share backups, and a restore of one would write the other's save.
    std::optional<std::string> папкаХранилища;
    if (const ОшибкаВВ ошибка = ПрочестьФайлПапки(итог.каталог_, папкаХранилища)) {
        отказ = Провал(Исход::ОшибкаФайла, {"Не удалось прочесть каталог резервных копий",
                                            СтрокаПути(итог.каталог_), ВСкобках(ошибка)});
        return std::nullopt;
    }
    if (папкаХранилища) {
        if (*папкаХранилища != СтрокаПути(полный)) {
            отказ = Провал(Исход::ОшибкаФайла, {"Каталог резервных копий", СтрокаПути(итог.каталог_),
                                                "принадлежит другой папке:", *папкаХранилища,
                                                "Резервные копии этой папки в нем не хранятся и не берутся."});
            return std::nullopt;
        }
    } else {
        for (const auto& элемент : fs::directory_iterator(итог.каталог_, код)) {
            if (!ВремяКопии(СтрокаПути(элемент.path().filename()))) continue;
            отказ = Провал(Исход::ОшибкаФайла, {"В каталоге резервных копий", СтрокаПути(итог.каталог_),
                                                "не записано, какой папке он принадлежит: его копии не берутся."});
            return std::nullopt;
        }
    }
    return итог;
}

// The store locked for this command, its left-overs removed and its catalog read (made from the
// backups themselves in a store that has none yet). Without `создать`, a store that does not exist
// is left so (no backups, no lock needed).
std::optional<ИтогКопий> ХранилищеКопий::Открыть(Открытое& открытое, bool создать) const {
    const std::string каталог = СтрокаПути(каталог_);
    std::error_code код;
    if (!создать) {
        // A store that cannot be looked at is no empty store.
        const bool есть = fs::exists(каталог_, код);
        if (код)
            return Провал(Исход::ОшибкаФайла,
                          {"Не удалось прочесть каталог резервных копий", каталог, ВСкобках(ОшибкаИзКода(код))});
        if (!есть) return std::nullopt;
    }
    if (const ОшибкаВВ ошибка = СоздатьКаталог(каталог_))
        return Провал(Исход::ОшибкаФайла,
                      {"Не удалось создать каталог резервных копий", каталог, ВСкобках(ошибка)});
    bool занято = false;
    ОшибкаВВ ошибка;
    открытое.Держит = Запереть(каталог_ / ИмяЗамка, Ждать, занято, ошибка);
    if (занято)
        return Провал(Исход::ОшибкаФайла,
                      {"Каталог резервных копий", каталог,
                       "занят другой командой itemed-cli (резервная копия или восстановление этой папки)."
                       " Повторите, когда она закончится. Ничего не записано."});
    if (!открытое.Держит)
        return Провал(Исход::ОшибкаФайла,
                      {"Не удалось занять каталог резервных копий", каталог, ВСкобках(ошибка)});
    std::optional<std::string> записанная;
    if (const ОшибкаВВ о = ПрочестьФайлПапки(каталог_, записанная))
        return Провал(Исход::ОшибкаФайла, {"Не удалось прочесть каталог резервных копий", каталог, ВСкобках(о)});
    if (создать && !записанная) {
        if (const ОшибкаВВ о = ЗаписатьМалыйФайл(каталог_ / ИмяФайлаПапки, СтрокаПути(папка_) + "\n"))
            return Провал(Исход::ОшибкаФайла,
                          {"Не удалось записать в каталог резервных копий", каталог, ВСкобках(о)});
    }

    std::vector<std::string> имена;
    for (fs::directory_iterator и(каталог_, код), конец; !код && и != конец; и.increment(код)) {
        const std::string имя = СтрокаПути(и->path().filename());
        std::error_code к;
        if (ВременныйФайл(имя))
            fs::remove(и->path(), к);
        else if (ВремяКопии(имя) && и->is_regular_file(к))
            имена.push_back(имя);
    }
    if (код)
        return Провал(Исход::ОшибкаФайла,
                      {"Не удалось прочесть каталог резервных копий", каталог, ВСкобках(ОшибкаИзКода(код))});

    Опись& опись = открытое.Перечень;
    const fs::path путьОписи = каталог_ / ИмяОписи;
    const bool естьОпись = fs::exists(путьОписи, код);
    // Without this, a catalog that cannot be looked at would be made anew over it.
    if (код)
        return Провал(Исход::ОшибкаФайла, {"Не удалось прочесть опись резервных копий", СтрокаПути(путьОписи),
                                           ВСкобках(ОшибкаИзКода(код))});
    if (естьОпись) {
        std::string текст;
        if (const ОшибкаВВ о = ПрочестьМалыйФайл(путьОписи, текст))
            return Провал(Исход::ОшибкаФайла,
                          {"Не удалось прочесть опись резервных копий", СтрокаПути(путьОписи), ВСкобках(о)});
        if (const auto что = РазобратьОпись(текст, каталог_, опись))
            return Провал(Исход::ОшибкаФайла,
                          {"Опись резервных копий", СтрокаПути(путьОписи), "повреждена (" + *что + ").",
                           "Удалите ее: она будет составлена заново по самим копиям."});
        // A backup removed by hand is no longer one.
        std::erase_if(опись.Копии, [&](const РезервнаяКопия& к) {
            return std::find(имена.begin(), имена.end(), СтрокаПути(к.Путь.filename())) == имена.end();
        });
        return std::nullopt;
    }

    // A store made before backups carried their checksums: each backup gets the checksum of what it
    // holds now, and the order of the time in its name.
    std::sort(имена.begin(), имена.end());
    for (const std::string& имя : имена) {
        РезервнаяКопия копия{каталог_ / ПутьИзUtf8(имя), *ВремяКопии(имя), 0, опись.Следующий++, {}};
        if (const ОшибкаВВ о = ХешФайла(копия.Путь, копия.Хеш, копия.Размер))
            return Провал(Исход::ОшибкаФайла,
                          {"Не удалось прочесть резервную копию", СтрокаПути(копия.Путь), ВСкобках(о)});
        опись.Копии.push_back(std::move(копия));
    }
    Упорядочить(опись.Копии);
    if (!опись.Копии.empty()) {
        if (const ОшибкаВВ о = ЗаписатьОпись(каталог_, опись))
            return Провал(Исход::ОшибкаФайла,
                          {"Не удалось записать в каталог резервных копий", каталог, ВСкобках(о)});
    }
    return std::nullopt;
}

ИтогКопий ХранилищеКопий::Перечислить(std::vector<РезервнаяКопия>& копии) const {
    копии.clear();
    Открытое открытое;
    if (const auto отказ = Открыть(открытое, false)) return *отказ;
    копии = std::move(открытое.Перечень.Копии);
    for (auto& к : копии) {
        std::error_code код;
        const auto размер = fs::file_size(к.Путь, код);
        if (!код) к.Размер = static_cast<std::int64_t>(размер);
    }
    return {};
}

std::vector<РезервнаяКопия> ХранилищеКопий::Список() const {
    std::vector<РезервнаяКопия> копии;
    Перечислить(копии);
    return копии;
}

namespace копии {

// A backup, or a file named as one, opened as every file of the store is: a regular file only.
ФайлСИндексом ОткрытьКопию(const fs::path& путь) {
    return ОткрытьФайлВещей(СтрокаПути(путь), [&путь](const std::string&, ОшибкаВВ& ошибка) {
        return ОткрытьДляЧтения(путь, ошибка);
    });
}

// A backup of the store: the bytes it was made with, and an item file. Its checksum is tested before
// its index, so that a backup whose bytes changed is said to be damaged whatever else it holds.
ИтогКопий ПроверитьОткрытую(ФайлСИндексом& файл, const РезервнаяКопия& копия) {
    ИсточникБайтов& источник = *файл.Источник;
    const std::string имя = СтрокаПути(копия.Путь);
    std::int64_t размер = 0;
    std::string хеш;
    ОшибкаВВ ошибка = источник.Размер(размер);
    if (!ошибка && размер == копия.Размер) ошибка = ХешИсточника(источник, размер, хеш);
    if (ошибка) return Провал(Исход::ОшибкаФайла, {"Не удалось прочесть резервную копию", имя, ВСкобках(ошибка)});
    if (размер != копия.Размер || хеш != копия.Хеш)
        return Провал(Исход::Поврежден, {"Резервная копия", имя,
                                         "повреждена: ее байты не те, что были записаны при ее создании "
                                         "(не совпадает контрольная сумма SHA-256)."});
    ИндексироватьФайл(файл);
    if (файл.Сбой == СбойОткрытия::Чтение)
        return Провал(Исход::ОшибкаФайла, {"Не удалось прочесть резервную копию", имя, ВСкобках(файл.Ошибка)});
    if (файл.Сбой == СбойОткрытия::НеФайлВещей)
        return Провал(Исход::Поврежден, {"Резервная копия", имя, "не файл вещей: в ней нет метки первой вещи."});
    return {};
}

}  // namespace копии

ИтогКопий ХранилищеКопий::ПроверитьКопию(const РезервнаяКопия& копия) const {
    ФайлСИндексом файл = ОткрытьКопию(копия.Путь);
    if (!файл.Источник)
        return Провал(Исход::ОшибкаФайла,
                      {"Не удалось открыть резервную копию", СтрокаПути(копия.Путь), ВСкобках(файл.Ошибка)});
    return ПроверитьОткрытую(файл, копия);
}

namespace копии {

// What the journal of a write cut short said, before the message of the action itself.
ИтогКопий СЖурналом(const ИтогЖурнала& журнал, ИтогКопий итог) {
    if (!журнал.Известить) return итог;
    if (!итог.Известить) {
        итог.Известить = журнал.Известить;
        return итог;
    }
    auto& строки = итог.Известить->Строки;
    строки.insert(строки.begin(), журнал.Известить->Строки.begin(), журнал.Известить->Строки.end());
    return итог;
}

std::string ЗанятДругойКопией(const std::string& файл) {
    return "Файл " + файл + " сейчас записывает другая копия программы; попробуйте еще раз, когда она закончит.";
}

}  // namespace копии

ИтогКопий ХранилищеКопий::Сделать(const std::optional<Отпечаток>& сохранить) const {
    const std::string файл = СтрокаПути(файл_);
    // A write of ours that a kill cut short is undone first: a copy of a torn file is worth nothing.
    const ИтогЖурнала журнал = ВернутьПоЖурналу(файл);
    Открытое открытое;
    if (const auto отказ = Открыть(открытое, true)) return СЖурналом(журнал, *отказ);
    // Shared with other readers, never taken while a write into the save runs. A file that does not
    // open here is left to the copy, which says why.
    ОшибкаВВ ошибка;
    std::unique_ptr<ИсточникБайтов> сохранение;
    if (std::error_code код; fs::is_regular_file(файл_, код))
        сохранение = ФайлВещей::ОткрытьДляЧтения(файл, ошибка);
    std::optional<Замок> замок;
    if (сохранение) {
        замок.emplace(*сохранение, true, ОжиданиеЗамкаМс);
        if (замок->Занят())
            return СЖурналом(журнал,
                             Провал(Исход::ОшибкаФайла, {ЗанятДругойКопией(файл), "Резервная копия не сделана."}));
    }
    return СЖурналом(журнал, СделатьВОткрытом(открытое, сохранить));
}

ИтогКопий ХранилищеКопий::СделатьВОткрытом(Открытое& открытое, const std::optional<Отпечаток>& сохранить) const {
    ИтогКопий итог = СкопироватьВОткрытое(открытое);
    // A state the store held already adds no backup, so none is too many.
    if (итог.Новая) итог.Известить = Проредить(открытое, сохранить);
    return итог;
}

ИтогКопий ХранилищеКопий::СкопироватьВОткрытое(Открытое& открытое) const {
    Опись& опись = открытое.Перечень;
    const auto НеУдалось = [&](const ОшибкаВВ& ошибка) {
        return Провал(Исход::ОшибкаФайла,
                      {"Не удалось сделать резервную копию файла", СтрокаПути(файл_), ВСкобках(ошибка)});
    };
    const auto НеЗаписать = [&](const ОшибкаВВ& ошибка) {
        return Провал(Исход::ОшибкаФайла,
                      {"Не удалось записать в каталог резервных копий", СтрокаПути(каталог_), ВСкобках(ошибка)});
    };
    std::string хеш;
    std::int64_t размер = 0;
    if (const ОшибкаВВ ошибка = ХешФайла(файл_, хеш, размер)) return НеУдалось(ошибка);

    // A state the store holds is not copied again: its backup becomes the newest.
    ИтогКопий итог;
    for (auto& к : опись.Копии) {
        if (к.Хеш != хеш || к.Размер != размер || !Одинаковы(к.Путь, файл_)) continue;
        итог.Копия = к;
        if (к.Номер + 1 != опись.Следующий) {
            const Опись прежняя = опись;
            итог.Копия->Номер = к.Номер = опись.Следующий++;
            Упорядочить(опись.Копии);
            if (const ОшибкаВВ ошибка = ЗаписатьОпись(каталог_, опись)) {
                опись = прежняя;
                return НеЗаписать(ошибка);
            }
        }
        return итог;
    }

    auto когда = Часы ? Часы() : std::chrono::system_clock::now();
    fs::path путь;
    std::error_code код;
    const auto занято = [&](const fs::path& п) {
        return fs::exists(п, код) || std::any_of(опись.Копии.begin(), опись.Копии.end(),
                                                 [&](const auto& к) { return к.Путь.filename() == п.filename(); });
    };
    do {
        путь = каталог_ / (std::string(ПрефиксКопии) + МеткаВремени(когда));
        когда += std::chrono::microseconds(1);
    } while (занято(путь));
    const auto временный = каталог_ / (ПутьИзUtf8(ИмяВременного(путь)));

    bool изменился = false;
    ОшибкаВВ ошибка = СкопироватьФайл(файл_, временный, изменился);
    РезервнаяКопия новая{путь, ВремяКопии(СтрокаПути(путь.filename())).value_or(""), 0, 0, {}};
    if (!ошибка && !изменился) {
        // The checksum is the copy's own: what a restore will read.
        ошибка = ХешФайла(временный, новая.Хеш, новая.Размер);
        изменился = !ошибка && (новая.Хеш != хеш || новая.Размер != размер);
    }
    if (ошибка || изменился) {
        fs::remove(временный, код);
        if (изменился)
            return Провал(Исход::ОшибкаФайла,
                          {"Файл", СтрокаПути(файл_), "изменился, пока с него делалась копия"});
        return НеУдалось(ошибка);
    }

    // The catalog goes first: a kill before the rename leaves an entry without its file (dropped when
    // next read) and a temporary file (removed then), never a backup without its checksum.
    const Опись прежняя = опись;
    новая.Номер = опись.Следующий++;
    опись.Копии.insert(опись.Копии.begin(), новая);
    ошибка = ЗаписатьОпись(каталог_, опись);
    if (!ошибка) {
        ошибка = Переименовать(временный, путь);
        if (ошибка) (void)ЗаписатьОпись(каталог_, прежняя);  // an entry without its file is dropped anyway
    }
    if (ошибка) {
        fs::remove(временный, код);
        опись = прежняя;
        return НеУдалось(ошибка);
    }
    итог.Новая = true;
    итог.Копия = новая;
    return итог;
}

std::optional<Сообщение> ХранилищеКопий::Проредить(Открытое& открытое,
                                                   const std::optional<Отпечаток>& сохранить) const {
    // The newest ones stay, and the one a restore is about to use, whatever path named it.
    Опись& опись = открытое.Перечень;
    const Опись прежняя = опись;
    std::vector<fs::path> лишние;
    for (std::size_t i = Хранить; i < опись.Копии.size();) {
        const auto отпечаток = Опознать(опись.Копии[i].Путь);
        if (!отпечаток || (сохранить && ТотЖеФайл(*отпечаток, *сохранить))) {
            ++i;  // what cannot be identified is not removed
            continue;
        }
        лишние.push_back(опись.Копии[i].Путь);
        опись.Копии.erase(опись.Копии.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (лишние.empty()) return std::nullopt;
    // Out of the catalog first: a backup removed while still listed would be one whose file is gone.
    const std::string сверх =
        "Резервная копия сделана, но старые копии сверх " + std::to_string(Хранить) + " последних";
    if (const ОшибкаВВ ошибка = ЗаписатьОпись(каталог_, опись)) {
        опись = прежняя;
        return Сообщение{{сверх + " не удалены: не удалось записать опись резервных копий",
                          СтрокаПути(каталог_ / ИмяОписи), ВСкобках(ошибка)},
                         Значок::Предупреждение};
    }
    Сообщение отказы{{}, Значок::Предупреждение};
    for (const auto& лишняя : лишние) {
        std::error_code код;
        if (fs::remove(лишняя, код) || !код) continue;
        if (отказы.Строки.empty()) отказы.Строки.push_back(сверх + " удалены не все. Не удалось удалить");
        отказы.Строки.push_back(СтрокаПути(лишняя));
        отказы.Строки.push_back(ВСкобках(ОшибкаИзКода(код)));
    }
    if (отказы.Строки.empty()) return std::nullopt;
    отказы.Строки.push_back("Этих файлов больше нет в описи резервных копий: удалите их сами.");
    return отказы;
}

}  // namespace itemed
