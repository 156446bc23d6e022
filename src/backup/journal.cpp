#include "journal.h"

#include "backup_os.h"
#include "backup_store.h"
#include "file/item_file.h"
#include "file/utf8_path.h"

#include <chrono>
#include <cstdio>
#include <system_error>

namespace itemed {
namespace {

namespace fs = std::filesystem;

// Layout, all numbers little-endian: the signature; the save's device, index and size (u64, u64,
// i64); the save's path as the user gave it (u32 length, UTF-8), for messages only; the number of
// runs (u32); each run as its offset (i64), length (u32) and old bytes; then SHA-256 of all of the
// above as 64 hexadecimal digits.
constexpr std::string_view Подпись = "itemed rollback journal 1\n";
constexpr std::size_t ЦифрСуммы = 64;
// A journal holds at most the old bytes of a whole save, which 32-bit positions bound.
constexpr std::int64_t НаибольшийЖурнал = std::int64_t{1} << 32;

void Добавить(std::string& куда, std::uint64_t число, int байтов) {
    for (int i = 0; i < байтов; ++i) куда.push_back(static_cast<char>((число >> (8 * i)) & 0xFF));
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

struct Журнал {
    Отпечаток Файл;
    std::string Путь;
    std::vector<СтарыеБайты> Участки;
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
    ж.Путь = путь;
    for (std::uint64_t k = 0; k < участков; ++k) {
        std::uint64_t смещение = 0, сколько = 0;
        std::string_view байты;
        if (!р.Число(смещение, 8) || !р.Число(сколько, 4) || !р.Байты(сколько, байты)) return std::nullopt;
        if (static_cast<std::int64_t>(смещение) < 0 ||
            static_cast<std::int64_t>(смещение + сколько) > ж.Файл.Размер)
            return std::nullopt;
        ж.Участки.push_back({static_cast<std::int64_t>(смещение), {байты.begin(), байты.end()}});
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

// Moves an unplayable journal out of the way of the next write, keeping it for whoever wants to look.
ИтогЖурнала Отложить(const fs::path& журнал, const std::string& файл, const std::string& почему) {
    std::string имя = "journal.";
    имя += Метка();
    имя += ".kept";
    const fs::path отложенный = журнал.parent_path() / имя;
    ИтогЖурнала итог;
    итог.Найден = НайденЖурнал::Отложен;
    std::vector<std::string> строки{"Найден журнал прерванной записи в файл", файл, почему,
                                    "Прежние байты по нему не возвращались."};
    if (const ОшибкаВВ ошибка = Переименовать(журнал, отложенный)) {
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

}  // namespace

fs::path ПутьЖурнала(const fs::path& файл, std::string& причина) {
    const fs::path состояние = КаталогСостояния(причина);
    if (состояние.empty()) return {};
    const fs::path полная = ПолныйПуть(файл.parent_path().empty() ? fs::path(".") : файл.parent_path());
    // A folder named as the save folder's store, so that a save's journal and backups are found
    // together; the short file name inside leaves room for the temporary name it is written under.
    const fs::path журналы = состояние / "journals" / ПутьИзUtf8(ИмяХранилища(полная));
    if (ВПапкеИгры(полная, журналы)) {
        причина = "каталог " + СтрокаПути(состояние) + " лежит в папке игры; задайте другой в XDG_STATE_HOME";
        return {};
    }
    return журналы / "journal";
}

ОшибкаВВ ЗаписатьЖурнал(const fs::path& журнал, ИсточникБайтов& файл, std::string_view путьФайла,
                        std::span<const СтарыеБайты> участки) {
    std::optional<Отпечаток> отпечаток;
    if (ОшибкаВВ ошибка = файл.ВзятьОтпечаток(отпечаток)) return ошибка;
    std::int64_t размер = 0;
    if (ОшибкаВВ ошибка = файл.Размер(размер)) return ошибка;
    const Отпечаток о = отпечаток.value_or(Отпечаток{});

    std::size_t всего = Подпись.size() + 40 + путьФайла.size() + ЦифрСуммы;
    for (const auto& у : участки) всего += 12 + у.Байты.size();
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
        Добавить(текст, у.Байты.size(), 4);
        текст.append(у.Байты.begin(), у.Байты.end());
    }
    текст += Sha256(текст);

    if (ОшибкаВВ ошибка = СоздатьКаталог(журнал.parent_path())) return ошибка;
    return ЗаписатьМалыйФайл(журнал, текст);
}

ОшибкаВВ УдалитьЖурнал(const fs::path& журнал) { return УдалитьФайл(журнал); }

ИтогЖурнала ВернутьПоЖурналу(const std::string& файл) {
    ИтогЖурнала итог;
    std::string причина;
    const fs::path журнал = ПутьЖурнала(ПутьИзUtf8(файл), причина);
    std::error_code код;
    if (журнал.empty() || !fs::exists(журнал, код)) return итог;

    ОшибкаВВ ошибка;
    auto сохранение = ФайлВещей::Открыть(файл, ошибка);
    if (!сохранение)
        return НеВозвращен(
            файл, журнал,
            "Вернуть прежние байты не удалось: файл не открывается для записи (" + ПричинаСловами(ошибка) + ").");
    // A journal whose writer still holds the save belongs to a write in progress.
    const Замок замок(*сохранение, false, 0);
    if (!замок.Взят()) {
        итог.Найден = НайденЖурнал::ПисательЖив;
        return итог;
    }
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
    if (!ж) return Отложить(журнал, файл, "Журнал поврежден (не сходится его контрольная сумма или длина).");
    std::optional<Отпечаток> сейчас;
    std::int64_t размер = -1;
    if ((ошибка = сохранение->ВзятьОтпечаток(сейчас)) || (ошибка = сохранение->Размер(размер)) || !сейчас ||
        сейчас->Устройство != ж->Файл.Устройство || сейчас->Индекс != ж->Файл.Индекс || размер != ж->Файл.Размер)
        return Отложить(
            журнал, файл,
            "Журнал относится к другому файлу: после прерванной записи файл заменен или изменил длину.");

    ОшибкаВВ первая;
    for (auto у = ж->Участки.rbegin(); у != ж->Участки.rend(); ++у)
        if (ОшибкаВВ о = сохранение->Записать(у->Смещение, у->Байты); о && !первая) первая = о;
    if (!первая) первая = сохранение->Сбросить();
    if (!первая) первая = УдалитьЖурнал(журнал);
    if (первая)
        return НеВозвращен(файл, журнал, "Вернуть прежние байты не удалось (" + ПричинаСловами(первая) + ").");
    итог.Найден = НайденЖурнал::Возвращен;
    итог.Известить = Строки({"Запись в файл", файл,
                             "была прервана (программа завершилась, не закончив ее). Прежние байты возвращены "
                             "из журнала: файл такой, каким был до этой записи."},
                            Значок::Информация);
    return итог;
}

}  // namespace itemed
