// Writes the manual page of itemed-cli, or its completion for bash, zsh or fish, from the program's own
// parser: every command with its arguments, options and help texts as `itemed-cli --help` shows them.
//
//   itemed-cli-reference man|bash|zsh|fish VERSION DATE OUT
#include "output.h"
#include "parser.h"

#include <file/record.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace itemed::cli;

// What a shell offers for a positional argument.
enum class Вид { Папка, Файл, Поле, Ничего };

// One argument or option as the help shows it. Повтор means more than one value is accepted, and
// ЧтоДополнять is set only for positional arguments.
struct Аргумент {
    std::string Имя;       // "DIR", "--name"
    std::string Короткое;  // "-h" or empty
    std::string Значение;  // the value's name of an option that takes one ("НАЗВАНИЕ"), else empty
    std::string Описание;
    bool Обязателен = false;
    bool Повтор = false;
    Вид ЧтоДополнять = Вид::Ничего;
};

struct Подкоманда {
    std::string Имя;
    std::string Описание;
    std::vector<Аргумент> Позиционные;
    std::vector<Аргумент> Параметры;
};

// Positional arguments by the names the commands give them: folders, files, FIELD=VALUE, or nothing
// to offer (an index, a pattern). A name not known here completes as a file, as a shell does anyway.
Вид ВидПоИмени(const std::string& имя) {
    // Any name ending in "DIR" counts as a folder, so "SAVEDIR" does too; "ROOT" is the only other
    // folder name.
    if (имя == "DIR" || имя == "ROOT" || имя.ends_with("DIR")) return Вид::Папка;
    if (имя == "FIELD=VALUE") return Вид::Поле;
    if (имя == "INDEX" || имя == "PATTERN") return Вид::Ничего;
    return Вид::Файл;
}

// Walks the CLI11 options of one command in their declared order. With позиционные set, it keeps
// only options that have no -/-- names; otherwise it keeps the named options together with their
// help texts.
std::vector<Аргумент> Аргументы(const CLI::App& команда, bool позиционные) {
    std::vector<Аргумент> итог;
    for (const CLI::Option* о : команда.get_options()) {
        if (о->get_positional() != позиционные || (позиционные && о->nonpositional())) continue;
        Аргумент а;
        а.Описание = о->get_description();
        а.Обязателен = о->get_required();
        // An option taking a vector, for example, expects more than one item, so it shows as
        // repeatable.
        а.Повтор = о->get_items_expected_max() > 1;
        if (позиционные) {
            // The positional name alone, without dashes or the option's other names.
            а.Имя = о->get_name(true, false);
            а.ЧтоДополнять = ВидПоИмени(а.Имя);
        } else {
            // Keeps the first long and the first short name. When there is no long name, the swap
            // moves the short one into Имя and leaves Короткое empty, so Имя is filled whenever
            // the option has any name.
            if (!о->get_lnames().empty()) а.Имя = "--" + о->get_lnames().front();
            if (!о->get_snames().empty()) а.Короткое = "-" + о->get_snames().front();
            if (а.Имя.empty()) std::swap(а.Имя, а.Короткое);
            // As the help shows it: a flag has no value name (CLI11 gives flags a type size too).
            if (о->get_type_size() != 0) а.Значение = о->get_type_name();
        }
        итог.push_back(std::move(а));
    }
    return итог;
}

struct Описание {
    std::string Имя;
    std::string Назначение;
    std::vector<Аргумент> Параметры;  // of the program itself: --help, --help-all, --version
    std::vector<Подкоманда> Команды;
};

// Collects the program's own options, then each subcommand in the order Разбор.Подкоманды holds
// them, each with its positional arguments and its options.
Описание Описать(const Разбор& разбор) {
    Описание итог;
    итог.Имя = разбор.Приложение.get_name();
    итог.Назначение = разбор.Приложение.get_description();
    итог.Параметры = Аргументы(разбор.Приложение, false);
    for (const CLI::App* п : разбор.Подкоманды)
        итог.Команды.push_back({п->get_name(), п->get_description(), Аргументы(*п, true), Аргументы(*п, false)});
    return итог;
}

// The key of every parameter index from 0 to ЧислоПараметров - 1; these are the names that the
// FIELD=VALUE completion offers.
std::vector<std::string> ИменаПолей() {
    std::vector<std::string> итог;
    for (int r = 0; r < itemed::ЧислоПараметров; ++r) итог.emplace_back(КлючПоля(r));
    return итог;
}

// ---- Manual page ---------------------------------------------------------------------------------

// Text for roff: backslashes and minus signs spelt out, no line taken for a request.
std::string Roff(const std::string& текст) {
    // A backslash becomes \e and a minus becomes \-, so roff prints them as typed. A leading "."
    // or "'" gets the zero-width \& in front, so ".x" turns into "\&.x" and is not read as a
    // request.
    std::string итог;
    for (char c : текст) {
        if (c == '\\')
            итог += "\\e";
        else if (c == '-')
            итог += "\\-";
        else
            итог += c;
    }
    if (итог.starts_with('.') || итог.starts_with('\'')) итог.insert(0, "\\&");
    return итог;
}

std::string СинтаксисПараметра(const Аргумент& а) {
    // The name is bold and the value italic, so "--name" with "НАЗВАНИЕ" gives "\fB\-\-name\fR
    // \fIНАЗВАНИЕ\fR".
    std::string итог = "\\fB" + Roff(а.Имя) + "\\fR";
    if (!а.Значение.empty()) итог += " \\fI" + Roff(а.Значение) + "\\fR";
    return итог;
}

std::string СинтаксисПозиционного(const Аргумент& а) {
    // The name is italic and gets "..." when repeatable; an optional one is bracketed, so an
    // optional repeated FILE gives "[\fIFILE\fR...]".
    std::string итог = "\\fI" + Roff(а.Имя) + "\\fR";
    if (а.Повтор) итог += "...";
    return а.Обязателен ? итог : "[" + итог + "]";
}

// The .TH line takes the date and version from the command line. Fixed sections follow, with the
// command, option and exit code sections generated from the parser.
std::string Man(const Описание& о, const std::string& версия, const std::string& дата) {
    std::ostringstream m;
    m << ".\\\" Made by itemed-cli-reference from the parser of itemed-cli.\n"
      << ".TH ITEMED\\-CLI 1 \"" << дата << "\" \"itemed " << версия << "\" \"Команды пользователя\"\n"
      << ".SH ИМЯ\n"
      << "itemed\\-cli \\- " << Roff(о.Назначение) << "\n"
      << ".SH СИНТАКСИС\n"
      << ".B itemed\\-cli\n.I КОМАНДА\n.RI [ АРГУМЕНТЫ ]\n.br\n"
      << ".B itemed\\-cli\n.RB [ \\-\\-help | \\-\\-help\\-all | \\-\\-version ]\n"
      << ".SH ОПИСАНИЕ\n"
      << "\\fBitemed\\-cli\\fR работает с файлом вещей сохраненной игры \\fIitems.000\\fR так же, как окно\n"
      << ".BR itemed (1):\n"
      << "тот же поиск, тот же показ, те же проверки и та же запись в те же байты файла;\n"
      << "длина файла не меняется, других файлов сохранения программа не трогает.\n"
      << ".PP\n"
      << "Данные выводятся в стандартный вывод, сообщения (по-русски) \\(em в стандартный поток ошибок.\n"
      << "\\fIDIR\\fR \\(em папка сохраненной игры или путь к ее \\fIitems.000\\fR (имя файла\n"
      << "в любом регистре букв). \\fIINDEX\\fR \\(em номер вещи в файле, с 0, как его выводит столбец index.\n"
      << "Аргументы должны быть в кодировке UTF\\-8.\n"
      << ".PP\n"
      << "В выводе через табуляцию управляющие знаки и байты не в UTF\\-8 в названиях и путях\n"
      << "записываются как \\fB\\e\\fR\\fIxHH\\fR (\\fB\\et\\fR, \\fB\\en\\fR, \\fB\\er\\fR, \\fB\\e\\e\\fR);\n"
      << "с \\fB\\-\\-json\\fR вывод \\(em массив JSON.\n";

    m << ".SH КОМАНДЫ\n";
    for (const auto& к : о.Команды) {
        // Each command gets a subsection: a synopsis line with its positionals and then its
        // bracketed options, followed by one .TP entry per argument. "--help" is left out of both
        // and mentioned once after the loop.
        m << ".SS \"" << Roff(к.Имя) << "\"\n";
        m << "\\fBitemed\\-cli " << Roff(к.Имя) << "\\fR";
        for (const auto& п : к.Позиционные) m << " " << СинтаксисПозиционного(п);
        for (const auto& п : к.Параметры)
            if (п.Имя != "--help") m << " [" << СинтаксисПараметра(п) << "]";
        m << "\n.PP\n" << Roff(к.Описание) << "\n";
        for (const auto& п : к.Позиционные)
            m << ".TP\n" << СинтаксисПозиционного(п) << "\n" << Roff(п.Описание) << "\n";
        for (const auto& п : к.Параметры) {
            if (п.Имя == "--help") continue;
            m << ".TP\n" << СинтаксисПараметра(п) << "\n" << Roff(п.Описание) << "\n";
        }
    }
    m << ".PP\nУ каждой команды есть \\fB\\-h\\fR, \\fB\\-\\-help\\fR: справка по ней.\n";

    m << ".SH ПАРАМЕТРЫ\n";
    // Program options are listed as "-h, --help" when a short name exists.
    for (const auto& п : о.Параметры) {
        m << ".TP\n";
        if (!п.Короткое.empty()) m << "\\fB" << Roff(п.Короткое) << "\\fR, ";
        m << СинтаксисПараметра(п) << "\n" << Roff(п.Описание) << "\n";
    }

    m << ".SH \"КОДЫ ВЫХОДА\"\n";
    // One entry per exit code from КодыВыхода, each with its meaning escaped for roff.
    for (const auto& [код, смысл] : КодыВыхода) m << ".TP\n.B " << код << "\n" << Roff(std::string(смысл)) << "\n";

    m << ".SH \"РЕЗЕРВНЫЕ КОПИИ\"\n"
      << "Окно копий не делает. Командная строка делает их по просьбе: \\fBbackup\\fR, \\fBset \\-\\-backup\\fR\n"
      << "и \\fBrestore\\fR (перед восстановлением копируется текущий файл, так что восстановление\n"
      << "можно отменить). Копии лежат в\n"
      << ".IR $XDG_STATE_HOME /itemed/backups/\n"
      << "(по умолчанию \\fI~/.local/state/itemed/backups/\\fR; в Windows \\(em\n"
      << "\\fI%LOCALAPPDATA%\\eitemed\\ebackups\\e\\fR), в хранилище своей папки сохранения: имя папки\n"
      << "(не длиннее 200 байт) и первые 128 бит SHA\\-256 ее полного пути. Хранилище помнит полный путь\n"
      << "папки в своем файле \\fIfolder\\fR; хранилище другой папки отвергается (код 4).\n"
      << "Копия называется \\fIitems.000.\\fR<время UTC без двоеточий>, например\n"
      << "\\fIitems.000.20261213T004512.123456Z\\fR; пишется под временным именем, сбрасывается на диск\n"
      << "и переименовывается. Если последняя копия уже содержит те же байты, новая не делается.\n"
      << "Хранятся 20 последних копий и та, из которой идет восстановление.\n"
      << ".PP\n"
      << "\\fBrestore\\fR перед записью проверяет, что \\fIitems.000\\fR \\(em тот же файл (не заменен,\n"
      << "тот же размер и время) и все еще содержит байты только что сделанной копии; если игра\n"
      << "сохранилась в это время, ничего не пишется (код 4). Пишутся только отличающиеся байты,\n"
      << "длина файла не меняется. Копия другой длины отвергается (код 5); копия не из хранилища\n"
      << "этой папки \\(em тоже (код 5), если не указан \\fB\\-\\-force\\fR.\n"
      << "В папку сохранения программа ничего, кроме \\fIitems.000\\fR, не пишет.\n";

    m << ".SH ОКРУЖЕНИЕ\n"
      << ".TP\n.B XDG_STATE_HOME\n"
      << "Где хранить резервные копии; путь не абсолютный не учитывается.\n"
      << ".SH ПРИМЕРЫ\n"
      << ".nf\n"
      << "itemed\\-cli index ~/saves/save1\n"
      << "itemed\\-cli find ~/saves/save1 \\(aqмеч\\(aq\n"
      << "itemed\\-cli set ~/saves/save1 1 \\-\\-name \\(aqМеч Тьмы\\(aq МинУрон=7 МаксУрон=15 \\-\\-backup\n"
      << "itemed\\-cli restore ~/saves/save1\n"
      << ".fi\n"
      << ".SH \"СМ. ТАКЖЕ\"\n"
      << ".BR itemed (1)\n";
    return m.str();
}

// ---- Completions ---------------------------------------------------------------------------------

// A word inside single quotes of a shell.
std::string Кавычки(const std::string& текст) {
    std::string итог = "'";
    // Each single quote closes the quoted word, adds an escaped quote and reopens it, so it's
    // becomes 'it'\''s'.
    for (char c : текст) итог += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return итог + "'";
}

// The generated function takes the first word after the program that does not start with "-" as
// the command. Before a command is typed it offers the command names and the program options. For
// each command a case branch sets three lists: options, valued (the options that take a value) and
// kinds (one word per positional argument).
std::string Bash(const Описание& о) {
    std::ostringstream b;
    b << "# bash completion for itemed-cli; made by itemed-cli-reference from the program's parser.\n"
      << "_itemed_cli() {\n"
      << "    local cur prev words cword\n"
      << "    _init_completion || return\n"
      << "    local command='' i\n"
      << "    for ((i = 1; i < cword; i++)); do\n"
      << "        [[ ${words[i]} != -* ]] && { command=${words[i]}; break; }\n"
      << "    done\n"
      << "    if [[ -z $command ]]; then\n"
      << "        COMPREPLY=($(compgen -W '";
    for (const auto& к : о.Команды) b << к.Имя << " ";
    // Both the long and the short names of program options are offered.
    for (const auto& п : о.Параметры) b << п.Имя << " " << (п.Короткое.empty() ? "" : п.Короткое + " ");
    b << "' -- \"$cur\"))\n"
      << "        return\n"
      << "    fi\n"
      << "    local options='' valued='' kinds=''\n"
      << "    case $command in\n";
    for (const auto& к : о.Команды) {
        b << "    " << к.Имя << ")\n        options='";
        std::string через;
        for (const auto& п : к.Параметры) {
            b << через << п.Имя << (п.Короткое.empty() ? "" : " " + п.Короткое);
            через = " ";
        }
        b << "'\n        valued='";
        через.clear();
        for (const auto& п : к.Параметры)
            if (!п.Значение.empty()) {
                b << через << п.Имя;
                через = " ";
            }
        b << "'\n        kinds='";
        через.clear();
        for (const auto& п : к.Позиционные) {
            // These words must match the case labels in the script below: dir, file, field and
            // none. A "+" marks the repeatable last argument.
            const char* вид = п.ЧтоДополнять == Вид::Папка  ? "dir"
                              : п.ЧтоДополнять == Вид::Файл ? "file"
                              : п.ЧтоДополнять == Вид::Поле ? "field"
                                                            : "none";
            b << через << вид << (п.Повтор ? "+" : "");
            через = " ";
        }
        b << "'\n        ;;\n";
    }
    // After the command, a word starting with "-" completes from the options. After a valued
    // option nothing is offered, because its value is free text. Otherwise n counts the
    // positionals typed so far, skipping options and their values. For example, with kinds "dir
    // field+" and two positionals already typed, list[2] is empty, so the repeatable "field+" is
    // used.
    b << "    *) return ;;\n"
      << "    esac\n"
      << "    if [[ $cur == -* ]]; then\n"
      << "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
      << "        return\n"
      << "    fi\n"
      << "    [[ \" $valued \" == *\" $prev \"* ]] && return\n"
      << "    # Which positional argument this is: the words after the command that are neither options\n"
      << "    # nor their values.\n"
      << "    local n=0 word\n"
      << "    for ((i = i + 1; i < cword; i++)); do\n"
      << "        word=${words[i]}\n"
      << "        if [[ $word == -* ]]; then\n"
      << "            [[ \" $valued \" == *\" $word \"* ]] && ((i++))\n"
      << "            continue\n"
      << "        fi\n"
      << "        ((n++))\n"
      << "    done\n"
      << "    local -a list=($kinds)\n"
      << "    local kind=${list[n]:-}\n"
      << "    [[ -z $kind && ${list[-1]:-} == *+ ]] && kind=${list[-1]}\n"
      << "    case ${kind%+} in\n"
      << "    dir) _filedir -d ;;\n"
      << "    file) _filedir ;;\n"
      << "    field)\n"
      << "        compopt -o nospace\n"
      << "        COMPREPLY=($(compgen -W '";
    // Each field name gets "=" appended, and nospace keeps the cursor right after it for the
    // value.
    for (const auto& поле : ИменаПолей()) b << поле << "= ";
    b << "' -- \"$cur\"))\n"
      << "        ;;\n"
      << "    esac\n"
      << "}\n"
      << "complete -F _itemed_cli itemed-cli\n";
    return b.str();
}

// A description inside a zsh _arguments option entry: no unescaped brackets or colons.
std::string ZshТекст(const std::string& текст) {
    std::string итог;
    for (char c : текст) {
        if (c == '[' || c == ']' || c == ':' || c == '\\') итог += '\\';
        итог += c;
    }
    return итог;
}

std::string ZshДействие(Вид вид) {
    switch (вид) {
    case Вид::Папка: return "_files -/";
    case Вид::Файл: return "_files";
    // Lists the keys as "(A= B= )" and then turns the final space into ")", giving "(A= B=)".
    case Вид::Поле: {
        std::string итог = "(";
        for (const auto& поле : ИменаПолей()) итог += поле + "= ";
        итог.back() = ')';
        return итог;
    }
    // In _arguments an action of a single space shows the message but offers no completions.
    case Вид::Ничего: return " ";
    }
    // Reached only for a value outside the enum.
    return " ";
}

// Program options carry '(- *)', so each one excludes all other options and arguments. The states
// "command" and "args" then pick between the command list and a nested _arguments call for the
// chosen command, keyed by $line[1].
std::string Zsh(const Описание& о) {
    std::ostringstream z;
    z << "#compdef itemed-cli\n"
      << "# zsh completion for itemed-cli; made by itemed-cli-reference from the program's parser.\n\n"
      << "_itemed-cli() {\n"
      << "    local curcontext=$curcontext state line\n"
      << "    typeset -A opt_args\n"
      << "    _arguments -C \\\n";
    for (const auto& п : о.Параметры) {
        // The braced form {-h,--help} expands in zsh to one spec for each name.
        const std::string имена = п.Короткое.empty() ? п.Имя : "{" + п.Короткое + "," + п.Имя + "}";
        z << "        '(- *)'" << имена << Кавычки("[" + ZshТекст(п.Описание) + "]") << " \\\n";
    }
    z << "        '1:команда:->command' \\\n"
      << "        '*::аргумент:->args'\n"
      << "    case $state in\n"
      << "    command)\n"
      << "        local -a commands=(\n";
    for (const auto& к : о.Команды) z << "            " << Кавычки(к.Имя + ":" + к.Описание) << "\n";
    z << "        )\n"
      << "        _describe -t commands команда commands\n"
      << "        ;;\n"
      << "    args)\n"
      << "        case $line[1] in\n";
    for (const auto& к : о.Команды) {
        z << "        " << к.Имя << ")\n            _arguments";
        for (const auto& п : к.Параметры) {
            const std::string имена = п.Короткое.empty() ? п.Имя : "{" + п.Короткое + "," + п.Имя + "}";
            // The exclusion list keeps zsh from offering the short form after the long one, and
            // the reverse.
            const std::string исключает = п.Короткое.empty() ? "" : "'(" + п.Короткое + " " + п.Имя + ")'";
            std::string спец = "[" + ZshТекст(п.Описание) + "]";
            // An option with a value gets ":VALUE: ", a message and an empty action.
            if (!п.Значение.empty()) спец += ":" + ZshТекст(п.Значение) + ": ";
            z << " \\\n                " << исключает << имена << Кавычки(спец);
        }
        int номер = 1;
        for (const auto& п : к.Позиционные) {
            // A repeatable positional takes "*" for all remaining words and does not use up a
            // number; the others are numbered from 1.
            const std::string место = п.Повтор ? "*" : std::to_string(номер++);
            z << " \\\n                "
              << Кавычки(место + ":" + ZshТекст(п.Имя) + ":" + ZshДействие(п.ЧтоДополнять));
        }
        z << "\n            ;;\n";
    }
    z << "        esac\n"
      << "        ;;\n"
      << "    esac\n"
      << "}\n\n"
      << "_itemed-cli \"$@\"\n";
    return z.str();
}

std::string Fish(const Описание& о) {
    std::ostringstream f;
    f << "# fish completion for itemed-cli; made by itemed-cli-reference from the program's parser.\n"
      << "complete -c itemed-cli -f\n";
    std::string все;
    for (const auto& к : о.Команды) все += (все.empty() ? "" : " ") + к.Имя;
    for (const auto& п : о.Параметры) {
        // substr(2) drops "--" and substr(1) drops "-", as -l and -s take bare names.
        f << "complete -c itemed-cli -n __fish_use_subcommand -l " << п.Имя.substr(2);
        if (!п.Короткое.empty()) f << " -s " << п.Короткое.substr(1);
        f << " -d " << Кавычки(п.Описание) << "\n";
    }
    for (const auto& к : о.Команды)
        f << "complete -c itemed-cli -n __fish_use_subcommand -a " << к.Имя << " -d " << Кавычки(к.Описание)
          << "\n";
    for (const auto& к : о.Команды) {
        const std::string когда = Кавычки("__fish_seen_subcommand_from " + к.Имя);
        for (const auto& п : к.Параметры) {
            f << "complete -c itemed-cli -n " << когда << " -l " << п.Имя.substr(2);
            if (!п.Короткое.empty()) f << " -s " << п.Короткое.substr(1);
            // -x marks an option that takes a value and offers no files for it.
            if (!п.Значение.empty()) f << " -x";
            f << " -d " << Кавычки(п.Описание) << "\n";
        }
        // fish places no argument by its position: a command offers what any of its arguments takes.
        bool папка = false, файл = false, поле = false;
        for (const auto& п : к.Позиционные) {
            папка |= п.ЧтоДополнять == Вид::Папка;
            файл |= п.ЧтоДополнять == Вид::Файл;
            поле |= п.ЧтоДополнять == Вид::Поле;
        }
        // When a command has both file and folder arguments, file completion wins.
        if (файл)
            f << "complete -c itemed-cli -n " << когда << " -F\n";
        else if (папка)
            f << "complete -c itemed-cli -n " << когда << " -a '(__fish_complete_directories)'\n";
        if (поле) {
            f << "complete -c itemed-cli -n " << когда << " -a '";
            std::string через;
            for (const auto& имя : ИменаПолей()) {
                f << через << имя << "=";
                через = " ";
            }
            f << "'\n";
        }
    }
    return f.str();
}

}  // namespace

// Returns 2 on wrong usage or an unknown kind, 1 when the output cannot be written, and 0
// otherwise.
int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: itemed-cli-reference man|bash|zsh|fish VERSION DATE OUT\n";
        return 2;
    }
    const std::string вид = argv[1], версия = argv[2], дата = argv[3];
    const std::filesystem::path куда = argv[4];
    // The same parser itemed-cli builds, so the generated texts follow its commands.
    const auto разбор = СоздатьРазбор();
    const Описание описание = Описать(*разбор);
    std::string текст;
    if (вид == "man")
        текст = Man(описание, версия, дата);
    else if (вид == "bash")
        текст = Bash(описание);
    else if (вид == "zsh")
        текст = Zsh(описание);
    else if (вид == "fish")
        текст = Fish(описание);
    else {
        std::cerr << "itemed-cli-reference: unknown kind " << вид << "\n";
        return 2;
    }
    std::filesystem::create_directories(куда.parent_path());
    // Binary mode writes the text byte for byte, with no newline translation.
    std::ofstream файл(куда, std::ios::binary);
    файл << текст;
    // Closing before the check makes a failed final flush show in the stream state.
    файл.close();
    if (!файл) {
        std::cerr << "itemed-cli-reference: cannot write " << куда << "\n";
        return 1;
    }
    return 0;
}
