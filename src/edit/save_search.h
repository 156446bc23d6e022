#pragma once
// Finding saved games: the folders that hold an item file, below a few starting folders (the C:
// drives of the Wine prefixes, or folders the user names), within a depth and a time.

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
};

struct ИтогПоискаСохранений {
    std::vector<ПапкаСохранения> Папки;  // by place, then by path
    bool ПревышенаГлубина = false;       // some folder lay deeper than the walk goes
    bool ПревышеноВремя = false;         // the walk stopped before it went everywhere
};

inline constexpr int ГлубинаПоискаСохранений = 8;
inline constexpr std::chrono::milliseconds ВремяПоискаСохранений{2000};

// Walks each place's folders down to `глубина` levels below its root, for at most `время` in all.
// Symbolic links are not followed, but for those that Wine makes from drive_c/users/<name>/ to the
// home folder's Documents, Desktop and the like. A folder reached twice is listed once.
ИтогПоискаСохранений НайтиСохранения(const std::vector<МестоПоиска>& места, int глубина = ГлубинаПоискаСохранений,
                                     std::chrono::steady_clock::duration время = ВремяПоискаСохранений);

// The number of items in an item file, counted through a read-only open, or why it cannot be told.
struct ЧислоВещейФайла {
    std::optional<int> Число;
    std::string Ошибка;
};
ЧислоВещейФайла СосчитатьВещи(const std::string& путь);

}  // namespace itemed
