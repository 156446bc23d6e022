// The message box behind the window's one message seam: title, icon, one OK button, and the text
// exactly as given, never read as markup.

#include "messages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <ostream>
#include <string>

namespace itemed::test {
namespace {

// One parameter case: the name that labels the test, the program's own icon value, and the Qt icon
// the box is expected to carry for it.
struct ВидОкна {
    const char* Случай;
    Значок Значок_;
    QMessageBox::Icon Иконка;
};

// Each of the three program icons, mapped to the QMessageBox icon it must produce; the Случай
// string also becomes the test's name.
const ВидОкна Виды[] = {
    {"information", Значок::Информация, QMessageBox::Information},
    {"warning", Значок::Предупреждение, QMessageBox::Warning},
    {"error", Значок::Ошибка, QMessageBox::Critical},
};

// What the timer callback reads off the box while it is up. Было stays false when no message box
// was the active modal widget, so the test stops at ASSERT_TRUE instead of comparing these
// defaults.
struct Увиденное {
    bool Было = false;
    QString Заголовок, Текст, Надпись;
    Qt::TextFormat Формат = Qt::AutoText, ФорматНадписи = Qt::AutoText;
    QMessageBox::Icon Иконка = QMessageBox::NoIcon;
    int Кнопок = 0;
    bool ЕстьOk = false;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const ВидОкна& в, std::ostream* os) { *os << в.Случай; }

class ОкноСообщенийТест : public ::testing::TestWithParam<ВидОкна> {};

TEST_P(ОкноСообщенийТест, ПростойТекстЗаголовокИконкаОднаКнопка) {
    QWidget владелец;
    ОкноСообщений сообщения(&владелец, "Заголовок");
    // A folder whose name would be markup: nothing after it may turn bold.
    const QString текст = "В каталоге\n/home/<b>x\nнет необходимых файлов игры";
    Увиденное у;
    // The zero-delay timer fires from the event loop that the box's modal run spins, so the lambda
    // sees the box while Показать is still blocked; accept() closes it and lets Показать return.
    QTimer::singleShot(0, [&] {
        auto* окно = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!окно) return;
        у.Было = true;
        у.Заголовок = окно->windowTitle();
        у.Текст = окно->text();
        у.Формат = окно->textFormat();
        // The internal label is what actually displays the text, so its format is checked as well
        // as the box's own textFormat().
        if (auto* надпись = окно->findChild<QLabel*>("qt_msgbox_label")) {
            у.Надпись = надпись->text();
            у.ФорматНадписи = надпись->textFormat();
        }
        у.Иконка = окно->icon();
        у.Кнопок = static_cast<int>(окно->buttons().size());
        у.ЕстьOk = окно->button(QMessageBox::Ok) != nullptr;
        окно->accept();
    });
    сообщения.Показать(текст, GetParam().Значок_);
    ASSERT_TRUE(у.Было);
    EXPECT_EQ(у.Заголовок, "Заголовок");
    EXPECT_EQ(у.Текст, текст);
    EXPECT_EQ(у.Формат, Qt::PlainText);
    EXPECT_EQ(у.Надпись, текст);
    EXPECT_EQ(у.ФорматНадписи, Qt::PlainText);
    EXPECT_EQ(у.Иконка, GetParam().Иконка);
    EXPECT_EQ(у.Кнопок, 1);
    EXPECT_TRUE(у.ЕстьOk);
}

// Names each instantiation after Случай, giving information, warning and error.
INSTANTIATE_TEST_SUITE_P(Значки, ОкноСообщенийТест, ::testing::ValuesIn(Виды),
                         [](const auto& i) { return std::string(i.param.Случай); });

}  // namespace
}  // namespace itemed::test
