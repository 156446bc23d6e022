/*
 * Keeps backup copies of a save's items.000 in a directory of their own under the state directory,
 * and restores the file from them. Для derives that directory from the save folder's full path
 * (its last name plus a hash of the whole path), and refuses a store that lies inside the save
 * folder or records another folder. Сделать copies the file under a time-stamped name unless the
 * newest copy already holds the same bytes, then removes old copies. Восстановить chooses a copy,
 * backs up the current file first, checks that the file has not changed since it was opened, and
 * writes only the differing byte runs through ПереписатьОтличия, which undoes its writes from that
 * fresh backup when one fails.
 */
#include "backup_store.h"

#include "backup_os.h"
#include "file/item_index.h"
#include "file/utf8_path.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace itemed {
namespace {

namespace fs = std::filesystem;

// Its text is the save folder's full path and one newline; ПрочестьФайлПапки strips that newline
// again.
constexpr std::string_view ИмяФайлаПапки = "folder";  // the store's own record of its save folder
// The store's name leaves room below the 255 bytes a file name may take; the hash keeps it unique.
constexpr std::size_t ДлинаИмениПапки = 200;
// At most 200 + 1 + 32 = 233 bytes for the whole store name.
constexpr std::size_t ЦифрХеша = 32;  // 128 bits
// Files are compared, rewritten and put back one mebibyte at a time.
constexpr std::size_t РазмерКуска = std::size_t{1} << 20;

constexpr std::string_view ПрефиксКопии = "items.000.";
// 23 characters: 8 date digits, T, 6 time digits, a dot, 6 microsecond digits, Z.
constexpr std::size_t ДлинаМетки = std::string_view("20261213T004512.123456Z").size();

// "20261213T004512.123456Z": UTC, without colons, sorting as the time does.
std::string МеткаВремени(std::chrono::system_clock::time_point когда) {
    using namespace std::chrono;
    const auto мкс = time_point_cast<microseconds>(когда);
    // Flooring to whole days leaves hh_mm_ss a duration within one day.
    const auto дни = floor<days>(мкс);
    const year_month_day дата{дни};
    const hh_mm_ss время{мкс - дни};
    char текст[40];
    // Zero-padded, fixed-width fields make the names sort lexically in time order.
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
    // Position 8 must be T, 15 the dot, the last Z, and every other position before the Z a digit.
    if (м.size() != ДлинаМетки || м[8] != 'T' || м[15] != '.' || м.back() != 'Z') return std::nullopt;
    for (std::size_t i = 0; i + 1 < м.size(); ++i)
        if (i != 8 && i != 15 && (м[i] < '0' || м[i] > '9')) return std::nullopt;
    std::string т;
    т.append(м.substr(0, 4)).append("-").append(м.substr(4, 2)).append("-").append(м.substr(6, 2));
    т.append(" ").append(м.substr(9, 2)).append(":").append(м.substr(11, 2)).append(":").append(м.substr(13, 2));
    // Takes the dot and the six microsecond digits, leaving out the Z.
    т.append(м.substr(15, 7));
    return т;
}

// Whether two sources hold the same `размер` bytes, read side by side a piece at a time.
ОшибкаВВ Сравнить(ИсточникБайтов& а, ИсточникБайтов& б, std::int64_t размер, bool& равны) {
    // `равны` stays false on every early return, errors included.
    равны = false;
    std::vector<std::uint8_t> ба(РазмерКуска), бб(РазмерКуска);
    for (std::int64_t где = 0; где < размер;) {
        const auto кусок = static_cast<std::size_t>(std::min<std::int64_t>(размер - где, РазмерКуска));
        std::size_t na = 0, nb = 0;
        if (ОшибкаВВ ошибка = а.Прочесть(где, std::span(ба).first(кусок), na)) return ошибка;
        if (ОшибкаВВ ошибка = б.Прочесть(где, std::span(бб).first(кусок), nb)) return ошибка;
        // A short read means the lengths differ: the sources are unequal, which is not an error.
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
    // A file that cannot be opened or sized counts as different, so Сделать makes a fresh copy
    // rather than reusing the newest.
    if (!x || !y || x->Размер(размерX) || y->Размер(размерY) || размерX != размерY) return false;
    bool равны = false;
    return !Сравнить(*x, *y, размерX, равны) && равны;
}

// Same device and index: the same file, whatever path names it.
bool ТотЖеФайл(const Отпечаток& а, const Отпечаток& б) {
    return а.Устройство == б.Устройство && а.Индекс == б.Индекс;
}

// Nothing when the file cannot be identified.
std::optional<Отпечаток> Опознать(const fs::path& путь) {
    Отпечаток о;
    if (ОпознатьФайл(путь, о)) return std::nullopt;
    return о;
}

ИтогКопий Провал(Исход исход, std::vector<std::string> строки) {
    ИтогКопий итог;
    итог.Итог = исход;
    // A refusal carries a warning icon; every other failure carries an error icon.
    итог.Известить = Сообщение{std::move(строки), исход == Исход::Отказ ? Значок::Предупреждение : Значок::Ошибка};
    return итог;
}

std::string ВСкобках(const ОшибкаВВ& ошибка) { return "(" + ПричинаСловами(ошибка) + ")"; }

// The save folder's full path as the store records it: absolute, without links where they resolve.
fs::path ПолныйПуть(const fs::path& папка) {
    std::error_code код;
    auto полный = fs::weakly_canonical(fs::absolute(папка, код), код);
    // When resolving fails, the absolute path is only normalised lexically, with links left as
    // they are.
    if (код) полный = fs::absolute(папка, код).lexically_normal();
    // A trailing separator leaves an empty file name: "/a/b/" becomes "/a/b", so the recorded path
    // and its hash do not depend on it; the root "/" stays as it is.
    if (!полный.has_filename() && полный.has_relative_path()) полный = полный.parent_path();
    return полный;
}

std::optional<std::string> ПрочестьФайлПапки(const fs::path& каталог) {
    std::ifstream файл(каталог / ИмяФайлаПапки, std::ios::binary);
    // No record, or one that cannot be opened: callers take the store as unrecorded.
    if (!файл) return std::nullopt;
    std::string текст(std::istreambuf_iterator<char>(файл), {});
    if (текст.ends_with('\n')) текст.pop_back();
    return текст;
}

}  // namespace

// ---- SHA-256 ----------------------------------------------------------------------------------------

std::string Sha256(std::string_view байты) {
    static constexpr std::uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    std::array<std::uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const auto вращ = [](std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };

    // Padding: a 0x80 byte, zeros until the length is 56 modulo 64, then the bit length as 8
    // big-endian bytes. For 3 bytes that is 3 + 1 + 52 + 8 = 64, one block; for 56 bytes it is 57
    // + 63 + 8 = 128, two blocks.
    std::string данные(байты);
    const std::uint64_t бит = static_cast<std::uint64_t>(байты.size()) * 8;
    данные += static_cast<char>(0x80);
    while (данные.size() % 64 != 56) данные += '\0';
    for (int i = 7; i >= 0; --i) данные += static_cast<char>((бит >> (8 * i)) & 0xFF);

    for (std::size_t блок = 0; блок < данные.size(); блок += 64) {
        std::uint32_t w[64];
        // The block's first 16 words are read big-endian, four bytes each.
        for (int i = 0; i < 16; ++i) {
            w[i] = 0;
            for (int j = 0; j < 4; ++j)
                w[i] =
                    (w[i] << 8) | static_cast<unsigned char>(данные[блок + static_cast<std::size_t>(4 * i + j)]);
        }
        // The other 48 words are mixed from words 2, 7, 15 and 16 places back.
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = вращ(w[i - 15], 7) ^ вращ(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = вращ(w[i - 2], 17) ^ вращ(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        // The 64 rounds run on a working copy of the state, which is added back into `h` after
        // each block.
        auto [a, b, c, d, e, f, g, hh] = h;
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t S1 = вращ(e, 6) ^ вращ(e, 11) ^ вращ(e, 25);
            const std::uint32_t ch = (e & f) ^ (~e & g);
            const std::uint32_t t1 = hh + S1 + ch + k[i] + w[i];
            const std::uint32_t S0 = вращ(a, 2) ^ вращ(a, 13) ^ вращ(a, 22);
            const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
            const std::uint32_t t2 = S0 + maj;
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        const std::array<std::uint32_t, 8> добавка = {a, b, c, d, e, f, g, hh};
        for (int i = 0; i < 8; ++i) h[static_cast<std::size_t>(i)] += добавка[static_cast<std::size_t>(i)];
    }
    std::string итог;
    char цифры[9];
    // The digest is the eight words as eight lowercase hex digits each: 64 characters.
    for (const std::uint32_t слово : h) {
        std::snprintf(цифры, sizeof цифры, "%08x", слово);
        итог += цифры;
    }
    return итог;
}

// The name is the folder's last component, cut to 200 bytes, then "-" and the first 32 hex digits
// of the hash of the whole path, so two folders with the same last name still get different
// stores.
std::string ИмяХранилища(const fs::path& папка, const ХешПути& хеш) {
    std::string имя = СтрокаПути(папка.filename());
    // A path with no last component, such as a root, is named "root".
    if (имя.empty()) имя = "root";
    if (имя.size() > ДлинаИмениПапки) {
        // Cut at the start of a character, never inside one.
        std::size_t конец = ДлинаИмениПапки;
        while (конец > 0 && (static_cast<unsigned char>(имя[конец]) & 0xC0) == 0x80) --конец;
        имя.resize(конец);
    }
    const std::string путь = СтрокаПути(папка);
    // A hash given by the caller replaces SHA-256 and is cut the same way; a shorter result is
    // kept whole.
    std::string цифры = хеш ? хеш(путь) : Sha256(путь);
    цифры.resize(std::min(цифры.size(), ЦифрХеша));
    return имя + "-" + цифры;
}

// ---- The store ----------------------------------------------------------------------------------------

std::optional<ХранилищеКопий> ХранилищеКопий::Для(const fs::path& файл, ИтогКопий& отказ, const ХешПути& хеш) {
    std::string причина;
    const auto состояние = КаталогСостояния(причина);
    // An empty state directory means none could be found; `причина` says why.
    if (состояние.empty()) {
        отказ = Провал(Исход::ОшибкаФайла, {"Некуда положить резервные копии: " + причина});
        return std::nullopt;
    }
    // A bare file name has no parent, so "." stands for the current folder and the full path still
    // resolves.
    const fs::path полный = ПолныйПуть(файл.parent_path().empty() ? fs::path(".") : файл.parent_path());
    auto каталог = состояние / "backups" / ПутьИзUtf8(ИмяХранилища(полный, хеш));

    // Nothing but items.000 is ever written into the save folder.
    std::error_code код;
    // Resolved through links before the comparison, so a state directory that leads into the save
    // folder through a link is caught as well.
    const auto хранилище = fs::weakly_canonical(каталог, код).lexically_normal();
    const auto [где, _] = std::mismatch(полный.begin(), полный.end(), хранилище.begin(), хранилище.end());
    // Every component of the save folder leads the store's path: the store is the folder itself or
    // lies below it.
    if (где == полный.end()) {
        отказ = Провал(Исход::ОшибкаФайла, {"Каталог резервных копий", СтрокаПути(хранилище),
                                            "лежит в папке игры; задайте другой в XDG_STATE_HOME"});
        return std::nullopt;
    }

    ХранилищеКопий итог(файл, полный, std::move(каталог));
    // A store is used only by the save folder it records: two folders whose names and hashes met
    // would otherwise share backups, and a restore of one would write the other's save.
    if (const auto папкаХранилища = ПрочестьФайлПапки(итог.каталог_)) {
        if (*папкаХранилища != СтрокаПути(полный)) {
            отказ = Провал(Исход::ОшибкаФайла, {"Каталог резервных копий", СтрокаПути(итог.каталог_),
                                                "принадлежит другой папке:", *папкаХранилища,
                                                "Резервные копии этой папки в нем не хранятся и не берутся."});
            return std::nullopt;
        }
    } else if (!итог.Список().empty()) {
        отказ = Провал(Исход::ОшибкаФайла, {"В каталоге резервных копий", СтрокаПути(итог.каталог_),
                                            "не записано, какой папке он принадлежит: его копии не берутся."});
        return std::nullopt;
    }
    return итог;
}

std::vector<РезервнаяКопия> ХранилищеКопий::Список() const {
    std::vector<РезервнаяКопия> итог;
    std::error_code код;
    // A missing or unreadable directory gives an empty list: with an error code the iteration
    // simply ends.
    for (const auto& элемент : fs::directory_iterator(каталог_, код)) {
        const auto время = ВремяКопии(СтрокаПути(элемент.path().filename()));
        std::error_code к;
        // Only regular files whose names parse as stamps count; the folder record and the ".…tmp"
        // files do not start with the prefix.
        if (!время || !элемент.is_regular_file(к)) continue;
        const auto размер = элемент.file_size(к);
        // A size that cannot be read is listed as 0.
        итог.push_back({элемент.path(), *время, к ? 0 : static_cast<std::int64_t>(размер)});
    }
    // Newest first, because stamped names sort as time does.
    std::sort(итог.begin(), итог.end(),
              [](const auto& а, const auto& б) { return а.Путь.filename() > б.Путь.filename(); });
    return итог;
}

ИтогКопий ХранилищеКопий::Сделать(const std::optional<Отпечаток>& сохранить) const {
    // The directory and its folder record are written before any copy, so a copy is made here only
    // after the record exists.
    if (const ОшибкаВВ ошибка = СоздатьКаталог(каталог_))
        return Провал(Исход::ОшибкаФайла,
                      {"Не удалось создать каталог резервных копий", СтрокаПути(каталог_), ВСкобках(ошибка)});
    if (!ПрочестьФайлПапки(каталог_)) {
        if (const ОшибкаВВ ошибка = ЗаписатьМалыйФайл(каталог_ / ИмяФайлаПапки, СтрокаПути(папка_) + "\n"))
            return Провал(Исход::ОшибкаФайла, {"Не удалось записать в каталог резервных копий",
                                               СтрокаПути(каталог_), ВСкобках(ошибка)});
    }
    ИтогКопий итог;
    auto копии = Список();
    // When the newest copy holds the same bytes it is returned as the copy, with nothing new
    // written and nothing removed.
    if (!копии.empty() && Одинаковы(копии.front().Путь, файл_)) {
        итог.Копия = копии.front();
        return итог;
    }

    auto когда = std::chrono::system_clock::now();
    fs::path путь;
    std::error_code код;
    // A stamp already in use moves on by one microsecond until the name is free, so two copies in
    // the same microsecond still get different names.
    do {
        путь = каталог_ / (std::string(ПрефиксКопии) + МеткаВремени(когда));
        когда += std::chrono::microseconds(1);
    } while (fs::exists(путь, код));
    // The copy is first written under a hidden .tmp name and renamed only when whole and
    // unchanged, so Список never lists a partial copy.
    const auto временный = каталог_ / (ПутьИзUtf8("." + СтрокаПути(путь.filename()) + ".tmp"));

    bool изменился = false;
    // `изменился` is set when the source changed during the copy; the temporary file is then
    // removed and no copy is kept.
    ОшибкаВВ ошибка = СкопироватьФайл(файл_, временный, изменился);
    if (!ошибка && !изменился) ошибка = Переименовать(временный, путь);
    if (ошибка || изменился) {
        fs::remove(временный, код);
        if (изменился)
            return Провал(Исход::ОшибкаФайла,
                          {"Файл", СтрокаПути(файл_), "изменился, пока с него делалась копия"});
        return Провал(Исход::ОшибкаФайла,
                      {"Не удалось сделать резервную копию файла", СтрокаПути(файл_), ВСкобках(ошибка)});
    }
    // The new copy's time is read back from its own name.
    итог.Новая = true;
    итог.Копия = РезервнаяКопия{путь, ВремяКопии(СтрокаПути(путь.filename())).value_or(""),
                                static_cast<std::int64_t>(fs::file_size(путь, код))};
    // Listed again, so the new copy takes its place among the newest before old ones are removed.
    копии = Список();

    // The newest ones stay, and the one a restore is about to use, whatever path named it.
    for (std::size_t i = Хранить; i < копии.size(); ++i) {
        if (копии[i].Путь == путь) continue;
        const auto отпечаток = Опознать(копии[i].Путь);
        if (!отпечаток) continue;  // what cannot be identified is not removed
        if (сохранить && ТотЖеФайл(*отпечаток, *сохранить)) continue;
        fs::remove(копии[i].Путь, код);
    }
    return итог;
}

namespace {

// The backup a restore uses: the newest of the store, or the one `копия` names (a bare name, as
// `backups` lists it, is the store's first), as an absolute path. `отказ` when there is none.
fs::path ВыбратьКопию(const ХранилищеКопий& хранилище, const std::string& копия, std::optional<ИтогКопий>& отказ) {
    std::error_code код;
    // With no name given, the newest copy of the store is used.
    if (копия.empty()) {
        const auto копии = хранилище.Список();
        if (копии.empty()) {
            отказ = Провал(Исход::ОшибкаФайла, {"Резервных копий нет в", СтрокаПути(хранилище.Каталог())});
            return {};
        }
        return копии.front().Путь;
    }
    fs::path выбранная = ПутьИзUtf8(копия);
    // A bare name is looked for in the store first; otherwise it stays relative to the current
    // folder.
    if (!выбранная.has_parent_path() && fs::exists(хранилище.Каталог() / выбранная, код))
        выбранная = хранилище.Каталог() / выбранная;
    if (!fs::exists(выбранная, код)) {
        отказ = Провал(Исход::ОшибкаФайла, {"Нет такой резервной копии:", СтрокаПути(выбранная)});
        return {};
    }
    // Made absolute, so that its parent path names a real folder even for a bare name such as "x".
    return fs::absolute(выбранная, код);
}

// The chosen backup opened for reading; one from outside the store (`проверить`) must be an item
// file. Nothing, with `отказ`, when it cannot be opened or read, or is no item file.
std::unique_ptr<ИсточникБайтов> ОткрытьКопию(const fs::path& выбранная, bool проверить,
                                             std::optional<ИтогКопий>& отказ) {
    const std::string имяКопии = СтрокаПути(выбранная);
    ОшибкаВВ ошибка;
    auto источник = ОткрытьДляЧтения(выбранная, ошибка);
    if (!источник) {
        отказ = Провал(Исход::ОшибкаФайла, {"Не удалось открыть резервную копию", имяКопии, ВСкобках(ошибка)});
        return nullptr;
    }
    // A copy in the store is opened without indexing; only one from outside it is checked.
    if (!проверить) return источник;
    const ИтогИндекса индекс = Индексировать(*источник);
    if (индекс.Ошибка)
        отказ = Провал(Исход::ОшибкаФайла, {"Не удалось прочесть файл", имяКопии, ВСкобках(индекс.Ошибка)});
    else if (индекс.Поврежден)
        отказ = Провал(Исход::Отказ,
                       {"Файл", имяКопии, "не файл вещей: в нем нет метки первой вещи. Ничего не записано."});
    // When a refusal was recorded, the opened source is dropped.
    return отказ ? nullptr : std::move(источник);
}

// Right before writing: the open file is still the one the path names, with the identity it had when
// opened, and holds exactly the bytes of the copy just made of it (`откат`). What stops the restore
// otherwise.
std::optional<ИтогКопий> ПроверитьПередЗаписью(ИсточникБайтов& цель, ИсточникБайтов& откат,
                                               const std::optional<Отпечаток>& открытый, std::int64_t размер,
                                               const std::string& файл, const std::string& прежняя) {
    const std::string ничего = "Ничего не записано.";
    const auto изменился = [&] {
        return Провал(
            Исход::ОшибкаФайла,
            {"Файл", файл, "изменился на диске после открытия (возможно, его перезаписала игра). " + ничего,
             "Копия файла, каким он был при открытии:", прежняя});
    };
    std::optional<Отпечаток> сейчас, поПути;
    // The open handle's identity and the identity of what the path now names must both equal the
    // one taken at opening: a file replaced under the path changes the second, one written in
    // place is caught by the byte comparison below.
    if (цель.ВзятьОтпечаток(сейчас) || цель.ОтпечатокПути(поПути) || сейчас != открытый || поПути != открытый)
        return изменился();
    bool равны = false;
    // The whole file is compared with the backup just made; any difference means it was written
    // after that copy.
    if (const ОшибкаВВ ошибка = Сравнить(цель, откат, размер, равны))
        return Провал(Исход::ОшибкаФайла, {"Не удалось прочесть файл", файл, ВСкобках(ошибка), ничего});
    if (!равны) return изменился();
    return std::nullopt;
}

// What a restore whose write failed says: the reason, and whether the file was put back from the
// copy made before (`прежняя`).
ИтогКопий ПровалЗаписи(const ИтогПереписи& запись, const std::string& файл, const std::string& прежняя) {
    std::vector<std::string> строки{"Не удалось восстановить файл", файл, ВСкобках(запись.Ошибка)};
    // `Откат` means every written range was put back, so the file again holds its bytes from
    // before the restore.
    if (запись.Откат) {
        строки.insert(строки.end(), {"Файл возвращен к прежнему виду из копии", прежняя});
    } else {
        строки.push_back("Вернуть прежний вид тоже не удалось " + ВСкобках(запись.ОшибкаОтката) +
                         ": файл может быть записан не полностью. Прежний файл лежит в копии");
        строки.push_back(прежняя);
    }
    return Провал(Исход::ОшибкаФайла, std::move(строки));
}

}  // namespace

ИтогКопий ХранилищеКопий::Восстановить(const std::string& копия, bool силой, const ХодВосстановления& ход) const {
    const std::string файл = СтрокаПути(файл_);
    const std::string ничего = "Ничего не записано.";

    // The backup is chosen before anything else, so the copy of the current file made below can
    // never be the one restored.
    std::optional<ИтогКопий> отказ;
    const fs::path выбранная = ВыбратьКопию(*this, копия, отказ);
    if (отказ) return *отказ;
    const std::string имяКопии = СтрокаПути(выбранная);

    // Inside this store means: a backup's name in the very folder of the store (by identity, so
    // that "./NAME" or a path through a link is the same store).
    const auto отпечатокКопии = Опознать(выбранная);
    const auto отпечатокХранилища = Опознать(каталог_);
    const auto отпечатокРодителя = Опознать(выбранная.parent_path());
    // Inside the store only when the name parses as a stamp and its folder is the store's folder
    // by identity; when either cannot be identified, the copy counts as outside.
    const bool вХранилище = ВремяКопии(СтрокаПути(выбранная.filename())) && отпечатокХранилища &&
                            отпечатокРодителя && ТотЖеФайл(*отпечатокХранилища, *отпечатокРодителя);
    // Outside the store, --force is needed, and the file is then checked to be an item file.
    if (!вХранилище && !силой)
        return Провал(Исход::Отказ,
                      {"Файл", имяКопии, "не резервная копия этой папки (ее копии лежат в",
                       СтрокаПути(каталог_) + ").", "Чтобы восстановить из него, добавьте --force. " + ничего});

    auto источник = ОткрытьКопию(выбранная, !вХранилище, отказ);
    if (!источник) return *отказ;

    ОшибкаВВ ошибка;
    // `ход.Открытие` can replace how the file is opened; by default ФайлВещей::Открыть opens it.
    const ОткрытиеФайла открыть =
        ход.Открытие ? ход.Открытие : ОткрытиеФайла([](const std::string& путь, ОшибкаВВ& о) {
            return std::unique_ptr<ИсточникБайтов>(ФайлВещей::Открыть(путь, о));
        });
    auto цель = открыть(файл, ошибка);
    // An error counts even when a handle came back.
    if (!цель || ошибка)
        return Провал(Исход::ОшибкаФайла,
                      {"Не удалось открыть файл", файл, "для чтения и записи: " + ПричинаСловами(ошибка)});
    std::optional<Отпечаток> открытый;
    if ((ошибка = цель->ВзятьОтпечаток(открытый)))
        return Провал(Исход::ОшибкаФайла, {"Не удалось прочесть файл", файл, ВСкобках(ошибка)});
    std::int64_t размерКопии = 0, размерФайла = 0;
    if ((ошибка = источник->Размер(размерКопии)) || (ошибка = цель->Размер(размерФайла)))
        return Провал(Исход::ОшибкаФайла, {"Не удалось узнать размер файла " + ВСкобках(ошибка)});
    // A copy of another length is refused: ПереписатьОтличия only overwrites bytes in place and
    // never changes the file's length.
    if (размерКопии != размерФайла)
        return Провал(Исход::Отказ,
                      {"Длина резервной копии", имяКопии,
                       "(" + std::to_string(размерКопии) + " байт) не равна длине items.000 (" +
                           std::to_string(размерФайла) + " байт): такая копия не восстанавливается. " + ничего});

    // The current file is backed up first; trimming spares the chosen copy by identity, even when
    // it was named by another path.
    const ИтогКопий прежний = Сделать(отпечатокКопии);
    // Without a backup nothing is written, and the failure's message gains that note.
    if (!прежний.Копия) {
        ИтогКопий итог = прежний;
        итог.Известить->Строки.push_back(ничего);
        return итог;
    }
    const std::string прежняя = СтрокаПути(прежний.Копия->Путь);
    const auto отпечатокПрежней = Опознать(прежний.Копия->Путь);
    // Сделать gives back an existing copy only when it holds the file's bytes, so when that copy
    // is the chosen one the file already matches it.
    if (отпечатокКопии && отпечатокПрежней && ТотЖеФайл(*отпечатокКопии, *отпечатокПрежней)) {
        ИтогКопий итог;
        итог.Известить = Сообщение{{"Файл уже совпадает с резервной копией", имяКопии}, Значок::Информация};
        итог.Копия = РезервнаяКопия{выбранная, {}, размерКопии};
        return итог;
    }
    // The hook runs between the backup and the check, so a change made in it is caught by
    // ПроверитьПередЗаписью.
    if (ход.ПослеКопии) ход.ПослеКопии();

    // Right before writing: still the file opened, and still exactly the bytes just copied.
    auto откат = ОткрытьДляЧтения(прежний.Копия->Путь, ошибка);
    if (!откат)
        return Провал(Исход::ОшибкаФайла,
                      {"Не удалось открыть резервную копию", прежняя, ВСкобках(ошибка), ничего});
    // The fresh backup serves both as the reference for the check and as the source for undoing a
    // failed write.
    if ((отказ = ПроверитьПередЗаписью(*цель, *откат, открытый, размерФайла, файл, прежняя))) return *отказ;

    // Only the bytes where the chosen copy and the fresh backup differ are written.
    const ИтогПереписи запись = ПереписатьОтличия(*источник, *цель, *откат, размерФайла);
    if (запись.Ошибка) return ПровалЗаписи(запись, файл, прежняя);
    ИтогКопий итог;
    итог.Копия = РезервнаяКопия{выбранная, {}, размерКопии};
    // Nothing written: the chosen copy is a different file that already holds the same bytes.
    if (запись.Записано == 0)
        итог.Известить = Сообщение{{"Файл уже совпадает с резервной копией", имяКопии}, Значок::Информация};
    else
        итог.Известить =
            Сообщение{{"Файл восстановлен из копии", имяКопии, "Прежний файл сохранен в копии", прежняя},
                      Значок::Информация};
    return итог;
}

// ---- Writing the differences --------------------------------------------------------------------------

namespace {

// A range written into the file, kept so that it can be undone.
struct Участок {
    std::int64_t Смещение;
    std::int64_t Длина;
};

// Puts back from `прежняя` every range of `участки`.
ОшибкаВВ Вернуть(const std::vector<Участок>& участки, ИсточникБайтов& прежняя, ИсточникБайтов& файл) {
    std::vector<std::uint8_t> буфер;
    ОшибкаВВ первая;
    // Every range is put back even after an error; only the first error is returned.
    for (auto у = участки.rbegin(); у != участки.rend(); ++у) {
        for (std::int64_t сделано = 0; сделано < у->Длина;) {
            const auto кусок = static_cast<std::size_t>(std::min<std::int64_t>(у->Длина - сделано, РазмерКуска));
            буфер.resize(кусок);
            std::size_t прочитано = 0;
            ОшибкаВВ ошибка = прежняя.Прочесть(у->Смещение + сделано, буфер, прочитано);
            // A short read of the backup counts as reading past its end.
            if (!ошибка && прочитано != кусок) ошибка = ОшибкаПоКоду(КодЗаКонцомФайла);
            if (!ошибка) ошибка = файл.Записать(у->Смещение + сделано, буфер);
            if (ошибка && !первая) первая = ошибка;
            сделано += static_cast<std::int64_t>(кусок);
        }
    }
    // Flushed once after all ranges; a flush error is returned only when nothing failed before it.
    if (ОшибкаВВ ошибка = файл.Сбросить(); ошибка && !первая) первая = ошибка;
    return первая;
}

}  // namespace

// `копия` is the chosen backup and `прежняя` the fresh backup of `файл`; both must give `размер`
// bytes in full, or the run ends with an end-of-file error.
ИтогПереписи ПереписатьОтличия(ИсточникБайтов& копия, ИсточникБайтов& файл, ИсточникБайтов& прежняя,
                               std::int64_t размер) {
    ИтогПереписи итог;
    std::vector<Участок> записанные;
    std::vector<std::uint8_t> новые(РазмерКуска), старые(РазмерКуска);
    for (std::int64_t где = 0; где < размер && !итог.Ошибка;) {
        const auto кусок = static_cast<std::size_t>(std::min<std::int64_t>(размер - где, РазмерКуска));
        std::size_t nн = 0, nс = 0;
        if ((итог.Ошибка = копия.Прочесть(где, std::span(новые).first(кусок), nн))) break;
        if ((итог.Ошибка = прежняя.Прочесть(где, std::span(старые).first(кусок), nс))) break;
        if (nн != кусок || nс != кусок) {
            итог.Ошибка = ОшибкаПоКоду(КодЗаКонцомФайла);
            break;
        }
        // Runs of differing bytes, each written once; a run of equal bytes splits them.
        for (std::size_t i = 0; i < кусок;) {
            if (новые[i] == старые[i]) {
                ++i;
                continue;
            }
            std::size_t конец = i;
            while (конец < кусок && новые[конец] != старые[конец]) ++конец;
            const std::int64_t смещение = где + static_cast<std::int64_t>(i);
            // Recorded before the write, so a write that fails partway is undone too.
            записанные.push_back({смещение, static_cast<std::int64_t>(конец - i)});
            // This break only leaves the run loop; the outer loop then stops on its `!итог.Ошибка`
            // condition.
            if ((итог.Ошибка = файл.Записать(смещение, std::span(новые).subspan(i, конец - i)))) break;
            итог.Записано += static_cast<std::int64_t>(конец - i);
            i = конец;
        }
        где += static_cast<std::int64_t>(кусок);
    }
    // A flush failure also counts as a failed write and leads to undoing.
    if (!итог.Ошибка) итог.Ошибка = файл.Сбросить();
    if (!итог.Ошибка) return итог;
    // On any error every recorded range is rewritten from the fresh backup; `Откат` says whether
    // that worked.
    итог.ОшибкаОтката = Вернуть(записанные, прежняя, файл);
    итог.Откат = !итог.ОшибкаОтката;
    return итог;
}

}  // namespace itemed
