// itemed-cli backups DIR: the backups of one save folder, newest first.
#include "backup_store.h"
#include "command.h"

#include <CLI/CLI.hpp>

namespace itemed::cli {

namespace {

class Backups final : public Команда {
public:
    CLI::App* Описать(CLI::App& приложение) override {
        auto* команда = приложение.add_subcommand(
            "backups", "Резервные копии items.000, новые первыми: время (UTC), размер, путь");
        ДобавитьПапку(*команда, папка_);
        return команда;
    }
    int Выполнить(Среда& среда) override {
        const auto файл = ФайлИгры(папка_, среда.Сообщения);
        if (!файл) return КодИспользование;
        std::string ошибка;
        const auto хранилище = ХранилищеКопий::Для(файл->parent_path(), ошибка);
        if (!хранилище) {
            Сообщить(среда.Сообщения, ошибка);
            return КодОшибкаФайла;
        }
        const auto копии = хранилище->Список();
        if (копии.empty()) Сообщить(среда.Сообщения, "Резервных копий нет в\n" + СтрокаПути(хранилище->Каталог()));
        for (const auto& копия : копии) {
            среда.Вывод.Записать(копия.Время + '\t' + std::to_string(копия.Размер) + '\t' +
                                 СтрокаПути(копия.Путь) + '\n');
            if (среда.Вывод.Сломан()) break;
        }
        return КодПослеВывода(КодГотово, среда);
    }

private:
    std::string папка_;
};

}  // namespace

std::unique_ptr<Команда> КомандаBackups() { return std::make_unique<Backups>(); }

}  // namespace itemed::cli
