// itemed-cli backup DIR: a copy of items.000 in the user's state folder, made only on request.
#include "backup_commands.h"

#include <CLI/CLI.hpp>

namespace itemed::cli {
namespace {

class Backup final : public Команда {
public:
    CLI::App* Описать(CLI::App& приложение) override {
        auto* команда = приложение.add_subcommand(
            "backup", "Сделать резервную копию items.000 (в $XDG_STATE_HOME/itemed/backups) и вывести ее путь");
        ДобавитьПапку(*команда, папка_);
        return команда;
    }
    int Выполнить(Среда& среда) override {
        int код = КодГотово;
        if (const auto копия = СделатьКопию(папка_, среда.Сообщения, код))
            среда.Вывод.Записать(ПутьДляСтроки(копия->Путь) + "\n");
        return КодПослеВывода(код, среда);
    }

private:
    std::string папка_;
};

}  // namespace

std::unique_ptr<Команда> КомандаBackup() { return std::make_unique<Backup>(); }

}  // namespace itemed::cli
