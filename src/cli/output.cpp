#include "output.h"

#include "file/record.h"
#include "file/utf8_path.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <filesystem>

namespace itemed::cli {

std::string_view ИмяПоля(int строка) { return Параметры[static_cast<std::size_t>(строка)].Ключ; }

std::optional<int> СтрокаПоля(std::string_view имя) { return СтрокаПоКлючу(имя); }

namespace {

void Шестнадцатерично(std::string& итог, unsigned код) {
    static constexpr char цифры[] = "0123456789abcdef";
    итог += "\\x";
    итог += цифры[(код >> 4) & 0xF];
    итог += цифры[код & 0xF];
}

}  // namespace

std::size_t ДлинаЗнака(std::string_view т, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(т[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned char мин = 0x80, макс = 0xBF;  // the second byte's range
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) мин = 0xA0;
        if (c == 0xED) макс = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) мин = 0x90;
        if (c == 0xF4) макс = 0x8F;
    } else {
        return 0;
    }
    if (i + n > т.size() || b(i + 1) < мин || b(i + 1) > макс) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}

namespace {

// The one escaping of the plain output and the messages. A name or a path may hold any byte: what
// would break a tab-separated line or drive the terminal (an escape sequence could retitle or clear
// it) is spelt out, and so is every byte that is not UTF-8. `косая` says whether the backslash is
// doubled, so that a table cell can be read back; a message is read by a person, and leaves it alone.
std::string Экранировать(std::string_view текст, bool косая) {
    std::string итог;
    итог.reserve(текст.size());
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

std::string ЗаголовокТаблицы() {
    std::string итог = "index\tnumber\tname";
    for (int r = 0; r < ЧислоПараметров; ++r) (итог += '\t') += ИмяПоля(r);
    return итог += '\n';
}

std::string СтрокаТаблицы(int индекс, const ВидВещи& вид) {
    std::string итог =
        std::to_string(индекс) + '\t' + std::to_string(НомерПервойВещи + индекс) + '\t' + ДляСтроки(вид.Название);
    for (const auto& поле : вид.Поля) (итог += '\t') += ДляСтроки(поле.Текст);
    return итог += '\n';
}

nlohmann::ordered_json ВещьВJson(int индекс, const ПозицияВещи& позиция, const ВидВещи& вид) {
    nlohmann::ordered_json вещь;
    вещь["index"] = индекс;
    вещь["number"] = НомерПервойВещи + индекс;
    вещь["start"] = позиция.Начало;
    вещь["data"] = позиция.Данные;
    вещь["name"] = вид.Название;
    nlohmann::ordered_json значения = nlohmann::ordered_json::object();
    nlohmann::ordered_json толькоЧтение = nlohmann::ordered_json::array();
    for (int r = 0; r < ЧислоПараметров; ++r) {
        const auto& поле = вид.Поля[static_cast<std::size_t>(r)];
        const std::string имя(ИмяПоля(r));
        std::int64_t число = 0;
        const char* конец = поле.Текст.data() + поле.Текст.size();
        const auto [где, ошибка] = std::from_chars(поле.Текст.data(), конец, число);
        if (ошибка == std::errc() && где == конец && !поле.Текст.empty())
            значения[имя] = число;
        else
            значения[имя] = поле.Текст;  // never expected; keep what the window would show
        if (поле.ТолькоЧтение) толькоЧтение.push_back(имя);
    }
    вещь["values"] = std::move(значения);
    if (!толькоЧтение.empty()) вещь["readonly"] = std::move(толькоЧтение);
    return вещь;
}

}  // namespace

ВыводВещей::ВыводВещей(Писатель& вывод, bool json) : вывод_(вывод), json_(json) {
    вывод_.Записать(json_ ? "[" : ЗаголовокТаблицы());
}

bool ВыводВещей::Добавить(int индекс, const ПозицияВещи& позиция, const ВидВещи& вид) {
    if (!json_) {
        вывод_.Записать(СтрокаТаблицы(индекс, вид));
        return !вывод_.Сломан();
    }
    const std::string текст =
        ВещьВJson(индекс, позиция, вид).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string сдвинутый = первая_ ? "\n  " : ",\n  ";
    for (char c : текст) {
        сдвинутый += c;
        if (c == '\n') сдвинутый += "  ";
    }
    первая_ = false;
    вывод_.Записать(сдвинутый);
    return !вывод_.Сломан();
}

bool ВыводВещей::Закончить() {
    if (json_) вывод_.Записать(первая_ ? "]\n" : "\n]\n");
    return вывод_.Сбросить();
}

}  // namespace itemed::cli
