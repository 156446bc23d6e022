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
// i64); the save's path as the user gave it (u32 length, UTF-8), for messages only; then each run as
// its offset (i64), length (u32, at most НаибольшийУчасток), old bytes, then the SHA-256 of each piece
// of its new bytes (pieces end at multiples of КусокЖурнала in the file), its first 128 bits as 32
// hexadecimal digits;
// then the offset КонецУчастков; then SHA-256 of all of the above as 64 hexadecimal digits. It is
// written and read a run at a time: no part of it is ever held whole.
constexpr std::string_view Подпись = "itemed rollback journal 2\n";
constexpr std::string_view ИмяЖурнала = ".itemed-journal";
constexpr std::size_t ЦифрСуммы = 64;
constexpr std::size_t ЦифрКуска = 32;
constexpr std::uint64_t КонецУчастков = ~std::uint64_t{0};
constexpr std::size_t РазмерБуфера = std::size_t{1} << 20;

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

std::size_t ЧислоКусков(std::int64_t смещение, std::size_t длина) {
    std::size_t n = 0;
    ЗаКусками(смещение, длина, [&n](std::size_t, std::size_t) { ++n; });
    return n;
}

std::string_view КакТекст(std::span<const std::uint8_t> байты) {
    return {reinterpret_cast<const char*>(байты.data()), байты.size()};
}

// The journal going out: kept in a buffer of bounded size, counted into its checksum and written to
// its temporary file a buffer at a time.
class ПисательЖурнала {
public:
    explicit ПисательЖурнала(std::unique_ptr<НовыйФайл> файл) : файл_(std::move(файл)) {}
    std::string& Буфер() { return буфер_; }
    ОшибкаВВ Сбросить(bool всё = false) {
        if (!всё && буфер_.size() < РазмерБуфера) return {};
        const std::span<const std::uint8_t> байты{reinterpret_cast<const std::uint8_t*>(буфер_.data()),
                                                  буфер_.size()};
        сумма_.Добавить(байты);
        ОшибкаВВ ошибка = файл_->Дописать(байты);
        буфер_.clear();
        return ошибка;
    }
    ОшибкаВВ Закончить() {
        if (ОшибкаВВ ошибка = Сбросить(true)) return ошибка;
        const std::string цифры = сумма_.Итог();
        if (ОшибкаВВ ошибка = файл_->Дописать({reinterpret_cast<const std::uint8_t*>(цифры.data()), цифры.size()}))
            return ошибка;
        return файл_->Закончить();
    }

private:
    std::unique_ptr<НовыйФайл> файл_;
    std::string буфер_;
    СчетSha256 сумма_;
};

// The journal coming in, read forward a buffer at a time up to `конец`.
class ЧтецЖурнала {
public:
    ЧтецЖурнала(ИсточникБайтов& источник, std::int64_t конец) : источник_(источник), конец_(конец) {}
    // `сколько` bytes into `куда`; false at the end of the journal (damaged), with `ошибка` on a
    // failed read.
    bool Байты(std::size_t сколько, std::uint8_t* куда) {
        while (сколько > 0) {
            if (от_ == буфер_.size()) {
                const std::int64_t осталось = конец_ - позиция_;
                if (осталось <= 0) return false;
                буфер_.resize(static_cast<std::size_t>(std::min<std::int64_t>(осталось, РазмерБуфера)));
                std::size_t прочитано = 0;
                if ((ошибка = источник_.Прочесть(позиция_, буфер_, прочитано)) || прочитано != буфер_.size()) {
                    if (!ошибка) ошибка = ОшибкаПоКоду(КодЗаКонцомФайла);
                    return false;
                }
                позиция_ += static_cast<std::int64_t>(прочитано);
                от_ = 0;
            }
            const std::size_t часть = std::min(сколько, буфер_.size() - от_);
            std::copy_n(буфер_.begin() + static_cast<std::ptrdiff_t>(от_), часть, куда);
            от_ += часть;
            куда += часть;
            сколько -= часть;
        }
        return true;
    }
    bool Число(std::uint64_t& число, int байтов) {
        std::uint8_t байты[8] = {};
        if (!Байты(static_cast<std::size_t>(байтов), байты)) return false;
        число = 0;
        for (int i = 0; i < байтов; ++i) число |= std::uint64_t{байты[i]} << (8 * i);
        return true;
    }
    bool Конец() const { return от_ == буфер_.size() && позиция_ == конец_; }
    ОшибкаВВ ошибка;

private:
    ИсточникБайтов& источник_;
    std::int64_t конец_;
    std::int64_t позиция_ = 0;
    std::vector<std::uint8_t> буфер_;
    std::size_t от_ = 0;
};

// One run of the journal as it is read: its old bytes and the checksums of its new ones.
struct УчастокЖурнала {
    std::int64_t Смещение = 0;
    std::vector<std::uint8_t> Было;
    std::string Суммы;  // ЦифрКуска digits per piece
};

enum class Разбор { Цел, Поврежден, ОшибкаЧтения };

// Reads the journal through, a run at a time, handing each run to `принять`; the file it was
// written for in `файл`. The checksum over the whole is checked before (`ПроверитьСумму`).
template <typename Функция>
Разбор Пройти(ИсточникБайтов& источник, std::int64_t размер, Отпечаток& файл, ОшибкаВВ& ошибка,
              Функция&& принять) {
    ЧтецЖурнала чтец(источник, размер - static_cast<std::int64_t>(ЦифрСуммы));
    const auto Итог = [&] {
        ошибка = чтец.ошибка;
        return ошибка ? Разбор::ОшибкаЧтения : Разбор::Поврежден;
    };
    std::string подпись(Подпись.size(), '\0');
    if (!чтец.Байты(подпись.size(), reinterpret_cast<std::uint8_t*>(подпись.data()))) return Итог();
    if (подпись != Подпись) return Разбор::Поврежден;
    std::uint64_t устройство = 0, индекс = 0, длинаФайла = 0, длинаПути = 0;
    if (!чтец.Число(устройство, 8) || !чтец.Число(индекс, 8) || !чтец.Число(длинаФайла, 8) ||
        !чтец.Число(длинаПути, 4))
        return Итог();
    if (длинаПути > 65536) return Разбор::Поврежден;
    std::vector<std::uint8_t> путь(длинаПути);
    if (!чтец.Байты(путь.size(), путь.data())) return Итог();
    файл = {устройство, индекс, static_cast<std::int64_t>(длинаФайла), 0};
    УчастокЖурнала у;
    for (;;) {
        std::uint64_t смещение = 0, длина = 0;
        if (!чтец.Число(смещение, 8)) return Итог();
        if (смещение == КонецУчастков) break;
        if (!чтец.Число(длина, 4)) return Итог();
        if (длина == 0 || длина > НаибольшийУчасток || смещение > длинаФайла || длина > длинаФайла - смещение)
            return Разбор::Поврежден;
        у.Смещение = static_cast<std::int64_t>(смещение);
        у.Было.resize(длина);
        у.Суммы.resize(ЧислоКусков(у.Смещение, длина) * ЦифрКуска);
        if (!чтец.Байты(у.Было.size(), у.Было.data()) ||
            !чтец.Байты(у.Суммы.size(), reinterpret_cast<std::uint8_t*>(у.Суммы.data())))
            return Итог();
        if (ОшибкаВВ о = принять(у)) {
            ошибка = о;
            return Разбор::ОшибкаЧтения;
        }
    }
    return чтец.Конец() ? Разбор::Цел : Разбор::Поврежден;
}

// Whether the journal's last ЦифрСуммы bytes are the SHA-256 of all before them, read a buffer at a time.
Разбор ПроверитьСумму(ИсточникБайтов& источник, std::int64_t размер, ОшибкаВВ& ошибка) {
    if (размер < static_cast<std::int64_t>(Подпись.size() + ЦифрСуммы)) return Разбор::Поврежден;
    const std::int64_t тело = размер - static_cast<std::int64_t>(ЦифрСуммы);
    СчетSha256 сумма;
    std::vector<std::uint8_t> буфер(РазмерБуфера);
    for (std::int64_t где = 0; где < тело;) {
        const auto часть = static_cast<std::size_t>(std::min<std::int64_t>(тело - где, РазмерБуфера));
        std::size_t прочитано = 0;
        if ((ошибка = источник.Прочесть(где, std::span(буфер).first(часть), прочитано)))
            return Разбор::ОшибкаЧтения;
        if (прочитано != часть) return Разбор::Поврежден;
        сумма.Добавить(std::span(буфер).first(часть));
        где += static_cast<std::int64_t>(часть);
    }
    std::string записана(ЦифрСуммы, '\0');
    std::size_t прочитано = 0;
    if ((ошибка = источник.Прочесть(тело, {reinterpret_cast<std::uint8_t*>(записана.data()), записана.size()},
                                    прочитано)))
        return Разбор::ОшибкаЧтения;
    return прочитано == ЦифрСуммы && сумма.Итог() == записана ? Разбор::Цел : Разбор::Поврежден;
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

// The temporary files of journals beside the save (`<journal>.<МеткаПроцесса>.tmp`): only names this
// program gives them.
std::vector<fs::path> ВременныеЖурналы(const fs::path& журнал) {
    const std::string начало = СтрокаПути(журнал.filename()) + ".";
    std::error_code код;
    const fs::path папка = журнал.parent_path().empty() ? fs::path(".") : журнал.parent_path();
    std::vector<fs::path> временные;
    for (fs::directory_iterator и(папка, код), конец; !код && и != конец; и.increment(код)) {
        const std::string имя = СтрокаПути(и->path().filename());
        if (имя.starts_with(начало) && имя.ends_with(".tmp")) временные.push_back(и->path());
    }
    return временные;
}

// Whether the file holds, in every piece of the run, its old bytes or its new ones (`своё`), and
// whether any holds the new ones (`естьНовые`).
ОшибкаВВ СверитьУчасток(ИсточникБайтов& файл, const УчастокЖурнала& у, std::vector<std::uint8_t>& сейчас,
                        bool& своё, bool& естьНовые) {
    сейчас.resize(у.Было.size());
    std::size_t прочитано = 0;
    if (ОшибкаВВ ошибка = файл.Прочесть(у.Смещение, сейчас, прочитано)) return ошибка;
    if (прочитано != сейчас.size()) {
        своё = false;
        return {};
    }
    std::size_t кусок = 0;
    const std::string_view суммы = у.Суммы;
    ЗаКусками(у.Смещение, у.Было.size(), [&](std::size_t от, std::size_t сколько) {
        const std::string_view здесь = КакТекст(std::span(сейчас).subspan(от, сколько));
        const bool старые = здесь == КакТекст(std::span(у.Было).subspan(от, сколько));
        const bool новые =
            std::string_view(Sha256(здесь)).substr(0, ЦифрКуска) == суммы.substr(ЦифрКуска * кусок++, ЦифрКуска);
        if (!старые && !новые) своё = false;
        if (новые && !старые) естьНовые = true;
    });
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
                        УчасткиЗаписи& участки) {
    std::optional<Отпечаток> отпечаток;
    if (ОшибкаВВ ошибка = файл.ВзятьОтпечаток(отпечаток)) return ошибка;
    std::int64_t размер = 0;
    if (ОшибкаВВ ошибка = файл.Размер(размер)) return ошибка;
    const Отпечаток о = отпечаток.value_or(Отпечаток{});

    ОшибкаВВ ошибка;
    auto новый = НачатьФайл(журнал, ошибка);
    if (!новый) return ошибка;
    ПисательЖурнала писатель(std::move(новый));
    std::string& текст = писатель.Буфер();
    текст += Подпись;
    Добавить(текст, о.Устройство, 8);
    Добавить(текст, о.Индекс, 8);
    Добавить(текст, static_cast<std::uint64_t>(размер), 8);
    Добавить(текст, путьФайла.size(), 4);
    текст += путьФайла;
    std::vector<std::uint8_t> буферБыло, буферСтанет;
    for (std::size_t k = 0; k < участки.Число() && !ошибка; ++k) {
        std::span<const std::uint8_t> было, станет;
        if ((ошибка = участки.Байты(k, false, буферБыло, было)) ||
            (ошибка = участки.Байты(k, true, буферСтанет, станет)))
            break;
        // A long run goes in parts, each read back and played back on its own.
        for (std::size_t от = 0; от < было.size() && !ошибка; от += НаибольшийУчасток) {
            const std::size_t сколько = std::min(было.size() - от, НаибольшийУчасток);
            const std::int64_t смещение = участки.Смещение(k) + static_cast<std::int64_t>(от);
            Добавить(текст, static_cast<std::uint64_t>(смещение), 8);
            Добавить(текст, сколько, 4);
            текст += КакТекст(было.subspan(от, сколько));
            ЗаКусками(смещение, сколько, [&](std::size_t с, std::size_t n) {
                текст += std::string_view(Sha256(КакТекст(станет.subspan(от + с, n)))).substr(0, ЦифрКуска);
            });
            ошибка = писатель.Сбросить();
        }
    }
    if (!ошибка) {
        Добавить(текст, КонецУчастков, 8);
        ошибка = писатель.Закончить();
    }
    // A journal renamed into place whose folder could not be made durable is not left behind: the
    // write it was for does not happen. (Before the rename, the temporary file goes with the writer.)
    if (ошибка) (void)УдалитьФайл(журнал);
    return ошибка;
}

ОшибкаВВ ЗаписатьЖурнал(const fs::path& журнал, ИсточникБайтов& файл, std::string_view путьФайла,
                        std::span<const УчастокЗаписи> участки) {
    УчасткиВПамяти вПамяти(участки);
    return ЗаписатьЖурнал(журнал, файл, путьФайла, вПамяти);
}

ОшибкаВВ УдалитьЖурнал(const fs::path& журнал) { return УдалитьФайл(журнал); }

ОшибкаВВ ОтложитьЖурнал(const fs::path& журнал, fs::path& куда) {
    куда = журнал;
    куда += ".";
    куда += Метка();
    куда += "-";
    куда += МеткаПроцесса();
    куда += ".kept";
    return Переименовать(журнал, куда);
}

ИтогЖурнала ВернутьПоЖурналу(const std::string& файл) {
    ИтогЖурнала итог;
    const fs::path журнал = ПутьЖурнала(ПутьИзUtf8(файл));
    std::error_code код;
    const bool естьЖурнал = fs::exists(журнал, код);
    // Read without the lock, only a hint: what a writer still alive has is not touched.
    if (!естьЖурнал && ВременныеЖурналы(журнал).empty()) return итог;

    ОшибкаВВ ошибка;
    // A device or FIFO by that name is never opened, in any mode: some have effects of their own.
    std::unique_ptr<ФайлВещей> сохранение;
    if (fs::is_regular_file(ПутьИзUtf8(файл), код))
        сохранение = ФайлВещей::Открыть(файл, ошибка);
    else
        ошибка = код ? ОшибкаИзКода(код) : ОшибкаПоКоду(ENXIO);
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
    // No writer holds the save now: its temporary journals were left by a killed one.
    for (const auto& временный : ВременныеЖурналы(журнал)) (void)УдалитьФайл(временный);
    // The writer may have ended between the look above and the lock.
    if (!fs::exists(журнал, код)) return итог;

    auto источник = ОткрытьДляЧтения(журнал, ошибка);
    std::int64_t размерЖурнала = 0;
    if (!источник || (ошибка = источник->Размер(размерЖурнала)))
        return НеВозвращен(файл, журнал, "Прочесть его не удалось (" + ПричинаСловами(ошибка) + ").");
    // Closed before the journal is moved or removed: Windows renames no file held open.
    const auto Поврежден = [&] {
        источник.reset();
        return Отложить(журнал, файл, {"Журнал поврежден (не сходится его контрольная сумма или длина)."});
    };
    const auto НеПрочитан = [&] {
        return НеВозвращен(файл, журнал, "Прочесть его не удалось (" + ПричинаСловами(ошибка) + ").");
    };
    if (const Разбор р = ПроверитьСумму(*источник, размерЖурнала, ошибка); р != Разбор::Цел)
        return р == Разбор::Поврежден ? Поврежден() : НеПрочитан();

    // First every run checked against the file, then, only if all of them are this write's own, the
    // old bytes written back: two passes over the journal, a run in memory at a time.
    Отпечаток записан;
    bool своё = true, естьНовые = false;
    std::vector<std::uint8_t> сейчас;
    const Разбор сверка = Пройти(*источник, размерЖурнала, записан, ошибка, [&](const УчастокЖурнала& у) {
        return своё ? СверитьУчасток(*сохранение, у, сейчас, своё, естьНовые) : ОшибкаВВ{};
    });
    if (сверка == Разбор::Поврежден) return Поврежден();
    std::optional<Отпечаток> ныне;
    std::int64_t размер = -1;
    if (сверка == Разбор::ОшибкаЧтения || (ошибка = сохранение->ВзятьОтпечаток(ныне)) ||
        (ошибка = сохранение->Размер(размер)))
        return НеВозвращен(файл, журнал, "Прочесть файл не удалось (" + ПричинаСловами(ошибка) + ").");
    // Another file, or one of another length: whatever its runs hold, the game wrote it since.
    if (!ныне || ныне->Устройство != записан.Устройство || ныне->Индекс != записан.Индекс ||
        размер != записан.Размер || !своё) {
        источник.reset();
        return Отложить(журнал, файл, ИзмененДругой);
    }

    ОшибкаВВ первая;
    if (естьНовые) {
        const Разбор запись = Пройти(*источник, размерЖурнала, записан, ошибка, [&](const УчастокЖурнала& у) {
            if (ОшибкаВВ о = сохранение->Записать(у.Смещение, у.Было); о && !первая) первая = о;
            return ОшибкаВВ{};
        });
        if (запись != Разбор::Цел && !первая) первая = ошибка ? ошибка : ОшибкаПоКоду(EIO);
        if (!первая) первая = сохранение->Сбросить();
    }
    источник.reset();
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
