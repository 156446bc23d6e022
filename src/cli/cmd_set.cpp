// itemed-cli set DIR INDEX [--name NAME] [FIELD=VALUE...]: the item shown, the named boxes retyped,
// "Записать параметры" pressed.
#include "backup_commands.h"
#include "command.h"
#include "edit/item_write.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace itemed::cli {

namespace {

class Set final : public КомандаВещи {
public:
    CLI::App* Описать(CLI::App& приложение) override {
        auto* команда = ДобавитьКоманду(приложение, "set",
                                        "Записать название и параметры вещи, как кнопка \"Записать параметры\"");
        команда->add_option("--name", название_, "Новое название (без него остается показанное)")
            ->type_name("НАЗВАНИЕ");
        команда->add_flag("--backup", копия_, "Сначала сделать резервную копию items.000 (как команда backup)");
        std::string поля;
        for (int r = 0; r < ЧислоПараметров; ++r) поля += (r ? ", " : "") + std::string(ИмяПоля(r));
        команда->add_option("FIELD=VALUE", правки_, "Новые значения полей: " + поля)->type_name("");
        return команда;
    }

private:
    int ПроверитьАргументы(Писатель& сообщения) override {
        if (const int код = КомандаВещи::ПроверитьАргументы(сообщения)) return код;
        return РазобратьПравки(правка_, сообщения);
    }

    bool Пишет() const override { return true; }

    int ВыполнитьНадВещью(Редактор& редактор, std::int64_t, const ВидВещи& вид, Среда& среда) override {
        if (const int код = ПроверитьПравку(вид, правка_, среда.Сообщения)) return код;
        if (копия_) {
            if (const int код = СделатьКопиюПередЗаписью(Папка(), среда.Сообщения)) return код;
        }
        const ТекстыПолей тексты = ТекстыПослеПравки(вид, правка_);
        УдержаниеСигналов удержание;
        const Ответ ответ = редактор.Записать(тексты);
        const int код = Завершить(ответ, среда.Сообщения);
        ОтпуститьПослеЗаписи(удержание, ответ, среда.Сообщения);
        // A value past its box's limit is written as the limit, as the window writes it: said so.
        if (ответ.Итог == Исход::Готово) {
            for (const int r : СрезанныеЗначения(тексты, вид)) {
                Сообщить(среда.Сообщения, "Поле " + std::string(ИмяПоля(r)) + ": " +
                                              тексты.Значения[static_cast<std::size_t>(r)] +
                                              " больше предела, записано " +
                                              std::to_string(Параметры[static_cast<std::size_t>(r)].Максимум));
            }
        }
        return код;
    }

    int РазобратьПравки(Правка& правка, Писатель& сообщения) const {
        правка.Название = название_;
        for (const auto& текст : правки_) {
            const auto равно = текст.find('=');
            if (равно == std::string::npos) {
                Сообщить(сообщения, "ожидается ПОЛЕ=ЗНАЧЕНИЕ: " + ДляСтроки(текст) + "\nНапример: Доспех=7");
                return КодИспользование;
            }
            const std::optional<int> строка = СтрокаПоля(std::string_view(текст).substr(0, равно));
            if (!строка) {
                std::string список;
                for (int r = 0; r < ЧислоПараметров; ++r) (список += ' ') += ИмяПоля(r);
                Сообщить(сообщения, "Неизвестное поле: " + ДляСтроки(текст.substr(0, равно)) +
                                        "\nДопустимые поля:" + список +
                                        "\nПравка пишется как ПОЛЕ=ЗНАЧЕНИЕ, например Доспех=7");
                return КодИспользование;
            }
            if (!правка.Значения.emplace(*строка, текст.substr(равно + 1)).second) {
                Сообщить(сообщения, "Поле " + std::string(ИмяПоля(*строка)) + " указано дважды");
                return КодИспользование;
            }
        }
        return КодГотово;
    }

    // What the window would never let through: typing into a disabled box, or past the name field.
    static int ПроверитьПравку(const ВидВещи& вид, const Правка& правка, Писатель& сообщения) {
        for (const auto& [строка, текст] : правка.Значения) {
            const auto& поле = вид.Поля[static_cast<std::size_t>(строка)];
            if (!поле.Доступно || поле.ТолькоЧтение) {
                Сообщить(сообщения, "Поле " + std::string(ИмяПоля(строка)) + " у этой вещи изменить нельзя");
                return КодОтказ;
            }
        }
        // Characters past the length of the name field would be dropped without a word.
        if (правка.Название) {
            const auto знаков = std::count_if(правка.Название->begin(), правка.Название->end(), [](char c) {
                return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            });
            if (знаков > вид.МаксДлинаНазвания) {
                Сообщить(сообщения, "Название длиннее поля в файле: не более " +
                                        std::to_string(вид.МаксДлинаНазвания) + " знаков");
                return КодОтказ;
            }
        }
        return КодГотово;
    }

    std::optional<std::string> название_;
    std::vector<std::string> правки_;
    bool копия_ = false;
    Правка правка_;
};

}  // namespace

std::unique_ptr<Команда> КомандаSet() { return std::make_unique<Set>(); }

}  // namespace itemed::cli
