#include "output.h"

#include "file/record.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>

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

// A name may hold any character of the code page: escape what would break a tab-separated line or
// drive the terminal (an escape sequence could retitle or clear it), and the backslash so that the
// escaping can be undone.
std::string ДляСтроки(std::string_view текст) {
    std::string итог;
    итог.reserve(текст.size());
    for (std::size_t i = 0; i < текст.size(); ++i) {
        const auto c = static_cast<unsigned char>(текст[i]);
        switch (c) {
        case '\\': итог += "\\\\"; continue;
        case '\t': итог += "\\t"; continue;
        case '\n': итог += "\\n"; continue;
        case '\r': итог += "\\r"; continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7F) {
            Шестнадцатерично(итог, c);
        } else if (c == 0xC2 && i + 1 < текст.size() && static_cast<unsigned char>(текст[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(текст[i + 1]) <= 0x9F) {
            // U+0080..U+009F, the C1 controls, are C2 80..C2 9F in UTF-8.
            Шестнадцатерично(итог, static_cast<unsigned char>(текст[++i]));
        } else {
            итог += static_cast<char>(c);
        }
    }
    return итог;
}

// The one place that turns a message of the editor into the lines of a terminal.
void Сообщить(Писатель& сообщения, const Сообщение& сообщение) { Сообщить(сообщения, сообщение.Текст("\n")); }

void Сообщить(Писатель& сообщения, std::string_view текст) {
    сообщения.Записать(текст);
    сообщения.Записать("\n");
    сообщения.Сбросить();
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
