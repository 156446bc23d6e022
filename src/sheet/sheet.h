#pragma once
// Reading a sheet of items back: the CSV of `dump --csv` as a spreadsheet program saves it (comma or
// semicolon, told from the header row; BOM or none; CRLF, LF or CR; quoted fields with doubled
// quotes and line breaks), or the JSON of `dump --json` (an array of objects, or objects one after
// the other as jq prints them). Rows are read one at a time from a stream, so a sheet of every item
// never sits in memory as text.

#include "file/record.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace itemed {

// The columns of a sheet: index, number, name, the 24 fields in the table's order, then the
// fingerprint of the bytes the row was taken from (`dump` writes it; a sheet made by hand has none).
inline constexpr int СтолбецИндекса = 0;
inline constexpr int СтолбецНомера = 1;
inline constexpr int СтолбецНазвания = 2;
inline constexpr int ПервыйСтолбецПоля = 3;
inline constexpr int СтолбецОтпечатка = ПервыйСтолбецПоля + ЧислоПараметров;
inline constexpr int ЧислоСтолбцов = СтолбецОтпечатка + 1;

// The header name of column `столбец` ("index", "number", "name", the fields' `Ключ`, "fingerprint").
std::string_view ИмяСтолбца(int столбец);

// A name as a cell of the CSV `dump --csv` writes, so that a spreadsheet program that opens the sheet
// and saves it again gives the same name back to `ИмяИзЯчейкиCsv`:
// - a backslash is doubled, and every control character (C0, DEL, U+0080-U+009F) is spelt `\t`,
//   `\n`, `\r` or `\xHH`, as in the plain output: spreadsheet programs drop NUL bytes and turn line
//   breaks and tabs into others;
// - a name a spreadsheet program would take for a formula (beginning with = + - @), a number, a date,
//   a time or a truth value (`ПохожеНаЧисло`), or one that begins with apostrophes before such a
//   text, gets one apostrophe in front: the usual defence against formulas run from a CSV file, and
//   text that stays text.
std::string ЯчейкаНазванияCsv(std::string_view название);
// The name a CSV cell of the name column stands for: the inverse of `ЯчейкаНазванияCsv`. A backslash
// before anything but `\`, `t`, `n`, `r` or `xHH` stays as it is (a name typed in a spreadsheet).
std::string ИмяИзЯчейкиCsv(std::string_view ячейка);
// Whether a spreadsheet program opening the text as a CSV cell may turn it into something else: a
// formula (= + - @ first), or a number, date, time, fraction or percentage (digits with only
// separators, signs, month and weekday names in English and Russian, AM/PM and a T between digits
// around them, or exponent notation), or a truth value.
bool ПохожеНаЧисло(std::string_view текст);
// Whether the text holds a control character: C0, DEL or U+0080-U+009F.
bool ЕстьУправляющие(std::string_view текст);

// One row of a sheet: the text of each cell, empty where the row gives none (an empty cell, a
// column left out, a JSON null), packed into one string.
class СтрокаЛиста {
public:
    int Строка = 0;  // the line of the sheet the row starts on, from 1
    std::string_view Ячейка(int столбец) const {
        const auto с = static_cast<std::size_t>(столбец);
        return std::string_view(текст_).substr(границы_[с], границы_[с + 1] - границы_[с]);
    }
    void Заполнить(const std::array<std::string, ЧислоСтолбцов>& ячейки);
    // The memory the row takes, its text and itself.
    std::size_t Размер() const { return sizeof(*this) + текст_.capacity(); }

private:
    std::string текст_;
    std::array<std::uint32_t, ЧислоСтолбцов + 1> границы_{};
};

// Why a sheet cannot be read, and where.
struct ОшибкаЛиста {
    int Строка = 0;
    std::string Текст;
};

class ЧтецЛиста {
public:
    // Fills up to `размер` bytes at `куда`; 0 at the end of the sheet. A failed read is reported by
    // the caller's own means and then ends the sheet with 0.
    using Источник = std::function<std::size_t(char* куда, std::size_t размер)>;

    explicit ЧтецЛиста(Источник источник);
    ~ЧтецЛиста();
    ЧтецЛиста(const ЧтецЛиста&) = delete;
    ЧтецЛиста& operator=(const ЧтецЛиста&) = delete;

    // The next row: false at the end of the sheet, or when it cannot be read (`Ошибка` then says why).
    bool Следующая(СтрокаЛиста& строка);
    const std::optional<ОшибкаЛиста>& Ошибка() const { return ошибка_; }

    struct Состояние;  // the reading state, private to sheet.cpp

private:
    std::unique_ptr<Состояние> с_;
    std::optional<ОшибкаЛиста> ошибка_;
};

}  // namespace itemed
