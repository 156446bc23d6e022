#include "wine_prefixes.h"

#include "file/utf8_path.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <system_error>

namespace itemed {

namespace fs = std::filesystem;

namespace {

fs::path Переменная(const char* имя) {
    const char* значение = std::getenv(имя);
    return значение && *значение ? fs::path(значение) : fs::path();
}

bool ЭтоПапка(const fs::path& путь) {
    std::error_code код;
    return fs::is_directory(путь, код);
}

// Without symbolic links, so that one prefix reached by two roads counts once.
fs::path БезСсылок(const fs::path& путь) {
    std::error_code код;
    fs::path итог = fs::canonical(путь, код);
    return код ? путь.lexically_normal() : итог;
}

// One look's share of the bound (ГраницаПрефиксов): its first ШаговВсегда steps are always taken,
// the others until the time of its share is up.
class Доля {
public:
    // `осталось`: the looks that share what is left of the bound, this one and those after it.
    Доля(const ГраницаПрефиксов& граница, std::size_t осталось)
        : часы_(&граница.Часы), срок_(СрокДоли(УзнатьВремя(граница.Часы), граница.Срок, осталось)) {}
    // Whether one more step may be taken; once refused, none is.
    bool Шагнуть() {
        if (кончилась_) return false;
        if (шагов_ >= ШаговВсегда && срок_ != std::chrono::steady_clock::time_point::max() &&
            УзнатьВремя(*часы_) >= срок_) {
            кончилась_ = true;
            return false;
        }
        ++шагов_;
        return true;
    }
    bool Кончилась() const { return кончилась_; }

private:
    const ЧасыПоиска* часы_;
    std::chrono::steady_clock::time_point срок_;
    std::size_t шагов_ = 0;
    bool кончилась_ = false;
};

// The subfolders' names, sorted, as far as the share lets the look go (an entry a step) and through at
// most `записей` entries; none when the folder cannot be read. `неполно` is set when either stopped it.
std::vector<std::string> Подпапки(const fs::path& папка, Доля& доля, bool& неполно,
                                  std::size_t записей = static_cast<std::size_t>(-1)) {
    std::vector<std::string> имена;
    std::error_code код;
    std::size_t просмотрено = 0;
    for (fs::directory_iterator it(папка, код), конец; !код && it != конец; it.increment(код)) {
        if (просмотрено == записей || !доля.Шагнуть()) {
            неполно = true;
            break;
        }
        ++просмотрено;
        std::error_code нет;
        if (it->is_directory(нет)) имена.push_back(СтрокаПути(it->path().filename()));
    }
    std::sort(имена.begin(), имена.end());
    return имена;
}

std::optional<std::string> ПрочестьМалыйФайл(const fs::path& путь) {
    std::error_code код;
    // A library list is a few hundred bytes; anything past a megabyte is not one.
    if (!fs::is_regular_file(путь, код) || fs::file_size(путь, код) > (1u << 20) || код) return std::nullopt;
    std::ifstream файл(путь, std::ios::binary);
    if (!файл) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(файл), std::istreambuf_iterator<char>());
}

bool ТолькоЦифры(std::string_view текст) {
    return !текст.empty() && std::all_of(текст.begin(), текст.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool РавноБезРегистра(std::string_view а, std::string_view б) {
    return а.size() == б.size() &&
           std::equal(а.begin(), а.end(), б.begin(), [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

std::vector<fs::path> ПапкиДанных(const Окружение& о) {
    std::vector<fs::path> папки;
    if (о.ДанныеXdg.is_absolute()) папки.push_back(о.ДанныеXdg);
    папки.push_back(о.Дом / ".local/share");
    return папки;
}

class Сборщик {
public:
    explicit Сборщик(std::vector<ПрефиксWine>& итог) : итог_(&итог) {}
    // Where the next prefixes go.
    void Куда(std::vector<ПрефиксWine>& итог) { итог_ = &итог; }
    // Adds the prefix unless it is no prefix or was found before.
    bool Добавить(const fs::path& папка, std::string надпись) {
        if (!ЭтоПрефикс(папка)) return false;
        fs::path настоящая = БезСсылок(папка);
        if (!виденные_.insert(настоящая).second) return false;
        итог_->push_back({std::move(надпись), std::move(настоящая)});
        return true;
    }

private:
    std::vector<ПрефиксWine>* итог_;
    std::set<fs::path> виденные_;
};

// Steam's prefixes, within `доля`; false when it stopped the look.
bool НайтиSteam(const Окружение& о, Сборщик& сборщик, Доля доля) {
    std::vector<fs::path> корни{о.Дом / ".steam/steam", о.Дом / ".steam/root"};
    for (const fs::path& данные : ПапкиДанных(о)) корни.push_back(данные / "Steam");
    const fs::path flatpak = о.Дом / ".var/app/com.valvesoftware.Steam";
    корни.push_back(flatpak / ".local/share/Steam");
    корни.push_back(flatpak / "data/Steam");

    std::vector<fs::path> библиотеки;
    std::set<fs::path> виденные;
    auto библиотека = [&](const fs::path& путь) {
        if (!доля.Шагнуть() || !ЭтоПапка(путь)) return;
        if (виденные.insert(БезСсылок(путь)).second) библиотеки.push_back(путь);
    };
    for (const fs::path& корень : корни) {
        if (!доля.Шагнуть()) break;
        if (!ЭтоПапка(корень)) continue;
        библиотека(корень);
        for (const char* список : {"steamapps/libraryfolders.vdf", "config/libraryfolders.vdf"})
            if (const auto текст = ПрочестьМалыйФайл(корень / список))
                for (const fs::path& путь : БиблиотекиSteam(*текст)) библиотека(путь);
    }

    // By application number across all libraries, as Steam numbers them.
    std::multimap<unsigned long long, fs::path> по_номерам;
    bool неполно = false;
    for (const fs::path& библ : библиотеки) {
        const fs::path данные = библ / "steamapps/compatdata";
        for (const std::string& имя : Подпапки(данные, доля, неполно))
            if (ТолькоЦифры(имя) && имя.size() < 20) по_номерам.emplace(std::stoull(имя), данные / имя / "pfx");
    }
    for (const auto& [номер, pfx] : по_номерам) {
        if (!доля.Шагнуть()) break;
        сборщик.Добавить(pfx, "C: (Steam " + std::to_string(номер) + ")");
    }
    return !неполно && !доля.Кончилась();
}

}  // namespace

Окружение ОкружениеПроцесса() {
    return {Переменная("HOME"), Переменная("XDG_DATA_HOME"), Переменная("WINEPREFIX")};
}

bool ЭтоПрефикс(const fs::path& папка) {
    std::error_code код;
    return fs::is_directory(папка / "drive_c", код) && fs::is_regular_file(папка / "system.reg", код);
}

std::string СТильдой(const fs::path& путь, const fs::path& дом) {
    const fs::path чистый = путь.lexically_normal();
    const fs::path чистыйДом = дом.lexically_normal();
    if (чистыйДом.empty() || чистыйДом == "/") return СтрокаПути(чистый);
    const fs::path остаток = чистый.lexically_relative(чистыйДом);
    if (остаток.empty() || *остаток.begin() == "..") return СтрокаПути(чистый);
    return остаток == "." ? "~" : "~/" + СтрокаПути(остаток);
}

std::vector<ПрефиксWine> НайтиПрефиксы(const Окружение& о) {
    ГраницаПрефиксов без;
    без.Папок = static_cast<std::size_t>(-1);
    return НайтиПрефиксы(о, без);
}

std::vector<ПрефиксWine> НайтиПрефиксы(const Окружение& о, ГраницаПрефиксов& граница) {
    std::vector<ПрефиксWine> итог;
    if (о.Дом.empty()) return итог;
    Сборщик сборщик(итог);
    сборщик.Добавить(о.Дом / ".wine", "C: (Wine ~/.wine)");
    // Steam's, Bottles' and ~/Games' looks share the bound, in this order.
    if (!НайтиSteam(о, сборщик, Доля(граница, 3))) граница.НеполноSteam = true;
    // Bottles' places hold prefixes only and are looked at before ~/Games, which may hold anything
    // (a home with a huge ~/Games still finds them); they are listed after Lutris' all the same.
    std::vector<ПрефиксWine> бутылки;
    сборщик.Куда(бутылки);
    std::vector<fs::path> местаБутылок;
    for (const fs::path& данные : ПапкиДанных(о)) местаБутылок.push_back(данные / "bottles/bottles");
    местаБутылок.push_back(о.Дом / ".var/app/com.usebottles.bottles/data/bottles/bottles");
    Доля доляБутылок(граница, 2);
    for (const fs::path& папка : местаБутылок)
        for (const std::string& имя : Подпапки(папка, доляБутылок, граница.НеполноBottles)) {
            if (!доляБутылок.Шагнуть()) break;
            сборщик.Добавить(папка / имя, "C: (Bottles: " + имя + ")");
        }
    if (доляБутылок.Кончилась()) граница.НеполноBottles = true;
    сборщик.Куда(итог);
    Доля доляGames(граница, 1);
    for (const std::string& имя : Подпапки(о.Дом / "Games", доляGames, граница.Неполно, граница.Папок)) {
        if (!доляGames.Шагнуть()) break;
        сборщик.Добавить(о.Дом / "Games" / имя, "C: (Lutris: " + имя + ")");
    }
    if (доляGames.Кончилась()) граница.Неполно = true;
    итог.insert(итог.end(), бутылки.begin(), бутылки.end());
    return итог;
}

std::vector<ПрефиксWine> ПрефиксыИWinePrefix(const Окружение& о) {
    ГраницаПрефиксов без;
    без.Папок = static_cast<std::size_t>(-1);
    return ПрефиксыИWinePrefix(о, без);
}

std::vector<ПрефиксWine> ПрефиксыИWinePrefix(const Окружение& о, ГраницаПрефиксов& граница) {
    std::vector<ПрефиксWine> итог = НайтиПрефиксы(о, граница);
    if (о.WinePrefix.empty() || !ЭтоПрефикс(о.WinePrefix)) return итог;
    const fs::path настоящая = БезСсылок(о.WinePrefix);
    for (const auto& п : итог)
        if (п.Папка == настоящая) return итог;
    итог.push_back({"C: (Wine " + СТильдой(о.WinePrefix, о.Дом) + ")", настоящая});
    return итог;
}

std::vector<fs::path> БиблиотекиSteam(std::string_view текст) {
    // The text is a tree of quoted keys, each followed by a quoted value or by a block in braces.
    std::vector<std::string> ключи;  // the keys of the open blocks
    std::optional<std::string> ключ;
    std::vector<fs::path> итог;
    std::size_t i = 0;
    while (i < текст.size()) {
        const char c = текст[i];
        if (c == '/' && i + 1 < текст.size() && текст[i + 1] == '/') {
            while (i < текст.size() && текст[i] != '\n') ++i;
        } else if (c == '{') {
            ключи.push_back(ключ.value_or(""));
            ключ.reset();
            ++i;
        } else if (c == '}') {
            if (!ключи.empty()) ключи.pop_back();
            ключ.reset();
            ++i;
        } else if (c == '"') {
            std::string слово;
            for (++i; i < текст.size() && текст[i] != '"'; ++i) {
                if (текст[i] == '\\' && i + 1 < текст.size()) ++i;
                слово += текст[i];
            }
            ++i;
            if (!ключ) {
                ключ = std::move(слово);
                continue;
            }
            // "path" inside a numbered block today; a numbered key right in the top block in old files.
            const bool путь = РавноБезРегистра(*ключ, "path") && ключи.size() == 2 && ТолькоЦифры(ключи[1]);
            const bool старый = ключи.size() == 1 && ТолькоЦифры(*ключ);
            if ((путь || старый) && !слово.empty()) итог.push_back(ПутьИзUtf8(слово));
            ключ.reset();
        } else {
            ++i;
        }
    }
    return итог;
}

}  // namespace itemed
