/*
 * Runs the `saves` subcommand: it builds the places to search from the roots the user named, or
 * else from the Wine prefixes the environment shows, and hands them to НайтиСохранения. It then
 * prints one row or JSON object per folder found. A folder with several item files is reported as
 * an error rather than counted, and a single file is counted with СосчитатьВещи. Data goes to
 * `вывод` and every problem to `сообщения`, so the table or JSON array stays readable by a
 * program.
 */
#include "saves.h"

#include "commands.h"
#include "edit/save_search.h"
#include "edit/wine_prefixes.h"
#include "file/item_file_name.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <ostream>

namespace itemed::cli {

namespace fs = std::filesystem;

namespace {

// Only the backslash, tab, LF and CR are spelt out, so a cell never splits the tab-separated row:
// a folder "C:\a" prints as "C:\\a".
std::string ДляСтроки(std::string_view текст) {
    std::string итог;
    for (char c : текст) {
        switch (c) {
        case '\\': итог += "\\\\"; break;
        case '\t': итог += "\\t"; break;
        case '\n': итог += "\\n"; break;
        case '\r': итог += "\\r"; break;
        default: итог += c;
        }
    }
    return итог;
}

// Drops each CR that comes right before an LF and keeps a lone CR: "a\r\nb\r" becomes "a\nb\r".
std::string БезCrLf(std::string текст) {
    std::string итог;
    for (std::size_t i = 0; i < текст.size(); ++i)
        if (!(текст[i] == '\r' && i + 1 < текст.size() && текст[i + 1] == '\n')) итог += текст[i];
    return итог;
}

// Compares path components, not characters: /h/.wine holds /h/.wine/drive_c but not /h/.wine2.
bool Внутри(const fs::path& путь, const fs::path& папка) {
    const auto [а, б] = std::mismatch(папка.begin(), папка.end(), путь.begin(), путь.end());
    (void)б;
    return а == папка.end();
}

// A root the user names is listed under the prefix that holds it, if any.
std::vector<МестоПоиска> МестаКорней(const std::vector<std::string>& корни, const Окружение& окружение) {
    const std::vector<ПрефиксWine> префиксы = ПрефиксыИWinePrefix(окружение);
    std::vector<МестоПоиска> места;
    for (const std::string& корень : корни) {
        std::error_code код;
        // Resolved so that a relative root, or one reached through a link, matches a prefix's
        // recorded folder.
        const fs::path настоящий = fs::weakly_canonical(fs::absolute(корень, код), код);
        std::string надпись = корень;
        if (ЭтоПрефикс(корень)) {
            надпись = "C: (Wine " + СТильдой(настоящий, окружение.Дом) + ")";
        }
        // When several prefixes hold the root, the last one in the list gives the label.
        for (const ПрефиксWine& п : префиксы)
            if (Внутри(настоящий, п.Папка)) надпись = п.Надпись;
        // A prefix root is searched from its drive_c; any other root is searched as given.
        места.push_back({надпись, ЭтоПрефикс(корень) ? fs::path(корень) / "drive_c" : fs::path(корень)});
    }
    return места;
}

}  // namespace

CLI::App* ДобавитьSaves(CLI::App& app, ПараметрыSaves& п) {
    auto* saves = app.add_subcommand(
        "saves", "Папки с сохраненными играми (с файлом items.000) в префиксах Wine, Steam, Lutris, Bottles "
                 "и $WINEPREFIX или в указанных папках");
    saves->add_option("ROOT", п.Корни, "Где искать вместо префиксов")->check(CLI::ExistingDirectory);
    saves->add_flag("--json", п.Json, "Вывести массив JSON");
    return saves;
}

int КомандаSaves(const ПараметрыSaves& п, std::ostream& вывод, std::ostream& сообщения) {
    const Окружение окружение = ОкружениеПроцесса();
    std::vector<МестоПоиска> места;
    if (!п.Корни.empty()) {
        места = МестаКорней(п.Корни, окружение);
    } else {
        // Without roots, each known prefix is searched from its drive C, under its own label.
        for (const ПрефиксWine& префикс : ПрефиксыИWinePrefix(окружение))
            места.push_back({префикс.Надпись, префикс.ДискC()});
        // A $WINEPREFIX that is not a prefix is only reported; the other prefixes are still
        // searched.
        if (!окружение.WinePrefix.empty() && !ЭтоПрефикс(окружение.WinePrefix))
            сообщения << "WINEPREFIX=" << окружение.WinePrefix.string()
                      << " не префикс Wine (нет drive_c или system.reg): там не искали\n";
        if (места.empty()) {
            сообщения << "Префиксы Wine не найдены (~/.wine, Steam, Lutris, Bottles, $WINEPREFIX). "
                         "Укажите папку для поиска: itemed-cli saves ПАПКА\n";
            return КодОтказ;
        }
    }

    const ИтогПоискаСохранений итог = НайтиСохранения(места);
    nlohmann::ordered_json массив = nlohmann::ordered_json::array();
    if (!п.Json) вывод << "prefix\tfolder\titems\n";
    for (const ПапкаСохранения& папка : итог.Папки) {
        const std::string путь = папка.Папка.string();
        std::optional<int> число;
        std::string ошибка;
        // With several item files in one folder the count stays empty and the error names the
        // files.
        if (папка.Имена.size() > 1) {
            ошибка = БезCrLf(ТекстНесколькоФайловВещей(путь, папка.Имена));
        } else {
            const ЧислоВещейФайла счёт = СосчитатьВещи((папка.Папка / папка.Имена.front()).string());
            число = счёт.Число;
            if (!число)
                ошибка = "Не удалось сосчитать вещи в " + (папка.Папка / папка.Имена.front()).string() + ": " +
                         счёт.Ошибка;
        }
        // The error goes to messages in both formats; in JSON it is also the record's "error" key.
        if (!ошибка.empty()) сообщения << ошибка << '\n';
        if (п.Json) {
            nlohmann::ordered_json запись;
            запись["prefix"] = папка.Надпись;
            запись["folder"] = путь;
            запись["files"] = папка.Имена;
            // Unknown counts are null in JSON and "?" in the table.
            запись["items"] = число ? nlohmann::ordered_json(*число) : nlohmann::ordered_json(nullptr);
            if (!ошибка.empty()) запись["error"] = ошибка;
            массив.push_back(std::move(запись));
        } else {
            вывод << ДляСтроки(папка.Надпись) << '\t' << ДляСтроки(путь) << '\t'
                  << (число ? std::to_string(*число) : "?") << '\n';
        }
    }
    // Invalid UTF-8 in a name is replaced rather than making the dump throw.
    if (п.Json) вывод << массив.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';

    // The search limits are reported after the data, so what was found is still printed whole.
    if (итог.ПревышенаГлубина)
        сообщения << "Поиск не заходил глубже " << ГлубинаПоискаСохранений
                  << " уровней папок: более глубокие папки не просмотрены\n";
    if (итог.ПревышеноВремя)
        сообщения << "Поиск остановлен через "
                  << std::chrono::duration_cast<std::chrono::seconds>(ВремяПоискаСохранений).count()
                  << " с: просмотрены не все папки\n";
    // No folder at all is a refusal, even when a limit cut the search short.
    if (итог.Папки.empty()) {
        сообщения << "Папки с файлом items.000 не найдены\n";
        return КодОтказ;
    }
    return КодГотово;
}

}  // namespace itemed::cli
