#pragma once
// The parser of itemed-cli with every command in it: the program parses with it, and the build
// describes the program from it (the manual page and the shell completions), so that neither can
// miss a command or an option.

#include "command.h"

#include <CLI/CLI.hpp>

#include <array>
#include <memory>
#include <string_view>
#include <vector>

namespace itemed::cli {

struct Разбор {
    std::vector<std::unique_ptr<Команда>> Команды;  // Команды[i] fills in the arguments of Подкоманды[i]
    CLI::App Приложение;
    std::vector<CLI::App*> Подкоманды;
};

// A new parser with every command registered in command_list.h, help texts in Russian.
std::unique_ptr<Разбор> СоздатьРазбор();

// The version that --version prints, "itemed-cli <version>".
std::string_view Версия();

struct ЗначениеКода {
    int Код;
    std::string_view Смысл;
};
// Every exit code and what it means, as the help text and the manual page list them.
inline constexpr std::array<ЗначениеКода, 6> КодыВыхода{{
    {КодГотово, "готово"},
    {КодНеНайдено, "ничего не найдено или сохранения различаются (diff)"},
    {КодИспользование, "ошибка в аргументах, нет items.000 или таблицу не прочесть"},
    {КодПоврежден, "файл или резервная копия повреждены"},
    {КодОшибкаФайла, "файл или копию не удалось открыть, прочесть, записать, или файл изменился"},
    {КодОтказ, "ввод отвергнут"},
}};

}  // namespace itemed::cli
