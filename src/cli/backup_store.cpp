/*
 * Keeps timestamped copies of one save folder's items.000 in a folder of their own under the
 * editor's state directory, and writes a copy back over the file. Для names that folder from the
 * save folder's name and a hash of its full path, and refuses one that would lie inside the save
 * folder. Сделать reuses the newest copy when it holds the same bytes; otherwise it copies the
 * file under a hidden temporary name, renames it into place and prunes the older copies. Список
 * reads the folder again on each call, so it reflects every earlier write or removal. Восстановить
 * copies a backup over the file and, if that fails, writes the earlier bytes back.
 */
#include "backup_store.h"

#include "backup_os.h"
#include "command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace itemed::cli {
namespace {

constexpr std::string_view ПрефиксКопии = "items.000.";
// Only the length of the sample is used: 23 characters, the width of every stamp МеткаВремени
// gives for a four-digit year.
constexpr std::size_t ДлинаМетки = std::string_view("20261213T004512.123456Z").size();

// "20261213T004512.123456Z": UTC, without colons, sorting as the time does.
std::string МеткаВремени(std::chrono::system_clock::time_point когда) {
    using namespace std::chrono;
    const auto мкс = time_point_cast<microseconds>(когда);
    // floor rather than a cast, so the day is the calendar day even before 1970; what remains is
    // the time of day.
    const auto дни = floor<days>(мкс);
    const year_month_day дата{дни};
    const hh_mm_ss время{мкс - дни};
    char текст[40];
    // The subseconds are microseconds because the time point was cast to them, so six digits hold
    // them: half a second past noon gives "120000.500000Z".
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
    // Layout: eight date digits, 'T' at 8, six time digits, '.' at 15, six more digits, 'Z' at 22.
    if (м.size() != ДлинаМетки || м[8] != 'T' || м[15] != '.' || м.back() != 'Z') return std::nullopt;
    for (std::size_t i = 0; i + 1 < м.size(); ++i)
        if (i != 8 && i != 15 && (м[i] < '0' || м[i] > '9')) return std::nullopt;
    std::string т;
    т.append(м.substr(0, 4)).append("-").append(м.substr(4, 2)).append("-").append(м.substr(6, 2));
    т.append(" ").append(м.substr(9, 2)).append(":").append(м.substr(11, 2)).append(":").append(м.substr(13, 2));
    // From 15, seven characters: the dot and the six microsecond digits.
    т.append(м.substr(15, 7));
    return т;
}

// FNV-1a over the full path, folded to 32 bits: enough to tell apart save folders of the same name.
std::string КороткийХеш(const std::string& текст) {
    // The 64-bit FNV-1a offset basis and prime; the two halves are then XORed so that eight hex
    // digits hold the result.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : текст) h = (h ^ c) * 1099511628211ull;
    char итог[9];
    std::snprintf(итог, sizeof итог, "%08x", static_cast<unsigned>((h >> 32) ^ (h & 0xFFFFFFFFu)));
    return итог;
}

// True when both files hold the same bytes.
bool Одинаковы(const std::filesystem::path& а, const std::filesystem::path& б) {
    ОшибкаВВ ошибка;
    auto x = ОткрытьДляЧтения(а, ошибка);
    auto y = ОткрытьДляЧтения(б, ошибка);
    std::int64_t размерX = 0, размерY = 0;
    // A file that cannot be opened or sized counts as different, so Сделать makes a fresh copy
    // rather than trusting the old one.
    if (!x || !y || x->Размер(размерX) || y->Размер(размерY) || размерX != размерY) return false;
    std::vector<std::uint8_t> бx(1 << 20), бy(1 << 20);
    for (std::int64_t где = 0; где < размерX;) {
        std::size_t nx = 0, ny = 0;
        // A zero-length read before the end would never advance `где`, so it also ends the
        // comparison as different.
        if (x->Прочесть(где, бx, nx) || y->Прочесть(где, бy, ny) || nx != ny || nx == 0) return false;
        if (std::memcmp(бx.data(), бy.data(), nx) != 0) return false;
        где += static_cast<std::int64_t>(nx);
    }
    return true;
}

}  // namespace

std::optional<ХранилищеКопий> ХранилищеКопий::Для(const std::filesystem::path& папка, std::string& ошибка) {
    std::string причина;
    const auto состояние = КаталогСостояния(причина);
    if (состояние.empty()) {
        ошибка = "Некуда положить резервные копии: " + причина;
        return std::nullopt;
    }
    std::error_code код;
    auto полный = std::filesystem::weakly_canonical(std::filesystem::absolute(папка, код), код);
    // weakly_canonical resolves the links of the part that exists; if it fails, a lexical absolute
    // path is used instead.
    if (код) полный = std::filesystem::absolute(папка, код).lexically_normal();
    // "/games/save1/" has an empty filename; its parent_path is "/games/save1".
    if (!полный.has_filename()) полный = полный.parent_path();
    std::string имя = СтрокаПути(полный.filename());
    // The root folder has no filename at all, so it takes a fixed name.
    if (имя.empty()) имя = "root";
    auto каталог = состояние / "backups" / ПутьИзUtf8(имя + "-" + КороткийХеш(СтрокаПути(полный)));

    // Nothing but items.000 is ever written into the save folder.
    const auto хранилище = std::filesystem::weakly_canonical(каталог, код).lexically_normal();
    // If every component of the save folder's path begins the store's path, the store is that
    // folder or lies inside it.
    const auto [где, _] = std::mismatch(полный.begin(), полный.end(), хранилище.begin(), хранилище.end());
    if (где == полный.end()) {
        ошибка = "Каталог резервных копий\n" + СтрокаПути(хранилище) +
                 "\nлежит в папке игры; задайте другой в XDG_STATE_HOME";
        return std::nullopt;
    }
    return ХранилищеКопий(std::move(каталог));
}

std::vector<РезервнаяКопия> ХранилищеКопий::Список() const {
    std::vector<РезервнаяКопия> итог;
    std::error_code код;
    // On error the iterator is simply at its end, so a missing folder gives an empty list rather
    // than an exception.
    for (const auto& запись : std::filesystem::directory_iterator(каталог_, код)) {
        const auto время = ВремяКопии(СтрокаПути(запись.path().filename()));
        std::error_code к;
        if (!время || !запись.is_regular_file(к)) continue;
        const auto размер = запись.file_size(к);
        // A size that cannot be read is shown as 0 rather than dropping the copy.
        итог.push_back({запись.path(), *время, к ? 0 : static_cast<std::int64_t>(размер)});
    }
    // The stamps sort as time does, so a descending sort by name puts the newest copy at the
    // front.
    std::sort(итог.begin(), итог.end(),
              [](const auto& а, const auto& б) { return а.Путь.filename() > б.Путь.filename(); });
    return итог;
}

ИтогКопирования ХранилищеКопий::Сделать(const std::filesystem::path& файл,
                                        const std::filesystem::path& сохранить) const {
    ИтогКопирования итог;
    if (const ОшибкаВВ ошибка = СоздатьКаталог(каталог_)) {
        итог.Ошибка =
            "Не удалось создать каталог резервных копий\n" + СтрокаПути(каталог_) + "\n(" + ошибка.Причина + ")";
        return итог;
    }
    auto копии = Список();
    // Same bytes as the newest copy: it is returned with Новая left false, and nothing is written
    // or pruned.
    if (!копии.empty() && Одинаковы(копии.front().Путь, файл)) {
        итог.Копия = копии.front();
        return итог;
    }

    auto когда = std::chrono::system_clock::now();
    std::filesystem::path путь;
    std::error_code код;
    // Each pass moves the stamp on by one microsecond, so two copies made within the same
    // microsecond still get distinct names.
    do {
        путь = каталог_ / (std::string(ПрефиксКопии) + МеткаВремени(когда));
        когда += std::chrono::microseconds(1);
    } while (std::filesystem::exists(путь, код));
    // The leading dot and ".tmp" keep this name from matching ВремяКопии, so Список never lists a
    // half-written copy.
    const auto временный = каталог_ / (ПутьИзUtf8("." + СтрокаПути(путь.filename()) + ".tmp"));

    bool изменился = false;
    ОшибкаВВ ошибка = СкопироватьФайл(файл, временный, изменился);
    // A source that changed during the copy is never renamed into place; the temporary file is
    // removed below.
    if (!ошибка && !изменился) ошибка = Переименовать(временный, путь);
    if (ошибка || изменился) {
        std::filesystem::remove(временный, код);
        итог.Изменился = изменился;
        итог.Ошибка = изменился ? "Файл\n" + СтрокаПути(файл) + "\nизменился, пока с него делалась копия"
                                : "Не удалось сделать резервную копию файла\n" + СтрокаПути(файл) + "\n(" +
                                      ошибка.Причина + ")";
        return итог;
    }
    итог.Новая = true;
    итог.Копия = РезервнаяКопия{путь, ВремяКопии(СтрокаПути(путь.filename())).value_or(""),
                                static_cast<std::int64_t>(std::filesystem::file_size(путь, код))};
    // Read again so that the new copy is counted and sits at index 0.
    копии = Список();

    // The newest ones stay, and the one a restore is about to use.
    for (std::size_t i = Хранить; i < копии.size(); ++i)
        if (копии[i].Путь != сохранить && копии[i].Путь != путь) std::filesystem::remove(копии[i].Путь, код);
    return итог;
}

namespace {

ОшибкаВВ Переписать(ИсточникБайтов& откуда, ИсточникБайтов& куда, std::int64_t размер) {
    std::vector<std::uint8_t> буфер(1 << 20);
    for (std::int64_t где = 0; где < размер;) {
        // At most 1 MiB per step; the last piece is whatever remains.
        const auto кусок = static_cast<std::size_t>(std::min<std::int64_t>(размер - где, буфер.size()));
        std::size_t прочитано = 0;
        if (ОшибкаВВ ошибка = откуда.Прочесть(где, std::span(буфер).first(кусок), прочитано)) return ошибка;
        // A short read means the source ended before `размер`, and is reported as an error instead
        // of writing fewer bytes.
        if (прочитано != кусок) return ОшибкаПоКоду(КодЗаКонцомФайла);
        if (ОшибкаВВ ошибка = куда.Записать(где, std::span(буфер).first(кусок))) return ошибка;
        где += static_cast<std::int64_t>(кусок);
    }
    // The final flush decides the result, so a copy whose flush fails is not reported as done.
    return куда.Сбросить();
}

}  // namespace

ИтогВосстановления Восстановить(ИсточникБайтов& копия, ИсточникБайтов& файл, ИсточникБайтов& прежняя,
                                std::int64_t размер) {
    ИтогВосстановления итог;
    итог.Ошибка = Переписать(копия, файл, размер);
    if (!итог.Ошибка) return итог;
    // The first failure stays in Ошибка; the rollback writes the earlier bytes, and Откат is true
    // only when that rewrite succeeded.
    итог.ОшибкаОтката = Переписать(прежняя, файл, размер);
    итог.Откат = !итог.ОшибкаОтката;
    return итог;
}

}  // namespace itemed::cli
