/*
 * Reads a sheet of items, as CSV or JSON, from a byte source one row per call, and turns item
 * names to and from the text of a CSV cell. ЧтецЛиста keeps a Состояние that pulls bytes from its
 * Источник into a buffer. On the first call to Следующая it refuses UTF-16 and UTF-32, skips a
 * UTF-8 byte order mark, picks the format from the first byte and, for CSV, maps each header cell
 * to a column. Each call then reads one record, places its cells by column and packs them into a
 * СтрокаЛиста with the line the record began on. The first error is kept in ошибка_, and every
 * later call returns false at once.
 */
#include "sheet.h"

#include "file/runtime.h"

#include <algorithm>
#include <vector>

namespace itemed {

// The four fixed columns come from the switch, and every other column from the key of its entry in
// Параметры, counted from ПервыйСтолбецПоля. СтолбецПоИмени searches these same names, so a change
// here changes which headers and JSON keys are accepted.
std::string_view ИмяСтолбца(int столбец) {
    switch (столбец) {
    case СтолбецИндекса: return "index";
    case СтолбецНомера: return "number";
    case СтолбецНазвания: return "name";
    case СтолбецОтпечатка: return "fingerprint";
    default: return Параметры[static_cast<std::size_t>(столбец - ПервыйСтолбецПоля)].Ключ;
    }
}

// Packs the cells into one string with one more offset than cells: cell с lies between границы_[с]
// and границы_[с + 1]. For cells "7", "12" and "" the text is "712" and the offsets begin 0, 1, 3,
// 3, so an empty cell has two equal offsets.
void СтрокаЛиста::Заполнить(const std::array<std::string, ЧислоСтолбцов>& ячейки) {
    текст_.clear();
    for (std::size_t с = 0; с < ячейки.size(); ++с) {
        границы_[с] = static_cast<std::uint32_t>(текст_.size());
        текст_ += ячейки[с];
    }
    границы_[ячейки.size()] = static_cast<std::uint32_t>(текст_.size());
}

namespace {

// True when ДлинаЗнака finds a whole character at each step; a length of 0 marks a byte that
// starts none. The empty string passes.
bool ЭтоUtf8(std::string_view т) {
    for (std::size_t i = 0; i < т.size();) {
        const std::size_t n = ДлинаЗнака(т, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Lowercase digits for the \xNN escapes written by ЯчейкаНазванияCsv; ИмяИзЯчейкиCsv reads either
// case.
constexpr char ЦифрыHex[] = "0123456789abcdef";

// `ПохожеНаЧисло` after any apostrophes in front: the texts the CSV writer guards with one more.
bool НуженАпостроф(std::string_view т) {
    while (!т.empty() && т.front() == '\'') т.remove_prefix(1);
    return ПохожеНаЧисло(т);
}

// A linear search over every column by ИмяСтолбца; empty for a name that is none of them, such as
// start, data or readonly.
std::optional<int> СтолбецПоИмени(std::string_view имя) {
    for (int с = 0; с < ЧислоСтолбцов; ++с)
        if (ИмяСтолбца(с) == имя) return с;
    return std::nullopt;
}

// What `dump --json` prints besides the cells, and `apply` leaves alone.
bool ПропускаемоеПоле(std::string_view имя) { return имя == "start" || имя == "data" || имя == "readonly"; }

// Trims only spaces and tabs from both ends; header names and the cells of nameless columns go
// through it.
std::string_view БезПробелов(std::string_view т) {
    while (!т.empty() && (т.front() == ' ' || т.front() == '\t')) т.remove_prefix(1);
    while (!т.empty() && (т.back() == ' ' || т.back() == '\t')) т.remove_suffix(1);
    return т;
}

// Appends the code point as one to four UTF-8 bytes, chosen by its range. For U+044F, 0x44F is
// below 0x800, so the bytes are 0xC0 | 0x11 = 0xD1 and 0x80 | 0x0F = 0x8F.
void ДобавитьUtf8(std::string& s, std::uint32_t код) {
    if (код < 0x80) {
        s += static_cast<char>(код);
    } else if (код < 0x800) {
        s += static_cast<char>(0xC0 | (код >> 6));
        s += static_cast<char>(0x80 | (код & 0x3F));
    } else if (код < 0x10000) {
        s += static_cast<char>(0xE0 | (код >> 12));
        s += static_cast<char>(0x80 | ((код >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (код & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (код >> 18));
        s += static_cast<char>(0x80 | ((код >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((код >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (код & 0x3F));
    }
}

}  // namespace

// True for any C0 control, for DEL, or for a C1 control as UTF-8 writes it: 0xC2 followed by a
// byte up to 0x9F. A lone 0xC2 at the very end does not count.
bool ЕстьУправляющие(std::string_view т) {
    for (std::size_t i = 0; i < т.size(); ++i) {
        const auto c = static_cast<unsigned char>(т[i]);
        if (c < 0x20 || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < т.size() && static_cast<unsigned char>(т[i + 1]) <= 0x9F) return true;
    }
    return false;
}

// Writes an item name as the text of its CSV cell so that ИмяИзЯчейкиCsv gives it back. Backslash,
// tab, LF and CR become two-character escapes; other control bytes and bytes that start no
// character become \xNN; a C1 control becomes \xNN of its second byte. Whole characters are copied
// as they are.
std::string ЯчейкаНазванияCsv(std::string_view название) {
    std::string итог;
    итог.reserve(название.size() + 1);
    const auto hex = [&итог](unsigned c) {
        итог += "\\x";
        итог += ЦифрыHex[(c >> 4) & 0xF];
        итог += ЦифрыHex[c & 0xF];
    };
    // i moves by a whole character in the copy and C1 branches and by one byte in the escape
    // branches, so a byte that starts no character is escaped alone and the next byte is judged
    // afresh.
    for (std::size_t i = 0; i < название.size();) {
        const auto c = static_cast<unsigned char>(название[i]);
        const std::size_t n = ДлинаЗнака(название, i);
        if (c == '\\') {
            итог += "\\\\";
        } else if (c == '\t') {
            итог += "\\t";
        } else if (c == '\n') {
            итог += "\\n";
        } else if (c == '\r') {
            итог += "\\r";
        } else if (n == 0 || c < 0x20 || c == 0x7F) {
            hex(c);
        } else if (c == 0xC2 && static_cast<unsigned char>(название[i + 1]) <= 0x9F) {
            hex(static_cast<unsigned char>(название[i + 1]));  // U+0080..U+009F, the C1 controls
            i += 2;
            continue;
        } else {
            итог.append(название.substr(i, n));
            i += n;
            continue;
        }
        ++i;
    }
    // The apostrophe goes on after escaping, so it is judged on the text the cell will hold. A
    // name "=A1" is written as "'=A1", and a name "'5" as "''5", because НуженАпостроф looks past
    // the apostrophes already there.
    if (НуженАпостроф(итог)) итог.insert(итог.begin(), '\'');
    return итог;
}

// Undoes ЯчейкаНазванияCsv in reverse order: one guarding apostrophe first, then the escapes. A
// cell "''5" loses one apostrophe because "'5" still looks like a number, giving "'5"; a cell
// "'abc" keeps its apostrophe because "abc" does not.
std::string ИмяИзЯчейкиCsv(std::string_view ячейка) {
    if (ячейка.starts_with('\'') && НуженАпостроф(ячейка.substr(1))) ячейка.remove_prefix(1);
    if (ячейка.find('\\') == std::string_view::npos) return std::string(ячейка);
    const auto цифра = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string итог;
    for (std::size_t i = 0; i < ячейка.size(); ++i) {
        const char c = ячейка[i];
        const char д = i + 1 < ячейка.size() ? ячейка[i + 1] : '\0';
        if (c != '\\') {
            итог += c;
        } else if (д == '\\' || д == 't' || д == 'n' || д == 'r') {
            итог += д == 't' ? '\t' : д == 'n' ? '\n' : д == 'r' ? '\r' : '\\';
            ++i;
        } else if (д == 'x' && i + 3 < ячейка.size() && цифра(ячейка[i + 2]) >= 0 && цифра(ячейка[i + 3]) >= 0) {
            const unsigned код = static_cast<unsigned>(цифра(ячейка[i + 2]) * 16 + цифра(ячейка[i + 3]));
            // A code from 0x80 to 0x9F stands for the second byte of a C1 control, so its lead
            // byte 0xC2 goes back first; any other code is put back as a single byte.
            if (код >= 0x80 && код <= 0x9F) итог += '\xC2';  // a C1 control, U+0080..U+009F
            итог += static_cast<char>(код);
            i += 3;
        } else {
            итог += c;  // a backslash typed into a name
        }
    }
    return итог;
}

namespace {

// A header cell left empty.
constexpr int СтолбецБезИмени = -2;

// Reported for any header or data cell that is not valid UTF-8.
const std::string НеUtf8 =
    "Лист не в кодировке UTF-8 (возможно, в Windows-1251): сохраните его как CSV в кодировке UTF-8";

// A cell longer than this is not a sheet of items: a name holds at most 255 characters.
constexpr std::size_t НаибольшаяЯчейка = 4096;
// Nor is a header of more cells than this: a sheet has 28 columns, and a spreadsheet program adds a
// few empty ones at most.
constexpr std::size_t НаибольшийЗаголовок = 1024;

}  // namespace

// The reading state shared by the CSV and JSON readers: a buffer refilled from источник, the
// position in it, the line count, the format once known, and what each format carries from one row
// to the next.
struct ЧтецЛиста::Состояние {
    Источник источник;
    // Bytes per refill; Заглянуть returns at most this many.
    std::vector<char> буфер = std::vector<char>(64 * 1024);
    std::size_t позиция = 0;
    std::size_t заполнено = 0;
    bool конец = false;
    // Only a '\n' taken by Взять moves it; the CSV reader counts a lone CR itself.
    int строка = 1;  // line of the next byte
    enum class Формат { Неизвестен, Csv, Json } формат = Формат::Неизвестен;

    // CSV: the separator and the column of each header cell.
    char разделитель = 0;
    // One entry per header cell: the column it names, -1 for a skipped field whose cells are read
    // and dropped, or СтолбецБезИмени.
    std::vector<int> столбцы;
    // JSON: inside a top-level array, and whether an item came yet.
    bool массив = false;
    bool конецМассива = false;

    // The next byte, or -1 at the end.
    int Взглянуть() {
        // Refills, from the start of the buffer, only when every byte is used. An empty source, or
        // one that returns 0, sets конец, and no read is tried after that.
        if (позиция == заполнено && !конец) {
            заполнено = источник ? источник(буфер.data(), буфер.size()) : 0;
            позиция = 0;
            if (заполнено == 0) конец = true;
        }
        return позиция < заполнено ? static_cast<unsigned char>(буфер[позиция]) : -1;
    }
    // The next `n` bytes (fewer at the end of the sheet), without taking them.
    std::string_view Заглянуть(std::size_t n) {
        // Moves the unread bytes to the front and reads until n are held, so a peek across a
        // refill boundary still sees them together. Nothing is taken: Взглянуть and Взять go on
        // from the same position. Near the end of the sheet the view is shorter than n.
        if (заполнено - позиция < n && !конец) {
            std::copy(буфер.begin() + static_cast<std::ptrdiff_t>(позиция),
                      буфер.begin() + static_cast<std::ptrdiff_t>(заполнено), буфер.begin());
            заполнено -= позиция;
            позиция = 0;
            while (заполнено < n && источник) {
                const std::size_t прочтено = источник(буфер.data() + заполнено, буфер.size() - заполнено);
                if (прочтено == 0) break;
                заполнено += прочтено;
            }
        }
        return std::string_view(буфер.data() + позиция, std::min(n, заполнено - позиция));
    }
    // At the end -1 is returned and nothing is taken, so repeated calls keep returning -1.
    int Взять() {
        const int c = Взглянуть();
        if (c >= 0) {
            ++позиция;
            if (c == '\n') ++строка;
        }
        return c;
    }
};

// Nothing is read here; the first byte is read by the first call to Следующая.
ЧтецЛиста::ЧтецЛиста(Источник источник) : с_(std::make_unique<Состояние>()) { с_->источник = std::move(источник); }
ЧтецЛиста::~ЧтецЛиста() = default;

namespace {

// ---- CSV ---------------------------------------------------------------------------------------

// One record into `ячейки`: its first `предел` cells are kept, and `всего` counts them all, so that
// a line of a hundred million separators costs no memory. False at the end of the sheet (nothing was
// left) or on an error. With the separator not yet known (0), the first comma, semicolon or tab
// outside quotes decides it.
bool ПрочестьСтрокуCsv(ЧтецЛиста::Состояние& с, std::vector<std::string>& ячейки, std::size_t предел,
                       std::size_t& всего, std::optional<ОшибкаЛиста>& ошибка) {
    // Starts with one empty cell, so an empty line reads as one empty cell, and each separator
    // adds one.
    ячейки.assign(1, std::string());
    всего = 1;
    if (с.Взглянуть() < 0) return false;
    // The line the record began on, for errors about a quote or a cell that may run over several
    // lines.
    const int начало = с.строка;
    bool вКавычках = false;
    bool былиКавычки = false;
    std::string лишняя;  // a cell past the kept ones: read, checked, and dropped
    for (;;) {
        // Past предел cells, text goes into лишняя, which is checked for quotes and length like
        // any cell and then cleared.
        std::string& ячейка = всего > ячейки.size() ? лишняя : ячейки.back();
        const int c = с.Взять();
        if (вКавычках) {
            if (c < 0) {
                ошибка = ОшибкаЛиста{начало, "Кавычка, открытая в этой строке, не закрыта до конца файла"};
                return false;
            }
            if (c == '"') {
                // Inside quotes a doubled quote is one quote character; a single one closes the
                // quotes, and then only a separator or a line end may follow.
                if (с.Взглянуть() == '"') {
                    с.Взять();
                    ячейка += '"';
                } else {
                    вКавычках = false;
                }
            } else {
                ячейка += static_cast<char>(c);
            }
        } else if (c < 0 || c == '\n' || c == '\r') {
            // CRLF, LF, or CR alone as old spreadsheet programs on a Mac end lines.
            if (c == '\r') {
                // CR followed by LF takes the LF, which counts the line; a lone CR is counted
                // here, as Взять counts only '\n'.
                if (с.Взглянуть() == '\n')
                    с.Взять();
                else
                    ++с.строка;
            }
            // The end of the file also ends the record, so a last line without a line break still
            // counts; the next call then finds nothing and returns false.
            return true;
        } else if (с.разделитель != 0 ? c == с.разделитель : (c == ',' || c == ';' || c == '\t')) {
            // The first separator seen fixes it for the rest of the sheet; ПрочестьЗаголовокCsv
            // clears it before the header, so the header decides. With ';' fixed, a later comma is
            // plain text.
            с.разделитель = static_cast<char>(c);
            // Cells past предел are counted, not stored: a line of 5000 separators with предел
            // 1024 keeps 1024 cells and leaves всего at 5001.
            if (++всего <= предел)
                ячейки.emplace_back();
            else
                лишняя.clear();
            былиКавычки = false;
            continue;  // `ячейка` may name a cell the vector has moved
        } else if (c == '"' && ячейка.empty() && !былиКавычки) {
            // A quote opens quoting only as the first character of a cell and only once per cell;
            // a quote later in an unquoted cell is kept as text.
            вКавычках = былиКавычки = true;
        } else if (былиКавычки) {
            // A cell such as "ab"c fails here: anything but a separator or a line end after the
            // closing quote.
            ошибка = ОшибкаЛиста{с.строка, "После закрывающей кавычки ожидается разделитель или конец строки"};
            return false;
        } else {
            ячейка += static_cast<char>(c);
        }
        // The limit counts the bytes of the kept or dropped cell, quoted or not, so a quote left
        // open fails within НаибольшаяЯчейка bytes, not at the end of the file.
        if (ячейка.size() > НаибольшаяЯчейка) {
            ошибка = ОшибкаЛиста{начало,
                                 "Слишком длинная ячейка (больше " + std::to_string(НаибольшаяЯчейка) + " байт)"};
            return false;
        }
    }
}

// True for a record of empty cells only; a cell holding a space is not empty.
bool ВсеПустые(const std::vector<std::string>& ячейки) {
    return std::all_of(ячейки.begin(), ячейки.end(), [](const std::string& я) { return я.empty(); });
}

// ---- JSON --------------------------------------------------------------------------------------

void ПропуститьПробелы(ЧтецЛиста::Состояние& с) {
    // Skips JSON whitespace; Распознать also uses it before a CSV header, so blank lines there are
    // passed over.
    for (int c = с.Взглянуть(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = с.Взглянуть()) с.Взять();
}

// How an error names what it found: printable ASCII in quotes, the end of the file, or any other
// byte as two hex digits.
std::string Показ(int c) {
    if (c < 0) return "конец файла";
    if (c >= 0x20 && c < 0x7F) return std::string("«") + static_cast<char>(c) + "»";
    static constexpr char цифры[] = "0123456789ABCDEF";
    return std::string("байт 0x") + цифры[(c >> 4) & 0xF] + цифры[c & 0xF];
}

// A recursive JSON reader over the shared state; each method reads one construct and returns false
// on error, with ошибка set.
struct РазборJson {
    ЧтецЛиста::Состояние& с;
    std::optional<ОшибкаЛиста>& ошибка;

    // Keeps the first message only: a failure deep inside reports there, and the callers that then
    // return false add nothing. The line is the one being read when it failed.
    bool Ошибка(std::string текст) {
        if (!ошибка) ошибка = ОшибкаЛиста{с.строка, "JSON: " + std::move(текст)};
        return false;
    }
    // Skips whitespace, then takes one byte whether or not it matches.
    bool Ждать(char что) {
        ПропуститьПробелы(с);
        const int c = с.Взять();
        if (c == что) return true;
        return Ошибка(std::string("ожидается «") + что + "», а не " + Показ(c));
    }
    // Called with the first letter only peeked, so the whole word is checked from its first
    // letter; "nul" or "nulx" fails.
    bool Слово(std::string_view слово) {
        for (char ч : слово)
            if (с.Взять() != ч) return Ошибка("неизвестное слово (ожидается " + std::string(слово) + ")");
        return true;
    }
    // One or more digits, with the whole text of the number held to НаибольшаяЯчейка bytes.
    bool Цифры(std::string& куда) {
        if (с.Взглянуть() < '0' || с.Взглянуть() > '9')
            return Ошибка("ожидается цифра, а не " + Показ(с.Взглянуть()));
        while (с.Взглянуть() >= '0' && с.Взглянуть() <= '9') {
            куда += static_cast<char>(с.Взять());
            if (куда.size() > НаибольшаяЯчейка) return Ошибка("слишком длинное число");
        }
        return true;
    }
    // A number as its text: -?int(.digits)?([eE][+-]?digits)?
    bool Число(std::string& куда) {
        куда.clear();
        if (с.Взглянуть() == '-') куда += static_cast<char>(с.Взять());
        if (с.Взглянуть() == '0') {
            куда += static_cast<char>(с.Взять());
        } else if (!Цифры(куда)) {
            return false;
        }
        if (с.Взглянуть() == '.') {
            куда += static_cast<char>(с.Взять());
            if (!Цифры(куда)) return false;
        }
        if (с.Взглянуть() == 'e' || с.Взглянуть() == 'E') {
            куда += static_cast<char>(с.Взять());
            if (с.Взглянуть() == '+' || с.Взглянуть() == '-') куда += static_cast<char>(с.Взять());
            if (!Цифры(куда)) return false;
        }
        return true;
    }
    // Exactly four hex digits of either case, giving a value up to 0xFFFF.
    bool Шестнадцать(std::uint32_t& код) {
        код = 0;
        for (int k = 0; k < 4; ++k) {
            const int c = с.Взять();
            int v = -1;
            if (c >= '0' && c <= '9') v = c - '0';
            if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
            if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
            if (v < 0) return Ошибка("неверная запись \\u");
            код = код * 16 + static_cast<std::uint32_t>(v);
        }
        return true;
    }
    // Bytes from 0x80 up are copied unchecked here; the whole item is checked for UTF-8 once it is
    // read. Bytes below 0x20 must come escaped.
    bool Строка(std::string& куда) {
        куда.clear();
        if (!Ждать('"')) return false;
        for (;;) {
            const int c = с.Взять();
            if (c < 0) return Ошибка("строка не закрыта до конца файла");
            if (c == '"') return true;
            if (c < 0x20) return Ошибка("управляющий символ внутри строки");
            // Checked before each raw or escaped character is added, so no string grows far past
            // НаибольшаяЯчейка bytes.
            if (куда.size() > НаибольшаяЯчейка) return Ошибка("слишком длинная строка");
            if (c != '\\') {
                куда += static_cast<char>(c);
                continue;
            }
            const int e = с.Взять();
            switch (e) {
            case '"': куда += '"'; break;
            case '\\': куда += '\\'; break;
            case '/': куда += '/'; break;
            case 'b': куда += '\b'; break;
            case 'f': куда += '\f'; break;
            case 'n': куда += '\n'; break;
            case 'r': куда += '\r'; break;
            case 't': куда += '\t'; break;
            case 'u': {
                std::uint32_t код = 0;
                if (!Шестнадцать(код)) return false;
                if (код >= 0xD800 && код <= 0xDBFF) {
                    std::uint32_t низ = 0;
                    if (с.Взять() != '\\' || с.Взять() != 'u' || !Шестнадцать(низ) || низ < 0xDC00 || низ > 0xDFFF)
                        return Ошибка("половина суррогатной пары в \\u");
                    код = 0x10000 + ((код - 0xD800) << 10) + (низ - 0xDC00);
                } else if (код >= 0xDC00 && код <= 0xDFFF) {
                    return Ошибка("половина суррогатной пары в \\u");
                }
                ДобавитьUtf8(куда, код);
                break;
            }
            default: return Ошибка("неизвестная управляющая последовательность");
            }
        }
    }
    // A cell: a number (its text), a string, or null (an empty cell).
    bool Ячейка(std::string& куда) {
        ПропуститьПробелы(с);
        const int c = с.Взглянуть();
        if (c == '"') return Строка(куда);
        if (c == 'n') {
            куда.clear();
            return Слово("null");
        }
        if (c == '-' || (c >= '0' && c <= '9')) return Число(куда);
        return Ошибка("ожидается число, строка или null, а не " + Показ(c));
    }
    // "readonly": an array of strings, which `apply` does not use.
    bool МассивСтрок() {
        if (!Ждать('[')) return false;
        ПропуститьПробелы(с);
        if (с.Взглянуть() == ']') return с.Взять(), true;
        std::string s;
        for (;;) {
            ПропуститьПробелы(с);
            if (!Строка(s)) return false;
            ПропуститьПробелы(с);
            const int c = с.Взять();
            if (c == ']') return true;
            if (c != ',') return Ошибка("ожидается «,» или «]», а не " + Показ(c));
        }
    }
    // A members list `{ "key": value, ... }`, each member handed to `член` after its colon.
    template <typename Ф>
    bool Объект(Ф&& член) {
        if (!Ждать('{')) return false;
        ПропуститьПробелы(с);
        if (с.Взглянуть() == '}') return с.Взять(), true;
        std::string ключ;
        for (;;) {
            ПропуститьПробелы(с);
            if (!Строка(ключ) || !Ждать(':')) return false;
            if (!член(ключ)) return false;
            ПропуститьПробелы(с);
            const int c = с.Взять();
            if (c == '}') return true;
            if (c != ',') return Ошибка("ожидается «,» или «}», а не " + Показ(c));
        }
    }
    // Reads one item object into cells by column. Top-level keys are the fixed columns, and values
    // holds the field columns, named as РядПоКлючу knows them; start, data and readonly are read
    // and dropped. было marks each column once across both levels, so a repeated key is an error.
    bool Вещь(std::array<std::string, ЧислоСтолбцов>& ячейки) {
        std::array<bool, ЧислоСтолбцов> было{};
        const auto занять = [&](int столбец, const std::string& имя) {
            if (было[static_cast<std::size_t>(столбец)]) return Ошибка("ключ \"" + имя + "\" повторяется");
            было[static_cast<std::size_t>(столбец)] = true;
            return true;
        };
        return Объект([&](const std::string& ключ) {
            if (ключ == "values") {
                return Объект([&](const std::string& поле) {
                    const auto строка = РядПоКлючу(поле);
                    if (!строка) return Ошибка("неизвестное поле \"" + поле + "\" в values");
                    const int столбец = ПервыйСтолбецПоля + *строка;
                    return занять(столбец, поле) && Ячейка(ячейки[static_cast<std::size_t>(столбец)]);
                });
            }
            if (ключ == "readonly") return МассивСтрок();
            std::string лишнее;
            if (ключ == "start" || ключ == "data") return Ячейка(лишнее);
            const auto столбец = СтолбецПоИмени(ключ);
            // A key naming a column from ПервыйСтолбецПоля on is refused here, except the
            // fingerprint column; field columns come only inside values.
            if (!столбец || (*столбец >= ПервыйСтолбецПоля && *столбец != СтолбецОтпечатка))
                return Ошибка("неизвестный ключ \"" + ключ + "\" (поля вещи лежат в values)");
            return занять(*столбец, ключ) && Ячейка(ячейки[static_cast<std::size_t>(*столбец)]);
        });
    }
};

// The encoding of a sheet in UTF-16 or UTF-32, told from its first bytes: a byte order mark, or the
// zero bytes that stand beside the first letters of a text of Latin letters and digits without one.
std::optional<std::string_view> ДругаяКодировка(std::string_view начало) {
    // Tested against at most four bytes from the start of the sheet.
    const auto есть = [&](std::string_view метка) { return начало.starts_with(метка); };
    using namespace std::string_view_literals;
    // The UTF-32 marks are tested first because the UTF-16 little-endian mark FF FE is also how
    // the UTF-32 one begins.
    if (есть("\xFF\xFE\0\0"sv) || есть("\0\0\xFE\xFF"sv)) return "UTF-32";
    if (есть("\xFF\xFE"sv) || есть("\xFE\xFF"sv)) return "UTF-16";
    // Without a mark, a first ASCII character in UTF-32 has three zero bytes after or before it,
    // and in UTF-16 one, as in "i\0n\0". A sheet shorter than four bytes is not tested for UTF-32.
    if (начало.size() == 4 && начало[0] != 0 && начало.substr(1) == "\0\0\0"sv)
        return "UTF-32 без метки порядка байтов";
    if (начало.size() == 4 && начало.substr(0, 3) == "\0\0\0"sv && начало[3] != 0)
        return "UTF-32 без метки порядка байтов";
    if (начало.size() >= 2 && ((начало[0] != 0 && начало[1] == 0) || (начало[0] == 0 && начало[1] != 0)))
        return "UTF-16 без метки порядка байтов";
    return std::nullopt;
}

// The kind of a sheet from its first bytes: a BOM, then `[` or `{` for JSON, anything else for CSV.
// False, with `ошибка`, for a sheet in another encoding.
bool Распознать(ЧтецЛиста::Состояние& с, std::optional<ОшибкаЛиста>& ошибка) {
    using Ф = ЧтецЛиста::Состояние::Формат;
    // Only peeked, so when the encoding passes, the rest of this sees the same bytes.
    if (const auto кодировка = ДругаяКодировка(с.Заглянуть(4))) {
        ошибка = ОшибкаЛиста{1, "Лист в " + std::string(*кодировка) + ": сохраните его как CSV в UTF-8"};
        return false;
    }
    // A UTF-8 byte order mark is skipped; 0xEF not followed by 0xBB 0xBF is an error.
    if (с.Взглянуть() == 0xEF) {
        с.Взять();
        if (с.Взять() != 0xBB || с.Взять() != 0xBF) {
            ошибка = ОшибкаЛиста{1, "Файл начинается с неполной метки порядка байтов UTF-8"};
            return false;
        }
    }
    // Whitespace, newlines too, is skipped before the first byte decides the format; for CSV this
    // drops blank lines above the header, and строка moves past them.
    ПропуститьПробелы(с);
    const int c = с.Взглянуть();
    if (c == '[' || c == '{') {
        с.формат = Ф::Json;
        // For a top-level array the '[' is taken here and массив set; a top-level '{' begins a run
        // of item objects read one after another.
        if (c == '[') {
            с.Взять();
            с.массив = true;
        }
        return true;
    }
    с.формат = Ф::Csv;
    return true;
}

// The header row of a CSV sheet: the separator is the first comma, semicolon or tab outside quotes,
// and each cell names the column it stands for.
bool ПрочестьЗаголовокCsv(ЧтецЛиста::Состояние& с, std::optional<ОшибкаЛиста>& ошибка) {
    // The header line, used for every error below.
    const int начало = с.строка;
    std::vector<std::string> заголовок;
    std::size_t всего = 0;
    // Cleared so the first comma, semicolon or tab in the header fixes the separator.
    с.разделитель = 0;
    // Up to НаибольшийЗаголовок cells are kept; an empty sheet gets its own message unless reading
    // already set one.
    if (!ПрочестьСтрокуCsv(с, заголовок, НаибольшийЗаголовок, всего, ошибка)) {
        if (!ошибка) ошибка = ОшибкаЛиста{1, "Лист пуст: нет строки заголовка"};
        return false;
    }
    // Cells past the limit were counted but not kept, so the message can still say how many there
    // were.
    if (всего > НаибольшийЗаголовок) {
        ошибка = ОшибкаЛиста{начало, "В заголовке " + std::to_string(всего) + " ячеек, а в листе вещей " +
                                         std::to_string(ЧислоСтолбцов) + " столбцов: это не лист из dump"};
        return false;
    }
    for (const std::string& ячейка : заголовок) {
        if (!ЭтоUtf8(ячейка)) {
            ошибка = ОшибкаЛиста{начало, НеUtf8};
            return false;
        }
    }
    std::array<bool, ЧислоСтолбцов> было{};
    for (const std::string& ячейка : заголовок) {
        const std::string_view имя = БезПробелов(ячейка);
        if (имя.empty()) {
            // A column with no name, as a spreadsheet program adds after the last one: its
            // cells must stay empty.
            с.столбцы.push_back(СтолбецБезИмени);
            continue;
        }
        const auto столбец = СтолбецПоИмени(имя);
        // Duplicates are checked for named columns only: two empty names or two skipped fields
        // pass.
        if (столбец && было[static_cast<std::size_t>(*столбец)]) {
            ошибка = ОшибкаЛиста{начало, "Столбец " + std::string(имя) + " в заголовке дважды"};
            return false;
        }
        // start, data and readonly are allowed and mapped to -1, so their cells are read and
        // dropped.
        if (!столбец && !ПропускаемоеПоле(имя)) {
            ошибка = ОшибкаЛиста{начало, "Неизвестный столбец в заголовке: \"" + std::string(имя) +
                                             "\" (столбцы: index, number, name и поля вещи)"};
            return false;
        }
        с.столбцы.push_back(столбец ? *столбец : -1);
        if (столбец) было[static_cast<std::size_t>(*столбец)] = true;
    }
    // index and number must both be there; any other column may be missing, and its cells stay
    // empty.
    if (!было[СтолбецИндекса] || !было[СтолбецНомера]) {
        ошибка = ОшибкаЛиста{начало, "В заголовке листа нет столбцов index и number"};
        return false;
    }
    return true;
}

// What a row with a cell too many most likely is: a spreadsheet program that opened the sheet with
// more separators ticked than the one it was saved with, and split a name at one of them.
std::string ПодсказкаРазделения(char разделитель) {
    std::string итог =
        ". Если в названии вещи в этой строке есть запятая, точка с запятой или табуляция, программа "
        "электронных таблиц, вероятно, разделила его на две ячейки, открыв лист с несколькими "
        "разделителями. Снимите лист заново (dump) или откройте прежний и в окне импорта отметьте один "
        "разделитель: ";
    // Names the import option for the separator the sheet was read with; a comma, or a separator
    // not yet seen, gives «Запятая».
    итог += разделитель == ';' ? "«Точка с запятой»" : разделитель == '\t' ? "«Табуляция»" : "«Запятая»";
    return итог;
}

// Reads records until one has a non-empty cell, checks it against the header mapping and fills
// строка. A record shorter than the header is accepted, its missing cells left empty. False at the
// end of the sheet with no error, or on an error.
bool ПрочестьСтрокуCsv(ЧтецЛиста::Состояние& с, std::optional<ОшибкаЛиста>& ошибка, СтрокаЛиста& строка) {
    std::array<std::string, ЧислоСтолбцов> ячейки;
    std::vector<std::string> запись;
    for (;;) {
        const int начало = с.строка;
        std::size_t всего = 0;
        // The limit is the header's cell count, so a surplus cell is counted for the message but
        // not stored.
        if (!ПрочестьСтрокуCsv(с, запись, с.столбцы.size(), всего, ошибка)) return false;
        if (всего > с.столбцы.size()) {
            std::string текст =
                "В строке больше ячеек (" + std::to_string(всего) + "), чем столбцов в заголовке (";
            текст += std::to_string(с.столбцы.size()) + ")";
            ошибка = ОшибкаЛиста{начало, текст + ПодсказкаРазделения(с.разделитель)};
            return false;
        }
        // Empty lines, and rows of empty cells that spreadsheet programs leave at the end.
        if (ВсеПустые(запись)) continue;
        for (std::size_t k = 0; k < запись.size(); ++k) {
            if (!ЭтоUtf8(запись[k])) {
                ошибка = ОшибкаЛиста{начало, НеUtf8};
                return false;
            }
            if (с.столбцы[k] == СтолбецБезИмени && !БезПробелов(запись[k]).empty()) {
                std::string текст =
                    "Ячейка " + std::to_string(k + 1) + " в столбце без имени в заголовке не пуста";
                ошибка = ОшибкаЛиста{начало, текст + ПодсказкаРазделения(с.разделитель)};
                return false;
            }
            // Only the name cell is unescaped; other mapped cells are moved as they are, and cells
            // of skipped fields (-1) and nameless columns are dropped.
            if (с.столбцы[k] == СтолбецНазвания)
                ячейки[СтолбецНазвания] = ИмяИзЯчейкиCsv(запись[k]);
            else if (с.столбцы[k] >= 0)
                ячейки[static_cast<std::size_t>(с.столбцы[k])] = std::move(запись[k]);
        }
        // The line of the record's first byte, which differs from the current line when a quoted
        // cell runs over several lines.
        строка.Строка = начало;
        строка.Заполнить(ячейки);
        return true;
    }
}

// Reads the next item object. In an array the comma or ']' after it is taken too, so the next call
// starts at an item or at the end; after ']' only whitespace may follow. Without an array, objects
// are read one after another until the end of the file.
bool ПрочестьСтрокуJson(ЧтецЛиста::Состояние& с, std::optional<ОшибкаЛиста>& ошибка, СтрокаЛиста& строка) {
    std::array<std::string, ЧислоСтолбцов> ячейки;
    РазборJson json{с, ошибка};
    ПропуститьПробелы(с);
    if (с.массив) {
        if (с.конецМассива) {
            ПропуститьПробелы(с);
            if (с.Взглянуть() >= 0)
                return json.Ошибка("после «]» ожидается конец файла, а не " + Показ(с.Взглянуть()));
            return false;
        }
        if (с.Взглянуть() == ']') {
            с.Взять();
            с.конецМассива = true;
            // Recurs once, with конецМассива now set, to check that nothing follows the ']'; an
            // empty array "[]" ends here with no row.
            return ПрочестьСтрокуJson(с, ошибка, строка);
        }
    } else if (с.Взглянуть() < 0) {
        return false;
    }
    строка.Строка = с.строка;
    if (!json.Вещь(ячейки)) return false;
    // Cells are checked once the whole object is read, so a non-UTF-8 string is reported at the
    // line where the object ends.
    for (const auto& ячейка : ячейки)
        if (!ЭтоUtf8(ячейка)) return json.Ошибка("строка не в UTF-8");
    if (с.массив) {
        ПропуститьПробелы(с);
        const int c = с.Взять();
        if (c == ']') {
            с.конецМассива = true;
        } else if (c != ',') {
            return json.Ошибка("ожидается «,» или «]», а не " + Показ(c));
        } else {
            ПропуститьПробелы(с);
            // A comma right before ']' is refused here, not on the next call.
            if (с.Взглянуть() == ']') return json.Ошибка("после «,» ожидается объект вещи");
        }
    }
    строка.Заполнить(ячейки);
    return true;
}

}  // namespace

// Returns false at once while ошибка_ is set. The first call detects the format and, for CSV,
// reads the header before the first row; a failure there leaves the error kept.
bool ЧтецЛиста::Следующая(СтрокаЛиста& строка) {
    if (ошибка_) return false;
    auto& с = *с_;
    using Ф = Состояние::Формат;
    if (с.формат == Ф::Неизвестен) {
        if (!Распознать(с, ошибка_)) return false;
        if (с.формат == Ф::Csv && !ПрочестьЗаголовокCsv(с, ошибка_)) return false;
    }
    return с.формат == Ф::Csv ? ПрочестьСтрокуCsv(с, ошибка_, строка) : ПрочестьСтрокуJson(с, ошибка_, строка);
}

}  // namespace itemed
