// The editor opens the item file as the folder spells it: a case-sensitive file system lets a save
// folder hold ITEMS.000 or Items.000, which Windows would find under any spelling.

#include "common/item_fixture.h"
#include "edit/editor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace itemed::test {
namespace {

namespace fs = std::filesystem;

void ПоложитьИгру(const fs::path& папка, const std::string& имя, std::vector<std::uint8_t> байты = {}) {
    if (байты.empty())
        байты = СобратьФайл({ВещьДляФайла{.Название = "Axe"}, ВещьДляФайла{.Название = "Bow"}}).Байты;
    fs::create_directories(папка);
    ЗаписатьФайл(папка / имя, байты);
}

TEST(ИмяФайлаВещей, РедакторОткрываетИмяКакНайдено) {
    ВременнаяПапка папка;
    ПоложитьИгру(папка.Путь(), "ITEMS.000");
    Редактор редактор;
    EXPECT_EQ(редактор.ВыбратьПапку(папка.Строка()).Итог, Исход::Готово);
    EXPECT_EQ(редактор.ПутьФайла(), папка.Строка() + "/ITEMS.000");
    EXPECT_EQ(редактор.ЧислоЗаписей(), 2);

    // A damaged file is named as it is spelt.
    ВременнаяПапка повреждённая;
    ПоложитьИгру(повреждённая.Путь(), "Items.000", std::vector<std::uint8_t>(64, 'x'));
    const Ответ ответ = редактор.ВыбратьПапку(повреждённая.Строка());
    EXPECT_EQ(ответ.Итог, Исход::Поврежден);
    ASSERT_TRUE(ответ.Известить);
    EXPECT_EQ(ответ.Известить->Текст("\n"), "Вероятно, файл <Items.000> поврежден!");
}

}  // namespace
}  // namespace itemed::test
