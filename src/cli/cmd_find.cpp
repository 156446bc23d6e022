// itemed-cli find DIR PATTERN: every item whose name holds PATTERN, as "Искать с начала" and then
// "Найти далее" would show them one by one.
#include "command.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace itemed::cli {
namespace {

class Find final : public КомандаФайла {
public:
    CLI::App* Описать(CLI::App& приложение) override {
        auto* команда =
            ДобавитьКоманду(приложение, "find", "Вещи, в названии которых есть PATTERN (регистр не важен)");
        команда->add_option("PATTERN", образец_, "Часть названия")->required()->type_name("");
        команда->add_flag("--json", json_, "Вывести массив JSON");
        return команда;
    }

private:
    int ВыполнитьНадФайлом(Редактор& редактор, Среда& среда) override {
        ВыводВещей итог(среда.Вывод, json_);
        Ответ ответ = редактор.ИскатьСНачала(образец_);
        bool найдена = false;
        while (ответ.Итог == Исход::Готово && ответ.Вывести) {
            найдена = true;
            const std::int16_t i = редактор.ТекЗапись();
            if (!итог.Добавить(i, редактор.Записи()[static_cast<std::size_t>(i)], *ответ.Вывести))
                return КодПослеВывода(КодГотово, среда);
            if (i >= редактор.ЧислоЗаписей() - 1) break;  // "Это последняя запись" is no news here
            ответ = редактор.НайтиДалее(образец_);
        }
        итог.Закончить();
        // After the first match the model's "nothing found" only means "no more".
        if (найдена && ответ.Итог == Исход::Готово) return КодПослеВывода(КодГотово, среда);
        int код = Завершить(ответ, среда.Сообщения);
        // A blank pattern searches nothing, as in the window; any other pattern that matches no
        // item ends with 1, as grep does.
        const bool пустой = std::all_of(образец_.begin(), образец_.end(), [](char c) { return c == ' '; });
        if (код == КодГотово && !найдена && !пустой) код = КодНеНайдено;
        return КодПослеВывода(код, среда);
    }

    std::string образец_;
    bool json_ = false;
};

}  // namespace

std::unique_ptr<Команда> КомандаFind() { return std::make_unique<Find>(); }

}  // namespace itemed::cli
