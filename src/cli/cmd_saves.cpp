// itemed-cli saves [ROOT...]: where the saved games are, for a player whose game runs under Wine.
#include "command.h"
#include "edit/save_search.h"
#include "edit/wine_prefixes.h"
#include "file/item_file_name.h"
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
std::vector<МестоПоиска> МестаКорней(const std::vector<std::string>& корни, const Окружение& окружение) {
    const std::vector<ПрефиксWine> префиксы = ПрефиксыИWinePrefix(окружение);
    std::vector<МестоПоиска> места;
    for (const std::string& корень : корни) {
        std::error_code код;
        const fs::path настоящий = fs::weakly_canonical(fs::absolute(корень, код), код);
        std::string надпись = корень;
        if (ЭтоПрефикс(корень)) {
            надпись = "C: (Wine " + СТильдой(настоящий, окружение.Дом) + ")";
        }
        for (const ПрефиксWine& п : префиксы)
            if (Внутри(настоящий, п.Папка)) надпись = п.Надпись;
        места.push_back({надпись, ЭтоПрефикс(корень) ? fs::path(корень) / "drive_c" : fs::path(корень)});
    }
    return места;
}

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
        const Окружение окружение = ОкружениеПроцесса();
        std::vector<МестоПоиска> места;
        for (const std::string& корень : корни_) {
            std::error_code код;
            if (!fs::is_directory(корень, код)) {
                Сообщить(среда.Сообщения, "Нет такой папки: " + корень);
                return КодИспользование;
            }
        }
        if (!корни_.empty()) {
            места = МестаКорней(корни_, окружение);
        } else {
            for (const ПрефиксWine& префикс : ПрефиксыИWinePrefix(окружение))
                места.push_back({префикс.Надпись, префикс.ДискC()});
            if (!окружение.WinePrefix.empty() && !ЭтоПрефикс(окружение.WinePrefix))
                Сообщить(среда.Сообщения, "WINEPREFIX=" + СтрокаПути(окружение.WinePrefix) +
                                              " не префикс Wine (нет drive_c или system.reg): там не искали");
            if (места.empty()) {
                Сообщить(среда.Сообщения,
                         "Префиксы Wine не найдены (~/.wine, Steam, Lutris, Bottles, $WINEPREFIX). "
                         "Укажите папку для поиска: itemed-cli saves ПАПКА");
                return КодНеНайдено;
            }
        }

        const ИтогПоискаСохранений итог = НайтиСохранения(места);
        nlohmann::ordered_json массив = nlohmann::ordered_json::array();
        if (!json_) среда.Вывод.Записать("prefix\tfolder\titems\n");
        for (const ПапкаСохранения& папка : итог.Папки) {
            const std::string путь = СтрокаПути(папка.Папка);
            std::optional<int> число;
            std::string ошибка;
            if (папка.Имена.size() > 1) {
                ошибка = Сообщение{СтрокиНесколькоФайловВещей(путь, папка.Имена)}.Текст("\n");
            } else {
                const std::string файл = СтрокаПути(папка.Папка / папка.Имена.front());
                const ЧислоВещейФайла счёт = СосчитатьВещи(файл);
                число = счёт.Число;
                if (!число) ошибка = "Не удалось сосчитать вещи в " + файл + ": " + счёт.Ошибка;
            }
            if (!ошибка.empty()) Сообщить(среда.Сообщения, ошибка);
            if (json_) {
                nlohmann::ordered_json запись;
                запись["prefix"] = папка.Надпись;
                запись["folder"] = путь;
                запись["files"] = папка.Имена;
                запись["items"] = число ? nlohmann::ordered_json(*число) : nlohmann::ordered_json(nullptr);
                if (!ошибка.empty()) запись["error"] = ошибка;
                массив.push_back(std::move(запись));
            } else {
                среда.Вывод.Записать(ДляСтроки(папка.Надпись) + '\t' + ДляСтроки(путь) + '\t' +
                                     (число ? std::to_string(*число) : "?") + '\n');
                if (среда.Вывод.Сломан()) break;
            }
        }
        if (json_)
            среда.Вывод.Записать(массив.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");

        if (итог.ПревышенаГлубина)
            Сообщить(среда.Сообщения, "Поиск не заходил глубже " + std::to_string(ГлубинаПоискаСохранений) +
                                          " уровней папок: более глубокие папки не просмотрены");
        if (итог.ПревышеноВремя)
            Сообщить(среда.Сообщения,
                     "Поиск остановлен через " +
                         std::to_string(
                             std::chrono::duration_cast<std::chrono::seconds>(ВремяПоискаСохранений).count()) +
                         " с: просмотрены не все папки");
        if (итог.Папки.empty()) {
            Сообщить(среда.Сообщения, "Папки с файлом items.000 не найдены");
            return КодПослеВывода(КодНеНайдено, среда);
        }
        return КодПослеВывода(КодГотово, среда);
    }

private:
    std::vector<std::string> корни_;
    bool json_ = false;
};

}  // namespace

std::unique_ptr<Команда> КомандаSaves() { return std::make_unique<Saves>(); }

}  // namespace itemed::cli
