// itemed-cli set DIR INDEX [--name NAME] [FIELD=VALUE...]: the item shown, the named boxes retyped,
// "Записать параметры" pressed.
#include "backup_commands.h"
#include "command.h"
#include "edit/item_write.h"

#include <CLI/CLI.hpp>

namespace itemed::cli {

namespace {

// Argument checking parses every FIELD=VALUE into правка_ before the item is shown.
// ВыполнитьНадВещью then lays those edits over the shown item's texts, refuses what no box can
// take, makes the optional backup, writes with signals held, and reports each clamped value.
class Set final : public КомандаВещи {
public:
    CLI::App* Описать(CLI::App& приложение) override {
        auto* команда = ДобавитьКоманду(приложение, "set",
                                        "Записать название и параметры вещи, как кнопка \"Записать параметры\"");
        команда->add_option("--name", название_, "Новое название (без него остается показанное)")
            ->type_name("НАЗВАНИЕ");
        команда->add_flag("--backup", копия_, "Сначала сделать резервную копию items.000 (как команда backup)");
        std::string поля;
        // Joins the field keys with ", " into the help text; the first key gets no separator
        // because r is 0 there.
        for (int r = 0; r < ЧислоПараметров; ++r) поля += (r ? ", " : "") + std::string(КлючПоля(r));
        команда->add_option("FIELD=VALUE", правки_, "Новые значения полей: " + поля)->type_name("");
        return команда;
    }

private:
    int ПроверитьАргументы(Писатель& сообщения) override {
        // The base class's arguments are checked first; a nonzero code from it is returned, and
        // the edits are then not parsed.
        if (const int код = КомандаВещи::ПроверитьАргументы(сообщения)) return код;
        return РазобратьПравки(правка_, сообщения);
    }

    bool Пишет() const override { return true; }

    int ВыполнитьНадВещью(Редактор& редактор, std::int64_t, const ВидВещи& вид, Среда& среда) override {
        // The texts start from the item as shown, so only the name and the fields named on the
        // command line change.
        const ТекстыПолей тексты = ТекстыПослеПравки(вид, правка_);
        // What no box can take is refused before a backup is made; the write checks the rest.
        if (const auto отказ = ПроверитьПоля(вид, тексты)) {
            Сообщить(среда.Сообщения, отказ->Причина);
            return КодОтказ;
        }
        if (копия_) {
            // The backup is made only after the field check has passed; a nonzero code from it
            // stops the command before anything is written.
            if (const int код = СделатьКопиюПередЗаписью(Папка(), среда.Сообщения)) return код;
        }
        УдержаниеСигналов удержание;
        const Ответ ответ = редактор.Записать(тексты);
        // The exit code is taken from the write's answer before the signals are let go.
        const int код = Завершить(ответ, среда.Сообщения);
        ОтпуститьПослеЗаписи(удержание, ответ, среда.Сообщения);
        // A value past its box's limit is written as the limit, as the window writes it: said so.
        if (ответ.Итог == Исход::Готово) {
            // Clamped values are reported only after a successful write, so a failed write reports
            // none.
            for (const int r : СрезанныеЗначения(тексты, вид)) {
                Сообщить(среда.Сообщения, "Поле " + std::string(КлючПоля(r)) + ": " +
                                              тексты.Значения[static_cast<std::size_t>(r)] +
                                              " больше предела, записано " +
                                              std::to_string(Параметры[static_cast<std::size_t>(r)].Максимум));
            }
        }
        return код;
    }

    // Each argument is split at its first '='. "Доспех=7=8" sets Доспех to "7=8", and "Доспех="
    // sets it to an empty text. A second edit of the same field is refused, as is an argument with
    // no '='.
    int РазобратьПравки(Правка& правка, Писатель& сообщения) const {
        правка.Название = название_;
        for (const auto& текст : правки_) {
            const auto равно = текст.find('=');
            if (равно == std::string::npos) {
                Сообщить(сообщения, "ожидается ПОЛЕ=ЗНАЧЕНИЕ: " + ДляСтроки(текст) + "\nНапример: Доспех=7");
                return КодИспользование;
            }
            const std::optional<int> ряд = РядПоля(std::string_view(текст).substr(0, равно));
            if (!ряд) {
                std::string список;
                for (int r = 0; r < ЧислоПараметров; ++r) (список += ' ') += КлючПоля(r);
                Сообщить(сообщения, "Неизвестное поле: " + ДляСтроки(текст.substr(0, равно)) +
                                        "\nДопустимые поля:" + список +
                                        "\nПравка пишется как ПОЛЕ=ЗНАЧЕНИЕ, например Доспех=7");
                return КодИспользование;
            }
            // emplace leaves the map unchanged and returns false when the row is already there;
            // that is how a duplicate is found.
            if (!правка.Значения.emplace(*ряд, текст.substr(равно + 1)).second) {
                Сообщить(сообщения, "Поле " + std::string(КлючПоля(*ряд)) + " указано дважды");
                return КодИспользование;
            }
        }
        return КодГотово;
    }

    // Unset keeps the shown name, because ТекстыПослеПравки replaces the name only when this holds
    // a value.
    std::optional<std::string> название_;
    std::vector<std::string> правки_;
    bool копия_ = false;
    // Filled in ПроверитьАргументы and read in ВыполнитьНадВещью.
    Правка правка_;
};

}  // namespace

std::unique_ptr<Команда> КомандаSet() { return std::make_unique<Set>(); }

}  // namespace itemed::cli
