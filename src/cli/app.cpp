// The parser of itemed-cli: every command registered in command_list.h, help texts and parse errors
// in Russian, arguments checked to be UTF-8 before anything is opened.
#include "command_list.h"
#include "itemed_version.h"
#include "parser.h"

#include <algorithm>
#include <ostream>
#include <sstream>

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

// Length of the UTF-8 sequence at `i`, or 0 when it is not one (overlong forms, surrogates and
// values past U+10FFFF included).
std::size_t ДлинаЗнака(std::string_view т, std::size_t i) {
    const auto б = [&](std::size_t k) { return static_cast<unsigned char>(т[k]); };
    const unsigned char c = б(i);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned char мин = 0x80, макс = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) мин = 0xA0;
        if (c == 0xED) макс = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) мин = 0x90;
        if (c == 0xF4) макс = 0x8F;
    } else
        return 0;
    if (i + n > т.size()) return 0;
    if (б(i + 1) < мин || б(i + 1) > макс) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if ((б(i + k) & 0xC0) != 0x80) return 0;
    return n;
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
        const auto знаков = std::count_if(слева.begin(), слева.end(),
                                          [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
        std::stringstream итог;
        CLI::detail::format_help(итог, слева, make_option_desc(опция),
                                 get_column_width() + слева.size() - static_cast<std::size_t>(знаков));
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

// The text after "prefix" in `что`, or empty.
std::string После(const std::string& что, std::string_view префикс) {
    const auto где = что.find(префикс);
    return где == std::string::npos ? std::string() : что.substr(где + префикс.size());
}

// CLI11 speaks English; its errors are told again in Russian, by kind.
std::string ПоРусски(const CLI::ParseError& e) {
    const std::string текст = e.what();
    if (dynamic_cast<const CLI::RequiredError*>(&e)) {
        if (текст.starts_with("A subcommand")) return "Не указана команда";
        const auto конец = текст.find(" is required");
        if (конец != std::string::npos) return "Не указан обязательный аргумент " + текст.substr(0, конец);
        return "Не указаны обязательные аргументы";
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
        std::string лишнее = После(текст, "not expected: ");
        return "Неизвестная команда или лишние аргументы: " + лишнее;
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
        const auto двоеточие = текст.find(':');
        if (двоеточие != std::string::npos && текст.starts_with("-"))
            return "У аргумента " + текст.substr(0, двоеточие) + " не хватает значения";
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

}  // namespace

std::string_view Версия() { return "itemed-cli " ITEMED_VERSION; }

std::unique_ptr<Разбор> СоздатьРазбор() {
    auto разбор = std::make_unique<Разбор>();
    разбор->Приложение.description("Редактор вещей сохраненной игры (items.000) из командной строки");
    разбор->Приложение.name("itemed-cli");
    CLI::App& приложение = разбор->Приложение;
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

    разбор->Команды = ВсеКоманды();
    for (const auto& к : разбор->Команды) {
        CLI::App* подкоманда = к->Описать(приложение)->group("Команды");
        // Each subcommand made its help flags before it took the group of options: made anew here.
        подкоманда->set_help_flag("-h,--help", "Показать эту справку и выйти");
        подкоманда->set_help_all_flag();
        разбор->Подкоманды.push_back(подкоманда);
    }
    return разбор;
}

int Выполнить(const std::vector<std::string>& аргументы, Писатель& вывод, Писатель& сообщения) {
    // An argument in another encoding would be misread (a field unknown, a name mangled, a search
    // finding nothing): it is refused before any file is opened.
    for (const auto& а : аргументы) {
        if (const auto показ = НеUtf8(а)) {
            Сообщить(сообщения, "Аргумент не в кодировке UTF-8: " + *показ +
                                    "\nЗапустите программу в локали UTF-8 (например, LANG=ru_RU.UTF-8).");
            return КодИспользование;
        }
    }

    const auto разбор = СоздатьРазбор();
    CLI::App& приложение = разбор->Приложение;
    const auto& команды = разбор->Команды;
    const auto& разборы = разбор->Подкоманды;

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
        return Справка(приложение.help(), вывод);
    } catch (const CLI::CallForAllHelp&) {
        return Справка(приложение.help("", CLI::AppFormatMode::All), вывод);
    } catch (const CLI::CallForVersion&) {
        return Справка(std::string(Версия()), вывод);
    } catch (const CLI::ParseError& e) {
        std::string справка = "itemed-cli --help";
        for (const auto* разбор : разборы)
            if (разбор->parsed()) справка = "itemed-cli " + разбор->get_name() + " --help";
        std::string текст = ПоРусски(e);
        // An unknown command leaves the parser without a command, which it reports so.
        if (dynamic_cast<const CLI::RequiredError*>(&e) && !аргументы.empty() && !аргументы[0].starts_with("-") &&
            справка == "itemed-cli --help")
            текст = "Неизвестная команда: " + ДляСтроки(аргументы[0]);
        Сообщить(сообщения, текст + "\nСправка: " + справка);
        return КодИспользование;
    }

    Среда среда{вывод, сообщения};
    for (std::size_t i = 0; i < команды.size(); ++i)
        if (разборы[i]->parsed()) return команды[i]->Выполнить(среда);
    return КодИспользование;
}

int Выполнить(const std::vector<std::string>& аргументы, std::ostream& вывод, std::ostream& сообщения) {
    ПисательПотока данные(вывод), текст(сообщения);
    const int код = Выполнить(аргументы, данные, текст);
    данные.Сбросить();
    return код;
}

}  // namespace itemed::cli
