#pragma once
// The editor model: the state of the main window and one method per user action. Each method
// returns what the window must do (a message, a focus, the texts of the boxes); the window never
// touches the file and this model never touches a widget.

#include "file/byte_source.h"
#include "file/item_file.h"
#include "file/item_index.h"
#include "file/item_reader.h"
#include "file/outcome.h"
#include "file/record.h"
#include "file/runtime.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace itemed {

struct ПолеНаЭкране {
    std::string Текст;          // decimal digits
    bool Доступно = true;       // enabled
    bool ТолькоЧтение = false;  // a stored value the editor cannot edit: shown, never written
};

struct ВидВещи {
    std::string Название;                            // UTF-8, trimmed of spaces
    int МаксДлинаНазвания = 0;                       // stored name length L; 0 means no limit
    std::array<ПолеНаЭкране, ЧислоПараметров> Поля;  // in the row order of `Параметры`
};

// The name box, where an answer names a box by its row (`Ответ::Фокус`).
inline constexpr int РядНазвания = -1;

// What the window must do after an action, in this order: refill boxes, show the item, show the
// message, empty every "tb" box, put the focus. A damaged file is reported while the boxes still
// hold what they held; no answer both shows an item and empties the boxes.
struct Ответ : ИтогДействия {
    std::vector<std::pair<int, std::string>> Дозаполнить;  // row -> text for an emptied box
    bool ОчиститьПоля = false;                             // empty all 26 text boxes
    std::optional<ВидВещи> Вывести;
    std::optional<int> Фокус;  // the box to focus: a row of `Параметры` or РядНазвания; none: leave it
};

// What the window holds in its boxes when "Записать параметры" is pressed.
struct ТекстыПолей {
    std::string Название;                               // text of tbНазвание, UTF-8, untrimmed
    std::array<std::string, ЧислоПараметров> Значения;  // texts of the 24 boxes, row order
};

// The texts the window holds right after `вид` was shown, before the user edits anything.
ТекстыПолей ТекстыВида(const ВидВещи& вид);

class Просмотр;

struct КакОткрыть;
struct ПравкаВещи;
struct УчастокЗаписи;
struct ЗащитаЗаписи;
class Замок;
struct ПоказВещи;
struct ПроверкаЛиста;
struct ИзменениеВещи;
class ЧтецЛиста;

class Редактор {
public:
    explicit Редактор(ЧисловойФормат формат = {}, ОткрытиеФайла открытие = {});
    ~Редактор();
    Редактор(const Редактор&) = delete;
    Редактор& operator=(const Редактор&) = delete;

    // "Выбрать": opens `папка`/items.000 and indexes it. `ПередИндексацией` runs (to show the
    // progress window) after the file was found and before it is opened and scanned.
    Ответ ВыбратьПапку(const std::string& папка, const std::function<void()>& ПередИндексацией = {});
    // "Искать с начала" and "Найти далее" with the text of tbНайти.
    Ответ ИскатьСНачала(const std::string& текстПоиска);
    Ответ НайтиДалее(const std::string& текстПоиска);
    // "Записать параметры" with the texts of the boxes.
    Ответ Записать(const ТекстыПолей& тексты);
    // Shows the item at `индекс` of the index, as a search that found it would (for the command line).
    Ответ Показать(std::int16_t индекс);
    // Many items at once, for the command line: the bytes of the items at `индексы` (ascending; empty:
    // all) in one forward pass, each handed to `принять` in index order (false: stop). Refused as a
    // display is when the file on disk is no longer the one indexed; a read failure is answered as
    // a display's, after the items before it were handed on.
    Ответ ПрочестьВещи(const std::vector<int>& индексы, const std::function<bool(int, ОбразВещи&)>& принять);
    // A sheet's rows, each checked against the item at its index by the rules of `Записать`; a row
    // with a fingerprint is refused when its item's bytes no longer have it, unless `безОтпечатков`.
    ПроверкаЛиста Проверить(ЧтецЛиста& лист, bool безОтпечатков = false);
    // Writes checked changes all or nothing: the file's identity and every item's bytes are checked
    // right before the first write; a failed write puts back every item already written; one flush.
    Ответ ЗаписатьВсе(const std::vector<ИзменениеВещи>& изменения);
    // For the command line: every write keeps a rollback journal (`journal.h`) until it is durable, so
    // that a kill cannot leave the save half written. The window keeps no file of its own.
    void ВестиЖурнал(bool да) { журнал_ = да; }
    // For a command that only reads: the file is opened for reading only.
    void ТолькоЧитать(bool да) { толькоЧитать_ = да; }
    // "Выход" and the end of the window: closes the item file.
    void Закрыть();
    // For a command that reads every item: the next `ВыбратьПапку` keeps the bytes of every item as
    // its index scan passes them (a few hundred bytes each), and `ПрочестьВещи` and `Проверить` take
    // them from there instead of reading the file a second time, until the next own write.
    void ЗапоминатьВещи(bool да) { запоминатьВещи_ = да; }
    // For a command that only reads every item once, in order (dump): the next `ВыбратьПапку` hands
    // each item to `принять` during its index scan, as soon as the item's bytes are in, instead of
    // keeping them; only items the index keeps are handed on. A failed open may follow items already
    // handed on. `ОтданоПриОткрытии` then answers as `ПрочестьВещи` over every item would have.
    void ОтдаватьПриОткрытии(ПриемВещи принять) { приемВещей_ = std::move(принять); }
    const Ответ& ОтданоПриОткрытии() const { return отданоПриОткрытии_; }

    // State, for the window and for tests.
    bool ФайлОткрыт() const { return файл_ != nullptr; }
    const std::string& ПутьФайла() const { return путьФайла_; }
    const std::vector<ПозицияВещи>& Записи() const { return записи_; }
    std::int16_t ЧислоЗаписей() const { return static_cast<std::int16_t>(записи_.size()); }
    std::int16_t ТекЗапись() const { return текЗапись_; }
    bool Найдено() const { return найдено_; }
    const std::string& Образец() const { return образец_; }
    // The index entry whose values the boxes show, if any: the only item a write may touch.
    std::optional<std::int16_t> ПоказаннаяВещь() const { return показанная_; }
    // The stored fields the last display read, row order (spread and base for the damage rows).
    const std::array<std::uint32_t, ЧислоПараметров>& Значения() const { return значения_; }

private:
    // Opens and indexes the item file `путь` of `папка` in place of the one open; when it does not
    // open, the one open stays.
    Ответ ОткрытьФайл(const std::string& папка, const std::string& путь);
    // What the open's scan takes besides the index: each item handed on (`ОтдаватьПриОткрытии`),
    // every item kept (`ЗапоминатьВещи`), or nothing (the window).
    КакОткрыть КакБратьВещи() const;
    // Walks the index from ТекЗапись with the text of tbНайти.
    Ответ Найти(const std::string& текстПоиска);
    // Reads the item at `индекс` and, when every byte of it could be read, makes it the item on display.
    Ответ Вывести(Просмотр& просмотр, int индекс);
    // False when items.000 is no longer the file that was indexed: the answer then says so and the
    // file is closed, because every position in the index may be stale.
    bool ФайлНаМесте(Ответ& ответ);
    // False when the bytes of the item on display are no longer those it was shown with (or that the
    // last own write left): the game rewrote the file in place. Answered and closed as above.
    bool ВещьНаМесте(Ответ& ответ);
    void ОтказатьИзменилсяНаДиске(Ответ& ответ);
    // The three steps of a write: check the texts of the boxes, form the runs of bytes, write them
    // (putting the old bytes back on a failure).
    bool ПроверитьТексты(const ТекстыПолей& тексты, ПравкаВещи& правка, Ответ& ответ) const;
    std::vector<УчастокЗаписи> СформироватьУчастки(const ПравкаВещи& правка, ОбразВещи& станет) const;
    void ЗаписатьУчастки(const std::vector<УчастокЗаписи>& участки, const ОбразВещи& станет,
                         const ЗащитаЗаписи& защита, Ответ& ответ);
    // False, with the refusal ending in `последствие`, when another copy holds the save's lock, or the
    // journal a write keeps cannot be placed (none may stand there already).
    bool ГотовКЗаписи(const Замок& замок, ЗащитаЗаписи& защита, std::string_view последствие, Ответ& ответ);
    // What the display of the item on display gave, for the checks of a write.
    ПоказВещи Показ() const;
    // Takes the identity of the open file after an own write. Its failure needs no report of its
    // own: the next action refuses, as for a file changed on disk.
    void ОбновитьОтпечаток();
    void ЗакрытьФайл();
    // The items at `индексы` from the bytes kept at the open, or else in one pass over the file.
    СбойЧтения ПройтиВещи(const std::vector<int>& индексы, const std::function<bool(int, ОбразВещи&)>& принять);

    ЧисловойФормат формат_;
    ОткрытиеФайла открытие_;
    std::unique_ptr<ИсточникБайтов> файл_;
    std::string путьФайла_;
    // The identity of the indexed file, refreshed after each own write; empty for a source that has
    // none. Not known after a failed refresh: every action then refuses.
    std::optional<Отпечаток> отпечаток_;
    bool отпечатокИзвестен_ = false;
    std::vector<ПозицияВещи> записи_;
    std::int16_t текЗапись_ = 0;
    bool найдено_ = false;
    std::string образец_;
    std::optional<std::int16_t> показанная_;
    std::array<std::uint32_t, ЧислоПараметров> значения_{};
    std::array<bool, ЧислоПараметров> толькоЧтение_{};
    Урон показанныйУрон_{};  // the damage the boxes were given, to refill an emptied damage box
    ВидВещи вид_;            // the boxes as the display filled them, for what a box cannot take
    ОбразВещи образ_;        // the bytes of the item on display, as read or as the last own write left them
    bool запоминатьВещи_ = false;
    bool журнал_ = false;
    bool толькоЧитать_ = false;
    ПриемВещи приемВещей_;
    Ответ отданоПриОткрытии_;
    std::unique_ptr<СъемкаВещей> съемка_;  // every item's bytes as the open's scan read them
    // The save's lock while an own write runs; let go before the file is closed, and at the write's end.
    std::unique_ptr<Замок> замок_;
    // Takes the save's lock for the rest of the calling action (`Отпереть` lets it go at its end).
    const Замок& Запереть();
    struct Отпереть {
        Редактор& редактор;
        ~Отпереть() { редактор.замок_.reset(); }
    };
};

}  // namespace itemed
