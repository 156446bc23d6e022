// The backup store on what only POSIX makes: a store folder its user cannot read, a state folder in a
// bind mount of the save folder.

#include "common/fake_home.h"
#include "common/item_fixture.h"
#include "common/system_support.h"
#include "backup/backup_store.h"
#include "backup/journal.h"
#include "file/utf8_path.h"

#include <gtest/gtest.h>

#include <filesystem>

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

// A bind mount shows the save folder again under a path of its own: neither the store nor a write's
// journal goes there.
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
    std::string причина;
    EXPECT_EQ(ПутьЖурнала(файл, причина), fs::path());
    EXPECT_NE(причина.find("лежит в папке игры"), std::string::npos) << причина;
}

}  // namespace
}  // namespace itemed::test
