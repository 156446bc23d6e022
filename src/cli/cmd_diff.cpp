// itemed-cli diff A B [--json]: what differs between two saves, item by item, as the window would show
// them. A and B are save folders, item files or backups; both are opened for reading only.
#include "command.h"
#include "edit/batch.h"
#include "file/item_open.h"
#include "edit/item_write.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>

namespace itemed::cli {
namespace {

// One side of the comparison: its file open for reading and indexed, its items' bytes taken by the
// index scan.
struct Сторона : ФайлСИндексом {
    std::string Путь;
    // The items it holds whole: its whole index, but in a file shorter than the other one, the items
    // before the first one whose bytes run past its end.
    std::size_t Целых = 0;
};

// A read that failed while the two were compared, and on which side.
struct СбойСравнения {
    const Сторона* Где = nullptr;
    ОшибкаВВ Ошибка;
};

// Bytes that differ, outside the boxes a line above already showed, gathered by where they lie.
struct ОбластьБайтов {
    int Вещь = 0;  // the item whose record holds them, or ПередВещами / ПослеВещей
    std::int64_t Число = 0;
    std::int64_t Первый = 0, Последний = 0;  // 0-based
};
constexpr int ПередВещами = -1;
constexpr int ПослеВещей = -2;

struct РазличияБайтов {
    std::int64_t РазмерА = 0, РазмерБ = 0;
    std::size_t ЦелыхА = 0, ЦелыхБ = 0;  // the items each holds whole
    std::vector<ОбластьБайтов> Области;
};

// The lines of the output, plain or a JSON array, and how many there were.
class ПечатьРазличий {
public:
    ПечатьРазличий(Писатель& вывод, bool json) : вывод_(вывод), json_(json) {
        if (json_) вывод_.Записать("[");
    }
    std::size_t Число() const { return число_; }

    // A box of an item that shows otherwise, or an item only one file has (box "item"). False once
    // the output is gone.
    bool Поле(const РазличиеВещи& р) {
        ++число_;
        const int индекс = р.Индекс;
        if (!json_) {
            вывод_.Записать(std::to_string(индекс) + '\t' + std::to_string(НомерПервойВещи + индекс) + '\t' +
                            р.Поле + '\t' + ДляСтроки(р.Было) + '\t' + ДляСтроки(р.Стало) + '\n');
            return !вывод_.Сломан();
        }
        std::string j = Начать();
        j += "\"index\": " + std::to_string(индекс) + ", \"number\": " + std::to_string(НомерПервойВещи + индекс) +
             ", \"box\": ";
        ДобавитьСтрокуJson(j, р.Поле);
        j += ", \"a\": ";
        // The name and the presence of an item are text; the 24 values are numbers where they can be.
        if (р.Поле != "name" && р.Поле != "item") {
            ДобавитьЗначениеJson(j, р.Было);
            j += ", \"b\": ";
            ДобавитьЗначениеJson(j, р.Стало);
        } else {
            ДобавитьСтрокуJson(j, р.Было);
            j += ", \"b\": ";
            ДобавитьСтрокуJson(j, р.Стало);
        }
        вывод_.Записать(j + "}");
        return !вывод_.Сломан();
    }

    // The line of the sizes, when they differ, and then the line of the numbers of items each holds
    // whole, when these differ too; then a line per run of other bytes.
    bool Байты(const РазличияБайтов& байты) {
        if (байты.РазмерА != байты.РазмерБ) {
            if (!СтрокаБайтов(-1, "size", std::to_string(байты.РазмерА), std::to_string(байты.РазмерБ), "a", "b"))
                return false;
            if (байты.ЦелыхА != байты.ЦелыхБ &&
                !СтрокаБайтов(-1, "items", std::to_string(байты.ЦелыхА), std::to_string(байты.ЦелыхБ), "a", "b"))
                return false;
        }
        for (const auto& о : байты.Области) {
            const std::string_view поле = о.Вещь == ПередВещами  ? "bytes-before"
                                          : о.Вещь == ПослеВещей ? "bytes-after"
                                                                 : "bytes";
            const bool вышло =
                json_
                    ? СтрокаБайтов(о.Вещь, поле, std::to_string(о.Число),
                                   std::to_string(о.Первый + 1) + ", \"last\": " + std::to_string(о.Последний + 1),
                                   "count", "first")
                    : СтрокаБайтов(о.Вещь, поле, std::to_string(о.Число),
                                   std::to_string(о.Первый + 1) + "-" + std::to_string(о.Последний + 1), "", "");
            if (!вышло) return false;
        }
        return true;
    }

    void Закончить() {
        if (json_) вывод_.Записать(первая_ ? "]\n" : "\n]\n");
    }

private:
    std::string Начать() {
        std::string j = первая_ ? "\n  {" : ",\n  {";
        первая_ = false;
        return j;
    }

    bool СтрокаБайтов(int индекс, std::string_view поле, std::string_view а, std::string_view б,
                      std::string_view ключА, std::string_view ключБ) {
        ++число_;
        const std::string номер = индекс >= 0 ? std::to_string(НомерПервойВещи + индекс) : std::string();
        if (!json_) {
            вывод_.Записать((индекс >= 0 ? std::to_string(индекс) : "-") + '\t' + (индекс >= 0 ? номер : "-") +
                            '\t' + std::string(поле) + '\t' + std::string(а) + '\t' + std::string(б) + '\n');
            return !вывод_.Сломан();
        }
        std::string j = Начать();
        j += "\"index\": " + (индекс >= 0 ? std::to_string(индекс) : "null") +
             ", \"number\": " + (индекс >= 0 ? номер : "null") + ", \"box\": ";
        ДобавитьСтрокуJson(j, поле);
        j += ", \"" + std::string(ключА) + "\": " + std::string(а) + ", \"" + std::string(ключБ) + "\": ";
        // "first-last" in the plain output; two numbers in JSON.
        j += std::string(б);
        вывод_.Записать(j + "}");
        return !вывод_.Сломан();
    }

    Писатель& вывод_;
    bool json_;
    bool первая_ = true;
    std::size_t число_ = 0;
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
            "если длины файлов разные, и тогда items с числом целых вещей в каждом, если оно разное (вещь, "
            "которую обрезает конец файла, в нем отсутствует). Оба файла открываются только для чтения.");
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
        РазличияБайтов байты;
        if (const ОшибкаВВ о = а.Источник->Размер(байты.РазмерА)) return СбойЧтения(а, о, среда.Сообщения);
        if (const ОшибкаВВ о = б.Источник->Размер(байты.РазмерБ)) return СбойЧтения(б, о, среда.Сообщения);
        const bool разнойДлины = байты.РазмерА != байты.РазмерБ;

        // A is read through once, so that an item of it that cannot be read stops the command before
        // anything is printed; B's items are then compared with A's kept bytes, one by one.
        а.Целых = а.Позиции.size();
        if (const auto сбой = а.Вещи->Пройти({}, [](int, ОбразВещи&) { return true; }); сбой.Ошибка) {
            if (!Обрезана(сбой, разнойДлины)) return СбойЧтения(а, сбой.Ошибка, среда.Сообщения);
            а.Целых = static_cast<std::size_t>(сбой.Индекс);
        }

        ПечатьРазличий печать(среда.Вывод, json_);
        // The name fields whose name line was printed (their length in A), for the bytes below; as
        // many as the items both hold.
        std::vector<std::size_t> названиеПоказано;
        const ОшибкаВВ ошибкаБ = СравнитьВещи(а, б, разнойДлины, названиеПоказано,
                                              [&](const РазличиеВещи& р) { return печать.Поле(р); });
        if (среда.Вывод.Сломан()) return КодПослеВывода(КодГотово, среда);
        if (ошибкаБ) return СбойЧтения(б, ошибкаБ, среда.Сообщения);

        // Every other byte: what a restore of one over the other would write besides the boxes.
        байты.ЦелыхА = а.Целых;
        байты.ЦелыхБ = б.Целых;
        if (const СбойСравнения сбой = СравнитьБайты(а, б, названиеПоказано, байты); сбой.Где)
            return КодПослеВывода(СбойЧтения(*сбой.Где, сбой.Ошибка, среда.Сообщения), среда);
        if (!печать.Байты(байты)) return КодПослеВывода(КодГотово, среда);
        печать.Закончить();
        return КодПослеВывода(печать.Число() ? КодНеНайдено : КодГотово, среда);
    }

private:
    // Whether a pass over a file's items stopped at an item that the end of the file cuts, of two
    // files of different lengths: that file holds the items before it, and lacks the rest.
    static bool Обрезана(const itemed::СбойЧтения& сбой, bool разнойДлины) {
        return разнойДлины && сбой.Ошибка.Код == КодЗаКонцомФайла && сбой.Индекс >= 0;
    }

    // B's items against A's kept bytes, in index order: each box that shows otherwise, then each item
    // only one of them holds (box "item", "present" on its side), handed to `отдать` (false: stop).
    // An item of A from `а.Целых` on is not held by A; B's pass sets `б.Целых`. `названиеПоказано`
    // gets an entry per item both hold: the length in A of its name field when its name line was
    // handed on, else 0. A read error of B ends it, and the items only A has are then left out.
    static ОшибкаВВ СравнитьВещи(const Сторона& а, Сторона& б, bool разнойДлины,
                                 std::vector<std::size_t>& названиеПоказано,
                                 const std::function<bool(const РазличиеВещи&)>& отдать) {
        // An item in one file only: its box is "item", and the other side says it is absent.
        const auto одна = [&](int индекс, bool вА) {
            return отдать({индекс, "item", вА ? "present" : "absent", вА ? "absent" : "present"});
        };
        названиеПоказано.assign(std::min(а.Целых, б.Позиции.size()), 0);
        bool дальше = true;
        ОбразВещи образА;
        ПоказВещи показА, показБ;  // their strings' room is kept from item to item
        const auto сбой = б.Вещи->Пройти({}, [&](int индекс, ОбразВещи& образ) {
            if (static_cast<std::size_t>(индекс) >= а.Целых) return дальше = одна(индекс, false);
            (void)а.Вещи->Взять(индекс, образА);  // every item of A was read before
            // The marker holds the item's number, the same in both at one index.
            if (образ.ПолеНазвания == образА.ПолеНазвания && образ.Блок == образА.Блок) return true;
            ПоказатьОбраз(образА, показА);
            ПоказатьОбраз(образ, показБ);
            for (const auto& р : Различия(индекс, показА.Вид, показБ.Вид)) {
                if (р.Поле == "name")
                    названиеПоказано[static_cast<std::size_t>(индекс)] =
                        std::max(образА.ПолеНазвания.size(), образ.ПолеНазвания.size());
                if (!(дальше = отдать(р))) return false;
            }
            return true;
        });
        б.Целых = б.Позиции.size();
        if (сбой.Ошибка) {
            if (!Обрезана(сбой, разнойДлины)) return сбой.Ошибка;
            б.Целых = static_cast<std::size_t>(сбой.Индекс);
        }
        названиеПоказано.resize(std::min(а.Целых, б.Целых));
        for (std::size_t и = б.Целых; дальше && и < а.Целых; ++и) дальше = одна(static_cast<int>(и), true);
        return {};
    }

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

    // Compares A and B byte by byte over the length both have (`различия` holds their lengths), each
    // byte placed by A's layout, leaving out the bytes of the 24 values of an item that lies at the
    // same place in both (and of its name when its line was printed) and the records of items not
    // both hold: those were shown above.
    static СбойСравнения СравнитьБайты(const Сторона& а, const Сторона& б,
                                       const std::vector<std::size_t>& названиеПоказано,
                                       РазличияБайтов& различия) {
        auto& области = различия.Области;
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
        const std::int64_t общий = std::min(различия.РазмерА, различия.РазмерБ);
        for (std::int64_t начало = 0; начало < общий;) {
            const auto длина = static_cast<std::size_t>(std::min<std::int64_t>(Окно, общий - начало));
            std::size_t прочитаноА = 0, прочитаноБ = 0;
            if (const ОшибкаВВ о = а.Источник->Прочесть(начало, {байтыА.data(), длина}, прочитаноА))
                return {&а, о};
            if (const ОшибкаВВ о = б.Источник->Прочесть(начало, {байтыБ.data(), длина}, прочитаноБ))
                return {&б, о};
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
        return {};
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
        КакОткрыть как;
        как.ВзятьВещи = true;
        static_cast<ФайлСИндексом&>(сторона) = ОткрытьИИндексировать(сторона.Путь, как);
        switch (сторона.Сбой) {
        case СбойОткрытия::Нет: break;
        case СбойОткрытия::Открытие:
            Сообщить(сообщения, Сообщение{{"Не удалось открыть файл", сторона.Путь,
                                           "для чтения: " + ПричинаСловами(сторона.Ошибка)}});
            return КодОшибкаФайла;
        case СбойОткрытия::Чтение: return СбойЧтения(сторона, сторона.Ошибка, сообщения);
        case СбойОткрытия::НеФайлВещей:
            Сообщить(сообщения, "Вероятно, файл <" + сторона.Путь + "> поврежден!");
            return КодПоврежден;
        }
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
