#include "editor.h"

#include "editor_detail.h"
#include "file/item_open.h"
#include "file/item_reader.h"
#include "backup/journal.h"
#include "file/item_file_name.h"
#include "file/utf8_path.h"

#include <filesystem>
#include <system_error>

namespace itemed {

namespace детали {

std::string Причина(const ОшибкаВВ& ошибка) { return ПричинаСловами(ошибка); }

Сообщение ОшибкаЧтения(const std::string& путь, const ОшибкаВВ& ошибка, std::string_view последствие) {
    std::vector<std::string> строки{"Не удалось прочесть файл", путь, Причина(ошибка)};
    if (!последствие.empty()) строки.emplace_back(последствие);
    return Ошибка(std::move(строки));
}

ОшибкаВВ ПрочестьУчасток(Просмотр& просмотр, std::int64_t позиция, std::int64_t длина, std::string& куда) {
    return просмотр.ПрочестьУчасток(позиция - 1, длина, куда);
}

ОшибкаВВ ПрочестьНазвание(Просмотр& просмотр, std::int32_t начало, std::string& название) {
    название.clear();
    std::string длина;
    if (auto ошибка = ПрочестьУчасток(просмотр, std::int64_t{начало} + СмещениеДлиныНазвания, 1, длина))
        return ошибка;
    return ПрочестьУчасток(просмотр, std::int64_t{начало} + СмещениеНазвания, static_cast<std::uint8_t>(длина[0]),
                           название);
}

ОшибкаВВ ПрочестьОбраз(Просмотр& просмотр, int индекс, const ПозицияВещи& позиция, ОбразВещи& образ) {
    const auto метка = static_cast<std::int64_t>(Метка(НомерПервойВещи + индекс).size());
    if (auto ошибка = ПрочестьУчасток(просмотр, std::int64_t{позиция.Начало} - метка, метка, образ.Метка))
        return ошибка;
    std::string длина;
    if (auto ошибка = ПрочестьУчасток(просмотр, std::int64_t{позиция.Начало} + СмещениеДлиныНазвания, 1, длина))
        return ошибка;
    if (auto ошибка = ПрочестьУчасток(просмотр, позиция.Начало,
                                      СмещениеНазвания + static_cast<std::uint8_t>(длина[0]), образ.ПолеНазвания))
        return ошибка;
    return ПрочестьУчасток(просмотр, позиция.Данные, РазмерБлокаДанных, образ.Блок);
}

}  // namespace детали

using namespace детали;

ТекстыПолей ТекстыВида(const ВидВещи& вид) {
    ТекстыПолей тексты;
    тексты.Название = вид.Название;
    for (std::size_t r = 0; r < вид.Поля.size(); ++r) тексты.Значения[r] = вид.Поля[r].Текст;
    return тексты;
}

Редактор::Редактор(ЧисловойФормат формат, ОткрытиеФайла открытие)
    : формат_(std::move(формат)), открытие_(std::move(открытие)) {}

Редактор::~Редактор() = default;

void Редактор::ЗакрытьФайл() {
    замок_.reset();  // it holds the file
    съемка_.reset();
    файл_.reset();
    отпечаток_.reset();
    отпечатокИзвестен_ = false;
}

void Редактор::Закрыть() {
    ЗакрытьФайл();
    показанная_.reset();
}

namespace {

Ответ НеОткрыт(const std::string& путь, bool толькоЧитать, const ОшибкаВВ& ошибка) {
    return СбойФайла(Ошибка(
        std::vector<std::string>{"Не удалось открыть файл", путь,
                                 (толькоЧитать ? "для чтения: " : "для чтения и записи: ") + Причина(ошибка)}));
}

// The path of the item file of `папка`, spelt in any letter case; or the answer that refuses the
// folder.
std::optional<Ответ> НайтиФайл(const std::string& папка, bool толькоЧитать, std::string& путь) {
    const std::vector<std::string> имена = ИменаФайлаВещей(папка);
    if (имена.size() > 1)
        return Ответить(Исход::НетФайла, Предупреждение(СтрокиНесколькоФайловВещей(папка, имена)));
    путь = ПутьФайлаВещей(папка, имена.empty() ? ИмяФайлаВещей : имена.front());

    std::error_code код;
    const auto состояние = std::filesystem::status(ПутьИзUtf8(путь), код);
    // Only a file that is not there is missing; a link loop or a folder the user may not search is
    // a file error with its own reason.
    if (код && состояние.type() != std::filesystem::file_type::not_found) {
        const auto условие = код.default_error_condition();
        const bool posix = условие.category() == std::generic_category();
        return НеОткрыт(путь, толькоЧитать, {posix ? условие.value() : код.value(), код.message()});
    }
    if (код || !std::filesystem::exists(состояние) || std::filesystem::is_directory(состояние))
        return Ответить(Исход::НетФайла, Предупреждение(std::vector<std::string>{"В каталоге", папка,
                                                                                 "нет необходимых файлов игры"}));
    return std::nullopt;
}

}  // namespace

Ответ Редактор::ВыбратьПапку(const std::string& папка, const std::function<void()>& ПередИндексацией) {
    std::string путь;
    if (std::optional<Ответ> отказ = НайтиФайл(папка, толькоЧитать_, путь)) return *отказ;
    if (ПередИндексацией) ПередИндексацией();

    // A write of ours that a kill or a power cut stopped half way is undone before anything reads
    // the file; said once, before whatever this open says.
    ИтогЖурнала журнал = ВернутьПоЖурналу(путь);
    // What is read now may change once that write ends; a writer meets its lock and says so itself.
    if (журнал.Найден == НайденЖурнал::ПисательЖив && !журнал_)
        журнал.Известить = Предупреждение(std::vector<std::string>{
            "Файл", путь,
            "сейчас записывает другая копия программы: прочитанное может не совпасть с тем, что в нем будет, "
            "когда она закончит."});
    const std::optional<Сообщение> поЖурналу = журнал.Известить;
    Ответ ответ = ОткрытьФайл(папка, путь);
    if (поЖурналу && ответ.Известить) {
        auto& строки = ответ.Известить->Строки;
        строки.insert(строки.begin(), поЖурналу->Строки.begin(), поЖурналу->Строки.end());
    } else if (поЖурналу) {
        ответ.Известить = поЖурналу;
    }
    return ответ;
}

КакОткрыть Редактор::КакБратьВещи() const {
    КакОткрыть как;
    как.ВзятьВещи = приемВещей_ || запоминатьВещи_;
    как.Принять = приемВещей_;
    return как;
}

Ответ Редактор::ОткрытьФайл(const std::string& папка, const std::string& путь) {
    // The new file is opened before the old one is closed: when it cannot be opened, the game the
    // user was working on stays open, indexed and on display.
    std::optional<Отпечаток> отпечаток;
    ФайлСИндексом новый = ОткрытьФайлВещей(путь, [&](const std::string& п, ОшибкаВВ& ошибка) {
        std::unique_ptr<ИсточникБайтов> файл = открытие_ ? открытие_(п, ошибка)
                                               : толькоЧитать_ ? ФайлВещей::ОткрытьДляЧтения(п, ошибка)
                                                               : ФайлВещей::Открыть(п, ошибка);
        if (файл && !ошибка) ошибка = файл->ВзятьОтпечаток(отпечаток);
        return файл;
    });
    if (новый.Сбой != СбойОткрытия::Нет) return НеОткрыт(путь, толькоЧитать_, новый.Ошибка);

    ЗакрытьФайл();
    путьФайла_ = путь;
    найдено_ = false;
    показанная_.reset();
    Ответ ответ;
    ответ.ОчиститьПоля = true;
    ИндексироватьФайл(новый, КакБратьВещи());
    // Neither failure replaces the index: with the file closed nothing reads it, and the cursor may
    // still move within the old count, as it always could after a damaged file.
    if (новый.Сбой == СбойОткрытия::Чтение) {
        ответ.Итог = Исход::ОшибкаФайла;
        ответ.Известить = ОшибкаЧтения(путь, новый.Ошибка);
        return ответ;
    }
    if (новый.Сбой == СбойОткрытия::НеФайлВещей) {
        ответ.Итог = Исход::Поврежден;
        ответ.Известить = Ошибка("Вероятно, файл <" + путь.substr(папка.size() + 1) + "> поврежден!");
        return ответ;
    }
    файл_ = std::move(новый.Источник);
    отпечаток_ = отпечаток;
    отпечатокИзвестен_ = true;
    записи_ = std::move(новый.Позиции);
    съемка_ = std::move(новый.Вещи);
    if (приемВещей_) {
        // Every item is handed on: nothing is kept for later reads.
        отданоПриОткрытии_ = {};
        if (const СбойЧтения сбой = съемка_->Отдано(); сбой.Ошибка)
            отданоПриОткрытии_ = СбойФайла(ОшибкаЧтения(путь, сбой.Ошибка, "Вещь не показана."));
        съемка_.reset();
    }
    return ответ;
}

bool Редактор::ФайлНаМесте(Ответ& ответ) {
    std::optional<Отпечаток> сейчас;
    if (отпечатокИзвестен_ && !файл_->ОтпечатокПути(сейчас) && сейчас == отпечаток_) return true;
    ОтказатьИзменилсяНаДиске(ответ);
    return false;
}

void Редактор::ОтказатьИзменилсяНаДиске(Ответ& ответ) {
    ответ.Итог = Исход::ОшибкаФайла;
    ответ.Известить = Ошибка("Файл " + путьФайла_ +
                             " изменился на диске после открытия (возможно, его перезаписала игра). "
                             "Выберите папку с сохраненной игрой еще раз.");
    Закрыть();
}

void Редактор::ОбновитьОтпечаток() {
    съемка_.reset();  // an own write: the bytes kept at the open are no longer the file's
    const ОшибкаВВ ошибка = файл_->ВзятьОтпечаток(отпечаток_);
    // On a failure the next action refuses rather than trust a file it cannot identify.
    отпечатокИзвестен_ = !ошибка;
}

}  // namespace itemed
