// The backup store on what only POSIX makes: a store folder its user cannot read, a folder on the
// way to a store or a backup that cannot be looked into, an old backup its user may not remove, a
// state folder in a bind mount of the save folder.

#include "common/case_names.h"
#include "common/fake_home.h"
#include "common/item_fixture.h"
#include "common/system_support.h"
#include "backup/backup_store.h"
#include "file/utf8_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace itemed::test {
namespace {

namespace fs = std::filesystem;

// A store that cannot be read says why, never that it holds no backups; every action on it alike.
TEST(ХранилищеКопий, НечитаемоеХранилищеГоворитПочему) {
    ВременнаяПапка состояние, папка;
    ПеременнаяОкружения xdg("XDG_STATE_HOME", состояние.Строка().c_str());
    const fs::path файл = ПутьИзUtf8(папка.ЗаписатьВещи(СобратьФайл({ВещьДляФайла{"Axe"}}).Байты));
    ИтогКопий отказ;
    const auto хранилище = ХранилищеКопий::Для(файл, отказ);
    ASSERT_TRUE(хранилище);
    ASSERT_TRUE(хранилище->Сделать().Новая);
    fs::permissions(хранилище->Каталог(), fs::perms::none);
    std::vector<ИтогКопий> итоги;
    {
        const БезОбходаПрав какПользователь;
        std::vector<РезервнаяКопия> копии;
        итоги.push_back(хранилище->Перечислить(копии));
        итоги.push_back(хранилище->Сделать());
        итоги.push_back(хранилище->Восстановить("", false));
    }
    fs::permissions(хранилище->Каталог(), fs::perms::owner_all);
    for (const ИтогКопий& итог : итоги) {
        const std::string текст = итог.Известить ? итог.Известить->Текст("\n") : "";
        EXPECT_EQ(итог.Итог, Исход::ОшибкаФайла) << текст;
        EXPECT_EQ(текст.find("Резервных копий нет"), std::string::npos) << текст;
        EXPECT_NE(текст.find("нет прав доступа"), std::string::npos) << текст;
        EXPECT_NE(текст.find(СтрокаПути(хранилище->Каталог())), std::string::npos) << текст;
    }
}

// A save folder with its own state folder and one backup in its store.
struct СохранениеСКопией {
    ВременнаяПапка состояние, папка, другая;
    ПеременнаяОкружения xdg{"XDG_STATE_HOME", состояние.Строка().c_str()};
    fs::path файл = ПутьИзUtf8(папка.ЗаписатьВещи(СобратьФайл({ВещьДляФайла{"Axe"}}).Байты));
    std::optional<ХранилищеКопий> хранилище = [this] {
        ИтогКопий отказ;
        return ХранилищеКопий::Для(файл, отказ);
    }();
};

struct СлучайНепроверяемого {
    const char* Имя;
    // The folder made unsearchable, and the action that then meets it.
    std::function<fs::path(СохранениеСКопией&)> Закрыть;
    std::function<ИтогКопий(const ХранилищеКопий&, const fs::path& закрытая)> Действие;
    const char* Начало;  // what the message begins with
};
void PrintTo(const СлучайНепроверяемого& с, std::ostream* os) { *os << с.Имя; }

class НепроверяемоеМесто : public ::testing::TestWithParam<СлучайНепроверяемого> {};

// A place the store cannot look into is an error with the system's reason, never "no backups" nor
// "no such backup": those would send the player looking for a mistake that is not there.
TEST_P(НепроверяемоеМесто, НазываетПричинуАНеОтсутствие) {
    const auto& с = GetParam();
    СохранениеСКопией сохранение;
    ASSERT_TRUE(сохранение.хранилище);
    ASSERT_TRUE(сохранение.хранилище->Сделать().Новая);
    const std::vector<std::uint8_t> было = ПрочестьВесьФайл(СтрокаПути(сохранение.файл));
    const fs::path закрытая = с.Закрыть(сохранение);
    fs::permissions(закрытая, fs::perms::none);
    ИтогКопий итог;
    {
        const БезОбходаПрав какПользователь;
        итог = с.Действие(*сохранение.хранилище, закрытая);
    }
    fs::permissions(закрытая, fs::perms::owner_all);
    const std::string текст = итог.Известить ? итог.Известить->Текст("\n") : "";
    EXPECT_EQ(итог.Итог, Исход::ОшибкаФайла) << текст;
    EXPECT_TRUE(текст.starts_with(с.Начало)) << текст;
    EXPECT_NE(текст.find("(нет прав доступа"), std::string::npos) << текст;
    EXPECT_EQ(текст.find("Резервных копий нет"), std::string::npos) << текст;
    EXPECT_EQ(текст.find("Нет такой резервной копии"), std::string::npos) << текст;
    EXPECT_EQ(ПрочестьВесьФайл(СтрокаПути(сохранение.файл)), было);
}

fs::path ПапкаХранилищ(СохранениеСКопией& с) { return с.хранилище->Каталог().parent_path(); }

const СлучайНепроверяемого СлучаиНепроверяемых[] = {
    {"ListWithStoresFolderClosed", ПапкаХранилищ,
     [](const ХранилищеКопий& х, const fs::path&) {
         std::vector<РезервнаяКопия> копии;
         return х.Перечислить(копии);
     },
     "Не удалось прочесть каталог резервных копий"},
    {"RestoreNewestWithStoresFolderClosed", ПапкаХранилищ,
     [](const ХранилищеКопий& х, const fs::path&) { return х.Восстановить("", false); },
     "Не удалось прочесть каталог резервных копий"},
    {"RestoreNamedCopyInClosedFolder",
     [](СохранениеСКопией& с) {
         const fs::path закрытая = с.другая.Путь() / "closed";
         fs::create_directory(закрытая);
         fs::copy_file(с.хранилище->Список().front().Путь, закрытая / "items.000");
         return закрытая;
     },
     [](const ХранилищеКопий& х, const fs::path& закрытая) {
         return х.Восстановить(СтрокаПути(закрытая / "items.000"), true);
     },
     "Не удалось проверить, есть ли резервная копия"},
};
INSTANTIATE_TEST_SUITE_P(Места, НепроверяемоеМесто, ::testing::ValuesIn(СлучаиНепроверяемых), ИмяИзСлучая{});

// An old backup the pruning may not remove (a sticky store folder of another owner, as a shared
// state folder can be) is named with the reason; the new backup is made all the same, so the
// outcome stays done, with a warning. The old one stays a backup, listed, until a backup can remove it.
TEST(ХранилищеКопий, НеУдаленнаяСтараяКопияНазванаВПредупреждении) {
    СохранениеСКопией сохранение;
    ASSERT_TRUE(сохранение.хранилище);
    const ХранилищеКопий& хранилище = *сохранение.хранилище;
    for (std::uint32_t i = 0; i < ХранилищеКопий::Хранить; ++i) {
        ВещьДляФайла вещь{"Axe"};
        вещь.С(Ряд::Доспех, 100 + i);
        ЗаписатьФайл(сохранение.файл, СобратьФайл({вещь}).Байты);
        ASSERT_TRUE(хранилище.Сделать().Новая);
    }
    const fs::path старейшая = хранилище.Список().back().Путь;
    // Only the owner of the file or of its folder may remove it from a sticky folder.
    constexpr uid_t чужой = 54321;
    if (::chown(СтрокаПути(старейшая).c_str(), чужой, чужой) != 0 && errno == EPERM)
        GTEST_SKIP() << "only root gives a file another owner";
    ASSERT_EQ(::chown(СтрокаПути(хранилище.Каталог()).c_str(), чужой, чужой), 0) << std::strerror(errno);
    fs::permissions(хранилище.Каталог(), fs::perms::all | fs::perms::sticky_bit);
    ЗаписатьФайл(сохранение.файл, СобратьФайл({ВещьДляФайла{"Bow"}}).Байты);
    ИтогКопий итог;
    {
        const БезОбходаПрав какПользователь;
        итог = хранилище.Сделать();
    }
    const std::string текст = итог.Известить ? итог.Известить->Текст("\n") : "";
    EXPECT_EQ(итог.Итог, Исход::Готово) << текст;
    EXPECT_TRUE(итог.Новая);
    ASSERT_TRUE(итог.Известить);
    EXPECT_EQ(итог.Известить->Значок, Значок::Предупреждение);
    EXPECT_NE(текст.find("Резервная копия сделана, но старые копии сверх 20 последних удалены не все"),
              std::string::npos)
        << текст;
    EXPECT_NE(текст.find("\n" + СтрокаПути(старейшая) + "\n(операция не разрешена"), std::string::npos) << текст;
    EXPECT_TRUE(fs::exists(старейшая));
    EXPECT_TRUE(итог.Удалены.empty());
    const auto копии = хранилище.Список();
    EXPECT_EQ(копии.size(), ХранилищеКопий::Хранить + 1);
    EXPECT_EQ(копии.back().Путь, старейшая);
    EXPECT_EQ(хранилище.ПроверитьКопию(копии.back()).Итог, Исход::Готово);
}

// A store whose record of its save folder cannot be read is refused with the reason: taken for a
// store that records no folder, it would be claimed by this one and its record written over.
TEST(ХранилищеКопий, НечитаемаяЗаписьПапкиНеПереписывается) {
    СохранениеСКопией сохранение;
    ASSERT_TRUE(сохранение.хранилище);
    const fs::path каталог = сохранение.хранилище->Каталог();
    fs::create_directories(каталог);
    const fs::path запись = каталог / "folder";
    ЗаписатьФайл(запись, {'/', 'x', '\n'});
    fs::permissions(запись, fs::perms::none);
    ИтогКопий отказ;
    std::optional<ХранилищеКопий> хранилище;
    {
        const БезОбходаПрав какПользователь;
        хранилище = ХранилищеКопий::Для(сохранение.файл, отказ);
        if (хранилище) хранилище->Сделать();
    }
    fs::permissions(запись, fs::perms::owner_read | fs::perms::owner_write);
    const std::string текст = отказ.Известить ? отказ.Известить->Текст("\n") : "";
    EXPECT_FALSE(хранилище);
    EXPECT_EQ(отказ.Итог, Исход::ОшибкаФайла) << текст;
    EXPECT_TRUE(текст.starts_with("Не удалось прочесть запись о папке игры в каталоге резервных копий\n" +
                                  СтрокаПути(запись) + "\n(нет прав доступа"))
        << текст;
    EXPECT_EQ(ПрочестьВесьФайл(СтрокаПути(запись)), (std::vector<std::uint8_t>{'/', 'x', '\n'}));
}

// A bind mount shows the save folder again under a path of its own: the store does not go there.
TEST(ХранилищеКопий, СостояниеВПривязкеПапкиИгрыОтказ) {
    ВременнаяПапка папка, точка;
    const fs::path файл = ПутьИзUtf8(папка.ЗаписатьВещи(СобратьФайл({ВещьДляФайла{"Axe"}}).Байты));
    const МонтированиеТолькоДляЧтения монтирование(папка.Путь(), точка.Путь());
    if (!монтирование.Отказ().empty()) GTEST_SKIP() << монтирование.Отказ();
    ПеременнаяОкружения xdg("XDG_STATE_HOME", СтрокаПути(точка.Путь() / "state").c_str());
    ИтогКопий отказ;
    EXPECT_FALSE(ХранилищеКопий::Для(файл, отказ));
    const std::string текст = отказ.Известить ? отказ.Известить->Текст("\n") : "";
    EXPECT_NE(текст.find("лежит в папке игры"), std::string::npos) << текст;
}

}  // namespace
}  // namespace itemed::test

namespace itemed::test {
namespace {

// ---- Readers take no lock ------------------------------------------------------------------------------

// A listing while backups rename their states to the newest, over and over: it neither waits nor
// fails, and shows every backup once, never a temporary file, a backup twice or one missing.
TEST(ХранилищеКопий, СписокВоВремяПереименованийЦел) {
    СохранениеСКопией сохранение;
    ASSERT_TRUE(сохранение.хранилище);
    const ХранилищеКопий& хранилище = *сохранение.хранилище;
    std::vector<std::vector<std::uint8_t>> состояния;
    for (std::uint32_t i = 0; i < 12; ++i) {
        ВещьДляФайла вещь{"Axe"};
        вещь.С(Ряд::Доспех, 200 + i);
        состояния.push_back(СобратьФайл({вещь}).Байты);
        ЗаписатьФайл(сохранение.файл, состояния.back());
        ASSERT_TRUE(хранилище.Сделать().Новая);
    }
    std::atomic<bool> готово{false};
    std::thread писатель([&] {
        // Each backup of a state held renames its backup to the next number.
        for (int i = 0; i < 60; ++i) {
            ЗаписатьФайл(сохранение.файл, состояния[static_cast<std::size_t>(i * 5 % 12)]);
            EXPECT_EQ(хранилище.Сделать().Итог, Исход::Готово);
        }
        готово = true;
    });
    int списков = 0;
    while (!готово || списков == 0) {
        std::vector<РезервнаяКопия> копии;
        ASSERT_EQ(хранилище.Перечислить(копии).Итог, Исход::Готово);
        std::set<std::string> хеши;
        for (const auto& к : копии) хеши.insert(к.Хеш);
        EXPECT_EQ(копии.size(), 12u);
        EXPECT_EQ(хеши.size(), 12u);
        ++списков;
    }
    писатель.join();
    EXPECT_GT(списков, 0);
}

// A store on a read-only disk is listed and checked: readers open nothing for writing. A backup
// there is refused with the reason.
TEST(ХранилищеКопий, ХранилищеТолькоДляЧтенияЧитается) {
    СохранениеСКопией сохранение;
    ASSERT_TRUE(сохранение.хранилище);
    const ХранилищеКопий& хранилище = *сохранение.хранилище;
    ASSERT_TRUE(хранилище.Сделать().Новая);
    ЗаписатьФайл(сохранение.файл, СобратьФайл({ВещьДляФайла{"Bow"}}).Байты);
    ASSERT_TRUE(хранилище.Сделать().Новая);
    const МонтированиеТолькоДляЧтения только(сохранение.состояние.Путь(), сохранение.состояние.Путь());
    if (!только.Отказ().empty()) GTEST_SKIP() << только.Отказ();
    std::vector<РезервнаяКопия> копии;
    const ИтогКопий список = хранилище.Перечислить(копии);
    ASSERT_EQ(список.Итог, Исход::Готово) << (список.Известить ? список.Известить->Текст("\n") : "");
    ASSERT_EQ(копии.size(), 2u);
    for (const auto& к : копии) EXPECT_EQ(хранилище.ПроверитьКопию(к).Итог, Исход::Готово);
    ЗаписатьФайл(сохранение.файл, СобратьФайл({ВещьДляФайла{"Cap"}}).Байты);
    EXPECT_EQ(хранилище.Сделать().Итог, Исход::ОшибкаФайла);
}

}  // namespace
}  // namespace itemed::test

namespace itemed::test {
namespace {

// ---- What lies in a backup's place ---------------------------------------------------------------------

std::string Текст(const ИтогКопий& итог) { return итог.Известить ? итог.Известить->Текст("\n") : ""; }

// A FIFO or a link where a backup was: listed, and damaged for `backups --check` and for a restore
// alike, never opened.
TEST(ХранилищеКопий, НеОбычныйФайлНаМестеКопииПоврежден) {
    const struct {
        const char* Имя;
        std::function<void(const fs::path& копия, const fs::path& рядом)> Подменить;
    } случаи[] = {
        {"FIFO",
         [](const fs::path& копия, const fs::path&) {
             fs::remove(копия);
             ASSERT_EQ(mkfifo(копия.c_str(), 0600), 0) << std::strerror(errno);
         }},
        {"link to the same bytes",
         [](const fs::path& копия, const fs::path& рядом) {
             fs::rename(копия, рядом);
             fs::create_symlink(рядом, копия);
         }},
    };
    for (const auto& с : случаи) {
        SCOPED_TRACE(с.Имя);
        СохранениеСКопией сохранение;
        ASSERT_TRUE(сохранение.хранилище);
        const ХранилищеКопий& хранилище = *сохранение.хранилище;
        ASSERT_TRUE(хранилище.Сделать().Новая);
        const fs::path копия = хранилище.Список().front().Путь;
        с.Подменить(копия, сохранение.другая.Путь() / "копия");
        ЗаписатьФайл(сохранение.файл, СобратьФайл({ВещьДляФайла{"Bow"}}).Байты);
        const auto правленые = ПрочестьВесьФайл(СтрокаПути(сохранение.файл));

        const auto копии = хранилище.Список();
        ASSERT_EQ(копии.size(), 1u) << "listed, never dropped";
        const ИтогКопий проверка = хранилище.ПроверитьКопию(копии.front());
        EXPECT_EQ(проверка.Итог, Исход::Поврежден);
        EXPECT_NE(Текст(проверка).find("не обычный файл"), std::string::npos) << Текст(проверка);
        const ИтогКопий итог = хранилище.Восстановить(СтрокаПути(копия.filename()), false);
        EXPECT_EQ(итог.Итог, Исход::Поврежден) << Текст(итог);
        EXPECT_EQ(ПрочестьВесьФайл(СтрокаПути(сохранение.файл)), правленые);
        EXPECT_EQ(хранилище.Список().size(), 1u) << "a refused restore adds no copy";
    }
}

// A backup of a state the store holds, whose backup cannot be read: reported with the reason, and no
// second copy of the state made.
TEST(ХранилищеКопий, НечитаемаяКопияТогоЖеСостоянияНеКопируетсяДважды) {
    СохранениеСКопией сохранение;
    ASSERT_TRUE(сохранение.хранилище);
    const ХранилищеКопий& хранилище = *сохранение.хранилище;
    ASSERT_TRUE(хранилище.Сделать().Новая);
    const fs::path копия = хранилище.Список().front().Путь;
    fs::permissions(копия, fs::perms::none);
    ИтогКопий итог;
    {
        const БезОбходаПрав какПользователь;
        итог = хранилище.Сделать();
    }
    fs::permissions(копия, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(итог.Итог, Исход::ОшибкаФайла);
    EXPECT_FALSE(итог.Новая);
    EXPECT_NE(Текст(итог).find("но ее не удалось прочесть"), std::string::npos) << Текст(итог);
    EXPECT_NE(Текст(итог).find(СтрокаПути(копия)), std::string::npos) << Текст(итог);
    EXPECT_EQ(хранилище.Список().size(), 1u);
}

}  // namespace
}  // namespace itemed::test
