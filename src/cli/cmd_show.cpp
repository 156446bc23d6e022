// itemed-cli show DIR INDEX: one item by its position in the index.
#include "command.h"

#include <CLI/CLI.hpp>

namespace itemed::cli {
namespace {

class Show final : public КомандаВещи {
public:
    CLI::App* Описать(CLI::App& приложение) override {
        auto* команда = ДобавитьКоманду(приложение, "show", "Одна вещь по ее индексу (с 0)");
        команда->add_flag("--json", json_, "Вывести массив JSON");
        return команда;
    }

private:
    // Закончить runs only when Добавить returns true. When Добавить returns false, the closing is
    // skipped, and the exit code is still left to КодПослеВывода, which does not fail because a
    // reader went away.
    int ВыполнитьНадВещью(Редактор& редактор, std::int64_t индекс, const ВидВещи& вид, Среда& среда) override {
        ВыводВещей итог(среда.Вывод, json_);
        if (итог.Добавить(static_cast<int>(индекс), редактор.Записи()[static_cast<std::size_t>(индекс)], вид))
            итог.Закончить();
        return КодПослеВывода(КодГотово, среда);
    }

    bool json_ = false;
};

}  // namespace

std::unique_ptr<Команда> КомандаShow() { return std::make_unique<Show>(); }

}  // namespace itemed::cli
