// The input limit of a box refuses what the user types or pastes beyond it, while text the program
// puts into the box shows whole and can still be shortened.

#include "input_limit.h"
#include "ui_test_support.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

namespace itemed::test {
namespace {

struct Ввод {
    const char* Случай;
    int Предел;
    const char* Прежний;  // put there by the program
    const char* Набор;    // typed at the end, one key at a time
    int Стереть;          // then Backspace this many times
    const char* Итог;
};

const Ввод Случаи[] = {
    {"typing stops at the limit", 4, "", "12345", 0, "1234"},
    {"one-character box", 1, "", "12", 0, "1"},
    {"no limit", 0, "", "123456789012", 0, "123456789012"},
    {"a full box takes nothing more", 4, "9999", "1", 0, "9999"},
    {"program text longer than the limit shows whole", 4, "12345", "", 0, "12345"},
    {"and refuses more", 4, "12345", "6", 0, "12345"},
    {"and can be shortened below the limit", 4, "123456", "", 3, "123"},
    {"and after shortening is limited again", 4, "123456", "78", 3, "1237"},
    {"shortened but still too long takes nothing", 4, "123456", "7", 1, "12345"},
};

class ПределВводаТест : public ::testing::TestWithParam<Ввод> {};

TEST_P(ПределВводаТест, НаборИСтирание) {
    const Ввод& в = GetParam();
    QLineEdit поле;
    ОграничитьВвод(&поле, в.Предел);
    ПоложитьТекст(&поле, QString::fromUtf8(в.Прежний));
    EXPECT_EQ(поле.text(), QString::fromUtf8(в.Прежний));
    поле.end(false);
    for (int i = 0; i < в.Стереть; ++i) QTest::keyClick(&поле, Qt::Key_Backspace);
    Набрать(&поле, QString::fromUtf8(в.Набор));
    EXPECT_EQ(поле.text(), QString::fromUtf8(в.Итог));
    EXPECT_EQ(МаксДлина(&поле), в.Предел);
}

INSTANTIATE_TEST_SUITE_P(Поля, ПределВводаТест, ::testing::ValuesIn(Случаи),
                         [](const auto& i) { return "case" + std::to_string(i.index); });

TEST(ПределВвода, ВставкаСверхПределаОтвергается) {
    QLineEdit поле;
    ОграничитьВвод(&поле, 4);
    поле.insert("12");
    поле.insert("345");  // what a paste does
    EXPECT_EQ(поле.text(), "12");
    поле.selectAll();
    поле.insert("9876");
    EXPECT_EQ(поле.text(), "9876");
}

TEST(ПределВвода, ЗаменаВДлинномТекстеНеУдлиняетСверхПредела) {
    QLineEdit поле;
    ОграничитьВвод(&поле, 4);
    ПоложитьТекст(&поле, "123456");
    поле.setSelection(0, 2);
    поле.insert("9");  // replaces two characters: still five, more than the limit
    EXPECT_EQ(поле.text(), "123456");
}

TEST(ПределВвода, НовыйПределДействуетСразу) {
    QLineEdit поле;
    ОграничитьВвод(&поле, 0);
    Набрать(&поле, "Меч");
    ПределПоля(&поле)->ЗадатьПредел(4);
    Набрать(&поле, "ии");
    EXPECT_EQ(поле.text(), "Мечи");
}

}  // namespace
}  // namespace itemed::test
