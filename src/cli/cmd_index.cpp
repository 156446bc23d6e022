// itemed-cli index DIR: opens the file as the window's "Выбрать" does and prints the item count.
#include "command.h"

#include <CLI/CLI.hpp>

namespace itemed::cli {
namespace {

class Index final : public Команда {
public:
    CLI::App* Описать(CLI::App& приложение) override {
        auto* команда =
            приложение.add_subcommand("index", "Открыть DIR/items.000 и вывести число найденных вещей");
        ДобавитьПапку(*команда, папка_);
        return команда;
    }
    int Выполнить(Среда& среда) override {
        Редактор редактор;
        if (const int код = Открыть(редактор, папка_, среда.Сообщения)) return код;
        среда.Вывод.Записать(std::to_string(редактор.ЧислоЗаписей()) + "\n");
        return КодПослеВывода(КодГотово, среда);
    }

private:
    std::string папка_;
};

}  // namespace

std::unique_ptr<Команда> КомандаIndex() { return std::make_unique<Index>(); }

}  // namespace itemed::cli
