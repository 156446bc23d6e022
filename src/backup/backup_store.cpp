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
#include <thread>
#include <vector>

namespace itemed {
namespace копии {

constexpr std::string_view ИмяФайлаПапки = "folder";  // the store's own record of its save folder
// The store's name leaves room below the 255 bytes a file name may take; the hash keeps it unique.
constexpr std::size_t ДлинаИмениПапки = 200;
constexpr std::size_t ЦифрХеша = 32;  // 128 bits

constexpr std::string_view ПрефиксКопии = "items.000.";
constexpr std::size_t ДлинаМетки = std::string_view("20261213T004512.123456Z").size();
constexpr std::size_t ЦифрНомера = 10;  // at least; the numbers sort as the names do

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

std::optional<std::string> ВремяМетки(std::string_view м) {
    if (м.size() != ДлинаМетки || м[8] != 'T' || м[15] != '.' || м.back() != 'Z') return std::nullopt;
    for (std::size_t i = 0; i + 1 < м.size(); ++i)
        if (i != 8 && i != 15 && (м[i] < '0' || м[i] > '9')) return std::nullopt;
    std::string т;
    т.append(м.substr(0, 4)).append("-").append(м.substr(4, 2)).append("-").append(м.substr(6, 2));
    т.append(" ").append(м.substr(9, 2)).append(":").append(м.substr(11, 2)).append(":").append(м.substr(13, 2));
    т.append(м.substr(15, 7));
    return т;
}

std::optional<std::string> МеткаПрежнегоИмени(std::string_view имя) {
    if (!имя.starts_with(ПрефиксКопии) || !ВремяМетки(имя.substr(ПрефиксКопии.size()))) return std::nullopt;
    return std::string(имя.substr(ПрефиксКопии.size()));
}

bool ЦифрыХеша(std::string_view т) {
    return т.size() == 64 && std::all_of(т.begin(), т.end(),
                                         [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

template <class Число>
bool Число10(std::string_view т, Число& число) {
    const auto [где, ошибка] = std::from_chars(т.data(), т.data() + т.size(), число);
    return !т.empty() && т[0] != '+' && ошибка == std::errc{} && где == т.data() + т.size();
}

std::optional<ИмяКопии> РазобратьИмяКопии(std::string_view имя) {
    if (!имя.starts_with(ПрефиксКопии)) return std::nullopt;
    имя.remove_prefix(ПрефиксКопии.size());
    const auto точка = имя.find('.');
    if (точка == std::string_view::npos || точка < ЦифрНомера || имя.size() != точка + 1 + ДлинаМетки + 1 + 64)
        return std::nullopt;
    ИмяКопии итог;
    const std::string_view метка = имя.substr(точка + 1, ДлинаМетки);
    const std::string_view хеш = имя.substr(точка + 2 + ДлинаМетки);
    if (!Число10(имя.substr(0, точка), итог.Номер) || итог.Номер == 0 || !ВремяМетки(метка) ||
        имя[точка + 1 + ДлинаМетки] != '.' || !ЦифрыХеша(хеш))
        return std::nullopt;
    итог.Метка = метка;
    итог.Хеш = хеш;
    return итог;
}

std::string СоставитьИмяКопии(const ИмяКопии& имя) {
    std::string номер = std::to_string(имя.Номер);
    if (номер.size() < ЦифрНомера) номер.insert(0, ЦифрНомера - номер.size(), '0');
    std::string итог(ПрефиксКопии);
    итог += номер;
    итог += '.';
    итог += имя.Метка;
    итог += '.';
    итог += имя.Хеш;
    return итог;
}

// Whether two sources hold the same `размер` bytes, read side by side a piece at a time.
ОшибкаВВ Сравнить(ИсточникБайтов& а, ИсточникБайтов& б, std::int64_t размер, bool& равны) {
    равны = false;
    const auto кусокБуфера = static_cast<std::size_t>(std::clamp<std::int64_t>(размер, 1, РазмерКуска));
    БуферЧтения ба(кусокБуфера), бб(кусокБуфера);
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
    bool равны = false;
    ОшибкаВВ нет;
    return ХешИСравнение(источник, размер, хеш, nullptr, равны, нет);
}

fs::path ПолныйПуть(const fs::path& папка) {
    std::error_code код;
    auto полный = fs::weakly_canonical(fs::absolute(папка, код), код);
    if (код) полный = fs::absolute(папка, код).lexically_normal();
    if (!полный.has_filename() && полный.has_relative_path()) полный = полный.parent_path();
    return полный;
}

namespace копии {

// The store's name as versions before this one gave it: the save folder's name as it is, control
// characters and all.
std::string ИмяХранилищаДословно(const fs::path& папка, const ХешПути& хеш) {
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

}  // namespace копии

std::string ИмяХранилища(const fs::path& папка, const ХешПути& хеш) {
    // A control character (a line break, a tab) would make every path of the store one that cannot
    // be printed on a line and given back as it is; the hash keeps the name apart all the same.
    const std::string дословно = ИмяХранилищаДословно(папка, хеш);
    std::string имя;
    for (std::size_t i = 0; i < дословно.size(); ++i) {
        const auto c = static_cast<unsigned char>(дословно[i]);
        const bool c1 = c == 0xC2 && i + 1 < дословно.size() &&
                        static_cast<unsigned char>(дословно[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(дословно[i + 1]) <= 0x9F;  // U+0080..U+009F
        if (c1) ++i;
        имя += c < 0x20 || c == 0x7F || c1 ? '_' : дословно[i];
    }
    return имя;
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

// ---- Listing the store -------------------------------------------------------------------------------

namespace копии {

constexpr std::string_view ИмяЗамка = "lock";
// A count each writer raises before it changes the list of backups (odd then) and after (even again).
// A reader, which takes no lock and writes nothing, lists the folder again while the count moved or is
// odd, so that a backup renamed meanwhile is never missed nor seen twice.
constexpr std::string_view ИмяСчетчика = "changes";
constexpr int ПопытокЧтения = 200;

void Упорядочить(std::vector<РезервнаяКопия>& копии) {
    std::sort(копии.begin(), копии.end(), [](const auto& а, const auto& б) { return а.Номер > б.Номер; });
}

// A file of the store whole (a few bytes; anything past 64 MiB is none of the store's).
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
// was left by a command that was killed. A catalog, which development versions of the store kept
// before backups named themselves, goes with them.
bool ВременныйФайл(const std::string& имя) {
    if (имя == "catalog") return true;
    if (!имя.ends_with(".tmp")) return false;
    for (const std::string_view начало : {"items.000.new.", ".items.000.", "folder.", "changes.", "catalog."})
        if (имя.starts_with(начало)) return true;
    return false;
}

// The count of changes: 0 in a store that has none yet, or where it cannot be read (the reader then
// relies on the listing alone).
std::uint64_t ПрочестьСчетчик(const fs::path& каталог) {
    std::string текст;
    std::uint64_t число = 0;
    if (ПрочестьМалыйФайл(каталог / ИмяСчетчика, текст)) return 0;
    while (текст.ends_with('\n')) текст.pop_back();
    return Число10(текст, число) ? число : 0;
}

// A writer's change of the list of backups, between the two raises of the count. A count that could
// not be written leaves the change as it is: readers then take the listing they get.
class ПравкаСписка {
public:
    explicit ПравкаСписка(fs::path каталог) : каталог_(std::move(каталог)), счет_(ПрочестьСчетчик(каталог_)) {
        счет_ += счет_ % 2 ? 2 : 1;  // an odd count was left by a writer that was killed
        (void)ЗаписатьМалыйФайл(каталог_ / ИмяСчетчика, std::to_string(счет_) + "\n");
    }
    ~ПравкаСписка() { (void)ЗаписатьМалыйФайл(каталог_ / ИмяСчетчика, std::to_string(счет_ + 1) + "\n"); }
    ПравкаСписка(const ПравкаСписка&) = delete;
    ПравкаСписка& operator=(const ПравкаСписка&) = delete;

private:
    fs::path каталог_;
    std::uint64_t счет_;
};

// What the store's folder lists, read once: each file named as a backup, with what its name says and
// its length (0 when it is no regular file: a check then finds it damaged), and the backups named as
// 1.0.0 named them. `временные` receives the temporary files left behind, when asked for.
ОшибкаВВ ПрочестьКаталог(const fs::path& каталог, Опись& опись, std::vector<fs::path>* временные) {
    опись = {};
    std::error_code код;
    for (fs::directory_iterator и(каталог, код), конец; !код && и != конец; и.increment(код)) {
        const std::string имя = СтрокаПути(и->path().filename());
        std::error_code к;
        const bool обычный = и->symlink_status(к).type() == fs::file_type::regular;
        if (временные && ВременныйФайл(имя)) {
            временные->push_back(и->path());
        } else if (const auto разбор = РазобратьИмяКопии(имя)) {
            РезервнаяКопия копия{и->path(), ВремяМетки(разбор->Метка).value_or(""), 0, разбор->Номер, разбор->Хеш};
            if (обычный) копия.Размер = static_cast<std::int64_t>(и->file_size(к));
            опись.Копии.push_back(std::move(копия));
            опись.Следующий = std::max(опись.Следующий, разбор->Номер + 1);
        } else if (обычный && МеткаПрежнегоИмени(имя)) {
            опись.Прежние.push_back(и->path());
        }
    }
    return код ? ОшибкаИзКода(код) : ОшибкаВВ{};
}

// The backups 1.0.0 made carry no checksum in their names: each gets the one of what it holds now,
// and a number after the store's others, in the order of the time in its name.
std::optional<ИтогКопий> ОпознатьПрежние(Опись& опись) {
    std::sort(опись.Прежние.begin(), опись.Прежние.end());
    for (const fs::path& путь : опись.Прежние) {
        const std::string метка = *МеткаПрежнегоИмени(СтрокаПути(путь.filename()));
        РезервнаяКопия копия{путь, *ВремяМетки(метка), 0, опись.Следующий++, {}};
        if (const ОшибкаВВ о = ХешФайла(путь, копия.Хеш, копия.Размер))
            return Провал(Исход::ОшибкаФайла,
                          {"Не удалось прочесть резервную копию", СтрокаПути(путь), ВСкобках(о)});
        опись.Копии.push_back(std::move(копия));
    }
    Упорядочить(опись.Копии);
    return std::nullopt;
}

// The list a reader sees: the folder listed while no writer changed it (see ИмяСчетчика).
std::optional<ИтогКопий> ПрочестьСписок(const fs::path& каталог, Опись& опись) {
    for (int попытка = 0;; ++попытка) {
        const std::uint64_t до = ПрочестьСчетчик(каталог);
        if (const ОшибкаВВ о = ПрочестьКаталог(каталог, опись, nullptr))
            return Провал(Исход::ОшибкаФайла,
                          {"Не удалось прочесть каталог резервных копий", СтрокаПути(каталог), ВСкобках(о)});
        const std::uint64_t после = ПрочестьСчетчик(каталог);
        if ((до == после && до % 2 == 0) || попытка >= ПопытокЧтения) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Упорядочить(опись.Копии);
    return ОпознатьПрежние(опись);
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
    // A store named with the folder's control characters, as before, takes its new name.
    if (const fs::path прежний = состояние / "backups" / ПутьИзUtf8(ИмяХранилищаДословно(полный, хеш));
        прежний != каталог) {
        std::error_code к;
        if (!fs::exists(каталог, к) && fs::is_directory(fs::symlink_status(прежний, к))) {
            fs::rename(прежний, каталог, к);
            if (к) каталог = прежний;  // on a read-only disk it is read where it lies
        }
    }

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
        отказ = итог.НеПрочестьЗаписьПапки(ошибка);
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
            const std::string имя = СтрокаПути(элемент.path().filename());
            if (!РазобратьИмяКопии(имя) && !МеткаПрежнегоИмени(имя)) continue;
            отказ = Провал(Исход::ОшибкаФайла, {"В каталоге резервных копий", СтрокаПути(итог.каталог_),
                                                "не записано, какой папке он принадлежит: его копии не берутся."});
            return std::nullopt;
        }
    }
    return итог;
}

ИтогКопий ХранилищеКопий::НеПрочестьЗаписьПапки(const ОшибкаВВ& ошибка) const {
    return Провал(Исход::ОшибкаФайла, {"Не удалось прочесть запись о папке игры в каталоге резервных копий",
                                       СтрокаПути(каталог_ / ИмяФайлаПапки), ВСкобках(ошибка)});
}

// The store locked for this command, its left-overs removed and its backups listed (those 1.0.0 made
// named anew with their checksums). Without `создать`, a store that does not exist is left so (no
// backups, no lock needed).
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
    if (const ОшибкаВВ о = ПрочестьФайлПапки(каталог_, записанная)) return НеПрочестьЗаписьПапки(о);
    if (создать && !записанная) {
        if (const ОшибкаВВ о = ЗаписатьМалыйФайл(каталог_ / ИмяФайлаПапки, СтрокаПути(папка_) + "\n"))
            return Провал(Исход::ОшибкаФайла,
                          {"Не удалось записать в каталог резервных копий", каталог, ВСкобках(о)});
    }

    Опись& опись = открытое.Перечень;
    std::vector<fs::path> временные;
    if (const ОшибкаВВ о = ПрочестьКаталог(каталог_, опись, &временные))
        return Провал(Исход::ОшибкаФайла, {"Не удалось прочесть каталог резервных копий", каталог, ВСкобках(о)});
    for (const fs::path& путь : временные) fs::remove(путь, код);
    if (опись.Прежние.empty()) {
        Упорядочить(опись.Копии);
        return std::nullopt;
    }
    if (auto отказ = ОпознатьПрежние(опись)) return отказ;
    // Named anew, as every backup is now: the name proves the bytes from here on.
    ПравкаСписка правка(каталог_);
    for (РезервнаяКопия& к : опись.Копии) {
        const auto метка = МеткаПрежнегоИмени(СтрокаПути(к.Путь.filename()));
        if (!метка) continue;
        const fs::path новый = каталог_ / ПутьИзUtf8(СоставитьИмяКопии({к.Номер, *метка, к.Хеш}));
        if (const ОшибкаВВ о = Переименовать(к.Путь, новый))
            return Провал(Исход::ОшибкаФайла,
                          {"Не удалось записать в каталог резервных копий", каталог, ВСкобках(о)});
        к.Путь = новый;
    }
    опись.Прежние.clear();
    return std::nullopt;
}

ИтогКопий ХранилищеКопий::Перечислить(std::vector<РезервнаяКопия>& копии) const {
    // No lock and nothing written: a backup or a restore that runs meanwhile is not waited for, and a
    // store on a read-only disk lists as any other.
    копии.clear();
    std::error_code код;
    const bool есть = fs::exists(каталог_, код);
    if (код)
        return Провал(Исход::ОшибкаФайла, {"Не удалось прочесть каталог резервных копий", СтрокаПути(каталог_),
                                           ВСкобках(ОшибкаИзКода(код))});
    if (!есть) return {};
    Опись опись;
    if (const auto отказ = ПрочестьСписок(каталог_, опись)) return *отказ;
    копии = std::move(опись.Копии);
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

// A backup of the store: the bytes it was made with (the SHA-256 its name gives), and an item file.
// Its checksum is tested before its index, so that a backup whose bytes changed is said to be damaged
// whatever else it holds.
ИтогКопий ПроверитьОткрытую(ФайлСИндексом& файл, const РезервнаяКопия& копия) {
    ИсточникБайтов& источник = *файл.Источник;
    const std::string имя = СтрокаПути(копия.Путь);
    std::int64_t размер = 0;
    std::string хеш;
    ОшибкаВВ ошибка = источник.Размер(размер);
    if (!ошибка) ошибка = ХешИсточника(источник, размер, хеш);
    if (ошибка) return Провал(Исход::ОшибкаФайла, {"Не удалось прочесть резервную копию", имя, ВСкобках(ошибка)});
    if (хеш != копия.Хеш)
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

// A backup of the store opened and checked, as `backups --check` and a restore both do: whatever is
// in a backup's place and is no regular file (a folder, a FIFO, a link) is a damaged backup, never
// opened.
ИтогКопий ОткрытьПроверенную(const РезервнаяКопия& копия, ФайлСИндексом& файл) {
    const std::string имя = СтрокаПути(копия.Путь);
    std::error_code код;
    const auto вид = fs::symlink_status(копия.Путь, код).type();
    if (!код && вид != fs::file_type::regular && вид != fs::file_type::not_found)
        return Провал(Исход::Поврежден, {"Резервная копия", имя, "повреждена: на ее месте не обычный файл."});
    файл = ОткрытьКопию(копия.Путь);
    if (!файл.Источник)
        return Провал(Исход::ОшибкаФайла, {"Не удалось открыть резервную копию", имя, ВСкобках(файл.Ошибка)});
    return ПроверитьОткрытую(файл, копия);
}

}  // namespace копии

ИтогКопий ХранилищеКопий::ПроверитьКопию(const РезервнаяКопия& копия) const {
    ФайлСИндексом файл;
    return ОткрытьПроверенную(копия, файл);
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
    if (!сохранение) {
        ОшибкаВВ причина = ошибка;
        if (!ОткрытьДляЧтения(файл_, причина) && !причина) причина = ОшибкаПоКоду(EIO);
        return СЖурналом(журнал, НеСкопировать(причина ? причина : ошибка));
    }
    return СЖурналом(журнал, СделатьВОткрытом(открытое, *сохранение, сохранить));
}

ИтогКопий ХранилищеКопий::НеСкопировать(const ОшибкаВВ& ошибка) const {
    return Провал(Исход::ОшибкаФайла,
                  {"Не удалось сделать резервную копию файла", СтрокаПути(файл_), ВСкобках(ошибка)});
}

ИтогКопий ХранилищеКопий::СделатьВОткрытом(Открытое& открытое, ИсточникБайтов& файл,
                                           const std::optional<Отпечаток>& сохранить) const {
    Перемена перемена;
    ИтогКопий итог = СкопироватьВОткрытое(открытое, файл, перемена);
    // Also after a state the store held already: restores, which prune nothing, may have left it
    // above its limit.
    if (!итог.Копия) return итог;
    if (auto отказы = Проредить(открытое, сохранить, итог.Удалены); отказы && итог.Известить) {
        auto& строки = итог.Известить->Строки;
        строки.insert(строки.end(), отказы->Строки.begin(), отказы->Строки.end());
        итог.Известить->Значок = Значок::Предупреждение;
    } else if (отказы) {
        итог.Известить = std::move(отказы);
    }
    return итог;
}

namespace копии {

ОшибкаВВ ХешИСравнение(ИсточникБайтов& источник, std::int64_t размер, std::string& хеш, ИсточникБайтов* сравнить,
                       bool& равны, ОшибкаВВ& ошибкаСравнения) {
    равны = сравнить != nullptr;
    СчетSha256 счет;
    const auto кусокБуфера = static_cast<std::size_t>(std::clamp<std::int64_t>(размер, 1, РазмерКуска));
    БуферЧтения буфер(кусокБуфера), другой(сравнить ? кусокБуфера : 0);
    for (std::int64_t где = 0; где < размер;) {
        const auto кусок = static_cast<std::size_t>(std::min<std::int64_t>(размер - где, РазмерКуска));
        std::size_t прочитано = 0;
        if (ОшибкаВВ ошибка = источник.Прочесть(где, std::span(буфер).first(кусок), прочитано)) return ошибка;
        if (прочитано != кусок) return ОшибкаПоКоду(КодЗаКонцомФайла);
        счет.Добавить(std::span(буфер).first(кусок));
        if (сравнить) {
            ошибкаСравнения = сравнить->Прочесть(где, std::span(другой).first(кусок), прочитано);
            равны = !ошибкаСравнения && прочитано == кусок && std::memcmp(буфер.data(), другой.data(), кусок) == 0;
            if (!равны) return {};  // no checksum: the comparison told what was asked
        }
        где += static_cast<std::int64_t>(кусок);
    }
    хеш = счет.Итог();
    return {};
}

// Copies `источник` whole into `новый`, hashing its bytes as they are read, once. `изменился` tells
// that the source changed (identity, length or time) meanwhile; `прочитан` runs once all is read.
ОшибкаВВ СкопироватьСХешем(ИсточникБайтов& источник, НовыйФайл& новый, std::string& хеш, std::int64_t& размер,
                           bool& изменился, const std::function<void()>& прочитан) {
    std::optional<Отпечаток> до, после;
    if (ОшибкаВВ ошибка = источник.ВзятьОтпечаток(до)) return ошибка;
    if (ОшибкаВВ ошибка = источник.Размер(размер)) return ошибка;
    СчетSha256 счет;
    БуферЧтения буфер(static_cast<std::size_t>(std::clamp<std::int64_t>(размер, 1, РазмерКуска)));
    for (std::int64_t где = 0; где < размер;) {
        const auto кусок = static_cast<std::size_t>(std::min<std::int64_t>(размер - где, РазмерКуска));
        std::size_t прочитано = 0;
        if (ОшибкаВВ ошибка = источник.Прочесть(где, std::span(буфер).first(кусок), прочитано)) return ошибка;
        if (прочитано != кусок) {
            изменился = true;  // it shrank
            return {};
        }
        счет.Добавить(std::span(буфер).first(кусок));
        if (ОшибкаВВ ошибка = новый.Дописать(std::span(буфер).first(кусок))) return ошибка;
        где += static_cast<std::int64_t>(кусок);
    }
    if (прочитан) прочитан();
    if (ОшибкаВВ ошибка = источник.ВзятьОтпечаток(после)) return ошибка;
    изменился = до != после;
    хеш = счет.Итог();
    return {};
}

}  // namespace копии

std::optional<ИтогКопий> ХранилищеКопий::СделатьНовейшей(Открытое& открытое, const fs::path& путь,
                                                         Перемена& перемена) const {
    Опись& опись = открытое.Перечень;
    const auto копия = std::find_if(опись.Копии.begin(), опись.Копии.end(),
                                    [&](const РезервнаяКопия& к) { return к.Путь == путь; });
    if (копия == опись.Копии.end() || копия->Номер + 1 == опись.Следующий) return std::nullopt;
    auto имя = РазобратьИмяКопии(СтрокаПути(путь.filename()));
    имя->Номер = опись.Следующий;
    const fs::path новый = каталог_ / ПутьИзUtf8(СоставитьИмяКопии(*имя));
    ОшибкаВВ ошибка;
    {
        ПравкаСписка правка(каталог_);
        ошибка = Переименовать(путь, новый);
    }
    if (ошибка)
        return Провал(Исход::ОшибкаФайла,
                      {"Не удалось записать в каталог резервных копий", СтрокаПути(каталог_), ВСкобках(ошибка)});
    перемена = {путь, новый};
    копия->Путь = новый;
    копия->Номер = опись.Следующий++;
    Упорядочить(опись.Копии);
    return std::nullopt;
}

void ХранилищеКопий::Отменить(Открытое& открытое, const Перемена& перемена) const {
    if (перемена.Стало.empty()) return;
    auto& копии = открытое.Перечень.Копии;
    const auto копия = std::find_if(копии.begin(), копии.end(),
                                    [&](const РезервнаяКопия& к) { return к.Путь == перемена.Стало; });
    ПравкаСписка правка(каталог_);
    if (перемена.Было.empty()) {
        if (УдалитьФайл(перемена.Стало)) return;  // it stays: a backup of a state the save held
        if (копия != копии.end()) копии.erase(копия);
        return;
    }
    if (Переименовать(перемена.Стало, перемена.Было)) return;
    if (копия != копии.end()) {
        копия->Путь = перемена.Было;
        копия->Номер = РазобратьИмяКопии(СтрокаПути(перемена.Было.filename()))->Номер;
    }
    Упорядочить(копии);
}

ИтогКопий ХранилищеКопий::СкопироватьВОткрытое(Открытое& открытое, ИсточникБайтов& файл,
                                               Перемена& перемена) const {
    перемена = {};
    Опись& опись = открытое.Перечень;
    // First the newest backup of the same length, compared byte for byte and hashed on the way: a state
    // the store holds costs one read of the file and of that backup; a new one, the bytes up to the
    // first that differs.
    std::int64_t размер = 0;
    ОшибкаВВ ошибка = файл.Размер(размер);
    if (ошибка) return НеСкопировать(ошибка);
    const РезервнаяКопия* кандидат = nullptr;
    for (const РезервнаяКопия& к : опись.Копии)
        if (!кандидат && к.Размер == размер) кандидат = &к;
    std::optional<Сообщение> поврежденная;
    const auto Поврежденная = [](const fs::path& путь) {
        return Сообщение{{"Резервная копия", СтрокаПути(путь), "того же состояния повреждена: сделана новая."},
                         Значок::Предупреждение};
    };
    if (кандидат) {
        std::string хеш;
        bool равны = false;
        ОшибкаВВ ошибкаКопии;
        const auto сравнить = ОткрытьДляЧтения(кандидат->Путь, ошибкаКопии);
        if (сравнить && (ошибка = ХешИСравнение(файл, размер, хеш, сравнить.get(), равны, ошибкаКопии)))
            return НеСкопировать(ошибка);
        if (равны && хеш == кандидат->Хеш) {
            ИтогКопий итог;
            if (auto отказ = СделатьНовейшей(открытое, кандидат->Путь, перемена)) return *отказ;
            итог.Копия = опись.Копии.front();
            return итог;
        }
        if (равны)  // its bytes are the file's, but not those its name gives
            поврежденная = Поврежденная(кандидат->Путь);
    }

    // The copy hashes as it reads, once.
    auto новый = НачатьФайл(каталог_ / "items.000.new", ошибка);
    if (!новый)
        return Провал(Исход::ОшибкаФайла,
                      {"Не удалось записать в каталог резервных копий", СтрокаПути(каталог_), ВСкобках(ошибка)});
    std::string хеш;
    bool изменился = false;
    if ((ошибка = СкопироватьСХешем(файл, *новый, хеш, размер, изменился, ПриКопии))) return НеСкопировать(ошибка);
    if (изменился)
        return Провал(Исход::ОшибкаФайла, {"Файл", СтрокаПути(файл_), "изменился, пока с него делалась копия"});

    // A state the store holds is not kept twice: its backup becomes the newest, the copy is dropped
    // unnamed. Its name says the same bytes; they are compared all the same, as a restore would read
    // them. One that cannot be read is reported, and no second copy made.
    for (const РезервнаяКопия& к : опись.Копии) {
        if (к.Хеш != хеш || к.Размер != размер) continue;
        ОшибкаВВ о;
        bool равны = false;
        if (auto копия = ОткрытьДляЧтения(к.Путь, о)) о = Сравнить(файл, *копия, размер, равны);
        if (о)
            return Провал(Исход::ОшибкаФайла,
                          {"Файл совпадает по контрольной сумме с резервной копией", СтрокаПути(к.Путь),
                           "но ее не удалось прочесть " + ВСкобках(о) + ". Новая копия не сделана."});
        if (!равны) {
            поврежденная = Поврежденная(к.Путь);
            continue;
        }
        ИтогКопий итог;
        if (auto отказ = СделатьНовейшей(открытое, к.Путь, перемена)) return *отказ;
        итог.Копия = опись.Копии.front();
        return итог;
    }
    const auto когда = Часы ? Часы() : std::chrono::system_clock::now();
    const ИмяКопии имя{опись.Следующий, МеткаВремени(когда), хеш};
    const fs::path путь = каталог_ / ПутьИзUtf8(СоставитьИмяКопии(имя));
    {
        ПравкаСписка правка(каталог_);
        ошибка = новый->ЗакончитьКак(путь);
    }
    if (ошибка) return НеСкопировать(ошибка);
    опись.Копии.insert(опись.Копии.begin(),
                       РезервнаяКопия{путь, *ВремяМетки(имя.Метка), размер, опись.Следующий++, хеш});
    перемена = {{}, путь};
    ИтогКопий итог;
    итог.Новая = true;
    итог.Копия = опись.Копии.front();
    итог.Известить = поврежденная;
    return итог;
}

std::optional<Сообщение> ХранилищеКопий::Проредить(Открытое& открытое, const std::optional<Отпечаток>& сохранить,
                                                   std::vector<fs::path>& удалены) const {
    // The newest ones stay, and the one a restore is about to use, whatever path named it.
    Опись& опись = открытое.Перечень;
    std::vector<fs::path> лишние;
    for (std::size_t i = Хранить; i < опись.Копии.size(); ++i) {
        const auto отпечаток = Опознать(опись.Копии[i].Путь);
        if (!отпечаток || (сохранить && ТотЖеФайл(*отпечаток, *сохранить))) continue;  // unknown: kept
        лишние.push_back(опись.Копии[i].Путь);
    }
    if (лишние.empty()) return std::nullopt;
    Сообщение отказы{{}, Значок::Предупреждение};
    ПравкаСписка правка(каталог_);
    for (const auto& лишняя : лишние) {
        if (const ОшибкаВВ ошибка = УдалитьФайл(лишняя); ошибка && fs::exists(лишняя)) {
            if (отказы.Строки.empty())
                отказы.Строки.push_back("Резервная копия сделана, но старые копии сверх " +
                                        std::to_string(Хранить) + " последних удалены не все. Не удалось удалить");
            отказы.Строки.push_back(СтрокаПути(лишняя));
            отказы.Строки.push_back(ВСкобках(ошибка));
            continue;
        }
        удалены.push_back(лишняя);
        std::erase_if(опись.Копии, [&](const РезервнаяКопия& к) { return к.Путь == лишняя; });
    }
    if (отказы.Строки.empty()) return std::nullopt;
    return отказы;
}

}  // namespace itemed
