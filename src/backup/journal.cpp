#include "journal.h"

#include "backup_os.h"
#include "sha256.h"
#include "file/item_file.h"
#include "file/utf8_path.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>

namespace itemed {
namespace {

namespace fs = std::filesystem;

// Layout, all numbers little-endian: the signature; the save's device, index and size (u64, u64,
// i64); the save's path as the user gave it (u32 length, UTF-8), for messages only; the number of
// runs (u32); each run as its offset (i64), length (u32), old bytes, then the SHA-256 of each piece
// of its new bytes (pieces end at multiples of КусокЖурнала in the file) as 64 hexadecimal digits;
// then SHA-256 of all of the above as 64 hexadecimal digits.
constexpr std::string_view Подпись = "itemed rollback journal 2\n";
constexpr std::string_view ИмяЖурнала = ".itemed-journal";
constexpr std::size_t ЦифрСуммы = 64;
// A journal holds at most the old bytes of a whole save, which 32-bit positions bound.
constexpr std::int64_t НаибольшийЖурнал = std::int64_t{1} << 32;

void Добавить(std::string& куда, std::uint64_t число, int байтов) {
    for (int i = 0; i < байтов; ++i) куда.push_back(static_cast<char>((число >> (8 * i)) & 0xFF));
}

// The pieces of the run of `длина` bytes at `смещение`, each as its start and length within the run.
template <typename Функция>
void ЗаКусками(std::int64_t смещение, std::size_t длина, Функция&& функция) {
    for (std::size_t от = 0; от < длина;) {
        const std::int64_t где = смещение + static_cast<std::int64_t>(от);
        const auto доГраницы = static_cast<std::size_t>(КусокЖурнала - где % КусокЖурнала);
        const std::size_t сколько = std::min(длина - от, доГраницы);
        функция(от, сколько);
        от += сколько;
    }
}

std::string_view КакТекст(std::span<const std::uint8_t> байты) {
    return {reinterpret_cast<const char*>(байты.data()), байты.size()};
}

class Разбор {
public:
    explicit Разбор(std::string_view текст) : текст_(текст) {}
    bool Число(std::uint64_t& число, int байтов) {
        if (текст_.size() < static_cast<std::size_t>(байтов)) return false;
        число = 0;
        for (int i = 0; i < байтов; ++i)
            число |= std::uint64_t{static_cast<unsigned char>(текст_[static_cast<std::size_t>(i)])} << (8 * i);
        текст_.remove_prefix(static_cast<std::size_t>(байтов));
        return true;
    }
    bool Байты(std::size_t сколько, std::string_view& куда) {
        if (текст_.size() < сколько) return false;
        куда = текст_.substr(0, сколько);
        текст_.remove_prefix(сколько);
        return true;
    }
    bool Конец() const { return текст_.empty(); }

private:
    std::string_view текст_;
};

struct УчастокЖурнала {
    std::int64_t Смещение = 0;
    std::string_view Было;
    std::vector<std::string_view> СуммыНовых;  // one per piece
};

struct Журнал {
    Отпечаток Файл;
    std::vector<УчастокЖурнала> Участки;  // views into the journal's text
};

// The journal's contents, or nothing when it is not a whole journal.
std::optional<Журнал> Разобрать(std::string_view текст) {
    if (!текст.starts_with(Подпись) || текст.size() < Подпись.size() + ЦифрСуммы) return std::nullopt;
    const std::string_view тело = текст.substr(0, текст.size() - ЦифрСуммы);
    if (Sha256(тело) != текст.substr(тело.size())) return std::nullopt;
    Разбор р(тело.substr(Подпись.size()));
    Журнал ж;
    std::uint64_t устройство = 0, индекс = 0, размер = 0, длина = 0, участков = 0;
    std::string_view путь;
    if (!р.Число(устройство, 8) || !р.Число(индекс, 8) || !р.Число(размер, 8) || !р.Число(длина, 4) ||
        !р.Байты(длина, путь) || !р.Число(участков, 4))
        return std::nullopt;
    ж.Файл.Устройство = устройство;
    ж.Файл.Индекс = индекс;
    ж.Файл.Размер = static_cast<std::int64_t>(размер);
    for (std::uint64_t k = 0; k < участков; ++k) {
        std::uint64_t смещение = 0, сколько = 0;
        УчастокЖурнала у;
        if (!р.Число(смещение, 8) || !р.Число(сколько, 4) || !р.Байты(сколько, у.Было)) return std::nullopt;
        if (static_cast<std::int64_t>(смещение) < 0 ||
            static_cast<std::int64_t>(смещение + сколько) > ж.Файл.Размер)
            return std::nullopt;
        у.Смещение = static_cast<std::int64_t>(смещение);
        bool цел = true;
        ЗаКусками(у.Смещение, у.Было.size(), [&](std::size_t, std::size_t) {
            std::string_view сумма;
            if (!р.Байты(ЦифрСуммы, сумма)) цел = false;
            у.СуммыНовых.push_back(сумма);
        });
        if (!цел) return std::nullopt;
        ж.Участки.push_back(std::move(у));
    }
    if (!р.Конец()) return std::nullopt;
    return ж;
}

// "20261215T052512Z": when a journal was put aside, for its new name.
std::string Метка() {
    using namespace std::chrono;
    const auto сейчас = floor<seconds>(system_clock::now());
    const auto дни = floor<days>(сейчас);
    const year_month_day дата{дни};
    const hh_mm_ss время{сейчас - дни};
    char текст[32];
    std::snprintf(текст, sizeof текст, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(дата.year()),
                  static_cast<unsigned>(дата.month()), static_cast<unsigned>(дата.day()),
                  static_cast<int>(время.hours().count()), static_cast<int>(время.minutes().count()),
                  static_cast<int>(время.seconds().count()));
    return текст;
}

Сообщение Строки(std::vector<std::string> строки, Значок значок) { return {std::move(строки), значок}; }

// Moves an unplayable journal out of the way of the next write, saying why it was not played back.
ИтогЖурнала Отложить(const fs::path& журнал, const std::string& файл, std::vector<std::string> почему) {
    ИтогЖурнала итог;
    итог.Найден = НайденЖурнал::Отложен;
    std::vector<std::string> строки{"Найден журнал прерванной записи в файл", файл};
    строки.insert(строки.end(), почему.begin(), почему.end());
    строки.emplace_back("Прежние байты по нему не возвращались.");
    fs::path отложенный;
    if (const ОшибкаВВ ошибка = ОтложитьЖурнал(журнал, отложенный)) {
        строки.push_back("Журнал оставлен на месте (переименовать его не удалось: " + ПричинаСловами(ошибка) +
                         "):");
        строки.push_back(СтрокаПути(журнал));
    } else {
        строки.push_back("Журнал сохранен как");
        строки.push_back(СтрокаПути(отложенный));
    }
    итог.Известить = Строки(std::move(строки), Значок::Предупреждение);
    return итог;
}

// A journal that could not be played back this time: it stays where it is for the next open.
ИтогЖурнала НеВозвращен(const std::string& файл, const fs::path& журнал, std::string почему) {
    ИтогЖурнала итог;
    итог.Найден = НайденЖурнал::НеВозвращен;
    итог.Известить = Строки(
        {"Найден журнал прерванной записи в файл", файл, std::move(почему),
         "Файл может быть записан не полностью; журнал оставлен для следующей попытки:", СтрокаПути(журнал)},
        Значок::Ошибка);
    return итог;
}

const std::vector<std::string> ИзмененДругой{
    "После прерванной записи файл изменила другая программа (возможно, игра сохранилась): он оставлен "
    "таким, каким она его записала."};

// Temporary files of journals whose writers died before renaming them into place (the caller holds
// the save's lock, so no writer is alive). Only names this program gives them are touched.
void УбратьВременные(const fs::path& журнал) {
    const std::string начало = СтрокаПути(журнал.filename()) + ".";
    std::error_code код;
    const fs::path папка = журнал.parent_path().empty() ? fs::path(".") : журнал.parent_path();
    std::vector<fs::path> лишние;
    for (fs::directory_iterator и(папка, код), конец; !код && и != конец; и.increment(код)) {
        const std::string имя = СтрокаПути(и->path().filename());
        if (имя.starts_with(начало) && имя.ends_with(".tmp")) лишние.push_back(и->path());
    }
    for (const auto& путь : лишние) (void)УдалитьФайл(путь);
}

// Whether a temporary journal may be lying beside the file (read without the lock: only a hint).
bool ЕстьВременные(const fs::path& журнал) {
    const std::string начало = СтрокаПути(журнал.filename()) + ".";
    std::error_code код;
    const fs::path папка = журнал.parent_path().empty() ? fs::path(".") : журнал.parent_path();
    for (fs::directory_iterator и(папка, код), конец; !код && и != конец; и.increment(код)) {
        const std::string имя = СтрокаПути(и->path().filename());
        if (имя.starts_with(начало) && имя.ends_with(".tmp")) return true;
    }
    return false;
}

// What the file holds in the runs of the journal: whether every piece holds its old bytes or its
// new ones (`своё`), and whether any holds the new ones (`естьНовые`).
ОшибкаВВ СверитьУчастки(ИсточникБайтов& файл, const Журнал& ж, bool& своё, bool& естьНовые) {
    своё = true;
    естьНовые = false;
    std::vector<std::uint8_t> сейчас;
    for (const auto& у : ж.Участки) {
        сейчас.resize(у.Было.size());
        std::size_t прочитано = 0;
        if (ОшибкаВВ ошибка = файл.Прочесть(у.Смещение, сейчас, прочитано)) return ошибка;
        if (прочитано != сейчас.size()) {
            своё = false;
            return {};
        }
        std::size_t кусок = 0;
        ЗаКусками(у.Смещение, у.Было.size(), [&](std::size_t от, std::size_t сколько) {
            const std::string_view здесь = КакТекст(std::span(сейчас).subspan(от, сколько));
            const bool старые = здесь == у.Было.substr(от, сколько);
            const bool новые = Sha256(здесь) == у.СуммыНовых[кусок++];
            if (!старые && !новые) своё = false;
            if (новые && !старые) естьНовые = true;
        });
        if (!своё) return {};
    }
    return {};
}

}  // namespace

fs::path ПутьЖурнала(const fs::path& файл) {
    // Beside the file itself, not beside a link to it: every name of the save finds the same journal.
    std::error_code код;
    fs::path путь = fs::is_symlink(файл, код) ? fs::canonical(файл, код) : файл;
    if (код || путь.empty()) путь = файл;
    путь += ИмяЖурнала;
    return путь;
}

ОшибкаВВ ЗаписатьЖурнал(const fs::path& журнал, ИсточникБайтов& файл, std::string_view путьФайла,
                        std::span<const УчастокЗаписи> участки) {
    std::optional<Отпечаток> отпечаток;
    if (ОшибкаВВ ошибка = файл.ВзятьОтпечаток(отпечаток)) return ошибка;
    std::int64_t размер = 0;
    if (ОшибкаВВ ошибка = файл.Размер(размер)) return ошибка;
    const Отпечаток о = отпечаток.value_or(Отпечаток{});

    std::size_t всего = Подпись.size() + 40 + путьФайла.size() + ЦифрСуммы;
    for (const auto& у : участки) всего += 12 + у.Было.size() + ЦифрСуммы * (у.Было.size() / КусокЖурнала + 2);
    std::string текст;
    текст.reserve(всего);
    текст += Подпись;
    Добавить(текст, о.Устройство, 8);
    Добавить(текст, о.Индекс, 8);
    Добавить(текст, static_cast<std::uint64_t>(размер), 8);
    Добавить(текст, путьФайла.size(), 4);
    текст += путьФайла;
    Добавить(текст, участки.size(), 4);
    for (const auto& у : участки) {
        Добавить(текст, static_cast<std::uint64_t>(у.Смещение), 8);
        Добавить(текст, у.Было.size(), 4);
        текст += КакТекст(у.Было);
        ЗаКусками(у.Смещение, у.Станет.size(), [&](std::size_t от, std::size_t сколько) {
            текст += Sha256(КакТекст(std::span(у.Станет).subspan(от, сколько)));
        });
    }
    текст += Sha256(текст);

    ОшибкаВВ ошибка = ЗаписатьМалыйФайл(журнал, текст);
    // A journal renamed into place whose folder could not be made durable is not left behind: the
    // write it was for does not happen.
    if (ошибка) (void)УдалитьФайл(журнал);
    return ошибка;
}

ОшибкаВВ УдалитьЖурнал(const fs::path& журнал) { return УдалитьФайл(журнал); }

ОшибкаВВ ОтложитьЖурнал(const fs::path& журнал, fs::path& куда) {
    куда = журнал;
    куда += "." + Метка() + "-" + МеткаПроцесса() + ".kept";
    return Переименовать(журнал, куда);
}

ИтогЖурнала ВернутьПоЖурналу(const std::string& файл) {
    ИтогЖурнала итог;
    const fs::path журнал = ПутьЖурнала(ПутьИзUtf8(файл));
    std::error_code код;
    const bool естьЖурнал = fs::exists(журнал, код);
    if (!естьЖурнал && !ЕстьВременные(журнал)) return итог;

    ОшибкаВВ ошибка;
    auto сохранение = ФайлВещей::Открыть(файл, ошибка);
    if (!сохранение) {
        if (!естьЖурнал) return итог;
        return НеВозвращен(
            файл, журнал,
            "Вернуть прежние байты не удалось: файл не открывается для записи (" + ПричинаСловами(ошибка) + ").");
    }
    // A journal whose writer still holds the save belongs to a write in progress.
    const Замок замок(*сохранение, false, 0);
    if (замок.Ошибка()) {
        if (!естьЖурнал) return итог;
        итог.Найден = НайденЖурнал::НетБлокировки;
        итог.Известить = Строки({"Найден журнал прерванной записи в файл", файл,
                                 "Запереть файл не удалось (" + ПричинаСловами(замок.Ошибка()) +
                                     "), а без этого не узнать, не пишет ли его сейчас другая копия программы: "
                                     "прежние байты по журналу не возвращались.",
                                 "Перенесите папку с сохраненной игрой на диск, где файлы запираются (например, "
                                 "с сетевого диска на локальный)."},
                                Значок::Предупреждение);
        return итог;
    }
    if (!замок.Взят()) {
        if (естьЖурнал) итог.Найден = НайденЖурнал::ПисательЖив;
        return итог;
    }
    УбратьВременные(журнал);
    // The writer may have ended between the look above and the lock.
    if (!fs::exists(журнал, код)) return итог;

    std::string текст;
    {
        auto источник = ОткрытьДляЧтения(журнал, ошибка);
        std::int64_t размер = 0;
        if (источник && !(ошибка = источник->Размер(размер)) && размер <= НаибольшийЖурнал) {
            текст.resize(static_cast<std::size_t>(размер));
            std::size_t прочитано = 0;
            ошибка =
                источник->Прочесть(0, {reinterpret_cast<std::uint8_t*>(текст.data()), текст.size()}, прочитано);
            текст.resize(прочитано);
        }
        if (!источник || ошибка)
            return НеВозвращен(файл, журнал, "Прочесть его не удалось (" + ПричинаСловами(ошибка) + ").");
    }
    const std::optional<Журнал> ж = Разобрать(текст);
    if (!ж) return Отложить(журнал, файл, {"Журнал поврежден (не сходится его контрольная сумма или длина)."});
    std::optional<Отпечаток> сейчас;
    std::int64_t размер = -1;
    if ((ошибка = сохранение->ВзятьОтпечаток(сейчас)) || (ошибка = сохранение->Размер(размер)))
        return НеВозвращен(файл, журнал, "Прочесть файл не удалось (" + ПричинаСловами(ошибка) + ").");
    // Another file, or one of another length: whatever its runs hold, the game wrote it since.
    if (!сейчас || сейчас->Устройство != ж->Файл.Устройство || сейчас->Индекс != ж->Файл.Индекс ||
        размер != ж->Файл.Размер)
        return Отложить(журнал, файл, ИзмененДругой);
    bool своё = false, естьНовые = false;
    if ((ошибка = СверитьУчастки(*сохранение, *ж, своё, естьНовые)))
        return НеВозвращен(файл, журнал, "Прочесть файл не удалось (" + ПричинаСловами(ошибка) + ").");
    if (!своё) return Отложить(журнал, файл, ИзмененДругой);

    ОшибкаВВ первая;
    if (естьНовые) {
        for (auto у = ж->Участки.rbegin(); у != ж->Участки.rend(); ++у) {
            const auto* байты = reinterpret_cast<const std::uint8_t*>(у->Было.data());
            if (ОшибкаВВ о = сохранение->Записать(у->Смещение, {байты, у->Было.size()}); о && !первая) первая = о;
        }
        if (!первая) первая = сохранение->Сбросить();
    }
    if (!первая) первая = УдалитьЖурнал(журнал);
    if (первая)
        return НеВозвращен(файл, журнал, "Вернуть прежние байты не удалось (" + ПричинаСловами(первая) + ").");
    итог.Найден = НайденЖурнал::Возвращен;
    итог.Известить = Строки({"Запись в файл", файл,
                             "была прервана (программа завершилась, не закончив ее). Прежние байты возвращены "
                             "из журнала: все, что она меняла, такое, каким было до нее."},
                            Значок::Информация);
    return итог;
}

}  // namespace itemed
