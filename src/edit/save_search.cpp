/*
 * Walks the folders below each search place and collects, for each folder, the names of the files
 * that pass as item files; it also counts the records of one such file. НайтиСохранения uses a
 * stack, so the walk is depth-first, and one visited set spans all places, so a folder reached
 * twice is read only once. One deadline covers the whole search. Each place's results are sorted
 * by path before the next place starts. СосчитатьВещи opens a file read-only and indexes it, then
 * gives the count or the reason there is none.
 */
#include "save_search.h"

#include "editor_detail.h"
#include "file/item_file.h"
#include "file/item_file_name.h"
#include "file/item_index.h"

#include <algorithm>
#include <set>
#include <system_error>

namespace itemed {

namespace fs = std::filesystem;

namespace {

// A folder right in drive_c/users/<name>/: Wine links its Documents, Desktop and the like there.
bool ПапкаПользователяWine(const fs::path& папка) {
    // True only for a direct child of drive_c/users: drive_c/users/<name> passes, while
    // drive_c/users itself and drive_c/users/<name>/x do not.
    const fs::path users = папка.parent_path();
    return users.filename() == "users" && users.parent_path().filename() == "drive_c";
}

fs::path БезСсылок(const fs::path& путь) {
    std::error_code код;
    // canonical resolves links but fails on a path that is missing or unreadable. Then only the
    // lexical form is returned, which may still hold links.
    fs::path итог = fs::canonical(путь, код);
    return код ? путь.lexically_normal() : итог;
}

bool Содержит(const fs::path& папка, const fs::path& путь) {
    // Compares whole path elements, so /a/b contains /a/b and /a/b/c but not /a/bc.
    const auto [конецПапки, конецПути] = std::mismatch(папка.begin(), папка.end(), путь.begin(), путь.end());
    return конецПапки == папка.end();
}

// A folder waiting on the stack, with its level below the place's root (the root is 0).
struct Шаг {
    fs::path Папка;
    int Глубина;
};

}  // namespace

ИтогПоискаСохранений НайтиСохранения(const std::vector<МестоПоиска>& места, int глубина,
                                     std::chrono::steady_clock::duration время) {
    // A single deadline for all places together, not one per place.
    const auto срок = std::chrono::steady_clock::now() + время;
    ИтогПоискаСохранений итог;
    std::set<fs::path> пройденные;  // folders without links: each is looked into once
    for (const МестоПоиска& место : места) {
        // Where this place's results begin, so the sort at the end touches only them.
        const std::size_t начало = итог.Папки.size();
        const fs::path корень = БезСсылок(место.Корень);
        // The root is pushed as given, not resolved, so listed folders keep the path they were
        // reached by.
        std::vector<Шаг> очередь{{место.Корень, 0}};
        while (!очередь.empty()) {
            // Checked before each folder; leaving here also ends the remaining places (see the
            // break after the sort).
            if (std::chrono::steady_clock::now() >= срок) {
                итог.ПревышеноВремя = true;
                break;
            }
            Шаг шаг = std::move(очередь.back());
            очередь.pop_back();
            // Keyed by the resolved path, so the first route to a folder is the one listed and any
            // later route is skipped.
            if (!пройденные.insert(БезСсылок(шаг.Папка)).second) continue;
            // Links are followed only among the direct children of a Wine user folder.
            const bool ссылкиWine = ПапкаПользователяWine(шаг.Папка);
            std::vector<std::string> имена;
            std::error_code код;
            // An error opening or advancing the listing ends that folder quietly; names already
            // found are kept.
            for (fs::directory_iterator it(шаг.Папка, код), конец; !код && it != конец; it.increment(код)) {
                std::error_code нет;
                // Failed type checks give false, so an unreadable entry is neither a link nor a
                // folder.
                const bool ссылка = it->is_symlink(нет);
                const bool папка = it->is_directory(нет);  // through a link too
                const std::string имя = СтрокаПути(it->path().filename());
                if (!папка) {
                    // The exists check drops dangling links and entries that cannot be checked.
                    if (it->exists(нет) && ЭтоИмяФайлаВещей(имя)) имена.push_back(имя);
                    continue;
                }
                // A link to a folder that holds the place itself (old Wine links Documents to the
                // home folder) would lead back into the place and into other prefixes.
                if (ссылка && (!ссылкиWine || Содержит(БезСсылок(it->path()), корень))) continue;
                // A folder at the limit lists its files but enters no subfolder. With a limit of
                // 8, folders down to level 8 are read.
                if (шаг.Глубина >= глубина) {
                    итог.ПревышенаГлубина = true;
                    continue;
                }
                очередь.push_back({it->path(), шаг.Глубина + 1});
            }
            if (!имена.empty()) {
                // Sorted so the order does not depend on how the system lists the folder.
                std::sort(имена.begin(), имена.end());
                итог.Папки.push_back({место.Надпись, шаг.Папка, std::move(имена)});
            }
        }
        std::sort(итог.Папки.begin() + static_cast<std::ptrdiff_t>(начало), итог.Папки.end(),
                  [](const ПапкаСохранения& а, const ПапкаСохранения& б) { return а.Папка < б.Папка; });
        // Placed after the sort, so the partial results of the place that ran out of time are
        // still ordered.
        if (итог.ПревышеноВремя) break;
    }
    return итог;
}

ЧислоВещейФайла СосчитатьВещи(const std::string& путь) {
    ОшибкаВВ ошибка;
    const std::unique_ptr<ФайлВещей> файл = ФайлВещей::ОткрытьДляЧтения(путь, ошибка);
    if (!файл) return {std::nullopt, детали::Причина(ошибка)};
    const ИтогИндекса индекс = Индексировать(*файл);
    if (индекс.Ошибка) return {std::nullopt, детали::Причина(индекс.Ошибка)};
    // A damaged index yields no count, even when some records were indexed.
    if (индекс.Поврежден) return {std::nullopt, "вероятно, файл поврежден"};
    return {static_cast<int>(индекс.Записи.size()), {}};
}

}  // namespace itemed
