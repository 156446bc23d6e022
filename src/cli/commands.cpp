/*
 * Parses one command line with CLI11 into a single shared `Параметры_` and runs the chosen
 * subcommand (index, find, show, dump or set). Each subcommand opens the item file through its own
 * `Редактор` first, then asks that model to show, search or write items. Shown items go to
 * `Вывод`, which prints them as a tab-separated table or as a JSON array. Every outcome of the
 * model is turned into a process exit code. `set` checks its FIELD=VALUE edits before opening the
 * file, and checks them against the shown item's boxes before writing.
 */
#include "commands.h"

#include "file/item_index.h"
#include "file/record.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <limits>
#include <ostream>

namespace itemed::cli {

// `НетФайла` counts as a usage error, as the exit-code table groups "no usable items.000" with bad
// arguments. The return after the switch covers a value outside the listed enumerators.
int КодВыхода(Исход итог) {
    switch (итог) {
    case Исход::Готово: return КодГотово;
    case Исход::Отказ: return КодОтказ;
    case Исход::НетФайла: return КодИспользование;
    case Исход::Поврежден: return КодПоврежден;
    case Исход::ОшибкаФайла: return КодОшибкаФайла;
    }
    return КодОшибкаФайла;
}

// Precondition: `строка` is in 0..ЧислоПараметров-1, as it is not checked. A key spelt "tbX" is
// shown as "X"; a key without that prefix is kept as is.
std::string_view ИмяПоля(int строка) {
    std::string_view поле = Параметры[static_cast<std::size_t>(строка)].Поле;
    if (поле.starts_with("tb")) поле.remove_prefix(2);
    return поле;
}

// Linear search over the same stripped names the help text lists, so the first row whose name
// matches wins; an unknown name gives nullopt.
std::optional<int> СтрокаПоля(std::string_view имя) {
    for (int r = 0; r < ЧислоПараметров; ++r)
        if (ИмяПоля(r) == имя) return r;
    return std::nullopt;
}

ТекстыПолей ТекстыПослеПравки(const ВидВещи& вид, const Правка& правка) {
    ТекстыПолей тексты = ТекстыВида(вид);
    if (правка.Название) тексты.Название = *правка.Название;
    for (const auto& [строка, текст] : правка.Значения)
        тексты.Значения.at(static_cast<std::size_t>(строка)) = текст;
    return тексты;
}

namespace {

// The model's messages are written for a message box, with Windows line breaks.
void Сообщить(std::ostream& сообщения, std::string текст) {
    std::string итог;
    итог.reserve(текст.size());
    // Drops only the '\r' of each "\r\n" pair, so "a\r\nb" prints as "a", "b" on two lines; a lone
    // '\r' is kept.
    for (std::size_t i = 0; i < текст.size(); ++i) {
        if (текст[i] == '\r' && i + 1 < текст.size() && текст[i + 1] == '\n') continue;
        итог += текст[i];
    }
    сообщения << итог << '\n';
}

// A `Готово` outcome gives 0, so callers that needed something more (an open file, a shown item)
// turn a 0 from here into a failure code themselves.
int Завершить(const Ответ& ответ, std::ostream& сообщения) {
    if (ответ.Известить) Сообщить(сообщения, ответ.Известить->Текст);
    return КодВыхода(ответ.Итог);
}

// A name may hold any byte of the code page, tabs and line breaks too: escape what would break a
// tab-separated line, and the backslash so that the escaping can be undone.
std::string ДляСтроки(std::string_view текст) {
    std::string итог;
    итог.reserve(текст.size());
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

void ЗаголовокТаблицы(std::ostream& вывод) {
    вывод << "index\tnumber\tname";
    for (int r = 0; r < ЧислоПараметров; ++r) вывод << '\t' << ИмяПоля(r);
    вывод << '\n';
}

void СтрокаТаблицы(std::ostream& вывод, int индекс, const ВидВещи& вид) {
    // The number column is `НомерПервойВещи` plus the 0-based index. The fields follow `вид.Поля`
    // in order, which must match the header's order over `Параметры`.
    вывод << индекс << '\t' << (НомерПервойВещи + индекс) << '\t' << ДляСтроки(вид.Название);
    for (const auto& поле : вид.Поля) вывод << '\t' << ДляСтроки(поле.Текст);
    вывод << '\n';
}

// ordered_json keeps the keys in insertion order, so every object lists index, number, start,
// data, name, values and then readonly.
nlohmann::ordered_json ВещьВJson(int индекс, const ПозицияВещи& позиция, const ВидВещи& вид) {
    nlohmann::ordered_json вещь;
    вещь["index"] = индекс;
    вещь["number"] = НомерПервойВещи + индекс;
    вещь["start"] = позиция.Начало;
    вещь["data"] = позиция.Данные;
    вещь["name"] = вид.Название;
    nlohmann::ordered_json значения = nlohmann::ordered_json::object();
    nlohmann::ordered_json толькоЧтение = nlohmann::ordered_json::array();
    for (int r = 0; r < ЧислоПараметров; ++r) {
        const auto& поле = вид.Поля[static_cast<std::size_t>(r)];
        const std::string имя(ИмяПоля(r));
        std::int64_t число = 0;
        const char* конец = поле.Текст.data() + поле.Текст.size();
        // A box whose whole text is a decimal number within int64 becomes a JSON number ("12"
        // gives 12). Empty text, or text such as "1a", stays a string.
        const auto [где, ошибка] = std::from_chars(поле.Текст.data(), конец, число);
        if (ошибка == std::errc() && где == конец && !поле.Текст.empty())
            значения[имя] = число;
        else
            значения[имя] = поле.Текст; // never expected; keep what the window would show
        if (поле.ТолькоЧтение) толькоЧтение.push_back(имя);
    }
    вещь["values"] = std::move(значения);
    // The "readonly" key appears only when at least one box of the item is read-only.
    if (!толькоЧтение.empty()) вещь["readonly"] = std::move(толькоЧтение);
    return вещь;
}

// Collects shown items and prints them as a table or as a JSON array.
class Вывод {
public:
    // The opening bracket or the header goes out at construction, so output is well formed even
    // with no items, once `Закончить` runs.
    Вывод(std::ostream& поток, bool json) : поток_(поток), json_(json) {
        if (json_)
            поток_ << '[';
        else
            ЗаголовокТаблицы(поток_);
    }
    // Each item goes out as soon as it is shown: a dump of a large save never sits in memory whole.
    void Добавить(int индекс, const ПозицияВещи& позиция, const ВидВещи& вид) {
        if (!json_) return СтрокаТаблицы(поток_, индекс, вид);
        // The replace handler writes a replacement character for bytes that are not UTF-8 instead
        // of throwing, so a name in the game's code page cannot abort the dump.
        std::string текст =
            ВещьВJson(индекс, позиция, вид).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        поток_ << (первая_ ? "\n  " : ",\n  ");
        // dump(2) indents from column 0; two extra spaces after each newline nest the whole object
        // one level inside the array.
        for (char c : текст) {
            поток_ << c;
            if (c == '\n') поток_ << "  ";
        }
        первая_ = false;
    }
    void Закончить() {
        // With no items added, the array prints as "[]".
        if (json_) поток_ << (первая_ ? "]\n" : "\n]\n");
        поток_.flush();
    }

private:
    std::ostream& поток_;
    bool json_;
    bool первая_ = true;
};

// One struct serves every subcommand; CLI11 fills only the members bound to the subcommand that
// was parsed.
struct Параметры_ {
    std::string Папка;
    std::string Индекс;
    std::string Образец;
    bool Json = false;
    std::optional<std::string> Название;
    std::vector<std::string> Правки;
};

// Opens DIR/items.000 through the model. Returns an exit code, 0 when the editor holds the file.
int Открыть(Редактор& редактор, const std::string& папка, std::ostream& сообщения) {
    const Ответ ответ = редактор.ВыбратьПапку(папка);
    // A `Готово` answer that left no file open must not end as success, so a 0 from `Завершить`
    // becomes `КодОшибкаФайла`.
    if (ответ.Итог == Исход::Готово && редактор.ФайлОткрыт()) return КодГотово;
    const int код = Завершить(ответ, сообщения);
    return код == КодГотово ? КодОшибкаФайла : код;
}

// The 0-based index of an item, as typed: a whole decimal number, or a usage error.
int РазобратьИндекс(const std::string& текст, std::int64_t& индекс, std::ostream& сообщения) {
    const char* конец = текст.data() + текст.size();
    // from_chars takes a leading '-' but no '+', spaces or other trailing text; empty text,
    // overflow and "12x" are all usage errors (code 2).
    const auto [где, ошибка] = std::from_chars(текст.data(), конец, индекс);
    if (текст.empty() || ошибка != std::errc() || где != конец) {
        сообщения << "Индекс вещи должен быть целым числом от 0: " << текст << '\n';
        return КодИспользование;
    }
    return КодГотово;
}

int Показать(Редактор& редактор, std::int64_t индекс, std::optional<ВидВещи>& вид, std::ostream& сообщения) {
    // The model counts items in 16 bits; a larger index names no item either.
    const auto индекс16 = static_cast<std::int16_t>(
        std::clamp<std::int64_t>(индекс, -1, std::numeric_limits<std::int16_t>::max()));
    if (индекс16 != индекс) {
        сообщения << "В файле нет вещи с номером " << индекс << '\n';
        return КодОтказ;
    }
    Ответ ответ = редактор.Показать(индекс16);
    // A `Готово` answer that shows no item still fails the command, as `КодОтказ`.
    if (ответ.Итог != Исход::Готово || !ответ.Вывести) {
        const int код = Завершить(ответ, сообщения);
        return код == КодГотово ? КодОтказ : код;
    }
    вид = std::move(ответ.Вывести);
    return КодГотово;
}

int КомандаIndex(const Параметры_& п, std::ostream& вывод, std::ostream& сообщения) {
    Редактор редактор;
    if (const int код = Открыть(редактор, п.Папка, сообщения)) return код;
    вывод << редактор.ЧислоЗаписей() << '\n';
    return КодГотово;
}

int КомандаShow(const Параметры_& п, std::ostream& вывод, std::ostream& сообщения) {
    std::int64_t индекс = 0;
    if (const int код = РазобратьИндекс(п.Индекс, индекс, сообщения)) return код;
    Редактор редактор;
    if (const int код = Открыть(редактор, п.Папка, сообщения)) return код;
    std::optional<ВидВещи> вид;
    if (const int код = Показать(редактор, индекс, вид, сообщения)) return код;
    Вывод итог(вывод, п.Json);
    // Safe to index `Записи()` here: `Показать` has just accepted this index.
    итог.Добавить(индекс, редактор.Записи()[static_cast<std::size_t>(индекс)], *вид);
    итог.Закончить();
    return КодГотово;
}

int КомандаDump(const Параметры_& п, std::ostream& вывод, std::ostream& сообщения) {
    Редактор редактор;
    if (const int код = Открыть(редактор, п.Папка, сообщения)) return код;
    Вывод итог(вывод, п.Json);
    int код = КодГотово;
    // An item the editor refuses is skipped. Any other failure (damaged or unreadable file) stops
    // the dump, but only after `Закончить`, so the JSON array printed so far is still closed.
    for (int i = 0; i < редактор.ЧислоЗаписей(); ++i) {
        std::optional<ВидВещи> вид;
        const int кодВещи = Показать(редактор, i, вид, сообщения);
        if (кодВещи == КодОтказ) {
            // One item the editor refuses to show does not hide the others.
            код = КодОтказ;
            continue;
        }
        if (кодВещи != КодГотово) {
            итог.Закончить();
            return кодВещи;
        }
        итог.Добавить(i, редактор.Записи()[static_cast<std::size_t>(i)], *вид);
    }
    итог.Закончить();
    return код;
}

int КомандаFind(const Параметры_& п, std::ostream& вывод, std::ostream& сообщения) {
    Редактор редактор;
    if (const int код = Открыть(редактор, п.Папка, сообщения)) return код;
    Вывод итог(вывод, п.Json);
    // The search first starts from the top, then continues from the item the model last stopped
    // on; `ТекЗапись` tells where each match is.
    Ответ ответ = редактор.ИскатьСНачала(п.Образец);
    bool найдена = false;
    while (ответ.Итог == Исход::Готово && ответ.Вывести) {
        найдена = true;
        const std::int16_t i = редактор.ТекЗапись();
        итог.Добавить(i, редактор.Записи()[static_cast<std::size_t>(i)], *ответ.Вывести);
        if (i >= редактор.ЧислоЗаписей() - 1) break; // "Это последняя запись" is no news here
        ответ = редактор.НайтиДалее(п.Образец);
    }
    итог.Закончить();
    // After the first match the model's "nothing found" only means "no more".
    if (!найдена || ответ.Итог != Исход::Готово) return Завершить(ответ, сообщения);
    return КодГотово;
}

int КомандаSet(const Параметры_& п, std::ostream& сообщения) {
    std::int64_t индекс = 0;
    if (const int код = РазобратьИндекс(п.Индекс, индекс, сообщения)) return код;
    Правка правка;
    правка.Название = п.Название;
    // The edits are parsed before any file is opened. "Доспех=7" gives that field's row and the
    // text "7". Text without '=' is reported as an unknown field under its whole text, and an
    // empty value after '=' is kept as an empty box.
    for (const auto& текст : п.Правки) {
        const auto равно = текст.find('=');
        const std::optional<int> строка =
            равно == std::string::npos ? std::nullopt : СтрокаПоля(std::string_view(текст).substr(0, равно));
        if (!строка) {
            сообщения << "Неизвестное поле: " << текст.substr(0, равно) << "\nДопустимые поля:";
            for (int r = 0; r < ЧислоПараметров; ++r) сообщения << ' ' << ИмяПоля(r);
            сообщения << "\nПравка пишется как ПОЛЕ=ЗНАЧЕНИЕ, например Доспех=7\n";
            return КодИспользование;
        }
        // emplace returns false when the row is already in the map, so the same field given twice
        // is a usage error.
        if (!правка.Значения.emplace(*строка, текст.substr(равно + 1)).second) {
            сообщения << "Поле " << ИмяПоля(*строка) << " указано дважды\n";
            return КодИспользование;
        }
    }

    Редактор редактор;
    if (const int код = Открыть(редактор, п.Папка, сообщения)) return код;
    std::optional<ВидВещи> вид;
    if (const int код = Показать(редактор, индекс, вид, сообщения)) return код;

    // The window lets no one type into a disabled box, nor past the length of the name field.
    for (const auto& [строка, текст] : правка.Значения) {
        // The rows are checked against the item as shown: a disabled or read-only box refuses the
        // whole edit before anything is written.
        const auto& поле = вид->Поля[static_cast<std::size_t>(строка)];
        if (!поле.Доступно || поле.ТолькоЧтение) {
            сообщения << "Поле " << ИмяПоля(строка) << " у этой вещи изменить нельзя\n";
            return КодОтказ;
        }
    }
    // Characters past the length of the name field would be dropped without a word.
    if (правка.Название) {
        // Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx). For
        // example "ab" followed by one two-byte Cyrillic letter counts 3.
        const auto знаков = std::count_if(правка.Название->begin(), правка.Название->end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        });
        if (знаков > вид->МаксДлинаНазвания) {
            сообщения << "Название длиннее поля в файле: не более " << вид->МаксДлинаНазвания << " знаков\n";
            return КодОтказ;
        }
    }
    // Writes the texts the boxes would hold after the edit, through the same write as the window's
    // button.
    return Завершить(редактор.Записать(ТекстыПослеПравки(*вид, правка)), сообщения);
}

} // namespace

int Выполнить(const std::vector<std::string>& аргументы, std::ostream& вывод, std::ostream& сообщения) {
    CLI::App app{"Редактор вещей сохраненной игры (items.000) из командной строки", "itemed-cli"};
    app.require_subcommand(1);
    // The same syntax everywhere: on Windows too "/games/save1" is a folder, not an option.
    app.allow_windows_style_options(false);
    app.set_help_all_flag("--help-all", "Справка по всем командам");

    Параметры_ п;
    auto* index = app.add_subcommand("index", "Открыть DIR/items.000 и вывести число найденных вещей");
    index->add_option("DIR", п.Папка, "Папка сохраненной игры")->required();

    auto* find = app.add_subcommand("find", "Вещи, в названии которых есть PATTERN (регистр не важен)");
    find->add_option("DIR", п.Папка, "Папка сохраненной игры")->required();
    find->add_option("PATTERN", п.Образец, "Часть названия")->required();
    find->add_flag("--json", п.Json, "Вывести массив JSON");

    auto* show = app.add_subcommand("show", "Одна вещь по ее индексу (с 0)");
    show->add_option("DIR", п.Папка, "Папка сохраненной игры")->required();
    show->add_option("INDEX", п.Индекс, "Индекс вещи, с 0")->required();
    show->add_flag("--json", п.Json, "Вывести массив JSON");

    auto* dump = app.add_subcommand("dump", "Все найденные вещи");
    dump->add_option("DIR", п.Папка, "Папка сохраненной игры")->required();
    dump->add_flag("--json", п.Json, "Вывести массив JSON");

    auto* set =
        app.add_subcommand("set", "Записать название и параметры вещи, как кнопка \"Записать параметры\"");
    set->add_option("DIR", п.Папка, "Папка сохраненной игры")->required();
    set->add_option("INDEX", п.Индекс, "Индекс вещи, с 0")->required();
    set->add_option("--name", п.Название, "Новое название (без него остается показанное)");
    std::string поля;
    for (int r = 0; r < ЧислоПараметров; ++r) поля += (r ? ", " : "") + std::string(ИмяПоля(r));
    set->add_option("FIELD=VALUE", п.Правки, "Новые значения полей: " + поля);

    try {
        // The parser reads "--name=" as "--name" and takes the next argument as the name; an
        // emptied name box (keep the stored name) is spelt so, so it is passed as its own argument.
        std::vector<std::string> обратно;
        // CLI11's parse of a moved vector expects the arguments in reverse order. Reading from the
        // back and pushing "" before "--name" therefore yields "--name", "" in forward order.
        for (auto а = аргументы.rbegin(); а != аргументы.rend(); ++а) {
            if (*а == "--name=") {
                обратно.emplace_back();
                обратно.emplace_back("--name");
            } else {
                обратно.push_back(*а);
            }
        }
        app.parse(std::move(обратно));
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help or the parse error; a 0 from it (a help request) ends as
        // success, anything else as a usage error.
        const int код = app.exit(e, вывод, сообщения);
        return код == 0 ? КодГотово : КодИспользование;
    }

    // require_subcommand(1) leaves exactly one subcommand parsed; the final return is reached only
    // if none of these five matched.
    if (index->parsed()) return КомандаIndex(п, вывод, сообщения);
    if (find->parsed()) return КомандаFind(п, вывод, сообщения);
    if (show->parsed()) return КомандаShow(п, вывод, сообщения);
    if (dump->parsed()) return КомандаDump(п, вывод, сообщения);
    if (set->parsed()) return КомандаSet(п, сообщения);
    return КодИспользование;
}

} // namespace itemed::cli
