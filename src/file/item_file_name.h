#pragma once
// The item file's name in a folder: a game written for Windows may spell it "ITEMS.000" or
// "Items.000", and a Linux file system tells those apart.

#include <string>
#include <string_view>
#include <vector>

namespace itemed {

inline constexpr const char* ИмяФайлаВещей = "items.000";

// Whether `имя` spells "items.000", in any letter case.
bool ЭтоИмяФайлаВещей(std::string_view имя);

// The names in `папка` that spell "items.000" in any letter case and are not folders (a link to a
// file counts), sorted. Empty when there is none or the folder cannot be read.
std::vector<std::string> ИменаФайлаВещей(const std::string& папка);

// The lines of the refusal for a folder holding several such names: which file is the game's cannot
// be told.
std::vector<std::string> СтрокиНесколькоФайловВещей(const std::string& папка,
                                                    const std::vector<std::string>& имена);

}  // namespace itemed
