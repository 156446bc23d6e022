// itemed-cli show DIR INDEX: one item by its position in the index.
#include "command.h"

#include <CLI/CLI.hpp>

namespace itemed::cli {
namespace {

class Show final : public Команда {
public:
    CLI::App* Описать(CLI::App& приложение) override {
        auto* команда = приложение.add_subcommand("show", "Одна вещь по ее индексу (с 0)");
        ДобавитьПапку(*команда, папка_);
        команда->add_option("INDEX", индекс_, "Индекс вещи, с 0 (столбец index)")->required()->type_name("");
        команда->add_flag("--json", json_, "Вывести массив JSON");
        return команда;
    }
    int Выполнить(Среда& среда) override {
        std::int64_t индекс = 0;
        if (const int код = РазобратьИндекс(индекс_, индекс, среда.Сообщения)) return код;
        Редактор редактор;
        if (const int код = Открыть(редактор, папка_, среда.Сообщения)) return код;
        std::optional<ВидВещи> вид;
        if (const int код = Показать(редактор, индекс, вид, среда.Сообщения)) return код;
        ВыводВещей итог(среда.Вывод, json_);
        if (итог.Добавить(static_cast<int>(индекс), редактор.Записи()[static_cast<std::size_t>(индекс)], *вид))
            итог.Закончить();
        return КодПослеВывода(КодГотово, среда);
    }

private:
    std::string папка_;
    std::string индекс_;
    bool json_ = false;
};

}  // namespace

std::unique_ptr<Команда> КомандаShow() { return std::make_unique<Show>(); }

}  // namespace itemed::cli
