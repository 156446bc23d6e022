// itemed-cli saves [ROOT...]: where the saved games are, for a player whose game runs under Wine.
#include "command.h"
#include "places/save_search.h"
#include "places/wine_prefixes.h"
#include "file/item_file_name.h"
#include "file/utf8_path.h"
#include "output.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

namespace itemed::cli {
namespace {

namespace fs = std::filesystem;

bool Внутри(const fs::path& путь, const fs::path& папка) {
    const auto [а, б] = std::mismatch(папка.begin(), папка.end(), путь.begin(), путь.end());
    (void)б;
    return а == папка.end();
}

// A root the user names is listed under the prefix that holds it, if any.
std::vector<МестоПоиска> МестаКорней(const std::vector<std::string>& корни, const Окружение& окружение,
                                     ГраницаПрефиксов& граница) {
    const std::vector<ПрефиксWine> префиксы = ПрефиксыИWinePrefix(окружение, граница);
    std::vector<МестоПоиска> места;
    for (const std::string& корень : корни) {
        std::error_code код;
        const fs::path путь = ПутьИзUtf8(корень);
        const fs::path настоящий = fs::weakly_canonical(fs::absolute(путь, код), код);
        std::string надпись = корень;
        if (ЭтоПрефикс(путь)) надпись = "C: (Wine " + СТильдой(настоящий, окружение.Дом) + ")";
        for (const ПрефиксWine& п : префиксы)
            if (Внутри(настоящий, п.Папка)) надпись = п.Надпись;
        места.push_back({надпись, ЭтоПрефикс(путь) ? путь / "drive_c" : путь});
    }
    return места;
}

// What `saves` found: the folders with their counts, and what stopped the search short.
struct НайденныеСохранения {
    ИтогПоискаСохранений Итог;
    std::vector<std::string> Заметки;  // messages about the places themselves, before the results
    int Код = КодГотово;               // not КодГотово: nothing to search, stop
};

class Saves final : public Команда {
public:
    CLI::App* Описать(CLI::App& приложение) override {
        auto* команда = приложение.add_subcommand(
            "saves",
            "Папки с сохраненными играми (с файлом items.000) в префиксах Wine, Steam, Lutris, Bottles "
            "и $WINEPREFIX или в указанных папках");
        команда->add_option("ROOT", корни_, "Где искать вместо префиксов")->type_name("");
        команда->add_flag("--json", json_, "Вывести массив JSON");
        return команда;
    }

    int Выполнить(Среда& среда) override {
        const НайденныеСохранения найденные = Собрать();
        // One line each: a path in a note is escaped, never broken.
        for (const std::string& заметка : найденные.Заметки) Сообщить(среда.Сообщения, Сообщение{{заметка}});
        if (найденные.Код != КодГотово) return найденные.Код;
        return Вывести(найденные.Итог, среда);
    }

private:
    // The places to look in, the walk and the counts, all within the one time bound.
    НайденныеСохранения Собрать() const {
        const auto срок = std::chrono::steady_clock::now() + ВремяПоискаСохранений;
        const Окружение окружение = ОкружениеПроцесса();
        НайденныеСохранения итог;
        std::vector<МестоПоиска> места;
        for (const std::string& корень : корни_) {
            std::error_code код;
            if (!fs::is_directory(ПутьИзUtf8(корень), код)) {
                итог.Заметки.push_back("Нет такой папки: " + корень);
                итог.Код = КодИспользование;
                return итог;
            }
        }
        // Steam's, Bottles' and ~/Games' folders may hold very many entries: the look for prefixes
        // takes at most half the time, and what it leaves goes to the walk.
        ГраницаПрефиксов граница;
        граница.Срок = std::chrono::steady_clock::now() + ВремяПоискаСохранений / 2;
        if (!корни_.empty()) {
            места = МестаКорней(корни_, окружение, граница);
        } else {
            for (const ПрефиксWine& префикс : ПрефиксыИWinePrefix(окружение, граница))
                места.push_back({префикс.Надпись, префикс.ДискC()});
            if (граница.НеполноSteam)
                итог.Заметки.push_back(
                    "Папки compatdata Steam просмотрены не все (кончилось время): префиксы Steam могут быть "
                    "найдены не все");
            if (граница.НеполноBottles)
                итог.Заметки.push_back(
                    "Папки Bottles просмотрены не все (кончилось время): префиксы Bottles могут быть найдены не "
                    "все");
            if (граница.Неполно)
                итог.Заметки.push_back("Папка ~/Games просмотрена не вся (в ней больше " +
                                       std::to_string(граница.Папок) +
                                       " папок или кончилось время): префиксы Lutris могут быть найдены не все");
            if (!окружение.WinePrefix.empty() && !ЭтоПрефикс(окружение.WinePrefix))
                итог.Заметки.push_back("WINEPREFIX=" + СтрокаПути(окружение.WinePrefix) +
                                       " не префикс Wine (нет drive_c или system.reg): там не искали");
            if (места.empty()) {
                итог.Заметки.push_back(
                    "Префиксы Wine не найдены (~/.wine, Steam, Lutris, Bottles, $WINEPREFIX). "
                    "Укажите папку для поиска: itemed-cli saves ПАПКА");
                итог.Код = КодНеНайдено;
                return итог;
            }
        }
        // The places share the rest of the time; the counts after them take a share as one more place.
        const auto сейчас = std::chrono::steady_clock::now();
        using Число = std::chrono::steady_clock::duration::rep;
        const auto срокОбхода =
            сейчас >= срок ? срок : срок - (срок - сейчас) / static_cast<Число>(места.size() + 1);
        итог.Итог = НайтиСохранения(места, окружение.Дом, ГлубинаПоискаСохранений, срокОбхода);
        СосчитатьВещи(итог.Итог, срок);
        return итог;
    }

    int Вывести(const ИтогПоискаСохранений& итог, Среда& среда) const {
        for (const НепрочитаннаяПапка& папка : итог.Закрытые)
            Сообщить(среда.Сообщения, Сообщение{{"Не удалось прочесть папку", СтрокаПути(папка.Папка),
                                                 "(" + ПричинаСловами(папка.Ошибка) + ")"}});
        nlohmann::ordered_json массив = nlohmann::ordered_json::array();
        if (!json_) среда.Вывод.Записать("prefix\tfolder\titems\n");
        for (const ПапкаСохранения& папка : итог.Папки) {
            const Сообщение ошибка = ОшибкаПапки(папка);
            if (!ошибка.Строки.empty()) Сообщить(среда.Сообщения, ошибка);
            if (json_) {
                массив.push_back(ОбъектПапки(папка, ошибка));
            } else {
                среда.Вывод.Записать(СтрокаПапки(папка));
                if (среда.Вывод.Сломан()) break;
            }
        }
        if (json_)
            среда.Вывод.Записать(массив.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
        for (const Сообщение& граница : Границы(итог)) Сообщить(среда.Сообщения, граница);
        if (итог.Папки.empty()) {
            Сообщить(среда.Сообщения, "Папки с файлом items.000 не найдены");
            return КодПослеВывода(КодНеНайдено, среда);
        }
        return КодПослеВывода(КодГотово, среда);
    }

    // What keeps a folder's items uncounted: several item files, or the count's own error; nothing
    // when they were counted. The lines go to stderr, the same joined into the JSON.
    static Сообщение ОшибкаПапки(const ПапкаСохранения& папка) {
        Сообщение ошибка;
        if (папка.Имена.size() > 1)
            ошибка.Строки = СтрокиНесколькоФайловВещей(СтрокаПути(папка.Папка), папка.Имена);
        else if (!папка.Ошибка.empty())
            ошибка.Строки = {"Не удалось сосчитать вещи в " +
                             СтрокаПути(папка.Папка / ПутьИзUtf8(папка.Имена.front())) + ": " + папка.Ошибка};
        return ошибка;
    }

    static nlohmann::ordered_json ОбъектПапки(const ПапкаСохранения& папка, const Сообщение& ошибка) {
        nlohmann::ordered_json объект;
        объект["prefix"] = папка.Надпись;
        объект["folder"] = СтрокаПути(папка.Папка);
        объект["files"] = папка.Имена;
        объект["items"] = папка.Число ? nlohmann::ordered_json(*папка.Число) : nlohmann::ordered_json(nullptr);
        if (!ошибка.Строки.empty()) объект["error"] = ошибка.Текст("\n");
        return объект;
    }

    static std::string СтрокаПапки(const ПапкаСохранения& папка) {
        // A ROOT is its label: a path, whose separators stay single on Windows as in the folder column.
        return ПутьДляСтроки(ПутьИзUtf8(папка.Надпись)) + '\t' + ПутьДляСтроки(папка.Папка) + '\t' +
               (папка.Число ? std::to_string(*папка.Число) : "?") + '\n';
    }

    // Where the walk or the counts stopped short, one message each. The places the time stopped are
    // named by their labels, one a line, as the prefix column lists them.
    static std::vector<Сообщение> Границы(const ИтогПоискаСохранений& итог) {
        const std::string секунды =
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(ВремяПоискаСохранений).count());
        std::vector<Сообщение> границы;
        if (итог.ПревышенаГлубина)
            границы.push_back({{"Поиск не заходил глубже " + std::to_string(ГлубинаПоискаСохранений) +
                                " уровней папок: более глубокие папки не просмотрены"}});
        if (итог.ПревышеноВремя) {
            Сообщение места{
                {"За " + секунды + " с, отведенные на поиск, просмотрены не все папки в этих местах:"}};
            места.Строки.insert(места.Строки.end(), итог.Прерванные.begin(), итог.Прерванные.end());
            границы.push_back(std::move(места));
        }
        if (итог.НеСосчитаны > 0)
            границы.push_back({{"Поиск остановлен через " + секунды + " с: вещи не сосчитаны в " +
                                std::to_string(итог.НеСосчитаны) + " папках (в столбце items стоит ?)"}});
        return границы;
    }

    std::vector<std::string> корни_;
    bool json_ = false;
};

}  // namespace

std::unique_ptr<Команда> КомандаSaves() { return std::make_unique<Saves>(); }

}  // namespace itemed::cli
