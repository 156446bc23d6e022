// Many items at once: reading them in one pass, checking a sheet's rows against them by the rules of
// "Записать параметры", and writing the changes all or nothing with the window's guarded write.

#include "batch.h"
#include "editor.h"
#include "editor_detail.h"
#include "item_write.h"

#include <algorithm>
#include <charconv>

namespace itemed {

using namespace детали;

std::vector<РазличиеВещи> Различия(int индекс, const ВидВещи& а, const ВидВещи& б) {
    std::vector<РазличиеВещи> итог;
    if (а.Название != б.Название) итог.push_back({индекс, "name", а.Название, б.Название});
    for (std::size_t r = 0; r < Параметры.size(); ++r)
        if (а.Поля[r].Текст != б.Поля[r].Текст)
            итог.push_back({индекс, std::string(Параметры[r].Ключ), а.Поля[r].Текст, б.Поля[r].Текст});
    return итог;
}

std::vector<РазличиеВещи> Различия(const ИзменениеВещи& изменение) {
    return Различия(изменение.Индекс, ПоказатьОбраз(изменение.Было).Вид, ПоказатьОбраз(изменение.Станет).Вид);
}

std::string ОтпечатокВещи(const ОбразВещи& образ) {
    std::uint64_t h = 14695981039346656037ull;
    const auto добавить = [&h](std::string_view байты) {
        // The length first, so that bytes moved from one part to the next change the fingerprint.
        for (std::size_t n = байты.size(), k = 0; k < 4; ++k, n >>= 8) h = (h ^ (n & 0xFF)) * 1099511628211ull;
        for (const char c : байты) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    };
    добавить(образ.Метка);
    добавить(образ.ПолеНазвания);
    добавить(образ.Блок);
    std::string итог(ДлинаОтпечатка, 'a');
    for (std::size_t k = 0; k < ДлинаОтпечатка; ++k)
        итог[k] = static_cast<char>('a' + ((h >> (60 - 4 * k)) & 0xF));
    return итог;
}

namespace {

// Leaves the first `ХранимыхОтказов` of `список` in the order `раньше`.
template <class Т, class Раньше>
void ОставитьПервые(std::vector<Т>& список, Раньше раньше) {
    std::sort(список.begin(), список.end(), раньше);
    if (список.size() > ХранимыхОтказов) список.resize(ХранимыхОтказов);
}

// Adds to a list whose first `ХранимыхОтказов` are kept, and counts it: a sheet of a million refused
// rows, or of a million values cut, must not become a million messages.
template <class Т, class Раньше>
void Сохранить(std::vector<Т>& список, std::size_t& всего, Т что, Раньше раньше) {
    ++всего;
    список.push_back(std::move(что));
    if (список.size() >= 4 * ХранимыхОтказов) ОставитьПервые(список, раньше);
}

// Refusals by line: one per row, so the order is total.
bool РаньшеОтказ(const ОтказСтроки& а, const ОтказСтроки& б) { return а.Строка < б.Строка; }
// Values cut by item and box.
bool РаньшеСрез(const СрезЗначения& а, const СрезЗначения& б) {
    return а.Индекс != б.Индекс ? а.Индекс < б.Индекс : а.Ряд < б.Ряд;
}

void Отказать(ПроверкаЛиста& итог, ОтказСтроки отказ) {
    Сохранить(итог.Отказы, итог.ВсегоОтказов, std::move(отказ), РаньшеОтказ);
}
void Срезать(ПроверкаЛиста& итог, СрезЗначения срез) {
    Сохранить(итог.Срезы, итог.ВсегоСрезов, std::move(срез), РаньшеСрез);
}

// A number in exponent notation ("1.2E+03", "5e2"): what a spreadsheet program shows for a column
// formatted so, rounded to the digits it shows.
bool ВЭкспоненте(std::string_view т) {
    while (!т.empty() && т.front() == ' ') т.remove_prefix(1);
    while (!т.empty() && т.back() == ' ') т.remove_suffix(1);
    std::size_t i = 0;
    const auto цифры = [&] {
        const std::size_t было = i;
        while (i < т.size() && т[i] >= '0' && т[i] <= '9') ++i;
        return i > было;
    };
    if (i < т.size() && (т[i] == '+' || т[i] == '-')) ++i;
    const bool целые = цифры();
    bool дробь = false;
    if (i < т.size() && (т[i] == '.' || т[i] == ',')) {
        ++i;
        дробь = цифры();
    }
    if (!(целые || дробь) || i >= т.size() || (т[i] != 'e' && т[i] != 'E')) return false;
    ++i;
    if (i < т.size() && (т[i] == '+' || т[i] == '-')) ++i;
    return цифры() && i == т.size();
}

bool ВерныйОтпечаток(std::string_view т) {
    return т.size() == ДлинаОтпечатка &&
           std::all_of(т.begin(), т.end(), [](char c) { return c >= 'a' && c <= 'p'; });
}

std::string_view БезПробелов(std::string_view т) {
    while (!т.empty() && (т.front() == ' ' || т.front() == '\t')) т.remove_prefix(1);
    while (!т.empty() && (т.back() == ' ' || т.back() == '\t')) т.remove_suffix(1);
    return т;
}

std::optional<std::int64_t> ЦелоеЧисло(std::string_view текст) {
    текст = БезПробелов(текст);
    std::int64_t число = 0;
    const auto [где, ошибка] = std::from_chars(текст.data(), текст.data() + текст.size(), число);
    if (текст.empty() || ошибка != std::errc() || где != текст.data() + текст.size()) return std::nullopt;
    return число;
}

// One row against the item it names, read as `образ`: nothing when the row changes nothing, a refusal,
// or the item's bytes as the window's write would leave them.
void ПроверитьСтроку(const СтрокаЛиста& строка, int индекс, ОбразВещи& образ, const ЧисловойФормат& формат,
                     bool безОтпечатков, ПроверкаЛиста& итог) {
    const auto отказ = [&](std::string_view поле, std::string причина) {
        Отказать(итог, {строка.Строка, индекс, std::string(поле), std::move(причина)});
    };
    // A row taken from other bytes than the item holds now would put its old values back over
    // whatever changed them, even where the row itself was not edited.
    if (const std::string_view отпечаток = БезПробелов(строка.Ячейка(СтолбецОтпечатка));
        !отпечаток.empty() && !безОтпечатков) {
        if (!ВерныйОтпечаток(отпечаток))
            return отказ("fingerprint", "Отпечаток в строке испорчен: ожидается " +
                                            std::to_string(ДлинаОтпечатка) +
                                            " букв от a до p, как его пишет dump");
        if (отпечаток != ОтпечатокВещи(образ)) {
            ++итог.ИзменилисьНаДиске;
            return отказ("fingerprint",
                         "Вещь в файле уже не та, с которой снята эта строка (отпечаток не совпадает): она "
                         "изменилась после dump, или строка взята из листа другого сохранения");
        }
    }
    const ПоказВещи показ = ПоказатьОбраз(образ);

    // The boxes as the display filled them, retyped where the row says otherwise. The name box is
    // written only when the row changes it: writing the shown, trimmed name back would move a
    // leading space to the end.
    ТекстыПолей тексты = ТекстыВида(показ.Вид);
    тексты.Название.clear();
    bool меняется = false;
    const std::string_view название = строка.Ячейка(СтолбецНазвания);
    if (!название.empty() && название != показ.Вид.Название) {
        // "007" read back as 7, "1.10" as 1.1, "=1+1" as 2: a spreadsheet program's doing, not the player's.
        // Said before the field's own checks: what the program shows is often longer than the name
        // ("5.3." as "05.03.26"), and too long is not what went wrong.
        if (ПохожеНаЧисло(показ.Вид.Название) && ПохожеНаЧисло(название))
            return отказ("name", "Название в файле \"" + показ.Вид.Название +
                                     "\" похоже на число, дату или формулу, и в строке оно другое (\"" +
                                     std::string(название) +
                                     "\"): так его переделывает программа электронных таблиц. Такое "
                                     "название меняйте командой set");
        if (auto причина = ПроверитьПоле(показ.Вид, РядНазвания, название)) return отказ("name", *причина);
        // The window cannot type one; a spreadsheet program leaves one behind from a line break.
        if (ЕстьУправляющие(название))
            return отказ("name",
                         "В названии управляющий символ (перевод строки, табуляция, NUL и т. п.): окно "
                         "такого не вводит, и apply его не записывает");
        тексты.Название = название;
        меняется = true;
    }
    for (std::size_t r = 0; r < Параметры.size(); ++r) {
        const std::string_view ячейка = строка.Ячейка(ПервыйСтолбецПоля + static_cast<int>(r));
        const ПолеНаЭкране& поле = показ.Вид.Поля[r];
        if (ячейка.empty() || ячейка == поле.Текст) continue;  // an empty cell keeps the value
        // Before the spreadsheet's own checks, so that `set` given the same value says the same.
        if (auto причина = ПроверитьПоле(показ.Вид, static_cast<int>(r), ячейка))
            return отказ(Параметры[r].Ключ, *причина);
        if (ВЭкспоненте(ячейка)) {
            // The same number spelt so is no change; any other is what a spreadsheet program rounded
            // for a column formatted in exponent notation.
            if (ЭтоЧисло(ячейка) && ТекстВЧисло(ячейка) == ТекстВЧисло(поле.Текст)) continue;
            return отказ(Параметры[r].Ключ, "Число в экспоненциальной записи (" + std::string(ячейка) +
                                                ") не равно значению в файле (" + поле.Текст +
                                                "): программа электронных таблиц показывает так округленное "
                                                "число. Впишите значение цифрами");
        }
        тексты.Значения[r] = ячейка;
        меняется = true;
    }
    if (!меняется) return;

    ПравкаВещи правка;
    Ответ ответ;
    if (!ПроверитьТексты(тексты, показ, формат, правка, ответ)) {
        const int фокус = ответ.Фокус.value_or(РядНазвания);
        return отказ(
            фокус == РядНазвания ? std::string_view("name") : Параметры[static_cast<std::size_t>(фокус)].Ключ,
            ответ.Известить ? ответ.Известить->Текст(" ") : std::string());
    }
    ИзменениеВещи изменение{индекс, 0, std::move(образ), {}};
    СформироватьОбраз(правка, показ, изменение.Было, изменение.Станет);
    if (изменение.Станет == изменение.Было) return;  // the same values spelt otherwise
    изменение.ЧислоРазличий =
        static_cast<int>(Различия(индекс, показ.Вид, ПоказатьОбраз(изменение.Станет).Вид).size());
    for (const int r : СрезанныеЗначения(тексты, показ.Вид)) {
        const auto& предел = Параметры[static_cast<std::size_t>(r)].Максимум;
        Срезать(итог, {индекс, r, тексты.Значения[static_cast<std::size_t>(r)], ЧислоВТекст(предел)});
    }
    итог.Изменения.push_back(std::move(изменение));
}

// The runs that turn `было` into `станет`: only bytes that differ, runs closer than a few bytes joined.
void ДобавитьУчастки(const ПозицияВещи& позиция, const ОбразВещи& было, const ОбразВещи& станет,
                     std::vector<УчастокЗаписи>& участки) {
    const auto добавить = [&участки](std::int64_t база, const std::string& а, const std::string& б) {
        constexpr std::size_t Стык = 8;
        for (std::size_t i = 0; i < а.size();) {
            if (а[i] == б[i]) {
                ++i;
                continue;
            }
            std::size_t конец = i + 1, равных = 0;
            for (std::size_t k = конец; k < а.size() && равных < Стык; ++k) {
                if (а[k] == б[k]) {
                    ++равных;
                } else {
                    равных = 0;
                    конец = k + 1;
                }
            }
            участки.push_back(
                {база + static_cast<std::int64_t>(i),
                 {а.begin() + static_cast<std::ptrdiff_t>(i), а.begin() + static_cast<std::ptrdiff_t>(конец)},
                 {б.begin() + static_cast<std::ptrdiff_t>(i), б.begin() + static_cast<std::ptrdiff_t>(конец)}});
            i = конец;
        }
    };
    добавить(std::int64_t{позиция.Начало} - 1, было.ПолеНазвания, станет.ПолеНазвания);
    добавить(std::int64_t{позиция.Данные} - 1, было.Блок, станет.Блок);
}

}  // namespace

СбойЧтения Редактор::ПройтиВещи(const std::vector<int>& индексы,
                                const std::function<bool(int, ОбразВещи&)>& принять) {
    if (съемка_) return съемка_->Пройти(индексы, принять);
    ЧтецВещей чтец(*файл_, записи_, индексы);
    return чтец.Пройти(принять);
}

Ответ Редактор::ПрочестьВещи(const std::vector<int>& индексы,
                             const std::function<bool(int, ОбразВещи&)>& принять) {
    if (!ФайлОткрыт()) return Отказ(Информация("Сначала выберите папку с сохраненной игрой!"));
    Ответ ответ;
    if (!ФайлНаМесте(ответ)) return ответ;
    if (const СбойЧтения сбой = ПройтиВещи(индексы, принять); сбой.Ошибка)
        return СбойФайла(ОшибкаЧтения(путьФайла_, сбой.Ошибка, "Вещь не показана."));
    return ответ;
}

ПроверкаЛиста Редактор::Проверить(ЧтецЛиста& лист, bool безОтпечатков) {
    ПроверкаЛиста итог;
    if (!ФайлОткрыт()) {
        итог.ОшибкаФайла = Отказ(Информация("Сначала выберите папку с сохраненной игрой!"));
        return итог;
    }
    Ответ ответ;
    if (!ФайлНаМесте(ответ)) {
        итог.ОшибкаФайла = std::move(ответ);
        return итог;
    }
    // The rows are read in parts of 2 MiB; each part is checked against its items, read in one
    // pass in index order, and dropped. A sheet of any size then costs the memory of one part and of
    // the changes, never of its text.
    constexpr std::size_t БайтЧасти = std::size_t{2} << 20;
    std::vector<int> строкаВещи(записи_.size(), 0);  // the line of the row naming each item, 0: none yet
    std::vector<std::pair<int, СтрокаЛиста>> часть;  // the item each row names, and the row
    std::size_t байтЧасти = 0;
    const auto проверитьЧасть = [&] {
        std::sort(часть.begin(), часть.end(), [](const auto& а, const auto& б) { return а.first < б.first; });
        std::vector<int> индексы;
        индексы.reserve(часть.size());
        for (const auto& [индекс, строка] : часть) индексы.push_back(индекс);
        std::size_t k = 0;
        const СбойЧтения сбой = ПройтиВещи(индексы, [&](int индекс, ОбразВещи& образ) {
            ПроверитьСтроку(часть[k++].second, индекс, образ, формат_, безОтпечатков, итог);
            return true;
        });
        часть.clear();
        байтЧасти = 0;
        if (сбой.Ошибка)
            итог.ОшибкаФайла = СбойФайла(ОшибкаЧтения(путьФайла_, сбой.Ошибка, "Ничего не записано."));
        return !сбой.Ошибка;
    };
    СтрокаЛиста строка;
    while (лист.Следующая(строка)) {
        const auto отказ = [&](int индекс, std::string_view поле, std::string причина) {
            Отказать(итог, {строка.Строка, индекс, std::string(поле), std::move(причина)});
        };
        const auto индекс = ЦелоеЧисло(строка.Ячейка(СтолбецИндекса));
        if (!индекс) {
            отказ(-1, "index", "Индекс вещи должен быть целым числом от 0");
            continue;
        }
        if (*индекс < 0 || *индекс >= ЧислоЗаписей()) {
            std::string причина = "В файле нет вещи с индексом " + std::to_string(*индекс);
            if (ЧислоЗаписей() > 0) причина += " (индексы от 0 до " + std::to_string(ЧислоЗаписей() - 1) + ")";
            отказ(-1, "index", причина + ": лист от другого сохранения?");
            continue;
        }
        const int и = static_cast<int>(*индекс);
        const auto номер = ЦелоеЧисло(строка.Ячейка(СтолбецНомера));
        if (!номер || *номер != НомерПервойВещи + и) {
            отказ(и, "number",
                  "У вещи с индексом " + std::to_string(и) + " номер " + std::to_string(НомерПервойВещи + и) +
                      ", а в строке " + (номер ? std::to_string(*номер) : std::string("не число")) +
                      ": номер вещи всегда 521 + индекс, так что строка не из листа dump или изменена в нем");
            continue;
        }
        auto& где = строкаВещи[static_cast<std::size_t>(и)];
        if (где > 0) {
            отказ(и, "index",
                  "Вещь с индексом " + std::to_string(и) + " уже есть в строке " + std::to_string(где));
            continue;
        }
        где = строка.Строка;
        байтЧасти += строка.Размер();
        часть.emplace_back(и, std::move(строка));
        if (байтЧасти >= БайтЧасти && !проверитьЧасть()) return итог;
    }
    if (лист.Ошибка()) {
        итог = ПроверкаЛиста{};
        итог.ОшибкаЧтенияЛиста = лист.Ошибка();
        return итог;
    }
    if (!часть.empty() && !проверитьЧасть()) return итог;
    std::sort(итог.Изменения.begin(), итог.Изменения.end(),
              [](const ИзменениеВещи& а, const ИзменениеВещи& б) { return а.Индекс < б.Индекс; });
    ОставитьПервые(итог.Отказы, РаньшеОтказ);
    ОставитьПервые(итог.Срезы, РаньшеСрез);
    return итог;
}

Ответ Редактор::ЗаписатьВсе(const std::vector<ИзменениеВещи>& изменения) {
    if (!ФайлОткрыт()) return Отказ(Информация("Сохранять нечего - Вы не выбрали папку с игрой"));
    Ответ ответ;
    if (изменения.empty()) return ответ;
    const Отпереть отпереть{*this};
    ЗащитаЗаписи защита;
    if (!ГотовКЗаписи(Запереть(), защита, "Ничего не записано.", ответ)) return ответ;
    if (!ФайлНаМесте(ответ)) return ответ;

    // Every item's bytes read once more, in one pass, and compared with what the check read: the
    // game may have rewritten the file in place meanwhile.
    std::vector<int> индексы;
    индексы.reserve(изменения.size());
    for (const auto& и : изменения) индексы.push_back(и.Индекс);
    std::size_t сверено = 0;
    {
        ЧтецВещей чтец(*файл_, записи_, индексы);
        const СбойЧтения сбой = чтец.Пройти([&](int, ОбразВещи& образ) {
            if (!(образ == изменения[сверено].Было)) return false;
            ++сверено;
            return true;
        });
        if (сбой.Ошибка) return СбойФайла(ОшибкаЧтения(путьФайла_, сбой.Ошибка, "Ничего не записано."));
    }
    if (сверено != изменения.size()) {
        ОтказатьИзменилсяНаДиске(ответ);
        return ответ;
    }

    std::vector<УчастокЗаписи> участки;
    std::vector<std::size_t> вещьУчастка;  // the change each run belongs to
    for (std::size_t k = 0; k < изменения.size(); ++k) {
        const auto& и = изменения[k];
        ДобавитьУчастки(записи_[static_cast<std::size_t>(и.Индекс)], и.Было, и.Станет, участки);
        вещьУчастка.resize(участки.size(), k);
    }
    // After the flush every changed item is read back whole, in one pass: the runs and the bytes
    // between them.
    ЗащитаЗаписи сверка = защита;
    сверка.Сверить = [&](bool& цел) {
        std::size_t k = 0;
        ЧтецВещей чтец(*файл_, записи_, индексы);
        const СбойЧтения сбой = чтец.Пройти([&](int, ОбразВещи& образ) {
            if (!(образ == изменения[k].Станет)) return false;
            ++k;
            return true;
        });
        цел = k == изменения.size();
        return сбой.Ошибка;
    };
    const ИтогЗаписи запись = ЗаписатьСВозвратом(*файл_, участки, сверка);
    // The item on display, if any, is no longer what its boxes were filled from.
    показанная_.reset();
    if (запись.Удалась()) {
        ОбновитьОтпечаток();  // what changed on disk was our own doing
        return ответ;
    }
    std::vector<std::string> строки = СтрокиСбояЗаписи(запись, путьФайла_, защита);
    if (запись.Перекрыт) {
        строки.push_back("Запись не закончена: выберите папку с сохраненной игрой еще раз.");
        Закрыть();
        return СбойФайла(Ошибка(std::move(строки)));
    }
    if (запись.Заменен) {
        строки.push_back("Ничего не записано: выберите папку с сохраненной игрой еще раз.");
        Закрыть();
        return СбойФайла(Ошибка(std::move(строки)));
    }
    ОбновитьОтпечаток();
    if (!запись.ЗаписиПрошли && запись.ОшибкаЖурнала) {
        строки.push_back("Ничего не записано.");
        return СбойФайла(Ошибка(std::move(строки)));
    }

    const std::size_t тронуто = участки.empty() ? 0
                                : запись.Ошибка
                                    ? вещьУчастка[std::min(запись.ЗаписаноУчастков, участки.size() - 1)] + 1
                                    : изменения.size();
    строки.push_back("Ничего не записано: уже записанные вещи (" + std::to_string(тронуто) +
                     ") возвращены в прежний вид.");
    bool задет = false;
    if (запись.ОшибкаВозврата) {
        // A failed way back need not mean damage: the items are read back, and those whose bytes are
        // not the original ones are named.
        std::vector<int> задеты;
        std::size_t k = 0;
        ЧтецВещей чтец(*файл_, записи_,
                       std::vector<int>(индексы.begin(), индексы.begin() + static_cast<std::ptrdiff_t>(тронуто)));
        const СбойЧтения сбой = чтец.Пройти([&](int индекс, ОбразВещи& образ) {
            if (!(образ == изменения[k++].Было)) задеты.push_back(индекс);
            return true;
        });
        if (сбой.Ошибка || !задеты.empty()) {
            задет = true;
            строки.back() =
                "Вернуть прежние байты удалось не всем вещам (" + Причина(запись.ОшибкаВозврата) + ").";
            std::string список;
            if (сбой.Ошибка) {
                список = "Прочесть их снова не удалось: записанными не полностью могут быть вещи с индексами";
                for (std::size_t i = 0; i < тронуто; ++i) список += " " + std::to_string(индексы[i]);
            } else {
                список = "Записаны не полностью вещи с индексами";
                for (int i : задеты) список += " " + std::to_string(i);
            }
            строки.push_back(список);
        }
    }
    Ответ итог = СбойФайла(Ошибка(std::move(строки)));
    итог.ФайлЗадет = задет;
    return итог;
}

}  // namespace itemed
