#pragma once
// The command-line front end: the same editor model as the window, driven by arguments instead of
// clicks. Data goes to one stream, messages to the other; the result is the process exit code.

#include "edit/editor.h"

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace itemed::cli {

// Exit codes.
inline constexpr int КодГотово = 0;
inline constexpr int КодОтказ = 1;
inline constexpr int КодИспользование = 2; // bad arguments, or the folder has no items.000
inline constexpr int КодПоврежден = 3;
inline constexpr int КодОшибкаФайла = 4;

int КодВыхода(Исход итог);

// The box name without its "tb" prefix, as the command line and the JSON output spell it.
std::string_view ИмяПоля(int строка);
// Row of the box named so (without "tb"), if any.
std::optional<int> СтрокаПоля(std::string_view имя);

// What `set` changes: the name box (if given) and boxes by row.
struct Правка {
    std::optional<std::string> Название;
    std::map<int, std::string> Значения;
};

// The texts the boxes hold when the shown item was edited so and "Записать параметры" is pressed:
// every box keeps what the display put in it unless the edit replaces it; the name box holds the
// shown (trimmed) name unless the edit gives one.
ТекстыПолей ТекстыПослеПравки(const ВидВещи& вид, const Правка& правка);

// Runs one command line (args without the program name). Returns the exit code.
int Выполнить(const std::vector<std::string>& аргументы, std::ostream& вывод, std::ostream& сообщения);

} // namespace itemed::cli
