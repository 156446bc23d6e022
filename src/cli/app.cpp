// The parser of itemed-cli: every command registered in command_list.h, help texts and parse errors
// in Russian, arguments checked to be UTF-8 before anything is opened.
#include "command.h"
#include "command_list.h"
#include "itemed_version.h"
#include "output.h"
#include "parser.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace itemed::cli {

#define ITEMED_CLI_ОБЪЯВИТЬ(имя) std::unique_ptr<Команда> Команда##имя();
ITEMED_CLI_КОМАНДЫ(ITEMED_CLI_ОБЪЯВИТЬ)
#undef ITEMED_CLI_ОБЪЯВИТЬ

namespace {

std::vector<std::unique_ptr<Команда>> ВсеКоманды() {
    std::vector<std::unique_ptr<Команда>> итог;
#define ITEMED_CLI_СОЗДАТЬ(имя) итог.push_back(Команда##имя());
    ITEMED_CLI_КОМАНДЫ(ITEMED_CLI_СОЗДАТЬ)
#undef ITEMED_CLI_СОЗДАТЬ
    return итог;
}

// The argument with every byte that is not part of a UTF-8 character shown as \xHH.
std::optional<std::string> НеUtf8(std::string_view т) {
    std::string показ;
    bool плохой = false;
    for (std::size_t i = 0; i < т.size();) {
        const std::size_t n = ДлинаЗнака(т, i);
        if (n == 0) {
            static constexpr char цифры[] = "0123456789ABCDEF";
            const auto c = static_cast<unsigned char>(т[i]);
            показ += "\\x";
            показ += цифры[c >> 4];
            показ += цифры[c & 0xF];
            плохой = true;
            ++i;
        } else {
            показ += ДляСтроки(т.substr(i, n));
            i += n;
        }
    }
    if (!плохой) return std::nullopt;
    return показ;
}

// CLI11 pads the left column by bytes; a Cyrillic label would push its description out of line.
class ФорматПоЗнакам final : public CLI::Formatter {
public:
    std::string make_option(const CLI::Option* опция, bool позиционный) const override {
        const std::string слева = make_option_name(опция, позиционный) + make_option_opts(опция);
        std::stringstream итог;
        CLI::detail::format_help(итог, слева, make_option_desc(опция),
                                 get_column_width() + слева.size() - ЗнаковUtf8(слева));
        return итог.str();
    }
};

std::shared_ptr<CLI::Formatter> РусскийФормат() {
    auto формат = std::make_shared<ФорматПоЗнакам>();
    формат->label("Usage", "Запуск");
    формат->label("OPTIONS", "ПАРАМЕТРЫ");
    формат->label("SUBCOMMAND", "КОМАНДА");
    формат->label("SUBCOMMANDS", "КОМАНДЫ");
    формат->label("Positionals", "Аргументы");
    формат->label("REQUIRED", "(обязательно)");
    формат->label("Env", "Переменная");
    формат->label("Needs", "Требует");
    формат->label("Excludes", "Исключает");
    формат->column_width(34);
    return формат;
}

// The first required option or argument of `разбор` that was not given, in the order in which the
// parser checks them, or none.
const CLI::Option* НетОбязательного(const CLI::App& разбор) {
    for (const CLI::Option* опция : разбор.get_options())
        if (опция->get_required() && опция->count() == 0) return опция;
    return nullptr;
}

// The arguments the parser could not place, as it reports them: those of the first command, the
// program's own first, that kept any, last one first.
std::string Лишние(const CLI::App& приложение) {
    std::vector<const CLI::App*> команды{&приложение};
    for (const CLI::App* разбор : приложение.get_subcommands()) команды.push_back(разбор);
    for (const CLI::App* команда : команды) {
        const std::vector<std::string> лишние = команда->remaining(false);
        if (!лишние.empty()) return CLI::detail::rjoin(лишние, " ");
    }
    return {};
}

// The parser's errors in Russian, told from what the parser knows (the kind of error, the command it
// parsed and the state of its options), never from its English texts. `разбор` is the command
// parsed, if any; `аргументы` what the parser was given.
std::string ПоРусски(const CLI::ParseError& e, const CLI::App& приложение, const CLI::App* разбор,
                     const std::vector<std::string>& аргументы) {
    if (dynamic_cast<const CLI::RequiredError*>(&e)) {
        if (!разбор) {
            // An unknown command leaves the parser without a command, which it reports so.
            if (!аргументы.empty() && !аргументы[0].starts_with("-"))
                return "Неизвестная команда: " + ДляСтроки(аргументы[0]);
            return "Не указана команда";
        }
        if (const CLI::Option* опция = НетОбязательного(*разбор))
            return "Не указан обязательный аргумент " + опция->get_name();
        return "Не указаны обязательные аргументы";
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&e))
        return "Неизвестная команда или лишние аргументы: " + Лишние(приложение);
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
        // An option short of its value can only be the last argument: the parser takes any
        // argument after it as its value.
        if (разбор && !аргументы.empty() && аргументы.back().starts_with("-"))
            if (const CLI::Option* опция = разбор->get_option_no_throw(аргументы.back()))
                return "У аргумента " + опция->get_name() + " не хватает значения";
        return "Неверное число значений у аргумента";
    }
    if (dynamic_cast<const CLI::ConversionError*>(&e) || dynamic_cast<const CLI::ValidationError*>(&e))
        return "Недопустимое значение аргумента";
    return "Ошибка в аргументах командной строки";
}

int Справка(std::string текст, Писатель& вывод) {
    if (!текст.ends_with('\n')) текст += '\n';
    вывод.Записать(текст);
    вывод.Сбросить();
    return КодГотово;
}

// The first argument that is not UTF-8, spelt for a message, if any.
std::optional<std::string> АргументНеUtf8(const std::vector<std::string>& аргументы) {
    for (const auto& а : аргументы)
        if (const auto показ = НеUtf8(а)) return показ;
    return std::nullopt;
}

constexpr const char* Назначение = "Редактор вещей сохраненной игры (items.000) из командной строки";

// The parser of the program in Russian, with every command of `команды` as a subcommand (in
// `разборы`, in the same order).
void Описать(CLI::App& приложение, const std::vector<std::unique_ptr<Команда>>& команды,
             std::vector<CLI::App*>& разборы) {
    приложение.formatter(РусскийФормат());
    приложение.option_defaults()->group("Параметры");
    приложение.set_help_flag("-h,--help", "Показать эту справку и выйти");
    приложение.set_help_all_flag("--help-all", "Справка по всем командам");
    приложение.set_version_flag("--version", std::string(Версия()), "Показать версию и выйти");
    приложение.require_subcommand(1);
    // The same syntax everywhere: on Windows too "/games/save1" is a folder, not an option.
    приложение.allow_windows_style_options(false);
    std::string коды = "Коды выхода:";
    for (const auto& [код, смысл] : КодыВыхода)
        коды += (код ? ", " : " ") + std::to_string(код) + " " + std::string(смысл);
    приложение.footer(коды + ".");
    for (const auto& к : команды) {
        CLI::App* разбор = к->Описать(приложение)->group("Команды");
        // Each subcommand made its help flags before it took the group of options: made anew here.
        разбор->set_help_flag("-h,--help", "Показать эту справку и выйти");
        разбор->set_help_all_flag();
        разборы.push_back(разбор);
    }
}

// What the parser made of the arguments: the command chosen (its place in the list), or the help
// asked for, or a usage error with where to find help.
struct ИтогРазбора {
    std::optional<std::size_t> Команда;
    std::string Справка;
    std::string Ошибка;
};

ИтогРазбора Разобрать(const std::vector<std::string>& аргументы, Разбор& парсер) {
    CLI::App& приложение = парсер.Приложение;
    const std::vector<CLI::App*>& разборы = парсер.Подкоманды;
    ИтогРазбора итог;
    try {
        // The parser reads "--name=" as "--name" and takes the next argument as the name; an
        // emptied name box (keep the stored name) is spelt so, so it is passed as its own argument.
        std::vector<std::string> обратно;
        for (auto а = аргументы.rbegin(); а != аргументы.rend(); ++а) {
            if (*а == "--name=") {
                обратно.emplace_back();
                обратно.emplace_back("--name");
            } else {
                обратно.push_back(*а);
            }
        }
        приложение.parse(std::move(обратно));
    } catch (const CLI::CallForHelp&) {
        итог.Справка = приложение.help();
        return итог;
    } catch (const CLI::CallForAllHelp&) {
        итог.Справка = приложение.help("", CLI::AppFormatMode::All);
        return итог;
    } catch (const CLI::CallForVersion&) {
        итог.Справка = std::string(Версия());
        return итог;
    } catch (const CLI::ParseError& e) {
        const CLI::App* разбор = nullptr;
        for (const auto* р : разборы)
            if (р->parsed()) разбор = р;
        const std::string справка = разбор ? "itemed-cli " + разбор->get_name() + " --help" : "itemed-cli --help";
        итог.Ошибка = ПоРусски(e, приложение, разбор, аргументы) + "\nСправка: " + справка;
        return итог;
    }
    for (std::size_t i = 0; i < разборы.size(); ++i)
        if (разборы[i]->parsed()) итог.Команда = i;
    return итог;
}

}  // namespace

std::string_view Версия() { return "itemed-cli " ITEMED_VERSION; }

std::unique_ptr<Разбор> СоздатьРазбор() {
    auto разбор = std::make_unique<Разбор>();
    разбор->Приложение.description(Назначение);
    разбор->Приложение.name("itemed-cli");
    разбор->Команды = ВсеКоманды();
    Описать(разбор->Приложение, разбор->Команды, разбор->Подкоманды);
    return разбор;
}

int Выполнить(const std::vector<std::string>& аргументы, Писатель& вывод, Писатель& сообщения) {
    // An argument in another encoding would be misread (a field unknown, a name mangled, a search
    // finding nothing): it is refused before any file is opened.
    if (const auto показ = АргументНеUtf8(аргументы)) {
        Сообщить(сообщения, "Аргумент не в кодировке UTF-8: " + *показ +
                                "\nЗапустите программу в локали UTF-8 (например, LANG=ru_RU.UTF-8).");
        return КодИспользование;
    }
    const auto парсер = СоздатьРазбор();
    const ИтогРазбора итог = Разобрать(аргументы, *парсер);
    if (!итог.Справка.empty()) return Справка(итог.Справка, вывод);
    if (!итог.Команда) {
        if (!итог.Ошибка.empty()) Сообщить(сообщения, итог.Ошибка);
        return КодИспользование;
    }
    Среда среда{вывод, сообщения};
    return парсер->Команды[*итог.Команда]->Выполнить(среда);
}

int Выполнить(const std::vector<std::string>& аргументы, std::ostream& вывод, std::ostream& сообщения) {
    ПисательПотока данные(вывод), текст(сообщения);
    const int код = Выполнить(аргументы, данные, текст);
    данные.Сбросить();
    return код;
}

}  // namespace itemed::cli
