// itemed-cli diff A B [--json]: what differs between two saves, item by item, as the window would show
// them. A and B are save folders, item files or backups; both are opened for reading only.
#include "command.h"
#include "edit/batch.h"
#include "file/item_open.h"
#include "edit/item_write.h"
#include "file/record.h"
#include "file/runtime.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cstring>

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

// A stretch of bytes that differ, 0-based, its last byte included.
struct Отрезок {
    std::int64_t Первый = 0, Последний = 0;
};

// The reads of the byte comparison, as large as the index scan's.
constexpr std::size_t РазмерОкна = std::size_t{1} << 20;

// The stretches where the `длина` bytes at `а` and `б` differ, each handed to `отдать` with its
// offsets counted from `начало`. Equal blocks are passed over by memcmp: only a block that differs is
// looked at more closely, and only a piece of it that differs byte by byte.
template <class Отдать>
void НайтиОтрезки(std::int64_t начало, const std::uint8_t* а, const std::uint8_t* б, std::size_t длина,
                  Отдать&& отдать) {
    constexpr std::size_t Блок = 4096, Кусок = 64;
    for (std::size_t i = 0; i < длина;) {
        const std::size_t конецБлока = std::min(длина, i + Блок);
        if (std::memcmp(а + i, б + i, конецБлока - i) == 0) {
            i = конецБлока;
            continue;
        }
        while (i < конецБлока) {
            const std::size_t n = std::min(Кусок, конецБлока - i);
            if (std::memcmp(а + i, б + i, n) == 0) {
                i += n;
                continue;
            }
            while (а[i] == б[i]) ++i;  // a byte of these n differs
            std::size_t j = i + 1;
            while (j < длина && а[j] != б[j]) ++j;
            отдать(Отрезок{начало + static_cast<std::int64_t>(i), начало + static_cast<std::int64_t>(j) - 1});
            i = j;
        }
    }
}

// A box whose stored value differs: the item, the row of the table, the value in A and in B.
struct РазличиеЗначения {
    int Индекс = 0;
    int Ряд = 0;  // -1: the item's name or damage differs, and B's bytes of it are the next of `Образы`
    std::uint32_t Было = 0, Стало = 0;
};

// B's items as the paired scan hands them on, kept only as far as they differ from A's: the values
// that differ, or a copy of the item where more than values does. An item alike in both leaves
// nothing, so B's items need no room of their own.
struct ОтличияБ {
    std::vector<РазличиеЗначения> Значения;  // in index order
    std::vector<ОбразВещи> Образы;
};

// A's index scan with B read beside it, so that each file is read once: every stretch of A the scan
// reads is read from B at the same offsets and compared, and B's items' bytes are taken at A's
// positions. Those are B's own positions as long as no differing byte lies where the scan judges a
// marker (within the 8 bytes from a "__G" of either file) and both files have one length: B's scan
// would then meet the markers A's met, at the same places. Otherwise `ИндексОбщий` is false and B is
// indexed on its own. The stretches that differ are kept (their positions only, as many as
// `ПределОтрезков`) and placed by A's layout once it is known; past that, `ОтрезкиВсе` is false and
// the bytes are compared again afterwards.
class ПроходВдвоем final : public НаблюдательИндекса {
public:
    ПроходВдвоем(СъемкаВещей& а, СъемкаВещей& б, ИсточникБайтов& источникБ, std::int64_t размер)
        : а_(а), б_(б), источникБ_(источникБ), размер_(размер), зеркало_(Запас + РазмерОкна) {}

    void Первая(int индекс, std::int64_t конец) override {
        а_.Первая(индекс, конец);
        б_.Первая(индекс, конец);
    }
    void Третья(int индекс, std::int64_t конец) override {
        а_.Третья(индекс, конец);
        б_.Третья(индекс, конец);
    }

    void Окно(std::int64_t начало, std::span<const std::uint8_t> байты) override {
        а_.Окно(начало, байты);
        if (!общий_) return;
        const std::int64_t конец = начало + static_cast<std::int64_t>(байты.size());
        // A read that brought nothing new: A got shorter than its size said.
        if (конец <= сравнено_ || начало > сравнено_ || начало < началоОкна_ ||
            сравнено_ - начало > static_cast<std::int64_t>(Запас))
            return Отказаться();
        // The window's first bytes were read with the last one: they go right before the new ones, so
        // that B's bytes of the window lie together, as A's do.
        const auto было = static_cast<std::size_t>(сравнено_ - начало);
        if (было) std::memmove(зеркало_.data() + Запас - было, окноБ_ + (начало - началоОкна_), было);
        const auto нужно = static_cast<std::size_t>(конец - сравнено_);
        for (std::size_t есть = 0; есть < нужно;) {
            std::size_t прочитано = 0;
            // A failed read is met again when B is indexed on its own, and told then.
            if (const ОшибкаВВ о =
                    источникБ_.Прочесть(сравнено_ + static_cast<std::int64_t>(есть),
                                        std::span(зеркало_.data() + Запас + есть, нужно - есть), прочитано);
                о || прочитано == 0)
                return Отказаться();
            есть += прочитано;
        }
        if (конец < размер_) источникБ_.ЧитатьНаперед(конец, std::min<std::int64_t>(РазмерОкна, размер_ - конец));
        окноБ_ = зеркало_.data() + Запас - было;
        началоОкна_ = начало;
        const std::uint8_t* а = байты.data();
        const std::uint8_t* б = окноБ_;
        const std::int64_t отложенныйОт = отложеноОт_, отложенныйДо = отложеноДо_;
        отложеноОт_ = 0;
        отложеноДо_ = -1;
        Проверить(отложенныйОт, отложенныйДо, начало, конец, а, б);
        НайтиОтрезки(сравнено_, а + было, б + было, нужно, [&](const Отрезок& о) {
            Запомнить(о);
            Проверить(о.Первый - 7, о.Последний, начало, конец, а, б);
        });
        сравнено_ = конец;
        if (общий_) б_.Окно(начало, std::span<const std::uint8_t>(б, байты.size()));
    }

    bool ИндексОбщий() const { return общий_; }
    bool ОтрезкиВсе() const { return все_; }
    const std::vector<Отрезок>& Отрезки() const { return отрезки_; }
    // The bytes before this offset were compared.
    std::int64_t Сравнено() const { return сравнено_; }

private:
    // Room before a read for the window's first bytes, read the time before; the new bytes land on
    // a page boundary.
    static constexpr std::size_t Запас = 4096;
    static constexpr std::size_t ПределОтрезков = std::size_t{1} << 20;  // 16 MiB of positions

    void Отказаться() {
        общий_ = false;
        отрезки_ = {};
    }

    // Whether a "__G" of A or B begins at one of the offsets `от`..`до` (those the window
    // [начало, конец) has all three bytes of; the rest wait for the next window). One does: B's markers
    // may lie elsewhere than A's.
    void Проверить(std::int64_t от, std::int64_t до, std::int64_t начало, std::int64_t конец,
                   const std::uint8_t* а, const std::uint8_t* б) {
        от = std::max<std::int64_t>(от, 0);
        if (от > до || !общий_) return;
        if (от < начало) return Отказаться();
        const std::int64_t последний = конец - 3;
        for (std::int64_t p = от; p <= std::min(до, последний); ++p) {
            const auto k = static_cast<std::size_t>(p - начало);
            if ((а[k] == '_' && а[k + 1] == '_' && а[k + 2] == 'G') ||
                (б[k] == '_' && б[k + 1] == '_' && б[k + 2] == 'G'))
                return Отказаться();
        }
        if (до > последний) {
            отложеноОт_ = отложеноОт_ > отложеноДо_ ? std::max(от, последний + 1) : отложеноОт_;
            отложеноДо_ = std::max(отложеноДо_, до);
        }
    }

    void Запомнить(const Отрезок& о) {
        if (!все_ || !общий_) return;
        if (!отрезки_.empty() && отрезки_.back().Последний + 1 == о.Первый) {
            отрезки_.back().Последний = о.Последний;
        } else if (отрезки_.size() < ПределОтрезков) {
            отрезки_.push_back(о);
        } else {
            все_ = false;
            отрезки_ = {};
        }
    }

    СъемкаВещей& а_;
    СъемкаВещей& б_;
    ИсточникБайтов& источникБ_;
    std::int64_t размер_;
    БуферЧтения зеркало_;  // B's bytes of the window: at `окноБ_`, from `началоОкна_` on
    const std::uint8_t* окноБ_ = nullptr;
    std::int64_t началоОкна_ = 0;
    std::int64_t сравнено_ = 0;
    std::int64_t отложеноОт_ = 0, отложеноДо_ = -1;  // starts of a "__G" the next window judges
    bool общий_ = true;
    bool все_ = true;
    std::vector<Отрезок> отрезки_;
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

// Messages held back, to be printed later in their turn.
class ОтложенныеСообщения final : public Писатель {
public:
    std::string Текст;

private:
    int ЗаписатьВсё(std::string_view текст) override {
        Текст += текст;
        return 0;
    }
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
        std::unique_ptr<ПроходВдвоем> вдвоем;
        ОтличияБ отличия;
        if (const int код = Открыть(а, б, вдвоем, отличия, среда.Сообщения)) return код;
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
        const ОшибкаВВ ошибкаБ = СравнитьВещи(
            а, б, разнойДлины, названиеПоказано, [&](const РазличиеВещи& р) { return печать.Поле(р); },
            вдвоем && вдвоем->ИндексОбщий() ? &отличия : nullptr);
        if (среда.Вывод.Сломан()) return КодПослеВывода(КодГотово, среда);
        if (ошибкаБ) return СбойЧтения(б, ошибкаБ, среда.Сообщения);

        // Every other byte: what a restore of one over the other would write besides the boxes.
        байты.ЦелыхА = а.Целых;
        байты.ЦелыхБ = б.Целых;
        // The stretches the scan compared are placed now; the bytes after them are read here.
        const bool сравнены = вдвоем && вдвоем->ИндексОбщий() && вдвоем->ОтрезкиВсе();
        if (const СбойСравнения сбой =
                сравнены ? СравнитьБайты(а, б, названиеПоказано, байты, вдвоем->Отрезки(), вдвоем->Сравнено())
                         : СравнитьБайты(а, б, названиеПоказано, байты, {}, 0);
            сбой.Где)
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
    // `отличия`: what the paired scan kept of B's items, gone through instead of B's items.
    static ОшибкаВВ СравнитьВещи(const Сторона& а, Сторона& б, bool разнойДлины,
                                 std::vector<std::size_t>& названиеПоказано,
                                 const std::function<bool(const РазличиеВещи&)>& отдать, const ОтличияБ* отличия) {
        // An item in one file only: its box is "item", and the other side says it is absent.
        const auto одна = [&](int индекс, bool вА) {
            return отдать({индекс, "item", вА ? "present" : "absent", вА ? "absent" : "present"});
        };
        bool дальше = true;
        const auto значение = [&](int индекс, int ряд, std::uint32_t было, std::uint32_t стало) {
            return дальше = отдать({индекс, std::string(Параметры[static_cast<std::size_t>(ряд)].Ключ),
                                    ЧислоВТекст(было), ЧислоВТекст(стало)});
        };
        названиеПоказано.assign(std::min(а.Целых, б.Позиции.size()), 0);
        ОбразВещи образА;
        ПоказВещи показА, показБ;  // their strings' room is kept from item to item
        const auto сравнить = [&](int индекс, const ОбразВещи& образ) {
            if (static_cast<std::size_t>(индекс) >= а.Целых) return дальше = одна(индекс, false);
            (void)а.Вещи->Взять(индекс, образА);  // every item of A was read before
            // The marker holds the item's number, the same in both at one index.
            if (образ.ПолеНазвания == образА.ПолеНазвания && образ.Блок == образА.Блок) return true;
            if (РазличияПоЗначениям(образА, образ, [&](int ряд, std::uint32_t было, std::uint32_t стало) {
                    return значение(индекс, ряд, было, стало);
                }))
                return дальше;
            ПоказатьОбраз(образА, показА);
            ПоказатьОбраз(образ, показБ);
            for (const auto& р : Различия(индекс, показА.Вид, показБ.Вид)) {
                if (р.Поле == "name")
                    названиеПоказано[static_cast<std::size_t>(индекс)] =
                        std::max(образА.ПолеНазвания.size(), образ.ПолеНазвания.size());
                if (!(дальше = отдать(р))) return false;
            }
            return true;
        };
        itemed::СбойЧтения сбой;
        if (отличия) {
            // The paired scan handed B's items on already. A holds every one of them: the two are of
            // one length, and an item of A that cannot be read stopped the command.
            std::size_t образ = 0;
            for (const РазличиеЗначения& р : отличия->Значения) {
                if (р.Ряд >= 0 ? !значение(р.Индекс, р.Ряд, р.Было, р.Стало)
                               : !сравнить(р.Индекс, отличия->Образы[образ++]))
                    break;
            }
            сбой = б.Вещи->Отдано();
        } else {
            сбой = б.Вещи->Пройти({}, сравнить);
        }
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

    // Places each differing byte by A's layout, leaving out the bytes of the 24 values of an item that
    // lies at the same place in both (and of its name when its line was printed) and the records of
    // items not both hold: those were shown above. The stretches come in file order.
    class Размещение {
    public:
        Размещение(const Сторона& а, const Сторона& б, const std::vector<std::size_t>& названиеПоказано,
                   std::vector<ОбластьБайтов>& области)
            : а_(а), б_(б), названиеПоказано_(названиеПоказано), области_(области), разметкаА_(а.Позиции) {}

        void Отметить(const Отрезок& отрезок) {
            for (std::int64_t смещение = отрезок.Первый; смещение <= отрезок.Последний; ++смещение) {
                const int вещь = разметкаА_.Где(смещение);
                // An item only one file has was named above as present or absent.
                if (вещь >= 0 && static_cast<std::size_t>(вещь) >= названиеПоказано_.size()) continue;
                if (Показан(вещь, смещение)) continue;
                if (области_.empty() || области_.back().Вещь != вещь)
                    области_.push_back({вещь, 0, смещение, смещение});
                ++области_.back().Число;
                области_.back().Последний = смещение;
            }
        }

    private:
        bool Показан(int вещь, std::int64_t смещение) const {
            static const std::array<bool, РазмерБлокаДанных> поляБлока = [] {
                std::array<bool, РазмерБлокаДанных> итог{};
                for (const auto& п : Параметры)
                    for (int j = 0; j < 4; ++j) итог[static_cast<std::size_t>(п.Смещение + j)] = true;
                return итог;
            }();
            const auto k = static_cast<std::size_t>(вещь);
            if (вещь < 0 || k >= названиеПоказано_.size() || !(а_.Позиции[k] == б_.Позиции[k])) return false;
            const std::int64_t вБлоке = смещение - (std::int64_t{а_.Позиции[k].Данные} - 1);
            if (вБлоке >= 0 && вБлоке < РазмерБлокаДанных && поляБлока[static_cast<std::size_t>(вБлоке)])
                return true;
            const std::int64_t вНазвании = смещение - (std::int64_t{а_.Позиции[k].Начало} - 1);
            return названиеПоказано_[k] > 0 && вНазвании >= 0 &&
                   вНазвании < static_cast<std::int64_t>(названиеПоказано_[k]) &&
                   (вНазвании == СмещениеДлиныНазвания || вНазвании >= СмещениеНазвания);
        }

        const Сторона& а_;
        const Сторона& б_;
        const std::vector<std::size_t>& названиеПоказано_;
        std::vector<ОбластьБайтов>& области_;
        Разметка разметкаА_;
    };

    // Compares A and B over the length both have (`различия` holds their lengths), each differing byte
    // placed as `Размещение` places it: first the stretches `известные` found below `от`, then those
    // of the bytes from `от` on, read here.
    static СбойСравнения СравнитьБайты(const Сторона& а, const Сторона& б,
                                       const std::vector<std::size_t>& названиеПоказано, РазличияБайтов& различия,
                                       const std::vector<Отрезок>& известные, std::int64_t от) {
        Размещение размещение(а, б, названиеПоказано, различия.Области);
        for (const Отрезок& о : известные) размещение.Отметить(о);
        const std::int64_t общий = std::min(различия.РазмерА, различия.РазмерБ);
        if (от >= общий) return {};
        const auto окно = static_cast<std::size_t>(std::min<std::int64_t>(РазмерОкна, общий - от));
        БуферЧтения байтыА(окно), байтыБ(окно);
        for (std::int64_t начало = от; начало < общий;) {
            const auto длина = static_cast<std::size_t>(std::min<std::int64_t>(окно, общий - начало));
            std::size_t прочитаноА = 0, прочитаноБ = 0;
            if (const ОшибкаВВ о = а.Источник->Прочесть(начало, {байтыА.data(), длина}, прочитаноА))
                return {&а, о};
            if (const ОшибкаВВ о = б.Источник->Прочесть(начало, {байтыБ.data(), длина}, прочитаноБ))
                return {&б, о};
            const std::size_t есть = std::min(прочитаноА, прочитаноБ);
            if (есть == 0) break;  // shorter than its size said: the rest counts as differing below
            const std::int64_t дальше = начало + static_cast<std::int64_t>(есть);
            if (дальше < общий) {
                const std::int64_t наперед = std::min<std::int64_t>(окно, общий - дальше);
                а.Источник->ЧитатьНаперед(дальше, наперед);
                б.Источник->ЧитатьНаперед(дальше, наперед);
            }
            НайтиОтрезки(начало, байтыА.data(), байтыБ.data(), есть,
                         [&](const Отрезок& о) { размещение.Отметить(о); });
            начало = дальше;
            if (есть < длина) {
                // A file that ends before its size: the bytes one of them lacks differ.
                размещение.Отметить({начало, общий - 1});
                break;
            }
        }
        // The bytes only the longer file has are told by the line of the sizes.
        return {};
    }

    // Opens A and B for reading and indexes them, in that order: a problem of A is told before
    // anything of B is. Of two files of one length, A's index scan reads B beside it (`вдвоем`).
    // Returns an exit code, 0 when both are ready.
    int Открыть(Сторона& а, Сторона& б, std::unique_ptr<ПроходВдвоем>& вдвоем, ОтличияБ& отличия,
                Писатель& сообщения) const {
        if (const int код = НайтиФайл(а_, а, сообщения)) return код;
        static_cast<ФайлСИндексом&>(а) = ОткрытьФайлВещей(а.Путь);
        if (а.Сбой != СбойОткрытия::Нет) return Сбой(а, сообщения);
        // What B's path gets told waits until A is indexed.
        ОтложенныеСообщения сообщенияБ;
        const int кодБ = НайтиФайл(б_, б, сообщенияБ);
        if (!кодБ) static_cast<ФайлСИндексом&>(б) = ОткрытьФайлВещей(б.Путь);
        std::int64_t размерА = -1, размерБ = -2;
        if (!кодБ && б.Сбой == СбойОткрытия::Нет && !а.Источник->Размер(размерА).Код &&
            !б.Источник->Размер(размерБ).Код && размерА == размерБ) {
            а.Вещи = std::make_unique<СъемкаВещей>(*а.Источник);
            // Each item of B is handed on as soon as it is in, and A's is then in too (the same bytes
            // of the file hold them): only what differs is kept.
            б.Вещи = std::make_unique<СъемкаВещей>(*б.Источник, [&а, &отличия, образА = ОбразВещи{}](
                                                                    int индекс, const ПозицияВещи&,
                                                                    ОбразВещи& образ) mutable {
                if (!а.Вещи->Взять(индекс, образА)) {
                    if (образ.ПолеНазвания == образА.ПолеНазвания && образ.Блок == образА.Блок) return true;
                    if (РазличияПоЗначениям(образА, образ, [&](int ряд, std::uint32_t было, std::uint32_t стало) {
                            отличия.Значения.push_back({индекс, ряд, было, стало});
                            return true;
                        }))
                        return true;
                }
                отличия.Значения.push_back({индекс, -1, 0, 0});
                отличия.Образы.push_back(образ);
                return true;
            });
            вдвоем = std::make_unique<ПроходВдвоем>(*а.Вещи, *б.Вещи, *б.Источник, размерБ);
            ЗакончитьИндекс(а, Индексировать(*а.Источник, РазмерОкна, вдвоем.get()));
        } else {
            ИндексироватьФайл(а, ВзятьВещи());
        }
        if (const int код = Сбой(а, сообщения)) return код;
        if (кодБ) {
            сообщенияБ.Сбросить();
            сообщения.Записать(сообщенияБ.Текст);
            сообщения.Сбросить();
            return кодБ;
        }
        if (б.Сбой != СбойОткрытия::Нет) return Сбой(б, сообщения);
        if (вдвоем && вдвоем->ИндексОбщий()) {
            б.Позиции = а.Позиции;
            б.Вещи->Закончить(б.Позиции);
        } else {
            вдвоем.reset();
            б.Вещи.reset();
            ИндексироватьФайл(б, ВзятьВещи());
        }
        return Сбой(б, сообщения);
    }

    // The items' bytes taken during the scan and kept.
    static КакОткрыть ВзятьВещи() {
        КакОткрыть как;
        как.ВзятьВещи = true;
        return как;
    }

    // The path of A or B: a save folder's item file, or the file named. Returns an exit code, 0 when
    // it was found.
    static int НайтиФайл(const std::string& аргумент, Сторона& сторона, Писатель& сообщения) {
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
        return КодГотово;
    }

    // Tells where opening or indexing a side stopped. Returns an exit code, 0 when it did not.
    static int Сбой(const Сторона& сторона, Писатель& сообщения) {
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
