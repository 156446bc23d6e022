#include "editor.h"

#include "editor_detail.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace itemed {

namespace детали {

namespace {

// The reasons a player meets most often, in the window's language; the system's own words follow in
// parentheses, since they are what a search on the web or a bug report needs.
std::string_view ПричинаПоРусски(int код) {
    switch (код) {
    case КодЗаКонцомФайла: return "данные лежат за концом файла";
    case КодФайлЗанят: return "файл занят другой программой (возможно, игрой)";
    case ENOENT: return "файл или папка не найдены";
    case EACCES:
    case EPERM: return "нет прав доступа";
    case EROFS: return "файловая система доступна только для чтения";
    case ENOSPC: return "на диске нет места";
    case КодКвоты: return "исчерпана дисковая квота";
    case EIO: return "ошибка ввода-вывода";
    case EISDIR: return "это папка, а не файл";
    case ENOTDIR: return "часть пути не является папкой";
    case EBUSY:
    case ETXTBSY: return "файл занят";
    case EMFILE:
    case ENFILE: return "открыто слишком много файлов";
    case ENAMETOOLONG: return "слишком длинное имя файла";
    case ELOOP: return "слишком много символических ссылок";
    case EOVERFLOW: return "данные лежат дальше, чем редактор может адресовать";
    default: return {};
    }
}

}  // namespace

std::string Причина(const ОшибкаВВ& ошибка) {
    const std::string_view русская = ПричинаПоРусски(ошибка.Код);
    if (!русская.empty()) {
        if (ошибка.Причина.empty() || ошибка.Причина == русская) return std::string(русская);
        return std::string(русская) + " (" + ошибка.Причина + ")";
    }
    if (!ошибка.Причина.empty()) return ошибка.Причина;
    if (ошибка.Код == 0) return "причина неизвестна";
    return "ошибка ввода-вывода " + std::to_string(ошибка.Код);
}

Сообщение ОшибкаЧтения(const std::string& путь, const ОшибкаВВ& ошибка, std::string_view последствие) {
    std::string текст = "Не удалось прочесть файл\r\n" + путь + "\r\n" + Причина(ошибка);
    if (!последствие.empty()) текст.append("\r\n").append(последствие);
    return Ошибка(std::move(текст));
}

ОшибкаВВ ПрочестьУчасток(Просмотр& просмотр, std::int64_t позиция, std::int64_t длина, std::string& куда) {
    куда.clear();
    if (длина <= 0) return {};
    if (позиция < 1 || позиция + длина - 1 > НаибольшаяПозиция) return ОшибкаВВ{КодЗаКонцомФайла, {}};
    return просмотр.ПрочестьСтроку(static_cast<std::int32_t>(позиция), static_cast<std::int32_t>(длина), куда);
}

ОшибкаВВ ПрочестьНазвание(Просмотр& просмотр, std::int32_t начало, std::string& название) {
    название.clear();
    std::string длина;
    if (auto ошибка = ПрочестьУчасток(просмотр, std::int64_t{начало} + СмещениеДлиныНазвания, 1, длина))
        return ошибка;
    return ПрочестьУчасток(просмотр, std::int64_t{начало} + СмещениеНазвания,
                           static_cast<std::uint8_t>(длина[0]), название);
}

}  // namespace детали

using namespace детали;

namespace {

// The fingerprint of what we actually hold open: taken from the descriptor when we can, so that a file
// the game renamed over ours between our open() and our stat() is not mistaken for the one we read.
ОшибкаВВ СнятьОтпечаток(ИсточникБайтов& источник, const std::string& путь, Отпечаток& итог) {
    if (auto* файл = dynamic_cast<ФайлВещей*>(&источник)) return файл->ВзятьОтпечаток(итог);
    return ОтпечатокПути(путь, итог);
}

}  // namespace

ТекстыПолей ТекстыВида(const ВидВещи& вид) {
    ТекстыПолей тексты;
    тексты.Название = вид.Название;
    for (std::size_t r = 0; r < вид.Поля.size(); ++r) тексты.Значения[r] = вид.Поля[r].Текст;
    return тексты;
}

Редактор::Редактор(ЧисловойФормат формат, ОткрытиеФайла открытие)
    : формат_(std::move(формат)), открытие_(std::move(открытие)) {
    if (!открытие_)
        открытие_ = [](const std::string& путь, ОшибкаВВ& ошибка) -> std::unique_ptr<ИсточникБайтов> {
            return ФайлВещей::Открыть(путь, ошибка);
        };
}

Редактор::~Редактор() = default;

void Редактор::ЗакрытьФайл() {
    файл_.reset();
    отпечаток_.reset();
}

void Редактор::Закрыть() {
    ЗакрытьФайл();
    показанная_.reset();
}

Ответ Редактор::ВыбратьПапку(const std::string& папка, const std::function<void()>& ПередИндексацией) {
    const std::string путь = ПутьФайлаВещей(папка);

    std::error_code код;
    const auto состояние = std::filesystem::status(ПутьИзUtf8(путь), код);
    if (код || !std::filesystem::exists(состояние) || std::filesystem::is_directory(состояние))
        return Ответить(Исход::НетФайла,
                        Предупреждение("В каталоге\r\n" + папка + "\r\nнет необходимых файлов игры"));

    if (ПередИндексацией) ПередИндексацией();

    // The new file is opened before the old one is closed: when it cannot be opened, the game the
    // user was working on stays open, indexed and on display.
    ОшибкаВВ ошибка;
    std::unique_ptr<ИсточникБайтов> новый = открытие_(путь, ошибка);
    Отпечаток отпечаток;
    if (новый && !ошибка) ошибка = СнятьОтпечаток(*новый, путь, отпечаток);
    if (!новый || ошибка)
        return СбойФайла(
            Ошибка("Не удалось открыть файл\r\n" + путь + "\r\nдля чтения и записи: " + Причина(ошибка)));

    Ответ ответ;
    ответ.ОчиститьПоля = true;
    файл_ = std::move(новый);
    отпечаток_ = отпечаток;
    путьФайла_ = путь;
    найдено_ = false;
    показанная_.reset();

    ИтогИндекса индекс = Индексировать(*файл_);
    // Neither failure replaces the index: with the file closed nothing reads it, and the cursor may
    // still move within the old count, as it always could after a damaged file.
    if (индекс.Ошибка) {
        ответ.Итог = Исход::ОшибкаФайла;
        ответ.Известить = ОшибкаЧтения(путь, индекс.Ошибка);
        ЗакрытьФайл();
        return ответ;
    }
    if (индекс.Поврежден) {
        ответ.Итог = Исход::Поврежден;
        ответ.Известить = Ошибка("Вероятно, файл <items.000> поврежден!");
        ЗакрытьФайл();
        return ответ;
    }
    записи_ = std::move(индекс.Записи);
    return ответ;
}

bool Редактор::ФайлНаМесте(Ответ& ответ) {
    Отпечаток сейчас;
    if (отпечаток_ && !ОтпечатокПути(путьФайла_, сейчас) && сейчас == *отпечаток_) return true;
    ответ.Итог = Исход::ОшибкаФайла;
    ответ.Известить = Ошибка("Файл " + путьФайла_ +
                             " изменился на диске после открытия (возможно, его перезаписала игра). "
                             "Выберите папку с сохраненной игрой еще раз.");
    Закрыть();
    return false;
}

ОшибкаВВ Редактор::ОбновитьОтпечаток() {
    Отпечаток отпечаток;
    const ОшибкаВВ ошибка = СнятьОтпечаток(*файл_, путьФайла_, отпечаток);
    if (ошибка)
        отпечаток_.reset();  // the next action then refuses rather than trust a file it cannot identify
    else
        отпечаток_ = отпечаток;
    return ошибка;
}

}  // namespace itemed
