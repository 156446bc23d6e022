#include "backup_commands.h"

#include "backup/backup_os.h"
#include "file/utf8_path.h"
#include "output.h"
#include "signals.h"

namespace itemed::cli {

std::optional<ХранилищеКопий> ОткрытьКопии(const std::string& папка, Писатель& сообщения, int& код) {
    const auto файл = ФайлИгры(папка, сообщения);
    if (!файл) {
        код = КодИспользование;
        return std::nullopt;
    }
    if (const std::string замечание = ЗамечаниеОСостоянии(); !замечание.empty()) Сообщить(сообщения, замечание);
    ИтогКопий отказ;
    auto хранилище = ХранилищеКопий::Для(*файл, отказ);
    if (!хранилище) код = Завершить(отказ, сообщения);
    return хранилище;
}

std::optional<РезервнаяКопия> СделатьКопию(const std::string& папка, Писатель& сообщения, int& код) {
    const auto хранилище = ОткрытьКопии(папка, сообщения, код);
    if (!хранилище) return std::nullopt;
    // A backup is written into the store only, but a signal waits for it all the same: a copy is
    // whole or not there.
    УдержаниеСигналов удержание;
    const ИтогКопий итог = хранилище->Сделать();
    // A signal that came meanwhile ends the command once the store is whole, and says so.
    const auto Отпустить = [&] {
        if (const std::string сигнал = удержание.Пришел(); !сигнал.empty())
            Сообщить(сообщения, "Получен сигнал " + сигнал + ": команда завершена после резервной копии. " +
                                    "Файл игры не изменялся.");
        удержание.Отпустить();
    };
    if (!итог.Копия) {
        код = Завершить(итог, сообщения);
        Отпустить();
        return std::nullopt;
    }
    if (итог.Известить) Сообщить(сообщения, *итог.Известить);
    // One line, whatever the path holds: Сообщить escapes a line feed in it.
    Сообщить(
        сообщения,
        Сообщение{{(итог.Новая ? "Резервная копия сделана: " : "Файл совпадает с последней резервной копией: ") +
                   СтрокаПути(итог.Копия->Путь)}});
    // Pruning is the backup's alone, and never silent.
    for (const auto& удалена : итог.Удалены)
        Сообщить(сообщения,
                 Сообщение{{"Удалена старая резервная копия (хранятся " + std::to_string(ХранилищеКопий::Хранить) +
                            " последних): " + СтрокаПути(удалена)}});
    Отпустить();
    код = КодГотово;
    return итог.Копия;
}

int СделатьКопиюПередЗаписью(const std::string& папка, Писатель& сообщения) {
    int код = КодГотово;
    if (СделатьКопию(папка, сообщения, код)) return КодГотово;
    // DIR without its item file was said in full by the open.
    if (код != КодИспользование) Сообщить(сообщения, "Ничего не записано.");
    return код;
}

}  // namespace itemed::cli
