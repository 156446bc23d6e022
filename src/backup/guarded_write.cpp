#include "guarded_write.h"

#include "journal.h"
#include "file/utf8_path.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace itemed {

std::vector<std::string> СтрокиСбояЗаписи(const ИтогЗаписи& итог, const std::string& путь,
                                          const ЗащитаЗаписи& защита) {
    if (итог.Заменен)
        return {"Файл", путь,
                "заменен другим файлом, пока в него шла запись (возможно, игра сохранилась): записанное в "
                "файле по этому пути не видно."};
    if (итог.ОшибкаЖурнала && !итог.ЗаписиПрошли)
        return {"Не удалось записать журнал отката", СтрокаПути(защита.Журнал),
                ПричинаСловами(итог.ОшибкаЖурнала)};
    if (итог.ОшибкаЖурнала)
        return {"Не удалось удалить журнал отката", СтрокаПути(защита.Журнал), ПричинаСловами(итог.ОшибкаЖурнала)};
    return {итог.ЗаписиПрошли ? "Не удалось сохранить на диске файл" : "Не удалось записать файл", путь,
            ПричинаСловами(итог.Ошибка)};
}

std::optional<std::vector<std::string>> ПомехаЗаписи(const Замок& замок, const std::string& файл, bool сЖурналом,
                                                     std::string_view какВернуть, ЗащитаЗаписи& защита) {
    if (замок.Занят())
        return std::vector<std::string>{
            "Файл", файл, "сейчас записывает другая копия программы; попробуйте еще раз, когда она закончит."};
    if (!сЖурналом) return std::nullopt;
    std::string причина;
    защита.Журнал = ПутьЖурнала(ПутьИзUtf8(файл), причина);
    защита.ПутьФайла = файл;
    if (защита.Журнал.empty()) return std::vector<std::string>{"Некуда записать журнал отката: " + причина};
    std::error_code код;
    const bool естьЖурнал = std::filesystem::exists(защита.Журнал, код);
    if (код)
        return std::vector<std::string>{"Не удалось проверить, нет ли журнала прерванной записи",
                                        СтрокаПути(защита.Журнал), "(" + ПричинаСловами(ОшибкаИзКода(код)) + ")"};
    if (естьЖурнал)
        return std::vector<std::string>{"Найден журнал прерванной записи в файл", файл, std::string(какВернуть)};
    return std::nullopt;
}

bool ПутьНаТотЖеФайл(const ИсточникБайтов& источник) {
    std::optional<Отпечаток> открыт, поПути;
    if (источник.ВзятьОтпечаток(открыт) || источник.ОтпечатокПути(поПути)) return false;
    if (!открыт || !поПути) return открыт.has_value() == поПути.has_value();
    return открыт->Устройство == поПути->Устройство && открыт->Индекс == поПути->Индекс;
}

ИтогЗаписи ЗаписатьСВозвратом(ИсточникБайтов& источник, std::span<const УчастокЗаписи> участки,
                              const ЗащитаЗаписи& защита) {
    ИтогЗаписи итог;
    const bool сЖурналом = !защита.Журнал.empty();
    if (сЖурналом) {
        std::vector<СтарыеБайты> старые;
        старые.reserve(участки.size());
        for (const auto& у : участки) старые.push_back({у.Смещение, у.Было});
        if ((итог.ОшибкаЖурнала = ЗаписатьЖурнал(защита.Журнал, источник, защита.ПутьФайла, старые))) {
            итог.ЗаписиПрошли = false;
            return итог;
        }
    }

    auto& записано = итог.ЗаписаноУчастков;
    for (; записано < участки.size(); ++записано) {
        const auto& у = участки[записано];
        if ((итог.Ошибка = источник.Записать(у.Смещение, у.Станет))) break;
    }
    итог.ЗаписиПрошли = !итог.Ошибка;
    if (!итог.Ошибка) итог.Ошибка = источник.Сбросить();
    // Written into a file the game has meanwhile replaced: the save holds none of it.
    if (!итог.Ошибка && !ПутьНаТотЖеФайл(источник)) итог.Заменен = true;
    if (!итог.Ошибка && !итог.Заменен && сЖурналом) {
        // A journal left behind would undo this write at the next open: without its removal the
        // write does not count, and is undone now.
        if (!(итог.ОшибкаЖурнала = УдалитьЖурнал(защита.Журнал))) return итог;
    } else if (!итог.Ошибка && !итог.Заменен) {
        return итог;
    }

    // Put back every run that may have been touched, the failing one too (a short write may have
    // changed part of it), latest first.
    for (std::size_t k = std::min(записано + 1, участки.size()); k-- > 0;) {
        const auto& у = участки[k];
        if (auto e = источник.Записать(у.Смещение, у.Было); e && !итог.ОшибкаВозврата) итог.ОшибкаВозврата = e;
    }
    if (!итог.ОшибкаВозврата) итог.ОшибкаВозврата = источник.Сбросить();
    // Whole again: the journal has done its part. Otherwise it stays for the next open to retry.
    if (сЖурналом && !итог.ОшибкаВозврата) (void)УдалитьЖурнал(защита.Журнал);
    return итог;
}

}  // namespace itemed
