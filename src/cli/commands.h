#pragma once
// The command-line front end: the same editor model as the window, driven by arguments instead of
// clicks. Data goes to one stream, messages to the other; the result is the process exit code.

#include "edit/editor.h"
#include "output.h"

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace itemed::cli {

// Exit codes. Later commands add to this table and change none of it.
inline constexpr int КодГотово = 0;
inline constexpr int КодНеНайдено = 1;      // `find` with no match
inline constexpr int КодИспользование = 2;  // bad arguments, or no usable items.000 in the folder
inline constexpr int КодПоврежден = 3;      // no first marker in the file
inline constexpr int КодОшибкаФайла = 4;    // the file or a backup cannot be opened, read or written, or changed
inline constexpr int КодОтказ = 5;          // input refused by the editor's rules

int КодВыхода(Исход итог);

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
int Выполнить(const std::vector<std::string>& аргументы, Писатель& вывод, Писатель& сообщения);
int Выполнить(const std::vector<std::string>& аргументы, std::ostream& вывод, std::ostream& сообщения);

}  // namespace itemed::cli
