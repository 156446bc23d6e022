#pragma once
// What the command line prints: items as a tab-separated table or a JSON array, and the editor's
// messages as lines.

#include "edit/editor.h"
#include "writer.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace itemed::cli {

// The field name of a row of the parameter table (`ПараметрВещи::Ключ`), as the command line and the
// JSON output spell it.
std::string_view КлючПоля(int ряд);
// Row of the field named so, if any.
std::optional<int> РядПоля(std::string_view имя);

// Text for one cell of the plain output: every control character (C0, DEL, U+0080–U+009F) and every
// byte that is not UTF-8 as \xHH, with \t, \n, \r and \\ spelt so; the rest of the UTF-8 text as it is.
std::string ДляСтроки(std::string_view текст);
// A path as a cell of the plain output: the same, but Windows' separator stays a single backslash.
std::string ПутьДляСтроки(const std::filesystem::path& путь);
// One line of a message: the same escaping, the backslash left as it is (a message is not read back).
std::string ДляСообщения(std::string_view строка);

// Writes a message of the editor, line by line, each escaped and ended with "\n".
void Сообщить(Писатель& сообщения, const Сообщение& сообщение);
// Writes a message of the command line itself: its lines are the text's, each escaped so.
void Сообщить(Писатель& сообщения, std::string_view текст);

// A cell of CSV: quoted, quotes doubled, when it holds the separator, a quote or a line break.
void ДобавитьЯчейкуCsv(std::string& строка, std::string_view текст);

// A box's text as a JSON value: the number it spells, or the text itself when it spells none.
void ДобавитьЗначениеJson(std::string& json, std::string_view текст);
// A string as JSON, quoted and escaped.
void ДобавитьСтрокуJson(std::string& json, std::string_view текст);

enum class ФорматВывода {
    Таблица,  // tab-separated, names escaped
    Json,     // an array of objects
    Csv,      // RFC 4180 with a BOM and CRLF, as spreadsheet programs read it best
};

// Items as they are shown, one after the other: a table with a header row, a JSON array, or CSV.
// Each item goes out at once, so a dump of a large save never sits in memory whole.
class ВыводВещей {
public:
    ВыводВещей(Писатель& вывод, bool json)
        : ВыводВещей(вывод, json ? ФорматВывода::Json : ФорматВывода::Таблица) {}
    ВыводВещей(Писатель& вывод, ФорматВывода формат);
    // False once the output can no longer be written: the caller stops. `отпечаток`: the fingerprint
    // of the item's bytes (`ОтпечатокВещи`), the CSV's last column and a JSON key; none: left out.
    bool Добавить(int индекс, const ПозицияВещи& позиция, const ВидВещи& вид, std::string_view отпечаток = {});
    bool Закончить();

private:
    Писатель& вывод_;
    ФорматВывода формат_;
    bool первая_ = true;
    std::string строка_;  // the item being formatted; its room is kept from item to item
};

}  // namespace itemed::cli
