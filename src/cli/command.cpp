/*
 * Holds the helpers that the file and item commands share. They turn a DIR argument, given as a
 * folder or as a path to its item file, into the folder and its single item file, and they open it
 * in the editor. They also parse and range-check an item index and show that item. Завершить
 * prints an answer's notice and maps its Исход to an exit code, and КодПослеВывода turns a failed
 * flush of the output into a failing code.
 */
#include "command.h"

#include "file/byte_source.h"
#include "file/item_file_name.h"
#include "output.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <limits>

namespace itemed::cli {

int КодВыхода(Исход итог) {
    switch (итог) {
    case Исход::Готово: return КодГотово;
    case Исход::Отказ: return КодОтказ;
    case Исход::НетФайла: return КодИспользование;
    case Исход::Поврежден: return КодПоврежден;
    case Исход::ОшибкаФайла: return КодОшибкаФайла;
    }
    // Reached only for a value outside the listed enumerators.
    return КодОшибкаФайла;
}

ТекстыПолей ТекстыПослеПравки(const ВидВещи& вид, const Правка& правка) {
    ТекстыПолей тексты = ТекстыВида(вид);
    if (правка.Название) тексты.Название = *правка.Название;
    for (const auto& [строка, текст] : правка.Значения)
        тексты.Значения.at(static_cast<std::size_t>(строка)) = текст;
    return тексты;
}

void ДобавитьПапку(CLI::App& команда, std::string& папка) {
    команда.add_option("DIR", папка, "Папка сохраненной игры или путь к ее items.000")->required()->type_name("");
}

std::string ПапкаИгры(const std::string& аргумент) {
    const std::filesystem::path путь = ПутьИзUtf8(аргумент);
    std::error_code код;
    // The argument is kept as the folder unless its last component is an item file name and it is
    // not a directory. A bare file name with no folder yields ".", because its parent_path is
    // empty.
    if (!ЭтоИмяФайлаВещей(СтрокаПути(путь.filename())) || std::filesystem::is_directory(путь, код))
        return аргумент;
    const auto папка = путь.parent_path();
    return папка.empty() ? std::string(".") : СтрокаПути(папка);
}

std::optional<std::filesystem::path> ФайлИгры(const std::string& папка, Писатель& сообщения) {
    const std::string игра = ПапкаИгры(папка);
    const std::vector<std::string> имена = ИменаФайлаВещей(игра);
    // More than one item file is refused rather than one being picked.
    if (имена.size() > 1) {
        Сообщить(сообщения, Сообщение{СтрокиНесколькоФайловВещей(игра, имена)});
        return std::nullopt;
    }
    if (имена.empty()) {
        Сообщить(сообщения, Сообщение{{"В каталоге", игра, "нет необходимых файлов игры"}});
        return std::nullopt;
    }
    return ПутьИзUtf8(игра) / имена.front();
}

int Завершить(const Ответ& ответ, Писатель& сообщения) {
    if (ответ.Известить) Сообщить(сообщения, *ответ.Известить);
    return КодВыхода(ответ.Итог);
}

int Открыть(Редактор& редактор, const std::string& папка, Писатель& сообщения) {
    const Ответ ответ = редактор.ВыбратьПапку(ПапкаИгры(папка));
    if (ответ.Итог == Исход::Готово && редактор.ФайлОткрыт()) return КодГотово;
    const int код = Завершить(ответ, сообщения);
    // Готово with no open file is still a failure, so it becomes КодОшибкаФайла.
    return код == КодГотово ? КодОшибкаФайла : код;
}

int РазобратьИндекс(const std::string& текст, std::int64_t& индекс, Писатель& сообщения) {
    const char* конец = текст.data() + текст.size();
    // from_chars takes no leading '+' or spaces; "3x" leaves где short of конец, and an
    // overflowing number sets ошибка. A negative number passes here and is refused by Показать.
    const auto [где, ошибка] = std::from_chars(текст.data(), конец, индекс);
    if (текст.empty() || ошибка != std::errc() || где != конец) {
        Сообщить(сообщения, "Индекс вещи должен быть целым числом от 0: " + ДляСтроки(текст));
        return КодИспользование;
    }
    return КодГотово;
}

int Показать(Редактор& редактор, std::int64_t индекс, std::optional<ВидВещи>& вид, Писатель& сообщения) {
    // An index is the position in the index (the `index` column), not the item's number.
    if (индекс < 0 || индекс >= редактор.ЧислоЗаписей()) {
        std::string текст = "В файле нет вещи с индексом " + std::to_string(индекс);
        if (редактор.ЧислоЗаписей() > 0)
            текст += " (индексы от 0 до " + std::to_string(редактор.ЧислоЗаписей() - 1) + ")";
        Сообщить(сообщения, текст);
        return КодИспользование;
    }
    Ответ ответ = редактор.Показать(static_cast<std::int16_t>(индекс));
    // Готово with no view to show is also treated as a file error.
    if (ответ.Итог != Исход::Готово || !ответ.Вывести) {
        const int код = Завершить(ответ, сообщения);
        return код == КодГотово ? КодОшибкаФайла : код;
    }
    вид = std::move(ответ.Вывести);
    return КодГотово;
}

int КодПослеВывода(int код, Среда& среда) {
    // A reader that went away is not an error. Any other failed flush turns success into
    // КодОшибкаФайла and leaves a failing code unchanged.
    if (среда.Вывод.Сбросить() || среда.Вывод.ЧитательУшел()) return код;
    // Data that never reached its reader (a full disk, say) must not end as success.
    Сообщить(среда.Сообщения, "Не удалось вывести данные: " + ОшибкаПоКоду(среда.Вывод.КодОшибки()).Причина);
    return код == КодГотово ? КодОшибкаФайла : код;
}

}  // namespace itemed::cli
