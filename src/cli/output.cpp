#include "output.h"

#include "sheet/sheet.h"
#include "file/record.h"
#include "file/utf8_path.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <filesystem>

namespace itemed::cli {

std::string_view КлючПоля(int ряд) { return Параметры[static_cast<std::size_t>(ряд)].Ключ; }

std::optional<int> РядПоля(std::string_view имя) { return РядПоКлючу(имя); }

namespace {

void Шестнадцатерично(std::string& итог, unsigned код) {
    static constexpr char цифры[] = "0123456789abcdef";
    итог += "\\x";
    итог += цифры[(код >> 4) & 0xF];
    итог += цифры[код & 0xF];
}

}  // namespace

namespace {

// The one escaping of the plain output and the messages. A name or a path may hold any byte: what
// would break a tab-separated line or drive the terminal (an escape sequence could retitle or clear
// it) is spelt out, and so is every byte that is not UTF-8. `косая` says whether the backslash is
// doubled, so that a table cell can be read back; a message is read by a person, and leaves it alone.
void ДобавитьЭкранированно(std::string& итог, std::string_view текст, bool косая) {
    for (std::size_t i = 0; i < текст.size();) {
        const auto c = static_cast<unsigned char>(текст[i]);
        switch (c) {
        case '\\':
            итог += косая ? "\\\\" : "\\";
            ++i;
            continue;
        case '\t':
            итог += "\\t";
            ++i;
            continue;
        case '\n':
            итог += "\\n";
            ++i;
            continue;
        case '\r':
            итог += "\\r";
            ++i;
            continue;
        default: break;
        }
        const std::size_t n = ДлинаЗнака(текст, i);
        if (n == 0 || c < 0x20 || c == 0x7F) {
            Шестнадцатерично(итог, c);
            ++i;
        } else if (c == 0xC2 && static_cast<unsigned char>(текст[i + 1]) <= 0x9F) {
            // U+0080..U+009F, the C1 controls, are C2 80..C2 9F in UTF-8.
            Шестнадцатерично(итог, static_cast<unsigned char>(текст[i + 1]));
            i += 2;
        } else {
            итог.append(текст.substr(i, n));
            i += n;
        }
    }
}

std::string Экранировать(std::string_view текст, bool косая) {
    std::string итог;
    итог.reserve(текст.size());
    ДобавитьЭкранированно(итог, текст, косая);
    return итог;
}

}  // namespace

std::string ДляСтроки(std::string_view текст) { return Экранировать(текст, true); }

std::string ПутьДляСтроки(const std::filesystem::path& путь) {
    if constexpr (std::filesystem::path::preferred_separator == '/') {
        return ДляСтроки(СтрокаПути(путь));
    } else {
        // On Windows the backslash is the separator, never part of a name: it stays single.
        return Экранировать(СтрокаПути(путь), false);
    }
}

std::string ДляСообщения(std::string_view строка) { return Экранировать(строка, false); }

// The one place that turns a message into the lines of a terminal: each line escaped on its own.
void Сообщить(Писатель& сообщения, const Сообщение& сообщение) {
    for (const std::string& строка : сообщение.Строки) {
        сообщения.Записать(ДляСообщения(строка));
        сообщения.Записать("\n");
    }
    сообщения.Сбросить();
}

void Сообщить(Писатель& сообщения, std::string_view текст) {
    Сообщение сообщение;
    for (std::size_t начало = 0;;) {
        const std::size_t конец = текст.find('\n', начало);
        сообщение.Строки.emplace_back(текст.substr(начало, конец - начало));
        if (конец == std::string_view::npos) break;
        начало = конец + 1;
    }
    Сообщить(сообщения, сообщение);
}

namespace {

bool ЛишьЦифры(std::string_view т) {
    return std::all_of(т.begin(), т.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string ЗаголовокТаблицы() {
    std::string итог = "index\tnumber\tname";
    for (int r = 0; r < ЧислоПараметров; ++r) (итог += '\t') += КлючПоля(r);
    return итог += '\n';
}

// The index and the number of an item, each followed by `разделитель`.
void ДобавитьИндексИНомер(std::string& строка, int индекс, char разделитель) {
    std::array<char, 24> цифры;
    for (const int число : {индекс, НомерПервойВещи + индекс}) {
        const auto [конец, ошибка] = std::to_chars(цифры.data(), цифры.data() + цифры.size(), число);
        (void)ошибка;  // 24 characters hold any int
        строка.append(цифры.data(), конец);
        строка += разделитель;
    }
}

void ДобавитьСтрокуТаблицы(std::string& строка, int индекс, const ВидВещи& вид) {
    ДобавитьИндексИНомер(строка, индекс, '\t');
    ДобавитьЭкранированно(строка, вид.Название, true);
    for (const auto& поле : вид.Поля) {
        строка += '\t';
        if (ЛишьЦифры(поле.Текст))
            строка += поле.Текст;
        else
            ДобавитьЭкранированно(строка, поле.Текст, true);
    }
    строка += '\n';
}

std::string ЗаголовокCsv() {
    std::string итог = "\xEF\xBB\xBFindex,number,name";
    for (int r = 0; r < ЧислоПараметров; ++r) ДобавитьЯчейкуCsv(итог += ',', КлючПоля(r));
    (итог += ',') += ИмяСтолбца(СтолбецОтпечатка);
    return итог += "\r\n";
}

void ДобавитьСтрокуCsv(std::string& строка, int индекс, const ВидВещи& вид, std::string_view отпечаток) {
    ДобавитьИндексИНомер(строка, индекс, ',');
    // The name as a spreadsheet program gives it back: no formula, number or date made of it, no
    // control byte dropped or changed.
    ДобавитьЯчейкуCsv(строка, ЯчейкаНазванияCsv(вид.Название));
    for (const auto& поле : вид.Поля) ДобавитьЯчейкуCsv(строка += ',', поле.Текст);
    (строка += ',') += отпечаток;
    строка += "\r\n";
}

// One item as the elements of a JSON array print it, two spaces in: the object laid out as
// nlohmann::json's dump(2) lays it out.
void ДобавитьВещьJson(std::string& j, int индекс, const ПозицияВещи& позиция, const ВидВещи& вид,
                      std::string_view отпечаток) {
    // What goes before each value, the box's name included, formed once.
    static const std::array<std::string, ЧислоПараметров> перед = [] {
        std::array<std::string, ЧислоПараметров> итог;
        for (int r = 0; r < ЧислоПараметров; ++r) {
            auto& т = итог[static_cast<std::size_t>(r)];
            т = r ? ",\n      " : "\n      ";
            ДобавитьСтрокуJson(т, КлючПоля(r));
            т += ": ";
        }
        return итог;
    }();
    std::array<char, 24> цифры;
    const auto число = [&](std::int64_t значение) {
        const auto [конец, ошибка] = std::to_chars(цифры.data(), цифры.data() + цифры.size(), значение);
        (void)ошибка;  // 24 characters hold any 64-bit value
        j.append(цифры.data(), конец);
    };
    j += "  {\n    \"index\": ";
    число(индекс);
    j += ",\n    \"number\": ";
    число(НомерПервойВещи + индекс);
    j += ",\n    \"start\": ";
    число(позиция.Начало);
    j += ",\n    \"data\": ";
    число(позиция.Данные);
    j += ",\n    \"name\": ";
    ДобавитьСтрокуJson(j, вид.Название);
    j += ",\n    \"values\": {";
    bool естьТолькоЧтение = false;
    for (int r = 0; r < ЧислоПараметров; ++r) {
        const auto& поле = вид.Поля[static_cast<std::size_t>(r)];
        j += перед[static_cast<std::size_t>(r)];
        ДобавитьЗначениеJson(j, поле.Текст);
        естьТолькоЧтение |= поле.ТолькоЧтение;
    }
    j += "\n    }";
    if (естьТолькоЧтение) {
        j += ",\n    \"readonly\": [";
        bool первое = true;
        for (int r = 0; r < ЧислоПараметров; ++r) {
            if (!вид.Поля[static_cast<std::size_t>(r)].ТолькоЧтение) continue;
            j += первое ? "\n      " : ",\n      ";
            первое = false;
            ДобавитьСтрокуJson(j, КлючПоля(r));
        }
        j += "\n    ]";
    }
    if (!отпечаток.empty()) {
        j += ",\n    \"fingerprint\": ";
        ДобавитьСтрокуJson(j, отпечаток);
    }
    j += "\n  }";
}

}  // namespace

void ДобавитьЯчейкуCsv(std::string& строка, std::string_view текст) {
    // What makes a cell quoted: either separator, the quote, a line break.
    static constexpr std::array<bool, 256> особый = [] {
        std::array<bool, 256> итог{};
        for (const unsigned char c : {',', ';', '"', '\r', '\n'}) итог[c] = true;
        return итог;
    }();
    if (std::none_of(текст.begin(), текст.end(), [](char c) { return особый[static_cast<unsigned char>(c)]; })) {
        строка += текст;
        return;
    }
    строка += '"';
    for (char c : текст) {
        if (c == '"') строка += '"';
        строка += c;
    }
    строка += '"';
}

void ДобавитьСтрокуJson(std::string& json, std::string_view текст) {
    static constexpr char цифры[] = "0123456789abcdef";
    json += '"';
    for (char c : текст) {
        const auto б = static_cast<unsigned char>(c);
        switch (c) {
        case '"': json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        case '\b': json += "\\b"; break;
        case '\f': json += "\\f"; break;
        case '\n': json += "\\n"; break;
        case '\r': json += "\\r"; break;
        case '\t': json += "\\t"; break;
        default:
            if (б < 0x20) {
                json += "\\u00";
                json += цифры[б >> 4];
                json += цифры[б & 0xF];
            } else {
                json += c;
            }
        }
    }
    json += '"';
}

void ДобавитьЗначениеJson(std::string& json, std::string_view текст) {
    // A box's usual text is already the number as JSON writes it: digits, no leading zero, well
    // within 64 bits.
    if (!текст.empty() && текст.size() <= 18 && ЛишьЦифры(текст) && (текст.size() == 1 || текст.front() != '0')) {
        json += текст;
        return;
    }
    std::int64_t число = 0;
    const char* конец = текст.data() + текст.size();
    const auto [где, ошибка] = std::from_chars(текст.data(), конец, число);
    if (ошибка == std::errc() && где == конец && !текст.empty())
        json += std::to_string(число);
    else
        ДобавитьСтрокуJson(json, текст);  // never expected; keep what the window would show
}

ВыводВещей::ВыводВещей(Писатель& вывод, ФорматВывода формат) : вывод_(вывод), формат_(формат) {
    switch (формат_) {
    case ФорматВывода::Таблица: вывод_.Записать(ЗаголовокТаблицы()); break;
    case ФорматВывода::Json: вывод_.Записать("["); break;
    case ФорматВывода::Csv: вывод_.Записать(ЗаголовокCsv()); break;
    }
}

bool ВыводВещей::Добавить(int индекс, const ПозицияВещи& позиция, const ВидВещи& вид, std::string_view отпечаток) {
    строка_.clear();
    switch (формат_) {
    case ФорматВывода::Таблица: ДобавитьСтрокуТаблицы(строка_, индекс, вид); break;
    case ФорматВывода::Csv: ДобавитьСтрокуCsv(строка_, индекс, вид, отпечаток); break;
    case ФорматВывода::Json:
        строка_ += первая_ ? "\n" : ",\n";
        ДобавитьВещьJson(строка_, индекс, позиция, вид, отпечаток);
        первая_ = false;
        break;
    }
    вывод_.Записать(строка_);
    return !вывод_.Сломан();
}

bool ВыводВещей::Закончить() {
    if (формат_ == ФорматВывода::Json) вывод_.Записать(первая_ ? "]\n" : "\n]\n");
    return вывод_.Сбросить();
}

}  // namespace itemed::cli
