// itemed-cli dump DIR [--json | --csv]: every indexed item, in the order of the index, read in one
// pass over the file.
#include "command.h"
#include "edit/item_write.h"

#include <CLI/CLI.hpp>

namespace itemed::cli {
namespace {

class Dump final : public КомандаФайла {
public:
    CLI::App* Описать(CLI::App& приложение) override {
        auto* команда = ДобавитьКоманду(приложение, "dump", "Все найденные вещи");
        auto* json = команда->add_flag("--json", json_, "Вывести массив JSON");
        команда
            ->add_flag("--csv", csv_,
                       "Вывести таблицу CSV для программы электронных таблиц (UTF-8 с BOM, запятые, "
                       "CRLF); изменения из нее записывает команда apply")
            ->excludes(json);
        return команда;
    }

private:
    bool ЧитаетВсеВещи() const override { return true; }

    int ВыполнитьНадФайлом(Редактор& редактор, Среда& среда) override {
        ВыводВещей итог(среда.Вывод, csv_    ? ФорматВывода::Csv
                                     : json_ ? ФорматВывода::Json
                                             : ФорматВывода::Таблица);
        bool вывод = true;
        ПоказВещи показ;  // its strings' room is kept from item to item
        const Ответ ответ = редактор.ПрочестьВещи({}, [&](int индекс, ОбразВещи& образ) {
            ПоказатьОбраз(образ, показ);
            // A reader that went away ends the walk at once, not after the last item.
            вывод = итог.Добавить(индекс, редактор.Записи()[static_cast<std::size_t>(индекс)], показ.Вид);
            return вывод;
        });
        if (!вывод) return КодПослеВывода(КодГотово, среда);
        итог.Закончить();
        if (ответ.Итог != Исход::Готово) return КодПослеВывода(Завершить(ответ, среда.Сообщения), среда);
        return КодПослеВывода(КодГотово, среда);
    }

    bool json_ = false;
    bool csv_ = false;
};

}  // namespace

std::unique_ptr<Команда> КомандаDump() { return std::make_unique<Dump>(); }

}  // namespace itemed::cli
