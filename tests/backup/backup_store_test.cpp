// The backup store and the restore, in-process: a game that saves between the restore's copy and its
// write, the bytes a restore writes, a failing write, the store's name and owner, the chosen backup
// kept through pruning; one copy per state through undo and redo, checksums, the store's own order
// against a clock that steps back, a store made before checksums, the lock and left-over files; a
// state folder in the save folder, a store without its owner, a save that changes while it is copied.

#include "common/failing_source.h"
#include "common/fake_home.h"
#include "common/item_fixture.h"
#include "common/case_names.h"
#include "backup/backup_os.h"
#include "backup/backup_store.h"
#include "backup/journal.h"
#include "file/item_file.h"
#include "file/item_index.h"
#include "file/utf8_path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

namespace itemed::test {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr const char* ПеременнаяСостояния = "LOCALAPPDATA";
#else
constexpr const char* ПеременнаяСостояния = "XDG_STATE_HOME";
#endif

std::vector<ВещьДляФайла> Вещи(std::uint32_t доспех) {
    ВещьДляФайла щит{"Shield"};
    щит.С(Ряд::Доспех, доспех);
    return {ВещьДляФайла{"Axe"}, щит, ВещьДляФайла{"Bow"}};
}

// A save folder with its items.000, and a state folder of its own for the store.
struct Сохранение {
    ВременнаяПапка состояние;
    ПеременнаяОкружения xdg{ПеременнаяСостояния, состояние.Строка().c_str()};
    ВременнаяПапка папка;
    fs::path файл = ПутьИзUtf8(папка.ЗаписатьВещи(СобратьФайл(Вещи(1)).Байты));

    ХранилищеКопий Хранилище(const ХешПути& хеш = {}) const {
        ИтогКопий отказ;
        auto хранилище = ХранилищеКопий::Для(файл, отказ, хеш);
        if (!хранилище) throw std::runtime_error(отказ.Известить->Текст("\n"));
        return *хранилище;
    }
    std::vector<std::uint8_t> Байты() const { return ПрочестьВесьФайл(СтрокаПути(файл)); }
};

std::string Текст(const ИтогКопий& итог) { return итог.Известить ? итог.Известить->Текст("\n") : ""; }

std::string ИмяФайла(const fs::path& путь) { return СтрокаПути(путь.filename()); }

// Whatever lies in `папка`, by name.
std::set<std::string> Содержимое(const fs::path& папка) {
    std::set<std::string> имена;
    for (const auto& элемент : fs::directory_iterator(папка)) имена.insert(ИмяФайла(элемент.path()));
    return имена;
}

// ---- A game that saves between the copy and the write ---------------------------------------------

struct СлучайГонки {
    const char* Описание;
    // What the game does right after the restore copied the current file; returns the bytes it left.
    std::function<std::vector<std::uint8_t>(const fs::path& файл)> Игра;
    bool Записано;  // the restore goes ahead
};

std::vector<std::uint8_t> ПереписатьНаМесте(const fs::path& файл, bool вернутьВремя) {
    const auto время = fs::last_write_time(файл);
    auto байты = СобратьФайл(Вещи(7)).Байты;  // same length, another armour
    ЗаписатьФайл(файл, байты);
    if (вернутьВремя) fs::last_write_time(файл, время);
    return байты;
}

const СлучайГонки СлучаиГонки[] = {
    {"nothing happens", [](const fs::path&) { return std::vector<std::uint8_t>{}; }, true},
    {"rewrite in place", [](const fs::path& ф) { return ПереписатьНаМесте(ф, false); }, false},
    // Size and time as before: only the bytes tell.
    {"rewrite in place with the time put back", [](const fs::path& ф) { return ПереписатьНаМесте(ф, true); },
     false},
#ifndef _WIN32  // Windows renames nothing over a file another handle holds open
    {"new file renamed over it",
     [](const fs::path& ф) {
         auto байты = СобратьФайл(Вещи(9)).Байты;
         fs::path новый = ф;
         новый += ".new";
         ЗаписатьФайл(новый, байты);
         fs::rename(новый, ф);
         return байты;
     },
     false},
#endif
};

TEST(Восстановление, ИграСохраниласьМеждуКопиейИЗаписью) {
    for (const СлучайГонки& с : СлучаиГонки) {
        SCOPED_TRACE(с.Описание);
        Сохранение сохранение;
        const auto исходные = сохранение.Байты();
        const auto хранилище = сохранение.Хранилище();
        ASSERT_TRUE(хранилище.Сделать().Копия);
        ЗаписатьФайл(сохранение.файл, СобратьФайл(Вещи(5)).Байты);  // the player's edit
        const auto правленые = сохранение.Байты();

        std::vector<std::uint8_t> игра;
        ХодВосстановления ход;
        ход.ПослеКопии = [&] { игра = с.Игра(сохранение.файл); };
        const ИтогКопий итог = хранилище.Восстановить("", false, ход);
        const auto копии = хранилище.Список();
        ASSERT_EQ(копии.size(), 2u) << Текст(итог);
        EXPECT_EQ(ПрочестьВесьФайл(СтрокаПути(копии.front().Путь)), правленые) << "the copy made first";
        if (с.Записано) {
            EXPECT_EQ(итог.Итог, Исход::Готово) << Текст(итог);
            EXPECT_EQ(сохранение.Байты(), исходные);
            continue;
        }
        EXPECT_EQ(итог.Итог, Исход::ОшибкаФайла);
        EXPECT_NE(Текст(итог).find("изменился на диске"), std::string::npos) << Текст(итог);
        EXPECT_NE(Текст(итог).find("Ничего не записано"), std::string::npos) << Текст(итог);
        EXPECT_NE(Текст(итог).find(СтрокаПути(копии.front().Путь)), std::string::npos) << "the copy is named";
        EXPECT_EQ(сохранение.Байты(), игра) << "the game's save is left as the game wrote it";
    }
}

// ---- What is written ---------------------------------------------------------------------------------

// Counts the bytes written through it.
class СчётчикЗаписи final : public ИсточникБайтов {
public:
    СчётчикЗаписи(std::unique_ptr<ИсточникБайтов> внутренний, std::int64_t& записано)
        : внутренний_(std::move(внутренний)), записано_(записано) {}
    ОшибкаВВ Прочесть(std::int64_t с, std::span<std::uint8_t> куда, std::size_t& n) override {
        return внутренний_->Прочесть(с, куда, n);
    }
    ОшибкаВВ Записать(std::int64_t с, std::span<const std::uint8_t> что) override {
        записано_ += static_cast<std::int64_t>(что.size());
        return внутренний_->Записать(с, что);
    }
    ОшибкаВВ Сбросить() override { return внутренний_->Сбросить(); }
    ОшибкаВВ Размер(std::int64_t& р) override { return внутренний_->Размер(р); }
    ОшибкаВВ ВзятьОтпечаток(std::optional<Отпечаток>& о) const override { return внутренний_->ВзятьОтпечаток(о); }
    ОшибкаВВ ОтпечатокПути(std::optional<Отпечаток>& о) const override { return внутренний_->ОтпечатокПути(о); }

private:
    std::unique_ptr<ИсточникБайтов> внутренний_;
    std::int64_t& записано_;
};

TEST(Восстановление, ПишетТолькоОтличающиесяБайты) {
    Сохранение сохранение;
    const auto исходные = сохранение.Байты();
    const auto хранилище = сохранение.Хранилище();
    ASSERT_TRUE(хранилище.Сделать().Копия);
    const auto правленые = СобратьФайл(Вещи(0x01020304)).Байты;
    ЗаписатьФайл(сохранение.файл, правленые);
    std::int64_t отличий = 0;
    for (std::size_t i = 0; i < исходные.size(); ++i) отличий += исходные[i] != правленые[i];
    ASSERT_EQ(отличий, 4);

    std::int64_t записано = 0;
    ХодВосстановления ход;
    ход.Открытие = [&](const std::string& путь, ОшибкаВВ& ошибка) -> std::unique_ptr<ИсточникБайтов> {
        auto файл = ФайлВещей::Открыть(путь, ошибка);
        if (!файл) return nullptr;
        return std::make_unique<СчётчикЗаписи>(std::move(файл), записано);
    };
    const ИтогКопий итог = хранилище.Восстановить("", false, ход);
    EXPECT_EQ(итог.Итог, Исход::Готово) << Текст(итог);
    EXPECT_EQ(записано, отличий);
    EXPECT_EQ(сохранение.Байты(), исходные);

    // Restoring the same again writes nothing and says the file already matches.
    записано = 0;
    const ИтогКопий снова = хранилище.Восстановить(хранилище.Список().back().Путь.filename().string(), false, ход);
    EXPECT_EQ(снова.Итог, Исход::Готово) << Текст(снова);
    EXPECT_EQ(записано, 0);
    EXPECT_NE(Текст(снова).find("уже совпадает"), std::string::npos) << Текст(снова);
}

TEST(Восстановление, НеудачнаяЗаписьВозвращаетсяИзКопии) {
    struct Случай {
        const char* Описание;
        Сбой СбойЗаписи;
        bool Возвращен;
    };
    const Случай случаи[] = {
        {"write fails", {ОперацияВВ::Запись, 1, false, ВидСбоя::Короткая, ENOSPC}, true},
        {"flush fails", {ОперацияВВ::Сброс, 1, false, ВидСбоя::Ошибка, EIO}, true},
        {"rollback fails too", {ОперацияВВ::Запись, 1, true, ВидСбоя::Ошибка, EIO}, false},
    };
    for (const Случай& с : случаи) {
        SCOPED_TRACE(с.Описание);
        Сохранение сохранение;
        const auto хранилище = сохранение.Хранилище();
        ASSERT_TRUE(хранилище.Сделать().Копия);
        ЗаписатьФайл(сохранение.файл, СобратьФайл(Вещи(5)).Байты);
        const auto правленые = сохранение.Байты();
        const auto было = Содержимое(хранилище.Каталог());
        auto план = std::make_shared<ПланСбоев>();
        план->Взвести(с.СбойЗаписи);
        ХодВосстановления ход;
        ход.Открытие = ОткрытиеСоСбоями(план);
        const ИтогКопий итог = хранилище.Восстановить("", false, ход);
        EXPECT_EQ(итог.Итог, Исход::ОшибкаФайла);
        const std::string текст = Текст(итог);
        EXPECT_NE(текст.find("Не удалось восстановить файл"), std::string::npos) << текст;
        EXPECT_EQ(текст.find("возвращен к прежнему виду") != std::string::npos, с.Возвращен) << текст;
        if (с.Возвращен) {
            // The file is as it was, and so is the store: its copy went with the restore.
            EXPECT_EQ(сохранение.Байты(), правленые);
            EXPECT_EQ(Содержимое(хранилище.Каталог()), было) << текст;
        } else {
            // The copy of the state before is kept, and named.
            const auto копии = хранилище.Список();
            ASSERT_EQ(копии.size(), 2u);
            EXPECT_NE(текст.find(СтрокаПути(копии.front().Путь)), std::string::npos) << текст;
            EXPECT_EQ(ПрочестьВесьФайл(СтрокаПути(копии.front().Путь)), правленые);
        }
    }
}

// ---- The store's name and owner ----------------------------------------------------------------------

TEST(ХранилищеКопий, ХешSha256) {
    EXPECT_EQ(Sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256(std::string(1000, 'a')).substr(0, 16), "41edece42d63e8d9");
}

TEST(ХранилищеКопий, ИмяВлезаетВ255Байт) {
    struct Случай {
        std::string Имя;
        std::size_t Читаемая;  // bytes of the name kept
    };
    const std::string кириллица127 = [] {
        std::string т;
        for (int i = 0; i < 127; ++i) т += "ж";
        return т;
    }();
    const Случай случаи[] = {
        {"save1", 5},
        {кириллица127 + "x", 200},  // 255 bytes: cut to 100 letters
        {"x" + кириллица127, 199},  // cut before a letter that would be split
        {std::string(255, 'a'), 200},
    };
    for (const Случай& с : случаи) {
        const std::string имя = ИмяХранилища(ПутьИзUtf8("/home/me/" + с.Имя));
        EXPECT_LE(имя.size(), 255u);
        EXPECT_EQ(имя.size(), с.Читаемая + 1 + 32) << имя;
        EXPECT_EQ(имя.substr(0, с.Читаемая), с.Имя.substr(0, с.Читаемая));
        EXPECT_EQ(имя.substr(с.Читаемая + 1), Sha256("/home/me/" + с.Имя).substr(0, 32));
    }
    // A control character in the folder's name would leave every path of the store unprintable on a
    // line as it is.
    EXPECT_EQ(ИмяХранилища(ПутьИзUtf8("/home/me/a\nb\tc\x7f\xc2\x85ж")),
              "a_b_c__ж-" + Sha256("/home/me/a\nb\tc\x7f\xc2\x85ж").substr(0, 32));
}

// Two save folders of the same name whose hashes meet share one store folder: the second is refused,
// and nothing of the first is listed, copied over or restored for it.
TEST(ХранилищеКопий, ЧужоеХранилищеОтказывается) {
    const ХешПути одинаковый = [](std::string_view) { return std::string(32, '0'); };
    Сохранение первое;
    ВременнаяПапка другой;
    const fs::path папка = другой.Путь() / первое.папка.Путь().filename();
    fs::create_directory(папка);
    const auto байтыВторого = СобратьФайл(Вещи(3)).Байты;
    ЗаписатьФайл(папка / "items.000", байтыВторого);

    const auto хранилище = первое.Хранилище(одинаковый);
    ASSERT_TRUE(хранилище.Сделать().Копия);
    ИтогКопий отказ;
    const auto второе = ХранилищеКопий::Для(папка / "items.000", отказ, одинаковый);
    ASSERT_FALSE(второе);
    EXPECT_EQ(отказ.Итог, Исход::ОшибкаФайла);
    EXPECT_NE(Текст(отказ).find("принадлежит другой папке"), std::string::npos) << Текст(отказ);
    EXPECT_NE(Текст(отказ).find(СтрокаПути(fs::canonical(первое.папка.Путь()))), std::string::npos)
        << Текст(отказ);
    EXPECT_EQ(ПрочестьВесьФайл(СтрокаПути(папка / "items.000")), байтыВторого);
    // The real hash keeps them apart.
    EXPECT_TRUE(ХранилищеКопий::Для(папка / "items.000", отказ));
}

// ---- Pruning keeps the chosen backup, however it was named ---------------------------------------------

TEST(ХранилищеКопий, ВыбраннаяКопияНеУдаляетсяПриЧистке) {
    Сохранение сохранение;
    const auto хранилище = сохранение.Хранилище();
    for (std::uint32_t i = 0; i < ХранилищеКопий::Хранить; ++i) {
        ЗаписатьФайл(сохранение.файл, СобратьФайл(Вещи(100 + i)).Байты);
        ASSERT_TRUE(хранилище.Сделать().Новая);
    }
    const auto старейшая = хранилище.Список().back().Путь;
    const auto байтыСтарейшей = ПрочестьВесьФайл(СтрокаПути(старейшая));
    ЗаписатьФайл(сохранение.файл, СобратьФайл(Вещи(999)).Байты);

    // "./NAME" from inside the store: another text for the same file.
    const fs::path прежняяПапка = fs::current_path();
    fs::current_path(хранилище.Каталог());
    const ИтогКопий итог = хранилище.Восстановить(СтрокаПути(fs::path(".") / старейшая.filename()), false);
    fs::current_path(прежняяПапка);
    EXPECT_EQ(итог.Итог, Исход::Готово) << Текст(итог);
    EXPECT_EQ(сохранение.Байты(), байтыСтарейшей);
    // Kept, and renamed to the newest but the copy made before it, whatever text named it.
    const auto копии = хранилище.Список();
    ASSERT_EQ(копии.size(), ХранилищеКопий::Хранить + 1);
    EXPECT_EQ(ПрочестьВесьФайл(СтрокаПути(копии[1].Путь)), байтыСтарейшей);
    EXPECT_FALSE(fs::exists(старейшая));
}

// A full store and a new state in the save: the restore's copy of it pushes out no older state, each
// of which stays restorable byte for byte, and the next backup prunes.
TEST(ХранилищеКопий, ВосстановлениеНичегоНеУдаляет) {
    Сохранение сохранение;
    const auto хранилище = сохранение.Хранилище();
    std::vector<std::vector<std::uint8_t>> состояния;
    for (std::uint32_t i = 0; i < ХранилищеКопий::Хранить; ++i) {
        состояния.push_back(СобратьФайл(Вещи(100 + i)).Байты);
        ЗаписатьФайл(сохранение.файл, состояния.back());
        ASSERT_TRUE(хранилище.Сделать().Новая);
    }
    ЗаписатьФайл(сохранение.файл, СобратьФайл(Вещи(999)).Байты);
    const auto старейшая = хранилище.Список().back().Путь;
    EXPECT_EQ(хранилище.Восстановить("", false).Итог, Исход::Готово);
    EXPECT_EQ(хранилище.Список().size(), ХранилищеКопий::Хранить + 1);
    ASSERT_TRUE(fs::exists(старейшая));
    EXPECT_EQ(хранилище.Восстановить(СтрокаПути(старейшая), false).Итог, Исход::Готово);
    EXPECT_EQ(сохранение.Байты(), состояния.front());
    // The next backup of a new state brings the store back to its limit.
    ЗаписатьФайл(сохранение.файл, СобратьФайл(Вещи(1000)).Байты);
    EXPECT_TRUE(хранилище.Сделать().Новая);
    EXPECT_EQ(хранилище.Список().size(), ХранилищеКопий::Хранить);
}

// ---- One copy per state: undo and redo never push the first state out ------------------------------

// The armour value of a file of `Вещи` (each state of these tests differs only there).
std::uint32_t ДоспехФайла(const std::vector<std::uint8_t>& байты) {
    for (std::uint32_t доспех = 0; доспех < 1000; ++доспех)
        if (СобратьФайл(Вещи(доспех)).Байты == байты) return доспех;
    return 0xFFFFFFFF;
}

std::set<std::uint32_t> Состояния(const ХранилищеКопий& хранилище) {
    std::set<std::uint32_t> итог;
    for (const auto& к : хранилище.Список()) итог.insert(ДоспехФайла(ПрочестьВесьФайл(СтрокаПути(к.Путь))));
    return итог;
}

struct СлучайСостояний {
    const char* Описание;
    // Steps, one word each: "eN" the player's edit to armour N, "b" a backup, "r" a restore of the
    // newest, "rN" a restore of the backup holding armour N.
    std::string Шаги;
    std::set<std::uint32_t> Хранятся;  // the states the store holds at the end
    std::uint32_t Файл;                // the file's armour at the end
};

void PrintTo(const СлучайСостояний& с, std::ostream* поток) { *поток << с.Описание; }

std::string ПовторитьШаги(const std::string& шаги, int раз) {
    std::string итог;
    for (int i = 0; i < раз; ++i) итог += шаги;
    return итог;
}

std::string ДвадцатьСостояний() {
    std::string итог;
    for (int i = 10; i < 30; ++i) итог += "e" + std::to_string(i) + " b ";
    return итог;
}

std::set<std::uint32_t> От10До29(std::initializer_list<std::uint32_t> ещё) {
    std::set<std::uint32_t> итог(ещё);
    for (std::uint32_t i = 10; i < 30; ++i) итог.insert(i);
    return итог;
}

std::set<std::uint32_t> Без(std::set<std::uint32_t> состояния, std::uint32_t какое) {
    состояния.erase(какое);
    return состояния;
}

class ОдноСостояние : public ::testing::TestWithParam<СлучайСостояний> {};

TEST_P(ОдноСостояние, ХранитсяОдинРаз) {
    const СлучайСостояний& с = GetParam();
    Сохранение сохранение;  // armour 1
    const auto хранилище = сохранение.Хранилище();
    std::istringstream шаги(с.Шаги);
    for (std::string шаг; шаги >> шаг;) {
        SCOPED_TRACE(шаг);
        if (шаг[0] == 'e') {
            ЗаписатьФайл(сохранение.файл,
                         СобратьФайл(Вещи(static_cast<std::uint32_t>(std::stoul(шаг.substr(1))))).Байты);
        } else if (шаг == "b") {
            const ИтогКопий итог = хранилище.Сделать();
            ASSERT_TRUE(итог.Копия) << Текст(итог);
        } else {
            std::string имя;
            if (шаг.size() > 1) {
                const auto доспех = static_cast<std::uint32_t>(std::stoul(шаг.substr(1)));
                for (const auto& к : хранилище.Список())
                    if (ДоспехФайла(ПрочестьВесьФайл(СтрокаПути(к.Путь))) == доспех)
                        имя = СтрокаПути(к.Путь.filename());
                ASSERT_FALSE(имя.empty()) << "no backup holds armour " << доспех;
            }
            const ИтогКопий итог = хранилище.Восстановить(имя, false);
            ASSERT_EQ(итог.Итог, Исход::Готово) << Текст(итог);
        }
        ASSERT_EQ(хранилище.Список().size(), Состояния(хранилище).size()) << "one copy per state";
    }
    EXPECT_EQ(Состояния(хранилище), с.Хранятся);
    EXPECT_EQ(ДоспехФайла(сохранение.Байты()), с.Файл);
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, ОдноСостояние,
    ::testing::Values(
        // set --backup twice, then restore 19 times: every restore after the first toggles between
        // the two last states, and the state before the first edit stays.
        СлучайСостояний{"two edits then nineteen restores", "b e2 b e3 " + ПовторитьШаги("r ", 19), {1, 2, 3}, 2},
        СлучайСостояний{"undo and redo by name", "b e2 b e3 " + ПовторитьШаги("r2 r3 ", 15), {1, 2, 3}, 3},
        СлучайСостояний{"a state backed up again", "b e2 b e1 b e2 b", {1, 2}, 2},
        // Twenty states fill the store; undo and redo among them add none, so none goes.
        СлучайСостояний{"a full store and undo redo", ДвадцатьСостояний() + ПовторитьШаги("r10 r29 ", 12),
                        От10До29({}), 29},
        // A new state beyond the limit pushes out the oldest state, not the state just restored.
        СлучайСостояний{"a full store then a new state", ДвадцатьСостояний() + "r10 e50 b",
                        Без(От10До29({50}), 11), 50}),
    ИмяПоПечати<СлучайСостояний>);

// ---- Checksums: a backup is restored only as it was made --------------------------------------------

struct СлучайПорчи {
    const char* Описание;
    // Spoils the newest backup of `хранилище` (or brings a file in); returns the name to restore.
    std::function<std::string(const ХранилищеКопий& хранилище, const fs::path& новейшая)> Испортить;
    bool Силой;
    Исход Ожидается;
    const char* Причина;
};

void PrintTo(const СлучайПорчи& с, std::ostream* поток) { *поток << с.Описание; }

class ИспорченнаяКопия : public ::testing::TestWithParam<СлучайПорчи> {};

TEST_P(ИспорченнаяКопия, НеВосстанавливается) {
    const СлучайПорчи& с = GetParam();
    Сохранение сохранение;
    const auto хранилище = сохранение.Хранилище();
    ASSERT_TRUE(хранилище.Сделать().Копия);
    ЗаписатьФайл(сохранение.файл, СобратьФайл(Вещи(5)).Байты);
    const auto правленые = сохранение.Байты();
    const fs::path новейшая = хранилище.Список().at(0).Путь;
    const std::string имя = с.Испортить(хранилище, новейшая);
    const std::size_t копий = хранилище.Список().size();

    const ИтогКопий итог = хранилище.Восстановить(имя, с.Силой);
    EXPECT_EQ(итог.Итог, с.Ожидается) << Текст(итог);
    if (с.Ожидается == Исход::Готово) return;
    EXPECT_NE(Текст(итог).find(с.Причина), std::string::npos) << Текст(итог);
    EXPECT_NE(Текст(итог).find("Ничего не записано"), std::string::npos) << Текст(итог);
    EXPECT_EQ(сохранение.Байты(), правленые);
    EXPECT_EQ(хранилище.Список().size(), копий) << "a refused restore copies nothing";
    // `backups --check` lists it, and finds the same.
    int найдено = 0;
    for (const auto& к : хранилище.Список())
        if (к.Путь.filename() == ПутьИзUtf8(имя).filename()) {
            ++найдено;
            const ИтогКопий проверка = хранилище.ПроверитьКопию(к);
            EXPECT_EQ(проверка.Итог, Исход::Поврежден) << Текст(проверка);
            EXPECT_NE(Текст(проверка).find(с.Причина), std::string::npos) << Текст(проверка);
        }
    EXPECT_EQ(найдено, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, ИспорченнаяКопия,
    ::testing::Values(СлучайПорчи{"zeroed",
                                  [](const ХранилищеКопий&, const fs::path& п) {
                                      ЗаписатьФайл(п, std::vector<std::uint8_t>(fs::file_size(п), 0));
                                      return ИмяФайла(п);
                                  },
                                  false, Исход::Поврежден, "повреждена"},
                      // Still an item file, so only the checksum sees it.
                      СлучайПорчи{"one value changed",
                                  [](const ХранилищеКопий&, const fs::path& п) {
                                      ЗаписатьФайл(п, СобратьФайл(Вещи(2)).Байты);
                                      return ИмяФайла(п);
                                  },
                                  false, Исход::Поврежден, "контрольная сумма"},
                      СлучайПорчи{"one byte longer",
                                  [](const ХранилищеКопий&, const fs::path& п) {
                                      auto байты = ПрочестьВесьФайл(СтрокаПути(п));
                                      байты.push_back(0);
                                      ЗаписатьФайл(п, байты);
                                      return ИмяФайла(п);
                                  },
                                  false, Исход::Поврежден, "контрольная сумма"},
                      СлучайПорчи{"a folder in its place",
                                  [](const ХранилищеКопий&, const fs::path& п) {
                                      fs::remove(п);
                                      fs::create_directory(п);
                                      return ИмяФайла(п);
                                  },
                                  false, Исход::Поврежден, "не обычный файл"},
                      СлучайПорчи{"zeroed and named by its path",
                                  [](const ХранилищеКопий&, const fs::path& п) {
                                      ЗаписатьФайл(п, std::vector<std::uint8_t>(fs::file_size(п), 0));
                                      return СтрокаПути(п);
                                  },
                                  false, Исход::Поврежден, "повреждена"},
                      // Another file put in under a backup's name: not the bytes the name gives.
                      СлучайПорчи{"another file under a backup's name",
                                  [](const ХранилищеКопий& х, const fs::path& п) {
                                      const fs::path чужая =
                                          х.Каталог() / ("items.000.0000000099" + ИмяФайла(п).substr(20));
                                      ЗаписатьФайл(чужая, СобратьФайл(Вещи(4)).Байты);
                                      return ИмяФайла(чужая);
                                  },
                                  false, Исход::Поврежден, "контрольная сумма"},
                      СлучайПорчи{"moved in and forced",
                                  [](const ХранилищеКопий& х, const fs::path&) {
                                      const fs::path чужая = х.Каталог() / "items.000.20200101T000000.000000Z";
                                      ЗаписатьФайл(чужая, СобратьФайл(Вещи(4)).Байты);
                                      return ИмяФайла(чужая);
                                  },
                                  true, Исход::Готово, ""},
                      СлучайПорчи{"zeroed and forced",
                                  [](const ХранилищеКопий&, const fs::path& п) {
                                      ЗаписатьФайл(п, std::vector<std::uint8_t>(fs::file_size(п), 0));
                                      return ИмяФайла(п);
                                  },
                                  true, Исход::Поврежден, "повреждена"}),
    ИмяПоПечати<СлучайПорчи>);

// ---- The store's sequence, not the clock, tells the newest -----------------------------------------

struct СлучайЧасов {
    const char* Описание;
    std::vector<int> Минуты;  // the clock at each backup (each of another state), in minutes
};

void PrintTo(const СлучайЧасов& с, std::ostream* поток) { *поток << с.Описание; }

class ЧасыНазад : public ::testing::TestWithParam<СлучайЧасов> {};

TEST_P(ЧасыНазад, НовейшаяПоследняяСделанная) {
    const СлучайЧасов& с = GetParam();
    Сохранение сохранение;
    auto хранилище = сохранение.Хранилище();
    const auto начало = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50));
    std::chrono::system_clock::time_point сейчас = начало;
    хранилище.Часы = [&] { return сейчас; };
    std::uint32_t последняя = 0;
    for (std::size_t i = 0; i < с.Минуты.size(); ++i) {
        последняя = static_cast<std::uint32_t>(100 + i);
        ЗаписатьФайл(сохранение.файл, СобратьФайл(Вещи(последняя)).Байты);
        сейчас = начало + std::chrono::minutes(с.Минуты[i]);
        ASSERT_TRUE(хранилище.Сделать().Новая);
    }
    const auto копии = хранилище.Список();
    ASSERT_EQ(копии.size(), std::min(с.Минуты.size(), ХранилищеКопий::Хранить));
    EXPECT_EQ(ДоспехФайла(ПрочестьВесьФайл(СтрокаПути(копии.front().Путь))), последняя)
        << "the newest is the last made";
    for (std::size_t i = 0; i < копии.size(); ++i)
        EXPECT_EQ(ДоспехФайла(ПрочестьВесьФайл(СтрокаПути(копии[i].Путь))), последняя - i)
            << "pruned by the sequence";

    // Restore the newest over another state: the last made comes back, and restoring again matches.
    ЗаписатьФайл(сохранение.файл, СобратьФайл(Вещи(7)).Байты);
    сейчас -= std::chrono::hours(5);
    const ИтогКопий итог = хранилище.Восстановить(ИмяФайла(копии.front().Путь), false);
    ASSERT_EQ(итог.Итог, Исход::Готово) << Текст(итог);
    EXPECT_EQ(ДоспехФайла(сохранение.Байты()), последняя);
    // The undo copy made with the clock further back is now the newest.
    EXPECT_EQ(ДоспехФайла(ПрочестьВесьФайл(СтрокаПути(хранилище.Список().front().Путь))), 7u);
    EXPECT_EQ(хранилище.Восстановить("", false).Итог, Исход::Готово);
    EXPECT_EQ(ДоспехФайла(сохранение.Байты()), 7u) << "restore of the newest undoes the restore";
}

std::vector<int> Назад(int сколько) {
    std::vector<int> итог;
    for (int i = 0; i < сколько; ++i) итог.push_back(-i);
    return итог;
}

INSTANTIATE_TEST_SUITE_P(Случаи, ЧасыНазад,
                         ::testing::Values(СлучайЧасов{"an hour back between two", {0, -60}},
                                           СлучайЧасов{"the clock stands still", {0, 0, 0}},
                                           СлучайЧасов{"back a day then on", {0, -1440, -1439}},
                                           СлучайЧасов{"back at every backup past the limit", Назад(23)}),
                         ИмяПоПечати<СлучайЧасов>);

// ---- A store made before backups carried checksums --------------------------------------------------

TEST(ХранилищеКопий, СтароеХранилищеЧитаетсяИПолучаетСуммы) {
    Сохранение сохранение;
    const auto хранилище = сохранение.Хранилище();
    // As the earlier version left a store: the folder record and backups named by time, nothing else.
    fs::create_directories(хранилище.Каталог());
    {
        std::ofstream(хранилище.Каталог() / "folder", std::ios::binary)
            << СтрокаПути(fs::canonical(сохранение.папка.Путь())) << "\n";
    }
    ЗаписатьФайл(хранилище.Каталог() / "items.000.20260101T000000.000000Z", СобратьФайл(Вещи(11)).Байты);
    ЗаписатьФайл(хранилище.Каталог() / "items.000.20260102T000000.000000Z", СобратьФайл(Вещи(12)).Байты);
    ЗаписатьФайл(хранилище.Каталог() / "items.000.20260103T000000.000000Z",
                 std::vector<std::uint8_t>(СобратьФайл(Вещи(13)).Байты.size(), 0));
    ЗаписатьФайл(хранилище.Каталог() / ".items.000.20260104T000000.000000Z.tmp", СобратьФайл(Вещи(14)).Байты);
    ЗаписатьФайл(хранилище.Каталог() / "folder.tmp", {'x'});

    // Read as they are: nothing is written by a listing.
    const auto копии = хранилище.Список();
    ASSERT_EQ(копии.size(), 3u);
    EXPECT_EQ(ИмяФайла(копии[0].Путь), "items.000.20260103T000000.000000Z") << "in the order of the names";
    EXPECT_EQ(ИмяФайла(копии[2].Путь), "items.000.20260101T000000.000000Z");
    const auto двенадцать = СобратьФайл(Вещи(12)).Байты;
    const std::string хеш12 =
        Sha256(std::string_view(reinterpret_cast<const char*>(двенадцать.data()), двенадцать.size()));
    EXPECT_EQ(копии[1].Хеш, хеш12);
    EXPECT_TRUE(fs::exists(хранилище.Каталог() / "folder.tmp"));

    // The zeroed one got the checksum of its zeros, yet is no item file: refused as damaged.
    const ИтогКопий нули = хранилище.Восстановить("", false);
    EXPECT_EQ(нули.Итог, Исход::Поврежден) << Текст(нули);
    EXPECT_NE(Текст(нули).find("не файл вещей"), std::string::npos) << Текст(нули);

    // The first command that writes the store names them anew, in the same order, with their checksums,
    // and removes what killed commands left.
    const auto названы = хранилище.Список();
    ASSERT_EQ(названы.size(), 3u);
    EXPECT_EQ(ИмяФайла(названы[1].Путь), "items.000.0000000002.20260102T000000.000000Z." + хеш12);
    EXPECT_EQ(ИмяФайла(названы[0].Путь).substr(0, 44), "items.000.0000000003.20260103T000000.000000Z");
    EXPECT_FALSE(fs::exists(хранилище.Каталог() / ".items.000.20260104T000000.000000Z.tmp"))
        << "a killed backup's file is removed";
    EXPECT_FALSE(fs::exists(хранилище.Каталог() / "folder.tmp"));

    // The name 1.0.0 printed still names its backup.
    const ИтогКопий итог = хранилище.Восстановить("items.000.20260101T000000.000000Z", false);
    ASSERT_EQ(итог.Итог, Исход::Готово) << Текст(итог);
    EXPECT_EQ(ДоспехФайла(сохранение.Байты()), 11u);
    EXPECT_EQ(хранилище.Список().size(), 4u) << "the file restored over was copied";
}

// ---- The lock and the names of temporary files ------------------------------------------------------

TEST(ХранилищеКопий, ЗанятоеХранилищеЖдетИОтказывает) {
    Сохранение сохранение;
    auto хранилище = сохранение.Хранилище();
    ASSERT_TRUE(хранилище.Сделать().Копия);
    ЗаписатьФайл(сохранение.файл, СобратьФайл(Вещи(5)).Байты);
    хранилище.Ждать = std::chrono::milliseconds(200);

    bool занято = false;
    ОшибкаВВ ошибка;
    auto замок = Запереть(хранилище.Каталог() / "lock", std::chrono::milliseconds(0), занято, ошибка);
    ASSERT_TRUE(замок) << ПричинаСловами(ошибка);
    const auto правленые = сохранение.Байты();
    const struct {
        const char* Описание;
        std::function<ИтогКопий()> Действие;
    } действия[] = {
        {"backup", [&] { return хранилище.Сделать(); }},
        {"restore", [&] { return хранилище.Восстановить("", false); }},
    };
    for (const auto& д : действия) {
        SCOPED_TRACE(д.Описание);
        const auto начало = std::chrono::steady_clock::now();
        const ИтогКопий итог = д.Действие();
        EXPECT_GE(std::chrono::steady_clock::now() - начало, std::chrono::milliseconds(200)) << "it waited";
        EXPECT_EQ(итог.Итог, Исход::ОшибкаФайла);
        EXPECT_NE(Текст(итог).find("занят другой командой"), std::string::npos) << Текст(итог);
        EXPECT_EQ(сохранение.Байты(), правленые);
    }
    // A listing takes no lock: it does not wait for the holder.
    std::vector<РезервнаяКопия> копии;
    const auto начало = std::chrono::steady_clock::now();
    EXPECT_EQ(хранилище.Перечислить(копии).Итог, Исход::Готово);
    EXPECT_LT(std::chrono::steady_clock::now() - начало, std::chrono::milliseconds(200));
    EXPECT_EQ(копии.size(), 1u);
    замок.reset();
    EXPECT_TRUE(хранилище.Сделать().Новая) << "free once the holder lets go";
}

TEST(ХранилищеКопий, ВременныеИменаРазныеИОставшиесяУбираются) {
    std::set<std::string> метки;
    for (int i = 0; i < 100; ++i) метки.insert(МеткаПроцесса());
    EXPECT_EQ(метки.size(), 100u);

    Сохранение сохранение;
    const auto хранилище = сохранение.Хранилище();
    ASSERT_TRUE(хранилище.Сделать().Копия);
    const std::vector<std::string> оставшиеся = {".items.000.20260101T000000.000000Z.123-456.tmp",
                                                 "folder.123-456.tmp", "catalog.99-1.tmp"};
    const std::vector<std::string> чужие = {"notes.tmp", "items.000.tmp"};
    for (const auto& имя : оставшиеся) ЗаписатьФайл(хранилище.Каталог() / имя, {'x'});
    for (const auto& имя : чужие) ЗаписатьФайл(хранилище.Каталог() / имя, {'x'});
    ЗаписатьФайл(сохранение.файл, СобратьФайл(Вещи(5)).Байты);
    ASSERT_TRUE(хранилище.Сделать().Новая);
    for (const auto& имя : оставшиеся) EXPECT_FALSE(fs::exists(хранилище.Каталог() / имя)) << имя;
    for (const auto& имя : чужие) EXPECT_TRUE(fs::exists(хранилище.Каталог() / имя)) << имя;
}

// A write that fails halfway is rolled back from the copy made just before; when that fails too,
// the answer says so.
TEST(ХранилищеКопий, ПереписатьОтличияОткатываетНеудачнуюЗапись) {
    struct Случай {
        const char* Описание;
        Сбой СбойЗаписи;
        bool Возвращен;
    };
    const Случай случаи[] = {
        {"second chunk fails", {ОперацияВВ::Запись, 2, false, ВидСбоя::Короткая, ENOSPC}, true},
        {"flush fails", {ОперацияВВ::Сброс, 1, false, ВидСбоя::Ошибка, EIO}, true},
        {"rollback fails too", {ОперацияВВ::Запись, 2, true, ВидСбоя::Ошибка, EIO}, false},
    };
    const std::size_t размер = 3 * (1 << 20) + 17;
    for (const auto& с : случаи) {
        std::vector<std::uint8_t> прежние(размер), новые(размер);
        for (std::size_t i = 0; i < размер; ++i) {
            прежние[i] = static_cast<std::uint8_t>(i * 7);
            новые[i] = static_cast<std::uint8_t>(i * 13 + 1);
        }
        БайтыВПамяти копия(новые), прежняя(прежние);
        auto план = std::make_shared<ПланСбоев>();
        auto внутри = std::make_unique<БайтыВПамяти>(прежние);
        auto* байты = внутри.get();
        СбойныйИсточник файл(std::move(внутри), план);
        план->Взвести(с.СбойЗаписи);
        const auto итог = ПереписатьОтличия(копия, файл, прежняя, static_cast<std::int64_t>(размер));
        EXPECT_TRUE(итог.Ошибка) << с.Описание;
        EXPECT_EQ(итог.Возвращен, с.Возвращен) << с.Описание;
        if (с.Возвращен) {
            EXPECT_EQ(байты->Байты, прежние) << с.Описание;
        }
    }
    std::vector<std::uint8_t> данные(100, 5);
    БайтыВПамяти копия(данные), файл(std::vector<std::uint8_t>(100, 0)),
        прежняя(std::vector<std::uint8_t>(100, 0));
    EXPECT_FALSE(ПереписатьОтличия(копия, файл, прежняя, 100).Ошибка);
    EXPECT_EQ(файл.Байты, данные);
}

// ---- The store never lies in the save folder ------------------------------------------------------

// The save folder is <корень>/game; the state folder each case names, from the same root.
struct СлучайМестаСостояния {
    const char* Имя;
    std::function<fs::path(const fs::path& корень)> Состояние;
    bool ВПапкеИгры;
};
void PrintTo(const СлучайМестаСостояния& с, std::ostream* поток) { *поток << с.Имя; }

class МестоСостояния : public ::testing::TestWithParam<СлучайМестаСостояния> {};

// The game and a cloud sync see the save folder: the backups never go there, however the state
// folder reaches it, and a name that merely begins like it is elsewhere.
TEST_P(МестоСостояния, ВПапкеИгрыНичегоНеКладется) {
    const auto& с = GetParam();
    ВременнаяПапка корень;
    const fs::path игра = корень.Путь() / "game";
    fs::create_directories(игра);
    fs::create_directories(корень.Путь() / "other");
    const auto байты = СобратьФайл(Вещи(1)).Байты;
    ЗаписатьФайл(игра / "items.000", байты);
    const fs::path состояние = с.Состояние(корень.Путь());
    ПеременнаяОкружения xdg(ПеременнаяСостояния, СтрокаПути(состояние).c_str());

    ИтогКопий отказ;
    const auto хранилище = ХранилищеКопий::Для(игра / "items.000", отказ);
    if (с.ВПапкеИгры) {
        EXPECT_FALSE(хранилище);
        EXPECT_EQ(отказ.Итог, Исход::ОшибкаФайла);
        EXPECT_NE(Текст(отказ).find("лежит в папке игры"), std::string::npos) << Текст(отказ);
    } else {
        ASSERT_TRUE(хранилище) << Текст(отказ);
        EXPECT_TRUE(хранилище->Сделать().Новая);
    }
    EXPECT_EQ(Содержимое(игра), std::set<std::string>{"items.000"});
    EXPECT_EQ(ПрочестьВесьФайл(СтрокаПути(игра / "items.000")), байты);
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, МестоСостояния,
    ::testing::Values(
        СлучайМестаСостояния{"SaveFolderItself", [](const fs::path& к) { return к / "game"; }, true},
        СлучайМестаСостояния{"BelowSaveFolder", [](const fs::path& к) { return к / "game" / "state" / "deep"; },
                             true},
        СлучайМестаСостояния{"ThroughDotDot", [](const fs::path& к) { return к / "other" / ".." / "game"; }, true},
        СлучайМестаСостояния{"OutsideSpeltThroughIt",
                             [](const fs::path& к) { return к / "game" / ".." / "other" / "state"; }, false},
#ifndef _WIN32  // links a user makes
        СлучайМестаСостояния{"ThroughLink",
                             [](const fs::path& к) {
                                 fs::create_directory_symlink(к / "game", к / "other" / "link");
                                 return к / "other" / "link" / "state";
                             },
                             true},
#endif
        СлучайМестаСостояния{"NameBeginsAsSaveFolder", [](const fs::path& к) { return к / "game-state"; }, false},
        СлучайМестаСостояния{"BesideSaveFolder", [](const fs::path& к) { return к / "other"; }, false}),
    ИмяИзСлучая{});

// ---- A store without the record of its save folder ---------------------------------------------------

struct СлучайБезЗаписиПапки {
    const char* Имя;
    // What the store holds besides its backups (none is its record of the save folder).
    std::vector<std::string> Файлы;
    bool СКопией;  // it holds a backup too
};
void PrintTo(const СлучайБезЗаписиПапки& с, std::ostream* поток) { *поток << с.Имя; }

class БезЗаписиПапки : public ::testing::TestWithParam<СлучайБезЗаписиПапки> {};

// Whose backups a store without its record holds nobody can tell: they are never listed, restored or
// pruned for this folder, and the store is not claimed. A store with no backup yet (its first
// backup killed before it wrote the record) is this folder's, and gets the record.
TEST_P(БезЗаписиПапки, СКопиямиНеБерется) {
    const auto& с = GetParam();
    Сохранение сохранение;
    const fs::path каталог = сохранение.Хранилище().Каталог();
    fs::create_directories(каталог);
    for (const auto& имя : с.Файлы) ЗаписатьФайл(каталог / имя, {'x'});
    const auto чужая = СобратьФайл(Вещи(8)).Байты;
    const fs::path копия = каталог / "items.000.20260101T000000.000000Z";
    if (с.СКопией) ЗаписатьФайл(копия, чужая);
    ЗаписатьФайл(сохранение.файл, СобратьФайл(Вещи(5)).Байты);
    const auto правленые = сохранение.Байты();
    const auto было = Содержимое(каталог);

    ИтогКопий отказ;
    const auto хранилище = ХранилищеКопий::Для(сохранение.файл, отказ);
    if (с.СКопией) {
        ASSERT_FALSE(хранилище);
        EXPECT_EQ(отказ.Итог, Исход::ОшибкаФайла);
        EXPECT_NE(Текст(отказ).find("не записано, какой папке он принадлежит"), std::string::npos) << Текст(отказ);
        EXPECT_NE(Текст(отказ).find(СтрокаПути(каталог)), std::string::npos) << Текст(отказ);
        EXPECT_EQ(Содержимое(каталог), было);
        EXPECT_EQ(ПрочестьВесьФайл(СтрокаПути(копия)), чужая);
        EXPECT_EQ(сохранение.Байты(), правленые);
        return;
    }
    ASSERT_TRUE(хранилище) << Текст(отказ);
    const ИтогКопий итог = хранилище->Сделать();
    ASSERT_TRUE(итог.Новая) << Текст(итог);
    std::ifstream запись(каталог / "folder", std::ios::binary);
    std::string папка;
    std::getline(запись, папка);
    EXPECT_EQ(папка, СтрокаПути(fs::canonical(сохранение.папка.Путь())));
    ASSERT_EQ(хранилище->Список().size(), 1u);
    EXPECT_EQ(ПрочестьВесьФайл(СтрокаПути(хранилище->Список().front().Путь)), правленые);
    EXPECT_FALSE(fs::exists(каталог / "folder.123-456.tmp"));
}

INSTANTIATE_TEST_SUITE_P(Случаи, БезЗаписиПапки,
                         ::testing::Values(СлучайБезЗаписиПапки{"BackupAlone", {}, true},
                                           СлучайБезЗаписиПапки{"BackupAndCatalog", {"lock", "catalog"}, true},
                                           СлучайБезЗаписиПапки{"FirstBackupKilledBeforeRecord",
                                                                {"lock", "folder.123-456.tmp"},
                                                                false}),
                         ИмяИзСлучая{});

// ---- The file changes while it is copied ---------------------------------------------------------------

struct СлучайПеремены {
    const char* Имя;
    std::function<void(const fs::path& файл)> Игра;  // what the game does to the save meanwhile
    bool Видна;                                      // the copy sees it by the file's identity, length or time
};
void PrintTo(const СлучайПеремены& с, std::ostream* поток) { *поток << с.Имя; }

class ПеременаПриКопии : public ::testing::TestWithParam<СлучайПеремены> {};

// A game that saves while the copy reads leaves no copy that is neither state: one the copy sees
// leaves no copy and no temporary file, and the next backup copies the new state; one it cannot see
// (the time put back) came after every byte was read, so the copy holds the state before, whole.
TEST_P(ПеременаПриКопии, КопияНеЗаписывается) {
    Сохранение сохранение;
    auto хранилище = сохранение.Хранилище();
    ASSERT_TRUE(хранилище.Сделать().Новая);
    ЗаписатьФайл(сохранение.файл, СобратьФайл(Вещи(5)).Байты);
    const auto копии = хранилище.Список();
    const auto было = Содержимое(хранилище.Каталог());
    const auto прежние = сохранение.Байты();

    bool сыграно = false;
    хранилище.ПриКопии = [&] {
        if (!сыграно) GetParam().Игра(сохранение.файл);
        сыграно = true;
    };
    const ИтогКопий итог = хранилище.Сделать();
    хранилище.ПриКопии = {};
    ASSERT_TRUE(сыграно);
    // A change the copy cannot see by its time may still show in another of the file's marks (as on
    // Windows): either way no copy is torn.
    if (GetParam().Видна || !итог.Новая) {
        EXPECT_EQ(итог.Итог, Исход::ОшибкаФайла);
        EXPECT_NE(Текст(итог).find("изменился, пока с него делалась копия"), std::string::npos) << Текст(итог);
        EXPECT_FALSE(итог.Новая);
        EXPECT_FALSE(итог.Копия);
        EXPECT_EQ(Содержимое(хранилище.Каталог()), было) << "no copy, no temporary file";
        ASSERT_EQ(хранилище.Список().size(), копии.size());
        EXPECT_EQ(хранилище.Список().front().Путь, копии.front().Путь);
    } else {
        ASSERT_TRUE(итог.Новая) << Текст(итог);
        EXPECT_EQ(ПрочестьВесьФайл(СтрокаПути(итог.Копия->Путь)), прежние);
        EXPECT_EQ(хранилище.ПроверитьКопию(*итог.Копия).Итог, Исход::Готово);
    }

    const auto сейчас = сохранение.Байты();
    const ИтогКопий снова = хранилище.Сделать();
    ASSERT_TRUE(снова.Новая) << Текст(снова);
    EXPECT_EQ(ПрочестьВесьФайл(СтрокаПути(снова.Копия->Путь)), сейчас);
    EXPECT_EQ(хранилище.ПроверитьКопию(*снова.Копия).Итог, Исход::Готово);
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, ПеременаПриКопии,
    ::testing::Values(
        СлучайПеремены{"Rewritten", [](const fs::path& ф) { ПереписатьНаМесте(ф, false); }, true},
        СлучайПеремены{"RewrittenTimePutBack", [](const fs::path& ф) { ПереписатьНаМесте(ф, true); }, false},
        СлучайПеремены{"Grown",
                       [](const fs::path& ф) {
                           auto байты = ПрочестьВесьФайл(СтрокаПути(ф));
                           байты.resize(байты.size() + 4096, 'x');
                           ЗаписатьФайл(ф, байты);
                       },
                       true},
        СлучайПеремены{"Shrunk", [](const fs::path& ф) { fs::resize_file(ф, fs::file_size(ф) - 1); }, true}),
    ИмяИзСлучая{});

// ---- What keeps a restore from writing ---------------------------------------------------------------

struct СлучайПомехи {
    const char* Имя;
    bool ДругаяКопия;    // another open of the save holds its lock
    bool Журнал;         // a journal of an interrupted write appears before the checks
    std::string Строка;  // the line after the file's path
};
void PrintTo(const СлучайПомехи& с, std::ostream* поток) { *поток << с.Имя; }

class ПомехаВосстановления : public ::testing::TestWithParam<СлучайПомехи> {};

// The checks the editor's write makes too, with the same words; nothing is written.
TEST_P(ПомехаВосстановления, НичегоНеЗаписано) {
    const auto& с = GetParam();
    Сохранение сохранение;
    const auto хранилище = сохранение.Хранилище();
    ASSERT_TRUE(хранилище.Сделать().Копия);
    ЗаписатьФайл(сохранение.файл, СобратьФайл(Вещи(5)).Байты);
    const auto правленые = сохранение.Байты();

    ОшибкаВВ ошибка;
    const auto другая = ФайлВещей::Открыть(СтрокаПути(сохранение.файл), ошибка);
    ASSERT_TRUE(другая) << ПричинаСловами(ошибка);
    std::optional<Замок> замок;
    if (с.ДругаяКопия) замок.emplace(*другая, false, 0);
    const fs::path журнал = ПутьЖурнала(сохранение.файл);
    ХодВосстановления ход;
    // Right after the journal of an earlier write was looked for, before the restore's own checks.
    ход.Открытие = [&](const std::string& путь, ОшибкаВВ& о) {
        if (с.Журнал) ЗаписатьФайл(журнал, {1, 2, 3});
        return std::unique_ptr<ИсточникБайтов>(ФайлВещей::Открыть(путь, о));
    };

    const ИтогКопий итог = хранилище.Восстановить("", false, ход);
    EXPECT_EQ(итог.Итог, Исход::ОшибкаФайла);
    const std::string начало = с.Журнал ? "Найден журнал прерванной записи в файл" : "Файл";
    EXPECT_EQ(Текст(итог),
              начало + "\n" + СтрокаПути(сохранение.файл) + "\n" + с.Строка + "\nНичего не записано.");
    EXPECT_EQ(сохранение.Байты(), правленые);
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, ПомехаВосстановления,
    ::testing::Values(
        СлучайПомехи{"AnotherCopyWrites", true, false,
                     "сейчас записывает другая копия программы; попробуйте еще раз, когда она закончит."},
        СлучайПомехи{"JournalStanding", false, true,
                     "Запустите команду еще раз: прежние байты вернутся по журналу."}),
    ИмяИзСлучая{});

}  // namespace
}  // namespace itemed::test
