// The backup store and the restore, in-process: a game that saves between the restore's copy and its
// write, the bytes a restore writes, a failing write, the store's name and owner, the chosen backup
// kept through pruning.

#include "common/failing_source.h"
#include "common/fake_home.h"
#include "common/item_fixture.h"
#include "edit/backup_store.h"
#include "file/utf8_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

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
        bool Откат;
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
        auto план = std::make_shared<ПланСбоев>();
        план->Взвести(с.СбойЗаписи);
        ХодВосстановления ход;
        ход.Открытие = ОткрытиеСоСбоями(план);
        const ИтогКопий итог = хранилище.Восстановить("", false, ход);
        EXPECT_EQ(итог.Итог, Исход::ОшибкаФайла);
        const std::string текст = Текст(итог);
        EXPECT_NE(текст.find("Не удалось восстановить файл"), std::string::npos) << текст;
        EXPECT_EQ(текст.find("возвращен к прежнему виду") != std::string::npos, с.Откат) << текст;
        EXPECT_NE(текст.find(СтрокаПути(хранилище.Список().front().Путь)), std::string::npos) << текст;
        if (с.Откат) {
            EXPECT_EQ(сохранение.Байты(), правленые);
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
    EXPECT_TRUE(fs::exists(старейшая));
    EXPECT_EQ(сохранение.Байты(), байтыСтарейшей);
    EXPECT_EQ(хранилище.Список().size(), ХранилищеКопий::Хранить + 1);
}

}  // namespace
}  // namespace itemed::test
