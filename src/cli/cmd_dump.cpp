// itemed-cli dump DIR: every indexed item, in the order of the index.
#include "command.h"

#include <CLI/CLI.hpp>

namespace itemed::cli {
namespace {

class Dump final : public КомандаФайла {
public:
    CLI::App* Описать(CLI::App& приложение) override {
        auto* команда = ДобавитьКоманду(приложение, "dump", "Все найденные вещи");
        команда->add_flag("--json", json_, "Вывести массив JSON");
        return команда;
    }

private:
    int ВыполнитьНадФайлом(Редактор& редактор, Среда& среда) override {
        ВыводВещей итог(среда.Вывод, json_);
        int код = КодГотово;
        for (int i = 0; i < редактор.ЧислоЗаписей(); ++i) {
            std::optional<ВидВещи> вид;
            const int кодВещи = Показать(редактор, i, вид, среда.Сообщения);
            if (кодВещи == КодОтказ) {
                // One item the editor refuses to show does not hide the others.
                код = КодОтказ;
                continue;
            }
            if (кодВещи != КодГотово) {
                итог.Закончить();
                return КодПослеВывода(кодВещи, среда);
            }
            // A reader that went away ends the walk at once, not after the last item.
            if (!итог.Добавить(i, редактор.Записи()[static_cast<std::size_t>(i)], *вид))
                return КодПослеВывода(код, среда);
        }
        итог.Закончить();
        return КодПослеВывода(код, среда);
    }

    bool json_ = false;
};

}  // namespace

std::unique_ptr<Команда> КомандаDump() { return std::make_unique<Dump>(); }

}  // namespace itemed::cli
