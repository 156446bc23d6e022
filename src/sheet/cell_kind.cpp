// What a spreadsheet program makes of a cell's text when it opens a CSV file: text, or a number,
// date, time, truth value or formula that it would show and save back otherwise.

#include "file/runtime.h"
#include "sheet.h"

#include <algorithm>

namespace itemed {

namespace {

// A word in small letters: Latin and the code page's Cyrillic.
std::string Строчные(std::string_view слово) {
    if (const auto cp = ВCp1251(слово)) {
        std::string итог = *cp;
        for (char& c : итог) c = static_cast<char>(СтрочнаяCp1251(static_cast<std::uint8_t>(c)));
        return ИзCp1251(итог);
    }
    std::string итог(слово);
    for (char& c : итог)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return итог;
}

// The words a spreadsheet program reads as part of a number, a date or a time, in English and
// Russian locales: the exponent, months, days of the week, AM/PM, the rouble and the year. A day of
// the week, full or short, may stand before or after a date ("Fri Jan 13", "пн 5 янв"). A few forms
// here ("Tues", "февр") are not read so everywhere: one apostrophe too many is all they cost.
bool СловоЧисла(std::string_view слово) {
    static constexpr std::string_view слова[] = {
        "e",        "am",      "pm",       "jan",         "january",   "feb",         "february", "mar",
        "march",    "apr",     "april",    "may",         "jun",       "june",        "jul",      "july",
        "aug",      "august",  "sep",      "sept",        "september", "oct",         "october",  "nov",
        "november", "dec",     "december", "sun",         "sunday",    "mon",         "monday",   "tue",
        "tues",     "tuesday", "wed",      "wednesday",   "thu",       "thur",        "thurs",    "thursday",
        "fri",      "friday",  "sat",      "saturday",    "янв",       "январь",      "января",   "фев",
        "февр",     "февраль", "февраля",  "мар",         "март",      "марта",       "апр",      "апрель",
        "апреля",   "май",     "мая",      "июн",         "июнь",      "июня",        "июл",      "июль",
        "июля",     "авг",     "август",   "августа",     "сен",       "сент",        "сентябрь", "сентября",
        "окт",      "октябрь", "октября",  "ноя",         "нояб",      "ноябрь",      "ноября",   "дек",
        "декабрь",  "декабря", "вс",       "воскресенье", "пн",        "понедельник", "вт",       "вторник",
        "ср",       "среда",   "чт",       "четверг",     "пт",        "пятница",     "сб",       "суббота",
        "руб",      "р",       "г"};
    const std::string малое = Строчные(слово);
    return std::find(std::begin(слова), std::end(слова), малое) != std::end(слова);
}

bool Цифра(char c) { return c >= '0' && c <= '9'; }

// The length of a separator at the start of `т`: spaces (the no-break ones too), signs, brackets,
// the date and time separators, percent and currency signs; 0 for anything else.
std::size_t Разделитель(std::string_view т) {
    if (т.empty()) return 0;
    if (std::string_view(" \t.,:/-+%$()'").find(т.front()) != std::string_view::npos) return 1;
    for (std::string_view знак :
         {"\xC2\xA0", "\xE2\x80\xAF", "\xE2\x82\xBD", "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5"})
        if (т.starts_with(знак)) return знак.size();
    return 0;
}

}  // namespace

bool ПохожеНаЧисло(std::string_view т) {
    // Spaces around change nothing of how a cell is read.
    while (!т.empty() && (т.front() == ' ' || т.front() == '\t')) т.remove_prefix(1);
    while (!т.empty() && (т.back() == ' ' || т.back() == '\t')) т.remove_suffix(1);
    if (т.empty()) return false;
    if (т.front() == '=' || т.front() == '+' || т.front() == '-' || т.front() == '@') return true;
    const std::string малые = Строчные(т);
    for (std::string_view слово : {"true", "false", "истина", "ложь"})
        if (малые == слово) return true;
    // Digits with nothing but separators and the words of numbers, dates and times between them.
    bool цифра = false;
    for (std::size_t i = 0; i < т.size();) {
        if (Цифра(т[i])) {
            цифра = true;
            ++i;
        } else if (const std::size_t n = Разделитель(т.substr(i)); n > 0) {
            i += n;
        } else {
            std::size_t конец = i;
            while (конец < т.size() && !Цифра(т[конец]) && Разделитель(т.substr(конец)) == 0) ++конец;
            const std::string_view слово = т.substr(i, конец - i);
            // ISO 8601's T between the date and the time: "2024-01-05T10:00:00", in either case.
            const bool междуЦифр = i > 0 && Цифра(т[i - 1]) && конец < т.size() && Цифра(т[конец]);
            if (!СловоЧисла(слово) && !(междуЦифр && (слово == "T" || слово == "t"))) return false;
            i = конец;
        }
    }
    return цифра;
}

}  // namespace itemed
