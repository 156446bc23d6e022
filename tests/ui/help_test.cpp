// The help window: one at most, in front with the application title, closed by its only button
// (a click, Enter or Space), and independent of the main window.

#include "form3.h"
#include "ui_test_support.h"

namespace itemed::test {
namespace {

// Collects the visible top-level help windows. Posted deferred deletions run first, so windows
// already scheduled for deletion are destroyed and drop out of the count.
std::vector<Form3*> ОкнаСправки() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<Form3*> окна;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* ф = qobject_cast<Form3*>(w); ф && ф->isVisible()) окна.push_back(ф);
    return окна;
}

using Справка = ОкноТест;

// Two presses still leave one help window, the one the main window holds. It has no parent,
// carries the program's title and has its button focused.
TEST_F(Справка, ОднаНаДваНажатия) {
    Открыть();
    Нажать("cbСправка");
    Нажать("cbСправка");
    const auto окна = ОкнаСправки();
    ASSERT_EQ(окна.size(), 1u);
    EXPECT_EQ(окна[0], окно->Справка());
    EXPECT_EQ(окна[0]->windowTitle(), ЗаголовокПрограммы());
    EXPECT_EQ(окна[0]->parentWidget(), nullptr);
    EXPECT_EQ(окна[0]->focusWidget(), окна[0]->findChild<QPushButton*>("cbПонятно"));
}

TEST_F(Справка, ЗакрываетсяСвоейКнопкой) {
    struct Способ {
        const char* Имя;
        std::function<void(QPushButton*)> Нажать;
    };
    const Способ способы[] = {
        {"click", [](QPushButton* к) { QTest::mouseClick(к, Qt::LeftButton); }},
        {"Enter", [](QPushButton* к) { QTest::keyClick(к, Qt::Key_Return); }},
        {"Space", [](QPushButton* к) { QTest::keyClick(к, Qt::Key_Space); }},
    };
    Открыть();
    // Each way of pressing the button closes the window and clears the main window's pointer to
    // it, so the next press in the loop has to open a new one.
    for (const auto& с : способы) {
        SCOPED_TRACE(с.Имя);
        Нажать("cbСправка");
        ASSERT_EQ(ОкнаСправки().size(), 1u);
        с.Нажать(окно->Справка()->findChild<QPushButton*>("cbПонятно"));
        EXPECT_TRUE(ОкнаСправки().empty());
        EXPECT_EQ(окно->Справка(), nullptr);
    }
    // The next press loads it afresh.
    Нажать("cbСправка");
    EXPECT_EQ(ОкнаСправки().size(), 1u);
}

// Exit hides the main window, while the parentless help window stays open and the application
// still quits on its last closed window.
TEST_F(Справка, ПереживаетГлавноеОкно) {
    Открыть();
    Нажать("cbСправка");
    Нажать("cbВыход");
    EXPECT_FALSE(окно->isVisible());
    EXPECT_EQ(ОкнаСправки().size(), 1u);
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
}

}  // namespace
}  // namespace itemed::test
