#pragma once
// Finding saved games: the folders that hold an item file, below a few starting folders (the C:
// drives of the Wine prefixes, or folders the user names), within a depth and a time the places share.

#include "file/byte_source.h"
#include "places/time_share.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace itemed {

struct МестоПоиска {
    std::string Надпись;           // what the results are listed under
    std::filesystem::path Корень;  // where the walk starts
};

struct ПапкаСохранения {
    std::string Надпись;             // of the place it was found in
    std::filesystem::path Папка;     // as reached from the place's root
    std::vector<std::string> Имена;  // the item file's names in it (several: which one is unclear)
    std::optional<int> Число;        // items counted (СосчитатьВещи), when they could be
    std::string Ошибка;              // why not, in Russian
};

struct НепрочитаннаяПапка {
    std::filesystem::path Папка;
    ОшибкаВВ Ошибка;
};

struct ИтогПоискаСохранений {
    std::vector<ПапкаСохранения> Папки;        // by place, then by path
    std::vector<НепрочитаннаяПапка> Закрытые;  // folders that could not be read, each once
    bool ПревышенаГлубина = false;             // some folder lay deeper than the walk goes
    bool ПревышеноВремя = false;               // the walk stopped before it went everywhere
    std::vector<std::string> Прерванные;       // the places it stopped in (labels, each once)
    int НеСосчитаны = 0;                       // item files left uncounted when the time ran out
};

inline constexpr int ГлубинаПоискаСохранений = 8;
inline constexpr std::chrono::milliseconds ВремяПоискаСохранений{2000};

// Walks each place's folders down to `глубина` levels below its root, until `срок`. The places share
// that time in turn (СрокДоли): each goes on until its share is used, a huge one never into the
// share of those after it, and one that is done early leaves the rest to them. A place stopped so is
// named in `Прерванные`, and what it found until then is kept; a folder it was reading when its time
// ran out counts as not walked, and another place that reaches it reads it whole. Symbolic links
// are not followed, but for those that Wine makes from drive_c/users/<name>/ into the home folder
// `дом` (Documents, Desktop and the like). A folder is walked again only when reached at a smaller
// depth than before, and each place's root always is; a folder reached twice is listed once, under
// the place that reached it at the smaller depth. `часы` tell the time.
ИтогПоискаСохранений НайтиСохранения(const std::vector<МестоПоиска>& места, const std::filesystem::path& дом,
                                     int глубина, std::chrono::steady_clock::time_point срок,
                                     const ЧасыПоиска& часы = {});
ИтогПоискаСохранений НайтиСохранения(const std::vector<МестоПоиска>& места, const std::filesystem::path& дом,
                                     int глубина = ГлубинаПоискаСохранений,
                                     std::chrono::steady_clock::duration время = ВремяПоискаСохранений);

// The number of items in an item file, counted through a read-only open of a regular file (a link or
// a device by that name is refused before any open), or why it cannot be told. Past `срок` the count
// stops and says so.
struct ЧислоВещейФайла {
    std::optional<int> Число;
    std::string Ошибка;
    bool НетВремени = false;  // the time ran out
};
ЧислоВещейФайла СосчитатьВещи(const std::filesystem::path& путь, std::chrono::steady_clock::time_point срок =
                                                                     std::chrono::steady_clock::time_point::max());

// Counts the items of every folder found with a single item file, until `срок`; the ones left are
// counted in `НеСосчитаны`.
void СосчитатьВещи(ИтогПоискаСохранений& итог, std::chrono::steady_clock::time_point срок);

}  // namespace itemed
