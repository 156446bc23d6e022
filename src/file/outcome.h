#pragma once
// How an action ended and what it tells the user: shared by the editor model, the backup store and
// the saves walk, and by the front ends that show them.

#include "byte_source.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace itemed {

enum class Значок { Информация, Предупреждение, Ошибка };

// A message for the user: its lines, UTF-8, without line breaks; each front end joins them with its
// own (`Текст`).
struct Сообщение {
    std::vector<std::string> Строки;
    Значок Вид = Значок::Информация;
    bool operator==(const Сообщение&) const = default;
    std::string Текст(std::string_view разрыв) const {
        std::string итог;
        for (std::size_t i = 0; i < Строки.size(); ++i) {
            if (i > 0) итог += разрыв;
            итог += Строки[i];
        }
        return итог;
    }
};

// How an action ended, for front ends that map it to an exit code.
enum class Исход {
    Готово,       // done (a search that found nothing or a blank pattern included)
    Отказ,        // input refused or nothing to do (no file, no item shown, invalid value)
    НетФайла,     // the folder has no items.000
    Поврежден,    // no "__G521" in the file
    ОшибкаФайла,  // the file cannot be opened, read or written, or changed on disk meanwhile
};

// Opens an item file; tests replace it to inject faults.
using ОткрытиеФайла = std::function<std::unique_ptr<ИсточникБайтов>(const std::string& путь, ОшибкаВВ& ошибка)>;

}  // namespace itemed
