#pragma once
// How an action ended and what it tells the user: shared by the editor model, the backup store and
// the saves walk, and by the front ends that show them.

#include "byte_source.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace itemed {

enum class Значок { Информация, Предупреждение, Ошибка };

// A message for the user: its lines, UTF-8, without line breaks; each front end joins them with its
// own (`Текст`).
struct Сообщение {
    std::vector<std::string> Строки;
    itemed::Значок Значок = itemed::Значок::Информация;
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

// How an action ended, what it tells the user, and whether it may have left the file half written:
// what every action of the editor model (`Ответ`) and of the backup store (`ИтогКопий`) returns
// first, so that each front end has one way to show it (the command line: the message on stderr and
// an exit code; the window: a message box whose icon is the message's own).
struct ИтогДействия {
    Исход Итог = Исход::Готово;
    std::optional<Сообщение> Известить;
    // A write failed and putting the old bytes back failed too: the file may be half written.
    bool ФайлЗадет = false;
};

// Opens an item file; tests replace it to inject faults.
using ОткрытиеФайла = std::function<std::unique_ptr<ИсточникБайтов>(const std::string& путь, ОшибкаВВ& ошибка)>;

}  // namespace itemed
