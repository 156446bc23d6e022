// The guarded write with its rollback journal, on a real file: the journal is on disk while the save
// is written and gone once it is whole again, whichever way the write ended; a file replaced during
// the write is never taken for written; and the next open plays a journal back only when its writer
// is gone.

#include "common/case_names.h"
#include "common/fake_home.h"
#include "edit/item_write.h"
#include "backup/journal.h"
#include "fault_support.h"
#include "file/utf8_path.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace itemed::test {
namespace {

namespace fs = std::filesystem;

// A real file with a plan of faults, and at each write a look at the journal and, when asked, the
// game renaming a copy over the path.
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

private:
    ИсточникБайтов& файл_;
    fs::path журнал_;
};

struct СлучайЗаписи {
    std::string Имя;
    int ОшибкаНа;   // 0: none
    bool Заменить;  // the path names another file after the flush
    bool Удалась;
};

void PrintTo(const СлучайЗаписи& с, std::ostream* os) { *os << с.Имя; }

class ЗаписьСЖурналом : public ::testing::TestWithParam<СлучайЗаписи> {};

TEST_P(ЗаписьСЖурналом, ЖурналНаДискеПокаПишетсяИУходитКогдаФайлЦел) {
    const auto& с = GetParam();
    ВременнаяПапка состояние, папка;
    ПеременнаяОкружения xdg("XDG_STATE_HOME", состояние.Строка().c_str());
    const auto исходный = СобратьФайл(МечКольчугаЩит()).Байты;
    const std::string путь = папка.ЗаписатьВещи(исходный);
    ОшибкаВВ ошибка;
    auto файл = ФайлВещей::Открыть(путь, ошибка);
    ASSERT_TRUE(файл) << ошибка.Причина;
    std::string причина;
    const fs::path журнал = ПутьЖурнала(ПутьИзUtf8(путь), причина);
    ASSERT_FALSE(журнал.empty()) << причина;

    СоглядатайЗаписи соглядатай(*файл, журнал);
    соглядатай.ОшибкаНа = с.ОшибкаНа;
    соглядатай.Заменить = с.Заменить;
    const std::vector<УчастокЗаписи> участки{{30, {исходный[30], исходный[31]}, {0xAA, 0xBB}},
                                             {100, {исходный[100]}, {0xCC}},
                                             {200, {исходный[200], исходный[201]}, {0xDD, 0xEE}}};
    const ИтогЗаписи итог = ЗаписатьСВозвратом(соглядатай, участки, {журнал, путь});

    EXPECT_EQ(итог.Удалась(), с.Удалась);
    EXPECT_EQ(итог.Заменен, с.Заменить);
    EXPECT_TRUE(соглядатай.ЖурналБылПриКаждой);
    EXPECT_FALSE(fs::exists(журнал));
    auto ждём = исходный;
    if (с.Удалась) ждём[30] = 0xAA, ждём[31] = 0xBB, ждём[100] = 0xCC, ждём[200] = 0xDD, ждём[201] = 0xEE;
    EXPECT_EQ(ПрочестьВесьФайл(путь), ждём);
}

INSTANTIATE_TEST_SUITE_P(Случаи, ЗаписьСЖурналом,
                         ::testing::Values(СлучайЗаписи{"written", 0, false, true},
                                           СлучайЗаписи{"first_write_fails", 1, false, false},
                                           СлучайЗаписи{"last_write_fails", 3, false, false},
                                           СлучайЗаписи{"replaced_meanwhile", 0, true, false}),
                         ИмяИзСлучая{});

// Where the journal cannot be written, nothing of the save is.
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
    const ИтогЗаписи итог = ЗаписатьСВозвратом(*файл, участки, {неПапка / "j.journal", путь});
    EXPECT_TRUE(итог.ОшибкаЖурнала);
    EXPECT_FALSE(итог.ЗаписиПрошли);
    EXPECT_EQ(ПрочестьВесьФайл(путь), исходный);
}

// A journal left by a write whose writer still holds the save is not touched; once the holder is
// gone, the next open plays it back.
TEST(ЗаписьСЖурналом, ЖурналЖивогоПисателяНеВоспроизводится) {
    ВременнаяПапка состояние, папка;
    ПеременнаяОкружения xdg("XDG_STATE_HOME", состояние.Строка().c_str());
    const auto исходный = СобратьФайл(МечКольчугаЩит()).Байты;
    const std::string путь = папка.ЗаписатьВещи(исходный);
    ОшибкаВВ ошибка;
    auto писатель = ФайлВещей::Открыть(путь, ошибка);
    ASSERT_TRUE(писатель);
    std::string причина;
    const fs::path журнал = ПутьЖурнала(ПутьИзUtf8(путь), причина);
    ASSERT_FALSE(ЗаписатьЖурнал(журнал, *писатель, путь, std::vector<СтарыеБайты>{{30, {исходный[30]}}}));
    ASSERT_FALSE(писатель->Записать(30, std::vector<std::uint8_t>{0xAA}));
    {
        const Замок замок(*писатель, false, 0);
        ASSERT_TRUE(замок.Взят());
        const ИтогЖурнала итог = ВернутьПоЖурналу(путь);
        EXPECT_EQ(итог.Найден, НайденЖурнал::ПисательЖив);
        EXPECT_FALSE(итог.Известить);
        EXPECT_TRUE(fs::exists(журнал));
        EXPECT_EQ(ПрочестьВесьФайл(путь)[30], 0xAA);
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
