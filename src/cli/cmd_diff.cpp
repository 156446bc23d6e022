// itemed-cli diff A B [--json]: what differs between two saves, item by item, as the window would show
// them. A and B are save folders, item files or backups; both are opened for reading only.
#include "command.h"
#include "edit/batch.h"
#include "edit/item_reader.h"
#include "edit/item_write.h"
#include "file/item_index.h"

#include <CLI/CLI.hpp>

namespace itemed::cli {
namespace {

// One side of the comparison: its file open for reading and indexed, its items' bytes taken by the
// index scan.
struct Сторона {
    std::string Путь;
    std::unique_ptr<ФайлВещей> Файл;
    std::vector<ПозицияВещи> Позиции;
    std::unique_ptr<СъемкаВещей> Вещи;
};

class Diff final : public Команда {
public:
    CLI::App* Описать(CLI::App& приложение) override {
        auto* команда =
            приложение.add_subcommand("diff", "Чем различаются вещи двух сохранений (код 1 - различаются)");
        команда->footer(
            "По строке на каждое различающееся поле: индекс, номер, поле, значение в A, значение в B; вещь, "
            "которая есть только в одном файле: поле item, present или absent. Оба файла открываются только для "
            "чтения.");
        команда->add_option("A", а_, "Папка сохраненной игры, ее items.000 или резервная копия")
            ->required()
            ->type_name("");
        команда->add_option("B", б_, "То же для второго сохранения")->required()->type_name("");
        команда->add_flag("--json", json_, "Вывести массив JSON");
        return команда;
    }

    int Выполнить(Среда& среда) override {
        Сторона а, б;
        if (const int код = Открыть(а_, а, среда.Сообщения)) return код;
        if (const int код = Открыть(б_, б, среда.Сообщения)) return код;

        // A is read through once, so that an item of it that cannot be read stops the command before
        // anything is printed; B's items are then compared with A's kept bytes, one by one.
        if (const auto сбой = а.Вещи->Пройти({}, [](int, ОбразВещи&) { return true; }); сбой.Ошибка)
            return СбойЧтения(а, сбой.Ошибка, среда.Сообщения);

        std::size_t различий = 0;
        bool первая = true;
        if (json_) среда.Вывод.Записать("[");
        const auto вывести = [&](int индекс, std::string_view поле, std::string_view было, std::string_view стало,
                                 bool значения) {
            ++различий;
            if (!json_) {
                среда.Вывод.Записать(std::to_string(индекс) + '\t' + std::to_string(НомерПервойВещи + индекс) +
                                     '\t' + std::string(поле) + '\t' + ДляСтроки(было) + '\t' + ДляСтроки(стало) +
                                     '\n');
                return !среда.Вывод.Сломан();
            }
            std::string j = первая ? "\n  {" : ",\n  {";
            первая = false;
            j += "\"index\": " + std::to_string(индекс) +
                 ", \"number\": " + std::to_string(НомерПервойВещи + индекс) + ", \"box\": ";
            ДобавитьСтрокуJson(j, поле);
            j += ", \"a\": ";
            if (значения) {
                ДобавитьЗначениеJson(j, было);
                j += ", \"b\": ";
                ДобавитьЗначениеJson(j, стало);
            } else {
                ДобавитьСтрокуJson(j, было);
                j += ", \"b\": ";
                ДобавитьСтрокуJson(j, стало);
            }
            среда.Вывод.Записать(j + "}");
            return !среда.Вывод.Сломан();
        };
        // An item in one file only: its box is "item", and the other side says it is absent.
        const auto одна = [&](int индекс, bool вА) {
            return вывести(индекс, "item", вА ? "present" : "absent", вА ? "absent" : "present", false);
        };

        ОбразВещи образА;
        ПоказВещи показА, показБ;  // their strings' room is kept from item to item
        const auto сбой = б.Вещи->Пройти({}, [&](int индекс, ОбразВещи& образ) {
            if (static_cast<std::size_t>(индекс) >= а.Позиции.size()) return одна(индекс, false);
            (void)а.Вещи->Взять(индекс, образА);  // every item of A was read above
            // The marker holds the item's number, the same in both at one index.
            if (образ.ПолеНазвания == образА.ПолеНазвания && образ.Блок == образА.Блок) return true;
            ПоказатьОбраз(образА, показА);
            ПоказатьОбраз(образ, показБ);
            for (const auto& р : Различия(индекс, показА.Вид, показБ.Вид))
                if (!вывести(р.Индекс, р.Поле, р.Было, р.Стало, р.Поле != "name")) return false;
            return true;
        });
        if (среда.Вывод.Сломан()) return КодПослеВывода(КодГотово, среда);
        if (сбой.Ошибка) return СбойЧтения(б, сбой.Ошибка, среда.Сообщения);
        for (std::size_t и = б.Позиции.size(); и < а.Позиции.size(); ++и)
            if (!одна(static_cast<int>(и), true)) return КодПослеВывода(КодГотово, среда);
        if (json_) среда.Вывод.Записать(первая ? "]\n" : "\n]\n");
        return КодПослеВывода(различий ? КодНеНайдено : КодГотово, среда);
    }

private:
    // Opens A or B for reading and indexes it. Returns an exit code, 0 when it is ready.
    static int Открыть(const std::string& аргумент, Сторона& сторона, Писатель& сообщения) {
        const std::filesystem::path путь = ПутьИзUtf8(аргумент);
        std::error_code код;
        if (std::filesystem::is_directory(путь, код)) {
            const auto файл = ФайлИгры(аргумент, сообщения);
            if (!файл) return КодИспользование;
            сторона.Путь = СтрокаПути(*файл);
        } else if (std::filesystem::exists(путь, код)) {
            сторона.Путь = аргумент;
        } else {
            Сообщить(сообщения, "Нет такой папки или файла: " + ДляСообщения(аргумент));
            return КодИспользование;
        }
        ОшибкаВВ ошибка;
        сторона.Файл = ФайлВещей::ОткрытьДляЧтения(сторона.Путь, ошибка);
        if (!сторона.Файл || ошибка) {
            Сообщить(сообщения, Сообщение{{"Не удалось открыть файл", сторона.Путь,
                                           "для чтения: " + ПричинаСловами(ошибка)}});
            return КодОшибкаФайла;
        }
        сторона.Вещи = std::make_unique<СъемкаВещей>(*сторона.Файл);
        ИтогИндекса индекс = Индексировать(*сторона.Файл, std::size_t{1} << 20, сторона.Вещи.get());
        if (индекс.Ошибка) return СбойЧтения(сторона, индекс.Ошибка, сообщения);
        if (индекс.Поврежден) {
            Сообщить(сообщения, "Вероятно, файл <" + сторона.Путь + "> поврежден!");
            return КодПоврежден;
        }
        сторона.Позиции = std::move(индекс.Записи);
        сторона.Вещи->Закончить(сторона.Позиции);
        return КодГотово;
    }

    static int СбойЧтения(const Сторона& сторона, const ОшибкаВВ& ошибка, Писатель& сообщения) {
        Сообщить(сообщения, Сообщение{{"Не удалось прочесть файл", сторона.Путь, ПричинаСловами(ошибка)}});
        return КодОшибкаФайла;
    }

    std::string а_, б_;
    bool json_ = false;
};

}  // namespace

std::unique_ptr<Команда> КомандаDiff() { return std::make_unique<Diff>(); }

}  // namespace itemed::cli
