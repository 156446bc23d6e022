// itemed-cli index DIR: opens the file as the window's "Выбрать" does and prints the item count.
#include "command.h"

#include <CLI/CLI.hpp>

namespace itemed::cli {
namespace {

class Index final : public КомандаФайла {
public:
    CLI::App* Описать(CLI::App& приложение) override {
        return ДобавитьКоманду(приложение, "index", "Открыть DIR/items.000 и вывести число найденных вещей");
    }

private:
    int ВыполнитьНадФайлом(Редактор& редактор, Среда& среда) override {
        среда.Вывод.Записать(std::to_string(редактор.ЧислоЗаписей()) + "\n");
        return КодПослеВывода(КодГотово, среда);
    }
};

}  // namespace

std::unique_ptr<Команда> КомандаIndex() { return std::make_unique<Index>(); }

}  // namespace itemed::cli
