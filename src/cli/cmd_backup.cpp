// itemed-cli backup DIR: a copy of items.000 in the user's state folder, made only on request.
#include "backup_store.h"
#include "command.h"

#include <CLI/CLI.hpp>

namespace itemed::cli {

// DIR/items.000 for DIR, or a usage error (exit 2) when there is no such file, as for the editor.
int СделатьКопию(const std::string& папка, Среда& среда, bool вывестиПуть) {
    const auto файл = ФайлИгры(папка, среда.Сообщения);
    if (!файл) return КодИспользование;
    std::string ошибка;
    const auto хранилище = ХранилищеКопий::Для(файл->parent_path(), ошибка);
    const ИтогКопирования итог = хранилище ? хранилище->Сделать(*файл) : ИтогКопирования{{}, false, ошибка};
    if (!итог.Копия) {
        Сообщить(среда.Сообщения, итог.Ошибка + (вывестиПуть ? "" : "\nНичего не записано."));
        return КодОшибкаФайла;
    }
    if (итог.Новая)
        Сообщить(среда.Сообщения, "Резервная копия сделана: " + СтрокаПути(итог.Копия->Путь));
    else
        Сообщить(среда.Сообщения, "Файл совпадает с последней резервной копией: " + СтрокаПути(итог.Копия->Путь));
    if (вывестиПуть) среда.Вывод.Записать(СтрокаПути(итог.Копия->Путь) + "\n");
    return КодГотово;
}

namespace {

class Backup final : public Команда {
public:
    CLI::App* Описать(CLI::App& приложение) override {
        auto* команда = приложение.add_subcommand(
            "backup", "Сделать резервную копию items.000 (в $XDG_STATE_HOME/itemed/backups) и вывести ее путь");
        ДобавитьПапку(*команда, папка_);
        return команда;
    }
    int Выполнить(Среда& среда) override { return КодПослеВывода(СделатьКопию(папка_, среда, true), среда); }

private:
    std::string папка_;
};

}  // namespace

std::unique_ptr<Команда> КомандаBackup() { return std::make_unique<Backup>(); }

}  // namespace itemed::cli
