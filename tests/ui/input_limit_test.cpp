// The input limit of a box refuses what the user types or pastes beyond it, while text the program
// puts into the box shows whole and can still be shortened.

#include "input_limit.h"
#include "ui_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>

#include <QApplication>
#include <QClipboard>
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

void PrintTo(const Ввод& в, std::ostream* os) { *os << в.Случай; }

// A readable ASCII test name from a case's description.
std::string ИмяСлучая(const char* случай) {
    std::string имя = случай;
    for (char& c : имя)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return имя;
}

class ПределВводаТест : public ::testing::TestWithParam<Ввод> {};

TEST_P(ПределВводаТест, НаборИСтирание) {
    const Ввод& в = GetParam();
    QLineEdit поле;
    ОграничитьВвод(&поле, в.Предел);
    ПоложитьТекст(&поле, QString::fromUtf8(в.Прежний));
    EXPECT_EQ(поле.text(), QString::fromUtf8(в.Прежний));
    EXPECT_EQ(поле.cursorPosition(), 0);  // program text shows from its start
    поле.end(false);
    for (int i = 0; i < в.Стереть; ++i) QTest::keyClick(&поле, Qt::Key_Backspace);
    Набрать(&поле, QString::fromUtf8(в.Набор));
    EXPECT_EQ(поле.text(), QString::fromUtf8(в.Итог));
    EXPECT_EQ(МаксДлина(&поле), в.Предел);
}

INSTANTIATE_TEST_SUITE_P(Поля, ПределВводаТест, ::testing::ValuesIn(Случаи),
                         [](const auto& i) { return ИмяСлучая(i.param.Случай); });

// A paste keeps the part of the pasted text that fits, as a standard max-length box does.
struct Вставка {
    const char* Случай;
    int Предел;
    const char* Прежний;  // put there by the program
    int Начало, Длина;    // the selection the paste replaces (the cursor, when Длина is 0)
    const char* Вставить;
    const char* Итог;
    int Курсор;  // after the paste
};

const Вставка Вставки[] = {
    {"fits whole", 4, "12", 2, 0, "34", "1234", 4},
    {"at the end keeps the start that fits", 4, "12", 2, 0, "345", "1234", 4},
    {"into an empty box", 4, "", 0, 0, "2147483001", "2147", 4},
    {"in the middle", 4, "12", 1, 0, "abc", "1ab2", 3},
    {"same characters as around it", 3, "12", 1, 0, "23", "122", 2},
    {"replacing a selection", 4, "1234", 1, 2, "abcdef", "1ab4", 3},
    {"over the whole text", 4, "1234", 0, 4, "98765", "9876", 4},
    {"one-character box", 1, "", 0, 0, "55", "5", 1},
    {"full box takes nothing", 4, "9999", 4, 0, "1", "9999", 4},
    {"no limit", 0, "12", 2, 0, "34567", "1234567", 7},
    {"long program text takes nothing more", 4, "123456", 6, 0, "7", "123456", 6},
    {"replacement that leaves it too long is refused", 4, "123456", 0, 2, "9", "123456", 2},
    {"replacement that shortens it below the limit", 4, "123456", 0, 4, "9", "956", 1},
};

void PrintTo(const Вставка& в, std::ostream* os) { *os << в.Случай; }

class ВставкаТест : public ::testing::TestWithParam<Вставка> {};

TEST_P(ВставкаТест, ВходитСколькоПомещается) {
    const Вставка& в = GetParam();
    // Through the clipboard and Ctrl+V, and through insert(), which is what a paste or a drop runs.
    for (bool буфер : {true, false}) {
        QLineEdit поле;
        ОграничитьВвод(&поле, в.Предел);
        ПоложитьТекст(&поле, QString::fromUtf8(в.Прежний));
        поле.setSelection(в.Начало, в.Длина);
        if (буфер) {
            QApplication::clipboard()->setText(QString::fromUtf8(в.Вставить));
            QTest::keyClick(&поле, Qt::Key_V, Qt::ControlModifier);
        } else {
            поле.insert(QString::fromUtf8(в.Вставить));
        }
        EXPECT_EQ(поле.text(), QString::fromUtf8(в.Итог)) << (буфер ? "Ctrl+V" : "insert");
        EXPECT_EQ(поле.cursorPosition(), в.Курсор) << (буфер ? "Ctrl+V" : "insert");
        // After it, typing is limited as before.
        поле.end(false);
        Набрать(&поле, "0");
        if (в.Предел > 0) {
            EXPECT_LE(поле.text().size(), std::max<qsizetype>(в.Предел, qstrlen(в.Итог)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Поля, ВставкаТест, ::testing::ValuesIn(Вставки),
                         [](const auto& i) { return ИмяСлучая(i.param.Случай); });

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
