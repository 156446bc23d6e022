#include "backup_store.h"
#include "backup_store_parts.h"

#include "backup_os.h"
#include "guarded_write.h"
#include "journal.h"
#include "file/item_file.h"
#include "file/item_open.h"
#include "file/utf8_path.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// A restore: the backup chosen and checked, the item file opened and locked, the current state
// copied into the store, and the backup's bytes written where they differ.

namespace itemed {

using namespace копии;

namespace копии {

// The backup a restore uses: the newest of the store, or the one `копия` names (a bare name, as
// `backups` lists it, is the store's first; a name 1.0.0 gave, the backup it was named into), as an
// absolute path. `отказ` when there is none.
fs::path ВыбратьКопию(const std::vector<РезервнаяКопия>& копии, const fs::path& каталог, const std::string& копия,
                      std::optional<ИтогКопий>& отказ) {
    std::error_code код;
    if (копия.empty()) {
        if (копии.empty()) {
            отказ = Провал(Исход::ОшибкаФайла, {"Резервных копий нет в", СтрокаПути(каталог)});
            return {};
        }
        return копии.front().Путь;
    }
    // Absent and cannot be checked are told apart: the second is no reason to think a name mistyped.
    const auto Есть = [&](const fs::path& путь) {
        const bool есть = fs::exists(путь, код);
        if (код)
            отказ = Провал(Исход::ОшибкаФайла, {"Не удалось проверить, есть ли резервная копия", СтрокаПути(путь),
                                                ВСкобках(ОшибкаИзКода(код))});
        return есть;
    };
    fs::path выбранная = ПутьИзUtf8(копия);
    if (!выбранная.has_parent_path()) {
        const bool вКаталоге = Есть(каталог / выбранная);
        if (отказ) return {};
        if (вКаталоге) выбранная = каталог / выбранная;
        // A name as 1.0.0 gave it, "items.000.<time>": the backup made at that time, named anew.
        const auto метка = МеткаПрежнегоИмени(копия);
        for (const auto& к : копии)
            if (const auto имя = РазобратьИмяКопии(СтрокаПути(к.Путь.filename()));
                !вКаталоге && метка && имя && имя->Метка == *метка)
                return к.Путь;
    }
    const bool есть = Есть(выбранная);
    if (отказ) return {};
    // A backup renamed since its name was printed (a later one made its state the newest): its time
    // and checksum still tell it.
    const auto ВКаталоге = [&] {
        const auto папка = Опознать(выбранная.parent_path()), хранилище = Опознать(каталог);
        return папка && хранилище && ТотЖеФайл(*папка, *хранилище);
    };
    if (const auto имя = РазобратьИмяКопии(СтрокаПути(выбранная.filename()));
        !есть && имя && (!выбранная.has_parent_path() || ВКаталоге()))
        for (const auto& к : копии)
            if (const auto другое = РазобратьИмяКопии(СтрокаПути(к.Путь.filename()));
                другое && другое->Метка == имя->Метка && другое->Хеш == имя->Хеш)
                return к.Путь;
    if (!есть) {
        отказ = Провал(Исход::ОшибкаФайла, {"Нет такой резервной копии:", СтрокаПути(выбранная)});
        return {};
    }
    return fs::absolute(выбранная, код);
}

// A file from outside the store must be an item file. Nothing, with `отказ`, when it is no item file
// or cannot be read.
void ПроверитьСтороннюю(ФайлСИндексом& файл, const std::string& имяКопии, std::optional<ИтогКопий>& отказ) {
    ИндексироватьФайл(файл);
    if (файл.Сбой == СбойОткрытия::Чтение)
        отказ = Провал(Исход::ОшибкаФайла, {"Не удалось прочесть файл", имяКопии, ВСкобках(файл.Ошибка)});
    else if (файл.Сбой == СбойОткрытия::НеФайлВещей)
        отказ = Провал(Исход::Отказ,
                       {"Файл", имяКопии, "не файл вещей: в нем нет метки первой вещи. Ничего не записано."});
}
// Right before writing: the open file is still the one the path names, with the identity it had when
// opened, and holds exactly the bytes of the copy just made of it (`откат`). What stops the restore
// otherwise.
std::optional<ИтогКопий> ПроверитьПередЗаписью(ИсточникБайтов& цель, ИсточникБайтов& откат,
                                               const std::optional<Отпечаток>& открытый, std::int64_t размер,
                                               const std::string& файл, const std::string& прежняя) {
    const std::string ничего = "Ничего не записано.";
    const auto изменился = [&] {
        return Провал(
            Исход::ОшибкаФайла,
            {"Файл", файл, "изменился на диске после открытия (возможно, его перезаписала игра). " + ничего,
             "Копия файла, каким он был при открытии:", прежняя});
    };
    std::optional<Отпечаток> сейчас, поПути;
    if (цель.ВзятьОтпечаток(сейчас) || цель.ОтпечатокПути(поПути) || сейчас != открытый || поПути != открытый)
        return изменился();
    bool равны = false;
    if (const ОшибкаВВ ошибка = Сравнить(цель, откат, размер, равны))
        return Провал(Исход::ОшибкаФайла, {"Не удалось прочесть файл", файл, ВСкобках(ошибка), ничего});
    if (!равны) return изменился();
    return std::nullopt;
}

// What a restore whose write failed says: the reason, and whether the file was put back from the
// copy made before (`прежняя`).
ИтогКопий ПровалЗаписи(const ИтогПереписи& запись, const std::string& файл, const std::string& прежняя,
                       const fs::path& журнал) {
    if (запись.ОшибкаЖурнала && запись.ЗаписаноБайтов == 0 && !запись.Ошибка && !запись.Заменен)
        return Провал(Исход::ОшибкаФайла, {"Не удалось записать журнал отката", СтрокаПути(журнал),
                                           ВСкобках(запись.ОшибкаЖурнала), "Ничего не записано."});
    std::vector<std::string> строки{"Не удалось восстановить файл", файл};
    if (запись.Перекрыт) {
        строки.push_back(
            "Файл записала другая программа (возможно, игра сохранилась), пока в него шла запись: "
            "теперь в нем то, что записала она, и, возможно, часть восстановленного. Назад ничего "
            "не возвращалось. Прежний файл лежит в копии");
        строки.push_back(прежняя);
        if (!запись.ОтложенЖурнал.empty())
            строки.insert(строки.end(),
                          {"Журнал этой записи сохранен для проверки (по нему ничего не возвращается):",
                           СтрокаПути(запись.ОтложенЖурнал)});
        ИтогКопий итог = Провал(Исход::ОшибкаФайла, std::move(строки));
        итог.ФайлЗадет = true;
        return итог;
    }
    if (запись.Заменен)
        строки.push_back("Файл заменен другим файлом, пока в него шла запись (возможно, игра сохранилась).");
    else if (!запись.Ошибка)
        строки.push_back("Не удалось удалить журнал отката " + ВСкобках(запись.ОшибкаЖурнала));
    else
        строки.push_back(ВСкобках(запись.Ошибка));
    if (запись.Возвращен && прежняя.empty()) {
        строки.push_back("Файл возвращен к прежнему виду.");
    } else if (запись.Возвращен) {
        строки.insert(строки.end(), {"Файл возвращен к прежнему виду из копии", прежняя});
    } else {
        строки.push_back("Вернуть прежний вид тоже не удалось " + ВСкобках(запись.ОшибкаВозврата) +
                         ": файл может быть записан не полностью. Прежний файл лежит в копии");
        строки.push_back(прежняя);
    }
    ИтогКопий итог = Провал(Исход::ОшибкаФайла, std::move(строки));
    итог.ФайлЗадет = !запись.Возвращен;
    return итог;
}

}  // namespace копии

ИтогКопий ХранилищеКопий::Восстановить(const std::string& копия, bool силой, const ХодВосстановления& ход) const {
    const ИтогЖурнала журнал = ВернутьПоЖурналу(СтрокаПути(файл_));
    return СЖурналом(журнал, ВосстановитьПослеЖурнала(копия, силой, ход));
}

// The backup a restore puts back: chosen, judged as this store's or another's, opened and checked.
struct ХранилищеКопий::Выбранная {
    fs::path Путь;
    std::string Имя;                     // for messages
    std::optional<Отпечаток> Опознание;  // the backup file's identity
    bool ИзСписка = false;               // one of this store's backups
    fs::path ВСписке;                    // then its path as the store lists it (`Путь` may be "./NAME")
    ФайлСИндексом Файл;
    std::int64_t Размер = 0;
};

std::optional<ИтогКопий> ХранилищеКопий::ВыбратьДляВосстановления(const Открытое& открытое,
                                                                  const std::string& копия, bool силой,
                                                                  Выбранная& выбранная) const {
    const std::string ничего = "Ничего не записано.";
    std::optional<ИтогКопий> отказ;
    выбранная.Путь = ВыбратьКопию(открытое.Перечень.Копии, каталог_, копия, отказ);
    if (отказ) return отказ;
    выбранная.Имя = СтрокаПути(выбранная.Путь);
    const std::string& имяКопии = выбранная.Имя;

    // Inside this store means: a backup's name in the very folder of the store (by identity, so
    // that "./NAME" or a path through a link is the same store).
    выбранная.Опознание = Опознать(выбранная.Путь);
    const auto отпечатокХранилища = Опознать(каталог_);
    const auto отпечатокРодителя = Опознать(выбранная.Путь.parent_path());
    const bool вХранилище =
        отпечатокХранилища && отпечатокРодителя && ТотЖеФайл(*отпечатокХранилища, *отпечатокРодителя);
    const РезервнаяКопия* записана = nullptr;
    if (вХранилище)
        for (const auto& к : открытое.Перечень.Копии)
            if (к.Путь.filename() == выбранная.Путь.filename()) записана = &к;
    if (!записана && !силой)
        return Провал(Исход::Отказ,
                      {"Файл", имяКопии, "не резервная копия этой папки (ее копии лежат в",
                       СтрокаПути(каталог_) + ").", "Чтобы восстановить из него, добавьте --force. " + ничего});
    выбранная.ИзСписка = записана != nullptr;
    if (записана) выбранная.ВСписке = записана->Путь;

    if (записана) {
        // Checked as `backups --check` checks it: the same verdict.
        ИтогКопий проверка = ОткрытьПроверенную(*записана, выбранная.Файл);
        if (проверка.Итог != Исход::Готово) {
            проверка.Известить->Строки.push_back(ничего);
            return проверка;
        }
    } else {
        выбранная.Файл = ОткрытьКопию(выбранная.Путь);
        if (!выбранная.Файл.Источник)
            return Провал(Исход::ОшибкаФайла, {"Не удалось открыть резервную копию", имяКопии,
                                               ВСкобках(выбранная.Файл.Ошибка), ничего});
        ПроверитьСтороннюю(выбранная.Файл, имяКопии, отказ);
        if (отказ) return отказ;
    }
    if (const ОшибкаВВ ошибка = выбранная.Файл.Источник->Размер(выбранная.Размер))
        return Провал(Исход::ОшибкаФайла, {"Не удалось узнать размер файла " + ВСкобках(ошибка)});
    return std::nullopt;
}

namespace копии {

// The item file a restore writes, opened for reading and writing. A device or FIFO named like the
// item file is never opened: some have effects of their own.
std::unique_ptr<ИсточникБайтов> ОткрытьЦель(const fs::path& путь, const ХодВосстановления& ход,
                                            std::optional<ИтогКопий>& отказ) {
    const std::string файл = СтрокаПути(путь);
    ОшибкаВВ ошибка;
    std::unique_ptr<ИсточникБайтов> цель;
    if (ОткрытьДляЧтения(путь, ошибка)) {
        const ОткрытиеФайла открыть =
            ход.Открытие ? ход.Открытие : ОткрытиеФайла([](const std::string& п, ОшибкаВВ& о) {
                return std::unique_ptr<ИсточникБайтов>(ФайлВещей::Открыть(п, о));
            });
        цель = открыть(файл, ошибка);
    }
    if (!цель || ошибка) {
        отказ = Провал(Исход::ОшибкаФайла,
                       {"Не удалось открыть файл", файл, "для чтения и записи: " + ПричинаСловами(ошибка)});
        return nullptr;
    }
    return цель;
}

}  // namespace копии

ИтогКопий ХранилищеКопий::ВосстановитьПослеЖурнала(const std::string& копия, bool силой,
                                                   const ХодВосстановления& ход) const {
    const std::string файл = СтрокаПути(файл_);
    const std::string ничего = "Ничего не записано.";

    // The store stays locked to the end: a backup or restore of this save waits meanwhile.
    Открытое открытое;
    if (const auto отказ = Открыть(открытое, силой)) {
        ИтогКопий итог = *отказ;
        if (итог.Известить && итог.Известить->Строки.back().find(ничего) == std::string::npos)
            итог.Известить->Строки.push_back(ничего);
        return итог;
    }

    // The backup is chosen before anything else, so the copy of the current file made below can
    // never be the one restored.
    Выбранная выбранная;
    if (auto отказ = ВыбратьДляВосстановления(открытое, копия, силой, выбранная)) return *отказ;

    std::optional<ИтогКопий> отказ;
    const auto цель = ОткрытьЦель(файл_, ход, отказ);
    if (!цель) return *отказ;
    // One writer per save, from the copy of the current file to the end of the write.
    const Замок замок(*цель, false, ОжиданиеЗамкаМс);
    ЗащитаЗаписи защита;
    if (auto строки = ПомехаЗаписи(замок, файл, true,
                                   "Запустите команду еще раз: прежние байты вернутся по журналу.", защита)) {
        строки->push_back(ничего);
        return Провал(Исход::ОшибкаФайла, std::move(*строки));
    }
    ОшибкаВВ ошибка;
    std::optional<Отпечаток> открытый;
    if ((ошибка = цель->ВзятьОтпечаток(открытый)))
        return Провал(Исход::ОшибкаФайла, {"Не удалось прочесть файл", файл, ВСкобках(ошибка)});
    std::int64_t размерФайла = 0;
    if ((ошибка = цель->Размер(размерФайла)))
        return Провал(Исход::ОшибкаФайла, {"Не удалось узнать размер файла " + ВСкобках(ошибка)});
    if (выбранная.Размер != размерФайла) {
        // Built in steps: GCC 12 at -O3 takes a sum that starts with a literal for an overlapping copy
        // (-Wrestrict).
        std::string длины = "(";
        длины += std::to_string(выбранная.Размер);
        длины += " байт) не равна длине items.000 (";
        длины += std::to_string(размерФайла);
        длины += " байт): такая копия не восстанавливается. ";
        длины += ничего;
        return Провал(Исход::Отказ, {"Длина резервной копии", выбранная.Имя, std::move(длины)});
    }
    return Переписать(открытое, выбранная, *цель, открытый, защита.Журнал, ход);
}

ИтогКопий ХранилищеКопий::Переписать(Открытое& открытое, Выбранная& выбранная, ИсточникБайтов& цель,
                                     const std::optional<Отпечаток>& открытый, const fs::path& путьЖурнала,
                                     const ХодВосстановления& ход) const {
    const std::string файл = СтрокаПути(файл_);
    const std::string ничего = "Ничего не записано.";
    const auto Совпадает = [&выбранная] {
        ИтогКопий итог;
        итог.Известить = Сообщение{{"Файл уже совпадает с резервной копией", выбранная.Имя}, Значок::Информация};
        итог.Копия = РезервнаяКопия{выбранная.Путь, {}, выбранная.Размер, 0, {}};
        return итог;
    };

    // The current file's state joins the store (a state it holds already adds nothing); the list may
    // move meanwhile. Nothing is pruned: an undo never pushes out the only copy of a state, and the
    // store may stay above its limit until the next backup.
    Перемена перемена;
    const ИтогКопий прежний = СкопироватьВОткрытое(открытое, цель, перемена);
    if (!прежний.Копия) {
        ИтогКопий итог = прежний;
        итог.Известить->Строки.push_back(ничего);
        return итог;
    }
    const std::string прежняя = СтрокаПути(прежний.Копия->Путь);
    // A restore that changes nothing of the file changes nothing in the store either: the copy just
    // made goes, or the order it changed comes back. One that the message names stays.
    const auto БезПеремен = [&](ИтогКопий итог) {
        Отменить(открытое, перемена);
        return итог;
    };
    const auto отпечатокПрежней = Опознать(прежний.Копия->Путь);
    if (выбранная.Опознание && отпечатокПрежней && ТотЖеФайл(*выбранная.Опознание, *отпечатокПрежней))
        return БезПеремен(Совпадает());
    if (ход.ПослеКопии) ход.ПослеКопии();

    // Right before writing: still the file opened, and still exactly the bytes just copied.
    ОшибкаВВ ошибка;
    auto откат = ОткрытьДляЧтения(прежний.Копия->Путь, ошибка);
    if (!откат)
        return БезПеремен(
            Провал(Исход::ОшибкаФайла, {"Не удалось открыть резервную копию", прежняя, ВСкобках(ошибка), ничего}));
    // The file changed since it was opened: the copy keeps the state it had, and the message names it.
    if (auto отказ = ПроверитьПередЗаписью(цель, *откат, открытый, выбранная.Размер, файл, прежняя)) return *отказ;

    const ИтогПереписи запись =
        ПереписатьОтличия(*выбранная.Файл.Источник, цель, *откат, выбранная.Размер, путьЖурнала, файл);
    if (!запись.Удалась()) {
        // Put back whole, in the file the path still names: the copy holds nothing the file does not.
        откат.reset();
        if (запись.Возвращен && !запись.Заменен && !запись.Перекрыт)
            return БезПеремен(ПровалЗаписи(запись, файл, {}, путьЖурнала));
        return ПровалЗаписи(запись, файл, прежняя, путьЖурнала);
    }
    if (выбранная.ИзСписка) {
        // The state restored is the file's latest, and the copy made before it the newest of all, so
        // that a restore of the newest undoes this one. The order only ranks them for pruning: a
        // failure to record it changes nothing restored.
        Перемена п;
        (void)СделатьНовейшей(открытое, выбранная.ВСписке, п);
        if (!п.Стало.empty()) выбранная.Путь = п.Стало;
        (void)СделатьНовейшей(открытое, прежний.Копия->Путь, п);
    }
    const std::string имя = СтрокаПути(выбранная.Путь);
    if (запись.ЗаписаноБайтов == 0) return Совпадает();
    ИтогКопий итог;
    итог.Копия = РезервнаяКопия{выбранная.Путь, {}, выбранная.Размер, 0, {}};
    итог.Известить = Сообщение{{"Файл восстановлен из копии", имя, "Прежний файл сохранен в копии",
                                СтрокаПути(открытое.Перечень.Копии.front().Путь)},
                               Значок::Информация};
    return итог;
}

// ---- Writing the differences --------------------------------------------------------------------------

namespace {

// The runs of a restore, as positions only: the bytes to write come from the backup, those to put
// back from the copy of the file made before it, read when needed, so that a restore of any size
// holds a run at a time.
class УчасткиВосстановления final : public УчасткиЗаписи {
public:
    УчасткиВосстановления(ИсточникБайтов& копия, ИсточникБайтов& прежняя) : копия_(копия), прежняя_(прежняя) {}
    void Добавить(std::int64_t смещение, std::size_t длина) { места_.push_back({смещение, длина}); }
    std::size_t Число() const override { return места_.size(); }
    std::int64_t Смещение(std::size_t k) const override { return места_[k].first; }
    std::size_t Длина(std::size_t k) const { return места_[k].second; }
    ОшибкаВВ Байты(std::size_t k, bool новые, std::vector<std::uint8_t>& буфер,
                   std::span<const std::uint8_t>& байты) override {
        буфер.resize(места_[k].second);
        std::size_t прочитано = 0;
        if (ОшибкаВВ ошибка = (новые ? копия_ : прежняя_).Прочесть(места_[k].first, буфер, прочитано))
            return ошибка;
        if (прочитано != буфер.size()) return ОшибкаПоКоду(КодЗаКонцомФайла);
        байты = буфер;
        return {};
    }

private:
    ИсточникБайтов& копия_;
    ИсточникБайтов& прежняя_;
    std::vector<std::pair<std::int64_t, std::size_t>> места_;
};

}  // namespace

ИтогПереписи ПереписатьОтличия(ИсточникБайтов& копия, ИсточникБайтов& файл, ИсточникБайтов& прежняя,
                               std::int64_t размер, const fs::path& журнал, const std::string& путьФайла) {
    // The runs of differing bytes first: one per piece read, from its first differing byte to its
    // last (the equal bytes between are written as they are), so that their list stays small.
    ИтогПереписи итог;
    УчасткиВосстановления участки(копия, прежняя);
    БуферЧтения новые(РазмерКуска), старые(РазмерКуска);
    for (std::int64_t где = 0; где < размер;) {
        const auto кусок = static_cast<std::size_t>(std::min<std::int64_t>(размер - где, РазмерКуска));
        std::size_t nн = 0, nс = 0;
        if ((итог.Ошибка = копия.Прочесть(где, std::span(новые).first(кусок), nн))) return итог;
        if ((итог.Ошибка = прежняя.Прочесть(где, std::span(старые).first(кусок), nс))) return итог;
        if (nн != кусок || nс != кусок) {
            итог.Ошибка = ОшибкаПоКоду(КодЗаКонцомФайла);
            return итог;
        }
        // The library's comparison first: a piece that holds no difference costs no loop of ours.
        const auto [первый, _] =
            std::memcmp(новые.data(), старые.data(), кусок) == 0
                ? std::pair(новые.begin() + static_cast<std::ptrdiff_t>(кусок), старые.begin())
                : std::mismatch(новые.begin(), новые.begin() + static_cast<std::ptrdiff_t>(кусок), старые.begin());
        if (первый != новые.begin() + static_cast<std::ptrdiff_t>(кусок)) {
            std::size_t конец = кусок;
            while (новые[конец - 1] == старые[конец - 1]) --конец;
            const auto от = static_cast<std::size_t>(первый - новые.begin());
            участки.Добавить(где + static_cast<std::int64_t>(от), конец - от);
        }
        где += static_cast<std::int64_t>(кусок);
    }
    if (участки.Число() == 0) return итог;

    const ИтогЗаписи запись = ЗаписатьСВозвратом(файл, участки, {журнал, путьФайла, {}});
    итог.Ошибка = запись.Ошибка;
    итог.ОшибкаЖурнала = запись.ОшибкаЖурнала;
    итог.Заменен = запись.Заменен;
    итог.Перекрыт = запись.Перекрыт;
    итог.ОтложенЖурнал = запись.ОтложенЖурнал;
    итог.ОшибкаВозврата = запись.ОшибкаВозврата;
    итог.Возвращен = !итог.Удалась() && !запись.Перекрыт && !запись.ОшибкаВозврата;
    const std::size_t записано = запись.Удалась() ? участки.Число() : запись.ЗаписаноУчастков;
    for (std::size_t k = 0; k < записано && k < участки.Число(); ++k)
        итог.ЗаписаноБайтов += static_cast<std::int64_t>(участки.Длина(k));
    return итог;
}

}  // namespace itemed
