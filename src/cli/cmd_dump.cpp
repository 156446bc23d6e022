// itemed-cli dump DIR [--json | --csv]: every indexed item, in the order of the index, printed as the
// index scan reads it: one pass over the file, and no item kept.
#include "command.h"
#include "edit/batch.h"
#include "edit/item_write.h"

#include <CLI/CLI.hpp>

#include <optional>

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
    ФорматВывода Формат() const {
        return csv_ ? ФорматВывода::Csv : json_ ? ФорматВывода::Json : ФорматВывода::Таблица;
    }

    // Each item goes out as the open's scan reads it: the items are never kept.
    ПриемВещи ПринимаетПриОткрытии(Среда& среда) override {
        return [this, &среда](int индекс, const ПозицияВещи& позиция, ОбразВещи& образ) {
            if (!итог_) итог_.emplace(среда.Вывод, Формат());
            ПоказатьОбраз(образ, показ_);
            // A reader that went away ends the walk at once, not after the last item.
            // The sheets apply reads back say which bytes each row was taken from.
            const std::string отпечаток = Формат() == ФорматВывода::Таблица ? std::string() : ОтпечатокВещи(образ);
            вывод_ = итог_->Добавить(индекс, позиция, показ_.Вид, отпечаток);
            return вывод_;
        };
    }

    int ВыполнитьНадФайлом(Редактор& редактор, Среда& среда) override {
        if (!вывод_) return КодПослеВывода(КодГотово, среда);
        if (!итог_) итог_.emplace(среда.Вывод, Формат());  // no item: the header, or an empty array
        итог_->Закончить();
        const Ответ& ответ = редактор.ОтданоПриОткрытии();
        if (ответ.Итог != Исход::Готово) return КодПослеВывода(Завершить(ответ, среда.Сообщения), среда);
        return КодПослеВывода(КодГотово, среда);
    }

    bool json_ = false;
    bool csv_ = false;
    std::optional<ВыводВещей> итог_;  // begun with the first item
    ПоказВещи показ_;                 // its strings' room is kept from item to item
    bool вывод_ = true;
};

}  // namespace

std::unique_ptr<Команда> КомандаDump() { return std::make_unique<Dump>(); }

}  // namespace itemed::cli
