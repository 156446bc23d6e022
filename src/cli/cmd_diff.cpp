// itemed-cli diff A B [--json]: what differs between two saves, item by item, as the window would show
// them. A and B are save folders, item files or backups; both are opened for reading only.
#include "command.h"
#include "edit/batch.h"
#include "file/item_reader.h"
#include "edit/item_write.h"
#include "file/item_index.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>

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
            "которая есть только в одном файле: поле item, present или absent. Прочие различающиеся байты (вне 24 "
            "значений и показанных названий): поле bytes у вещи, в записи которой они лежат, bytes-before до "
            "первой вещи, bytes-after после последней, с числом байтов и позициями первого и последнего; size, "
            "если длины файлов разные. Оба файла открываются только для чтения.");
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
        // The name fields whose name line was printed (their length in A), for the bytes below.
        std::vector<std::size_t> названиеПоказано(std::min(а.Позиции.size(), б.Позиции.size()), 0);
        const auto сбой = б.Вещи->Пройти({}, [&](int индекс, ОбразВещи& образ) {
            if (static_cast<std::size_t>(индекс) >= а.Позиции.size()) return одна(индекс, false);
            (void)а.Вещи->Взять(индекс, образА);  // every item of A was read above
            // The marker holds the item's number, the same in both at one index.
            if (образ.ПолеНазвания == образА.ПолеНазвания && образ.Блок == образА.Блок) return true;
            ПоказатьОбраз(образА, показА);
            ПоказатьОбраз(образ, показБ);
            for (const auto& р : Различия(индекс, показА.Вид, показБ.Вид)) {
                if (р.Поле == "name")
                    названиеПоказано[static_cast<std::size_t>(индекс)] =
                        std::max(образА.ПолеНазвания.size(), образ.ПолеНазвания.size());
                if (!вывести(р.Индекс, р.Поле, р.Было, р.Стало, р.Поле != "name")) return false;
            }
            return true;
        });
        if (среда.Вывод.Сломан()) return КодПослеВывода(КодГотово, среда);
        if (сбой.Ошибка) return СбойЧтения(б, сбой.Ошибка, среда.Сообщения);
        for (std::size_t и = б.Позиции.size(); и < а.Позиции.size(); ++и)
            if (!одна(static_cast<int>(и), true)) return КодПослеВывода(КодГотово, среда);

        // Every other byte: what a restore of one over the other would write besides the boxes.
        std::vector<ОбластьБайтов> области;
        std::int64_t размерА = 0, размерБ = 0;
        if (const int код = СравнитьБайты(а, б, названиеПоказано, области, размерА, размерБ, среда.Сообщения))
            return КодПослеВывода(код, среда);
        const auto вывестиБайты = [&](int индекс, std::string_view поле, std::string_view а_, std::string_view б_,
                                      std::string_view ключА, std::string_view ключБ) {
            ++различий;
            const std::string номер = индекс >= 0 ? std::to_string(НомерПервойВещи + индекс) : std::string();
            if (!json_) {
                среда.Вывод.Записать((индекс >= 0 ? std::to_string(индекс) : "-") + '\t' +
                                     (индекс >= 0 ? номер : "-") + '\t' + std::string(поле) + '\t' +
                                     std::string(а_) + '\t' + std::string(б_) + '\n');
                return !среда.Вывод.Сломан();
            }
            std::string j = первая ? "\n  {" : ",\n  {";
            первая = false;
            j += "\"index\": " + (индекс >= 0 ? std::to_string(индекс) : "null") +
                 ", \"number\": " + (индекс >= 0 ? номер : "null") + ", \"box\": ";
            ДобавитьСтрокуJson(j, поле);
            j += ", \"" + std::string(ключА) + "\": " + std::string(а_) + ", \"" + std::string(ключБ) + "\": ";
            // "first-last" in the plain output; two numbers in JSON.
            j += std::string(б_);
            среда.Вывод.Записать(j + "}");
            return !среда.Вывод.Сломан();
        };
        if (размерА != размерБ &&
            !вывестиБайты(-1, "size", std::to_string(размерА), std::to_string(размерБ), "a", "b"))
            return КодПослеВывода(КодГотово, среда);
        for (const auto& о : области) {
            const std::string_view поле = о.Вещь == ПередВещами  ? "bytes-before"
                                          : о.Вещь == ПослеВещей ? "bytes-after"
                                                                 : "bytes";
            const bool вышло =
                json_
                    ? вывестиБайты(о.Вещь, поле, std::to_string(о.Число),
                                   std::to_string(о.Первый + 1) + ", \"last\": " + std::to_string(о.Последний + 1),
                                   "count", "first")
                    : вывестиБайты(о.Вещь, поле, std::to_string(о.Число),
                                   std::to_string(о.Первый + 1) + "-" + std::to_string(о.Последний + 1), "", "");
            if (!вышло) return КодПослеВывода(КодГотово, среда);
        }
        if (json_) среда.Вывод.Записать(первая ? "]\n" : "\n]\n");
        return КодПослеВывода(различий ? КодНеНайдено : КодГотово, среда);
    }

private:
    static constexpr int ПередВещами = -1;
    static constexpr int ПослеВещей = -2;

    // Bytes that differ, outside the boxes a line above already showed, gathered by where they lie.
    struct ОбластьБайтов {
        int Вещь = 0;  // the item whose record holds them, or ПередВещами / ПослеВещей
        std::int64_t Число = 0;
        std::int64_t Первый = 0, Последний = 0;  // 0-based
    };

    // Where the bytes of one file lie: before the first item's marker, in an item's record (from its
    // marker to the next item's marker, or to the end of its block for the last), or after it.
    class Разметка {
    public:
        explicit Разметка(const std::vector<ПозицияВещи>& позиции) : позиции_(позиции) {}
        // The offsets asked for never go down.
        int Где(std::int64_t смещение) {
            if (позиции_.empty() || смещение < НачалоЗаписи(0)) return ПередВещами;
            while (k_ + 1 < позиции_.size() && смещение >= НачалоЗаписи(k_ + 1)) ++k_;
            if (k_ + 1 == позиции_.size() && смещение >= std::int64_t{позиции_[k_].Данные} - 1 + РазмерБлокаДанных)
                return ПослеВещей;
            return static_cast<int>(k_);
        }

    private:
        std::int64_t НачалоЗаписи(std::size_t k) const {
            return std::int64_t{позиции_[k].Начало} - 1 -
                   static_cast<std::int64_t>(Метка(НомерПервойВещи + static_cast<int>(k)).size());
        }
        const std::vector<ПозицияВещи>& позиции_;
        std::size_t k_ = 0;
    };

    // Compares A and B byte by byte over the length both have, each byte placed by A's layout,
    // leaving out the bytes of the 24 values of an item that lies at the same place in both (and of
    // its name when its line was printed) and the records of items only A has: those were shown above.
    static int СравнитьБайты(Сторона& а, Сторона& б, const std::vector<std::size_t>& названиеПоказано,
                             std::vector<ОбластьБайтов>& области, std::int64_t& размерА, std::int64_t& размерБ,
                             Писатель& сообщения) {
        if (const ОшибкаВВ о = а.Файл->Размер(размерА)) return СбойЧтения(а, о, сообщения);
        if (const ОшибкаВВ о = б.Файл->Размер(размерБ)) return СбойЧтения(б, о, сообщения);
        static const std::array<bool, РазмерБлокаДанных> поляБлока = [] {
            std::array<bool, РазмерБлокаДанных> итог{};
            for (const auto& п : Параметры)
                for (int j = 0; j < 4; ++j) итог[static_cast<std::size_t>(п.Смещение + j)] = true;
            return итог;
        }();
        const auto показан = [&](int вещь, std::int64_t смещение) {
            const auto k = static_cast<std::size_t>(вещь);
            if (вещь < 0 || k >= названиеПоказано.size() || !(а.Позиции[k] == б.Позиции[k])) return false;
            const std::int64_t вБлоке = смещение - (std::int64_t{а.Позиции[k].Данные} - 1);
            if (вБлоке >= 0 && вБлоке < РазмерБлокаДанных && поляБлока[static_cast<std::size_t>(вБлоке)])
                return true;
            const std::int64_t вНазвании = смещение - (std::int64_t{а.Позиции[k].Начало} - 1);
            return названиеПоказано[k] > 0 && вНазвании >= 0 &&
                   вНазвании < static_cast<std::int64_t>(названиеПоказано[k]) &&
                   (вНазвании == СмещениеДлиныНазвания || вНазвании >= СмещениеНазвания);
        };
        Разметка разметкаА(а.Позиции);
        const auto отметить = [&](std::int64_t смещение) {
            const int вещь = разметкаА.Где(смещение);
            // An item only one file has was named above as present or absent.
            if (вещь >= 0 && static_cast<std::size_t>(вещь) >= названиеПоказано.size()) return;
            if (показан(вещь, смещение)) return;
            if (области.empty() || области.back().Вещь != вещь) области.push_back({вещь, 0, смещение, смещение});
            ++области.back().Число;
            области.back().Последний = смещение;
        };
        constexpr std::size_t Окно = std::size_t{1} << 20;
        std::vector<std::uint8_t> байтыА(Окно), байтыБ(Окно);
        const std::int64_t общий = std::min(размерА, размерБ);
        for (std::int64_t начало = 0; начало < общий;) {
            const auto длина = static_cast<std::size_t>(std::min<std::int64_t>(Окно, общий - начало));
            std::size_t прочитаноА = 0, прочитаноБ = 0;
            if (const ОшибкаВВ о = а.Файл->Прочесть(начало, {байтыА.data(), длина}, прочитаноА))
                return СбойЧтения(а, о, сообщения);
            if (const ОшибкаВВ о = б.Файл->Прочесть(начало, {байтыБ.data(), длина}, прочитаноБ))
                return СбойЧтения(б, о, сообщения);
            const std::size_t есть = std::min(прочитаноА, прочитаноБ);
            if (есть == 0) break;  // shorter than its size said: the rest counts as differing below
            for (std::size_t i = 0; i < есть; ++i)
                if (байтыА[i] != байтыБ[i]) отметить(начало + static_cast<std::int64_t>(i));
            начало += static_cast<std::int64_t>(есть);
            if (есть < длина) {
                // A file that ends before its size: the bytes one of them lacks differ.
                for (std::int64_t o = начало; o < общий; ++o) отметить(o);
                break;
            }
        }
        // The bytes only the longer file has are told by the line of the sizes.
        return КодГотово;
    }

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
