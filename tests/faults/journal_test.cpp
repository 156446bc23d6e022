// The guarded write with its rollback journal, on a real file: the journal is beside the save while
// it is written and gone once it is whole again, whichever way the write ended; a file replaced or
// written by the game during the write is never taken for written; and the next open plays a journal
// back only when its writer is gone and the file holds nothing but what that write left.

#include "common/case_names.h"
#include "common/fake_home.h"
#include "edit/item_write.h"
#include "backup/journal.h"
#include "fault_support.h"
#include "file/utf8_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace itemed::test {
namespace {

namespace fs = std::filesystem;

// The names in a folder, sorted.
std::vector<std::string> Имена(const fs::path& папка) {
    std::vector<std::string> имена;
    for (const auto& e : fs::directory_iterator(папка)) имена.push_back(СтрокаПути(e.path().filename()));
    std::sort(имена.begin(), имена.end());
    return имена;
}

std::size_t Отложено(const fs::path& папка) {
    std::size_t n = 0;
    for (const auto& имя : Имена(папка)) n += имя.ends_with(".kept");
    return n;
}

// A real file with a plan of faults, and at each write a look at the journal and, when asked, the
// game renaming a copy over the path or writing into the file itself.
class СоглядатайЗаписи final : public ИсточникБайтов {
public:
    СоглядатайЗаписи(ИсточникБайтов& файл, fs::path журнал) : файл_(файл), журнал_(std::move(журнал)) {}
    ОшибкаВВ Прочесть(std::int64_t с, std::span<std::uint8_t> к, std::size_t& п) override {
        return файл_.Прочесть(с, к, п);
    }
    ОшибкаВВ Записать(std::int64_t смещение, std::span<const std::uint8_t> что) override {
        std::error_code код;
        ЖурналБылПриКаждой = ЖурналБылПриКаждой && fs::exists(журнал_, код);
        ++Записей;
        if (Записей == ОшибкаНа) return ОшибкаПоКоду(ENOSPC);
        // The game saving in place between two writes: over the first run, already written.
        if (Записей == 2 && Перекрыть) (void)файл_.Записать(30, std::vector<std::uint8_t>{0x55});
        return файл_.Записать(смещение, что);
    }
    ОшибкаВВ Сбросить() override { return файл_.Сбросить(); }
    ОшибкаВВ Размер(std::int64_t& р) override { return файл_.Размер(р); }
    ОшибкаВВ ВзятьОтпечаток(std::optional<Отпечаток>& и) const override { return файл_.ВзятьОтпечаток(и); }
    ОшибкаВВ ОтпечатокПути(std::optional<Отпечаток>& и) const override {
        if (Заменить && Записей > 0) {
            и = Отпечаток{1, 2, 3, 4};
            return {};
        }
        return файл_.ОтпечатокПути(и);
    }

    bool ЖурналБылПриКаждой = true;
    int Записей = 0;
    int ОшибкаНа = 0;
    bool Заменить = false;
    bool Перекрыть = false;

private:
    ИсточникБайтов& файл_;
    fs::path журнал_;
};

struct СлучайЗаписи {
    std::string Имя;
    int ОшибкаНа;    // 0: none
    bool Заменить;   // the path names another file after the flush
    bool Перекрыть;  // the game writes into the file between two of its writes
    bool Удалась;
};

void PrintTo(const СлучайЗаписи& с, std::ostream* os) { *os << с.Имя; }

class ЗаписьСЖурналом : public ::testing::TestWithParam<СлучайЗаписи> {};

TEST_P(ЗаписьСЖурналом, ЖурналНаДискеПокаПишетсяИУходитКогдаФайлЦел) {
    const auto& с = GetParam();
    ВременнаяПапка папка;
    const auto исходный = СобратьФайл(МечКольчугаЩит()).Байты;
    const std::string путь = папка.ЗаписатьВещи(исходный);
    ОшибкаВВ ошибка;
    auto файл = ФайлВещей::Открыть(путь, ошибка);
    ASSERT_TRUE(файл) << ошибка.Причина;
    const fs::path журнал = ПутьЖурнала(ПутьИзUtf8(путь));
    EXPECT_EQ(журнал.parent_path(), папка.Путь()) << "beside the save";

    СоглядатайЗаписи соглядатай(*файл, журнал);
    соглядатай.ОшибкаНа = с.ОшибкаНа;
    соглядатай.Заменить = с.Заменить;
    соглядатай.Перекрыть = с.Перекрыть;
    const std::vector<УчастокЗаписи> участки{{30, {исходный[30], исходный[31]}, {0xAA, 0xBB}},
                                             {100, {исходный[100]}, {0xCC}},
                                             {200, {исходный[200], исходный[201]}, {0xDD, 0xEE}}};
    const ИтогЗаписи итог = ЗаписатьСВозвратом(соглядатай, участки, {журнал, путь, {}});

    EXPECT_EQ(итог.Удалась(), с.Удалась);
    EXPECT_EQ(итог.Заменен, с.Заменить);
    EXPECT_EQ(итог.Перекрыт, с.Перекрыть);
    EXPECT_TRUE(соглядатай.ЖурналБылПриКаждой);
    EXPECT_FALSE(fs::exists(журнал));
    auto ждём = исходный;
    if (с.Удалась || с.Перекрыть)
        ждём[30] = 0xAA, ждём[31] = 0xBB, ждём[100] = 0xCC, ждём[200] = 0xDD, ждём[201] = 0xEE;
    // Over the game's bytes nothing is put back: what it wrote stays, and so does the rest of ours.
    if (с.Перекрыть) ждём[30] = 0x55;
    EXPECT_EQ(ПрочестьВесьФайл(путь), ждём);
    // Such a journal is kept aside for a look, where no open plays it back.
    EXPECT_EQ(Отложено(папка.Путь()), с.Перекрыть ? 1u : 0u);
    if (с.Перекрыть) {
        EXPECT_TRUE(fs::exists(итог.ОтложенЖурнал));
        const std::string текст = Сообщение{СтрокиСбояЗаписи(итог, путь, {журнал, путь, {}}), {}}.Текст(" ");
        EXPECT_NE(текст.find("записала другая программа (возможно, игра сохранилась)"), std::string::npos)
            << текст;
        EXPECT_EQ(ВернутьПоЖурналу(путь).Найден, НайденЖурнал::Нет);
        EXPECT_EQ(ПрочестьВесьФайл(путь), ждём);
    }
}

INSTANTIATE_TEST_SUITE_P(Случаи, ЗаписьСЖурналом,
                         ::testing::Values(СлучайЗаписи{"written", 0, false, false, true},
                                           СлучайЗаписи{"first_write_fails", 1, false, false, false},
                                           СлучайЗаписи{"last_write_fails", 3, false, false, false},
                                           СлучайЗаписи{"replaced_meanwhile", 0, true, false, false},
                                           СлучайЗаписи{"written_by_the_game_meanwhile", 0, false, true, false}),
                         ИмяИзСлучая{});

// Where the journal cannot be written, nothing of the save is, and nothing is left beside it.
TEST(ЗаписьСЖурналом, БезЖурналаНичегоНеПишется) {
    ВременнаяПапка папка;
    const auto исходный = СобратьФайл(МечКольчугаЩит()).Байты;
    const std::string путь = папка.ЗаписатьВещи(исходный);
    ОшибкаВВ ошибка;
    auto файл = ФайлВещей::Открыть(путь, ошибка);
    ASSERT_TRUE(файл);
    const fs::path неПапка = папка.Путь() / "not-a-folder";
    ЗаписатьФайл(неПапка, {1});
    const std::vector<УчастокЗаписи> участки{{30, {исходный[30]}, {0xAA}}};
    const ИтогЗаписи итог = ЗаписатьСВозвратом(*файл, участки, {неПапка / "j.journal", путь, {}});
    EXPECT_TRUE(итог.ОшибкаЖурнала);
    EXPECT_FALSE(итог.ЗаписиПрошли);
    EXPECT_EQ(ПрочестьВесьФайл(путь), исходный);
    EXPECT_EQ(Имена(папка.Путь()), (std::vector<std::string>{"items.000", "not-a-folder"}));
}

// ---- The next open ----------------------------------------------------------------------------------

// A save of 2 KiB and a journal of three runs, one of them across a boundary of the journal's pieces.
struct ПрерваннаяЗапись {
    ВременнаяПапка папка;
    std::vector<std::uint8_t> старые = [] {
        std::vector<std::uint8_t> б(2048);
        for (std::size_t i = 0; i < б.size(); ++i) б[i] = static_cast<std::uint8_t>(i * 7 + 1);
        return б;
    }();
    std::string путь = папка.ЗаписатьВещи(старые);
    fs::path журнал = ПутьЖурнала(ПутьИзUtf8(путь));
    std::vector<УчастокЗаписи> участки = [this] {
        std::vector<УчастокЗаписи> у;
        for (const auto& [от, сколько] : {std::pair{30, 2}, {500, 24}, {1500, 1}}) {
            УчастокЗаписи участок{от, {}, {}};
            for (int i = 0; i < сколько; ++i) {
                участок.Было.push_back(старые[static_cast<std::size_t>(от + i)]);
                участок.Станет.push_back(static_cast<std::uint8_t>(~старые[static_cast<std::size_t>(от + i)]));
            }
            у.push_back(std::move(участок));
        }
        return у;
    }();

    ПрерваннаяЗапись() {
        ОшибкаВВ ошибка;
        auto писатель = ФайлВещей::Открыть(путь, ошибка);
        EXPECT_FALSE(ЗаписатьЖурнал(журнал, *писатель, путь, участки));
    }
    // The bytes `что` at `где` of the save, as a writer or the game leaves them.
    void Записать(std::int64_t где, std::vector<std::uint8_t> что) const {
        auto байты = ПрочестьВесьФайл(путь);
        std::copy(что.begin(), что.end(), байты.begin() + где);
        std::fstream f(ПутьИзUtf8(путь), std::ios::binary | std::ios::in | std::ios::out);
        f.write(reinterpret_cast<const char*>(байты.data()), static_cast<std::streamsize>(байты.size()));
    }
    void Новые(std::size_t участок, std::size_t от = 0, std::size_t до = SIZE_MAX) const {
        const auto& у = участки[участок];
        до = std::min(до, у.Станет.size());
        Записать(у.Смещение + static_cast<std::int64_t>(от), {у.Станет.begin() + static_cast<std::ptrdiff_t>(от),
                                                              у.Станет.begin() + static_cast<std::ptrdiff_t>(до)});
    }
};

struct СлучайВозврата {
    const char* Имя;
    std::function<void(const ПрерваннаяЗапись&)> Затем;  // what the writer and the game did after the journal
    bool Возвращается;                                   // played back: the old bytes in every run
    const char* Причина;                                 // otherwise, why not
};
void PrintTo(const СлучайВозврата& с, std::ostream* os) { *os << с.Имя; }

class ВозвратПоЖурналу : public ::testing::TestWithParam<СлучайВозврата> {};

TEST_P(ВозвратПоЖурналу, ТолькоПоверхСвоихБайтов) {
    const auto& с = GetParam();
    ПрерваннаяЗапись з;
    с.Затем(з);
    const auto до = ПрочестьВесьФайл(з.путь);

    const ИтогЖурнала итог = ВернутьПоЖурналу(з.путь);

    ASSERT_TRUE(итог.Известить);
    const std::string текст = итог.Известить->Текст(" ");
    EXPECT_FALSE(fs::exists(з.журнал));
    if (с.Возвращается) {
        EXPECT_EQ(итог.Найден, НайденЖурнал::Возвращен);
        EXPECT_NE(текст.find("Прежние байты возвращены из журнала"), std::string::npos) << текст;
        auto ждём = до;
        for (const auto& у : з.участки) std::copy(у.Было.begin(), у.Было.end(), ждём.begin() + у.Смещение);
        EXPECT_EQ(ПрочестьВесьФайл(з.путь), ждём);
        EXPECT_EQ(Отложено(з.папка.Путь()), 0u);
    } else {
        EXPECT_EQ(итог.Найден, НайденЖурнал::Отложен);
        EXPECT_EQ(итог.Известить->Значок, Значок::Предупреждение);
        EXPECT_NE(текст.find(с.Причина), std::string::npos) << текст;
        EXPECT_NE(текст.find("Прежние байты по нему не возвращались"), std::string::npos) << текст;
        EXPECT_EQ(ПрочестьВесьФайл(з.путь), до) << "left as the game wrote it";
        EXPECT_EQ(Отложено(з.папка.Путь()), 1u);
    }
    // Said once: the next open finds nothing.
    EXPECT_FALSE(ВернутьПоЖурналу(з.путь).Известить);
}

constexpr const char* ИзмененаДругой = "После прерванной записи файл изменила другая программа";

INSTANTIATE_TEST_SUITE_P(
    Случаи, ВозвратПоЖурналу,
    ::testing::Values(
        СлучайВозврата{"KilledBeforeTheFirstWrite", [](const ПрерваннаяЗапись&) {}, true, ""},
        СлучайВозврата{"KilledAfterTheFirstRun", [](const ПрерваннаяЗапись& з) { з.Новые(0); }, true, ""},
        // The run across a piece boundary, torn there: its first piece new, its second old.
        СлучайВозврата{"TornAtAPieceBoundary",
                       [](const ПрерваннаяЗапись& з) {
                           з.Новые(0);
                           з.Новые(1, 0, 12);
                       },
                       true, ""},
        СлучайВозврата{"KilledAfterTheLastRun",
                       [](const ПрерваннаяЗапись& з) {
                           for (std::size_t k = 0; k < з.участки.size(); ++k) з.Новые(k);
                       },
                       true, ""},
        // Within one piece a run holds its new bytes whole or not at all: half is someone else's.
        СлучайВозврата{"TornWithinAPiece", [](const ПрерваннаяЗапись& з) { з.Новые(1, 0, 6); }, false,
                       ИзмененаДругой},
        // The game saved in place after the kill, with a value of its own in a run.
        СлучайВозврата{"TheGameWroteARun",
                       [](const ПрерваннаяЗапись& з) {
                           з.Новые(0);
                           з.Записать(1500, {0x42});
                       },
                       false, ИзмененаДругой},
        СлучайВозврата{"TheGameGrewTheFile",
                       [](const ПрерваннаяЗапись& з) {
                           std::ofstream(ПутьИзUtf8(з.путь), std::ios::binary | std::ios::app) << 'x';
                       },
                       false, ИзмененаДругой},
        // The same bytes in a new file renamed over the save: a file the journal was not written for.
        СлучайВозврата{"TheGameRenamedANewFileOverIt",
                       [](const ПрерваннаяЗапись& з) {
                           const fs::path копия = ПутьИзUtf8(з.путь + ".new");
                           fs::copy_file(ПутьИзUtf8(з.путь), копия);
                           fs::remove(ПутьИзUtf8(з.путь));
                           fs::rename(копия, ПутьИзUtf8(з.путь));
                       },
                       false, ИзмененаДругой},
        СлучайВозврата{"JournalDamaged",
                       [](const ПрерваннаяЗапись& з) {
                           std::fstream f(з.журнал, std::ios::binary | std::ios::in | std::ios::out);
                           f.seekp(60);
                           f.put('\x7f');
                       },
                       false, "Журнал поврежден"}),
    ИмяИзСлучая{});

// Journals set aside in the same second keep their own names, and the temporary journal of a writer
// that died before renaming it into place goes at the next open.
TEST(ВозвратПоЖурналу, ОтложенныеНеЗатираютсяВременныеУбираются) {
    ПрерваннаяЗапись з;
    з.Записать(30, {0x42, 0x42});
    EXPECT_EQ(ВернутьПоЖурналу(з.путь).Найден, НайденЖурнал::Отложен);
    {
        ОшибкаВВ ошибка;
        auto писатель = ФайлВещей::Открыть(з.путь, ошибка);
        ASSERT_FALSE(ЗаписатьЖурнал(з.журнал, *писатель, з.путь, з.участки));
    }
    EXPECT_EQ(ВернутьПоЖурналу(з.путь).Найден, НайденЖурнал::Отложен);
    EXPECT_EQ(Отложено(з.папка.Путь()), 2u);

    fs::path временный = з.журнал;
    временный += ".4242-123456.tmp";
    ЗаписатьФайл(временный, {1, 2, 3});
    EXPECT_EQ(ВернутьПоЖурналу(з.путь).Найден, НайденЖурнал::Нет);
    EXPECT_FALSE(fs::exists(временный));
    EXPECT_EQ(Отложено(з.папка.Путь()), 2u);
}

// A journal left by a write whose writer still holds the save is not touched; once the holder is
// gone, the next open plays it back.
TEST(ЗаписьСЖурналом, ЖурналЖивогоПисателяНеВоспроизводится) {
    ВременнаяПапка папка;
    const auto исходный = СобратьФайл(МечКольчугаЩит()).Байты;
    const std::string путь = папка.ЗаписатьВещи(исходный);
    ОшибкаВВ ошибка;
    auto писатель = ФайлВещей::Открыть(путь, ошибка);
    ASSERT_TRUE(писатель);
    const fs::path журнал = ПутьЖурнала(ПутьИзUtf8(путь));
    ASSERT_FALSE(
        ЗаписатьЖурнал(журнал, *писатель, путь, std::vector<УчастокЗаписи>{{30, {исходный[30]}, {0xAA}}}));
    ASSERT_FALSE(писатель->Записать(30, std::vector<std::uint8_t>{0xAA}));
    {
        const Замок замок(*писатель, false, 0);
        ASSERT_TRUE(замок.Взят());
        const ИтогЖурнала итог = ВернутьПоЖурналу(путь);
        EXPECT_EQ(итог.Найден, НайденЖурнал::ПисательЖив);
        EXPECT_TRUE(fs::exists(журнал));
        EXPECT_EQ(ПрочестьВесьФайл(путь)[30], 0xAA);
        // A reader says the write is in progress, and reads on.
        Редактор читатель;
        const Ответ ответ = читатель.ВыбратьПапку(папка.Строка());
        EXPECT_EQ(ответ.Итог, Исход::Готово);
        ASSERT_TRUE(ответ.Известить);
        EXPECT_EQ(ответ.Известить->Значок, Значок::Предупреждение);
        EXPECT_NE(ответ.Известить->Текст(" ").find("сейчас записывает другая копия программы"), std::string::npos);
        EXPECT_TRUE(fs::exists(журнал));
        // A second writer meets the lock too.
        auto второй = ФайлВещей::Открыть(путь, ошибка);
        const Замок ещеОдин(*второй, false, 100);
        EXPECT_TRUE(ещеОдин.Занят());
    }
    писатель.reset();  // the writer ends without removing its journal, as a killed one does
    Редактор ред;
    const Ответ ответ = ред.ВыбратьПапку(папка.Строка());
    EXPECT_EQ(ответ.Итог, Исход::Готово);
    ASSERT_TRUE(ответ.Известить);
    EXPECT_NE(ответ.Известить->Текст(" ").find("Прежние байты возвращены из журнала"), std::string::npos);
    EXPECT_EQ(ПрочестьВесьФайл(путь), исходный);
    EXPECT_FALSE(fs::exists(журнал));
}

}  // namespace
}  // namespace itemed::test
