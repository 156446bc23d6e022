// The windows' layout: every control's kind, container, place, size, caption, weight and input limit,
// the order of focus, and how the window first appears.

#include "form2.h"
#include "form3.h"
#include "input_limit.h"
#include "ui_test_support.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QSet>

namespace itemed::test {
namespace {

// One row of a layout table: object name, class name, parent's object name, geometry, caption,
// bold flag and input limit.
struct Элемент {
    const char* Имя;
    const char* Класс;
    const char* Контейнер;
    // Compared after integer division by 15, so 4350 twips become 290 pixels.
    int Лево, Верх, Ширина, Высота;  // twips, 15 to the pixel
    const char* Надпись;
    bool Жирный;
    int Предел;  // text boxes: the most characters typed; 0 none; -1 not a text box
};

// Every control of the main window, with its class, container, place and size, caption, weight and
// input limit.
const Элемент ГлавноеОкно[] = {
    {"Image1", "QLabel", "Form1", 480, 120, 4350, 1725, "", false, -1},
    {"Frame1", "QGroupBox", "Form1", 5280, 120, 5655, 1575, "Поиск", true, -1},
    {"tbНайти", "QLineEdit", "Frame1", 480, 360, 4575, 375, "", true, 0},
    {"cbСНачала", "QPushButton", "Frame1", 1080, 960, 1575, 375, "Искать с начала", false, -1},
    {"cbДалее", "QPushButton", "Frame1", 3240, 960, 1215, 375, "Найти далее", false, -1},
    {"Frame2", "QGroupBox", "Form1", 120, 2040, 6375, 7335, "Параметры", true, -1},
    {"tbНазвание", "QLineEdit", "Frame2", 120, 360, 6015, 375, "", true, 0},
    {"Frame3", "QGroupBox", "Frame2", 120, 960, 3135, 2535, "", false, -1},
    {"Frame5", "QGroupBox", "Frame2", 3480, 960, 2655, 1095, "", false, -1},
    {"Frame4", "QGroupBox", "Frame2", 3480, 2280, 2655, 1815, "", false, -1},
    {"Frame8", "QGroupBox", "Frame2", 120, 3600, 3135, 1695, "", false, -1},
    {"Frame6", "QGroupBox", "Frame2", 3480, 4320, 2655, 1815, "", false, -1},
    {"Frame7", "QGroupBox", "Frame2", 120, 5400, 3135, 1695, "", false, -1},
    {"cbЗапись", "QPushButton", "Frame2", 3720, 6480, 2175, 615, "Записать параметры", true, -1},
    {"Frame9", "QGroupBox", "Form1", 6720, 2040, 4215, 6375, "Выбрать папку с сохраненной игрой", true, -1},
    {"Drive1", "QComboBox", "Frame9", 240, 600, 3735, 315, "", false, -1},
    {"Dir1", "QListWidget", "Frame9", 240, 1200, 3735, 3915, "", false, -1},
    {"cbКаталог", "QPushButton", "Frame9", 1320, 5640, 1695, 495, "Выбрать", true, -1},
    {"cbСправка", "QPushButton", "Form1", 6720, 8760, 1935, 495, "Справка", false, -1},
    {"cbВыход", "QPushButton", "Form1", 9000, 8760, 1935, 495, "Выход", true, -1},
    {"Label1", "QLabel", "Frame3", 120, 240, 855, 375, "Доспех", false, -1},
    {"tbДоспех", "QLineEdit", "Frame3", 2160, 240, 735, 285, "", false, 4},
    {"Label2", "QLabel", "Frame3", 120, 600, 855, 375, "Мин. урон", false, -1},
    {"tbМинУрон", "QLineEdit", "Frame3", 2160, 600, 735, 285, "", false, 4},
    {"Label3", "QLabel", "Frame3", 120, 960, 855, 375, "Макс. урон", false, -1},
    {"tbМаксУрон", "QLineEdit", "Frame3", 2160, 960, 735, 285, "", false, 4},
    {"Label4", "QLabel", "Frame3", 120, 1320, 1215, 255, "Нач. прочность", false, -1},
    {"tbНачПрочность", "QLineEdit", "Frame3", 2160, 1320, 735, 285, "", false, 4},
    {"Label22", "QLabel", "Frame3", 120, 1680, 1215, 255, "Тек. прочность", false, -1},
    {"tbТекПрочность", "QLineEdit", "Frame3", 2160, 1680, 735, 285, "", false, 4},
    {"Label23", "QLabel", "Frame3", 120, 2040, 855, 375, "Кол. гемм", false, -1},
    {"tbКолГемм", "QLineEdit", "Frame3", 2160, 2040, 735, 285, "", false, 1},
    {"Label8", "QLabel", "Frame5", 240, 240, 855, 255, "К жизни", false, -1},
    {"tbЖизнь", "QLineEdit", "Frame5", 1680, 240, 735, 285, "", false, 4},
    {"Label7", "QLabel", "Frame5", 240, 600, 855, 255, "К магии", false, -1},
    {"tbМагия", "QLineEdit", "Frame5", 1680, 600, 735, 285, "", false, 4},
    {"Label6", "QLabel", "Frame4", 240, 240, 855, 255, "К силе", false, -1},
    {"tbСила", "QLineEdit", "Frame4", 1680, 240, 735, 285, "", false, 4},
    {"Label5", "QLabel", "Frame4", 240, 600, 855, 255, "К ловкости", false, -1},
    {"tbЛовкость", "QLineEdit", "Frame4", 1680, 600, 735, 285, "", false, 4},
    {"Label9", "QLabel", "Frame4", 240, 960, 1335, 255, "К телосложению", false, -1},
    {"tbТелосложение", "QLineEdit", "Frame4", 1680, 960, 735, 285, "", false, 4},
    {"Label10", "QLabel", "Frame4", 240, 1320, 1215, 255, "К интеллекту", false, -1},
    {"tbИнтеллект", "QLineEdit", "Frame4", 1680, 1320, 735, 285, "", false, 4},
    {"Label19", "QLabel", "Frame8", 120, 240, 1335, 255, "Требуемая сила", false, -1},
    {"tbТребСила", "QLineEdit", "Frame8", 2160, 240, 735, 285, "", false, 4},
    {"Label20", "QLabel", "Frame8", 120, 600, 1695, 255, "Требуемая ловкость", false, -1},
    {"tbТребЛовкость", "QLineEdit", "Frame8", 2160, 600, 735, 285, "", false, 4},
    {"Label21", "QLabel", "Frame8", 120, 960, 1695, 255, "Требуемый интеллект", false, -1},
    {"tbТребИнтеллект", "QLineEdit", "Frame8", 2160, 960, 735, 285, "", false, 4},
    {"Label24", "QLabel", "Frame8", 120, 1320, 2055, 255, "Требуемое телосложение", false, -1},
    {"tbТребТелосложение", "QLineEdit", "Frame8", 2160, 1320, 735, 285, "", false, 4},
    {"Label11", "QLabel", "Frame6", 240, 240, 855, 255, "К атаке", false, -1},
    {"tbАтака", "QLineEdit", "Frame6", 1680, 240, 735, 285, "", false, 4},
    {"Label12", "QLabel", "Frame6", 240, 600, 855, 255, "К обороне", false, -1},
    {"tbОборона", "QLineEdit", "Frame6", 1680, 600, 735, 285, "", false, 4},
    {"Label13", "QLabel", "Frame6", 240, 960, 855, 255, "К обзору", false, -1},
    {"tbОбзор", "QLineEdit", "Frame6", 1680, 960, 735, 285, "", false, 4},
    {"Label14", "QLabel", "Frame6", 240, 1320, 855, 255, "К слуху", false, -1},
    {"tbСлух", "QLineEdit", "Frame6", 1680, 1320, 735, 285, "", false, 4},
    {"Label18", "QLabel", "Frame7", 120, 240, 1335, 255, "Резист к огню", false, -1},
    {"tbОгонь", "QLineEdit", "Frame7", 2160, 240, 735, 285, "", false, 4},
    {"Label17", "QLabel", "Frame7", 120, 600, 1335, 255, "Резист к молнии", false, -1},
    {"tbМолния", "QLineEdit", "Frame7", 2160, 600, 735, 285, "", false, 4},
    {"Label16", "QLabel", "Frame7", 120, 960, 1335, 255, "Резист к ядам", false, -1},
    {"tbЯды", "QLineEdit", "Frame7", 2160, 960, 735, 285, "", false, 4},
    {"Label15", "QLabel", "Frame7", 120, 1320, 1335, 255, "Резист к духам", false, -1},
    {"tbДухи", "QLineEdit", "Frame7", 2160, 1320, 735, 285, "", false, 4},
};

// The help window's three controls, checked the same way as the main window's.
const Элемент ОкноСправки[] = {
    {"Image1", "QLabel", "Form3", 120, 240, 9840, 9495, "", false, -1},
    {"Line1", "QFrame", "Form3", 120, 9720, 9840, 15, "", false, -1},
    {"cbПонятно", "QPushButton", "Form3", 4200, 9840, 1575, 495, "Понятно!", true, -1},
};

// Gives the visible caption of a button, group box or label. Any other widget, such as a line edit
// or a list, gives an empty string, which is why their rows carry "".
QString Надпись(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    return {};
}

// Checks each row against the child of that name: exact class name, parent's name, pixel
// rectangle, caption, weight and an 8.25-point font. A line edit must have the row's limit and
// start empty, enabled and writable; any other kind must carry -1. A missing control or parent
// ends the whole check, because ASSERT returns from this function.
void ПроверитьЭлементы(const QWidget& окно, std::span<const Элемент> таблица) {
    for (const Элемент& э : таблица) {
        SCOPED_TRACE(э.Имя);
        auto* w = окно.findChild<QWidget*>(QString::fromUtf8(э.Имя));
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), э.Класс);
        ASSERT_NE(w->parentWidget(), nullptr);
        EXPECT_EQ(w->parentWidget()->objectName(), QString::fromUtf8(э.Контейнер));
        // For example, Frame1 at 5280, 120 with size 5655 by 1575 twips must be QRect(352, 8, 377,
        // 105).
        EXPECT_EQ(w->geometry(), QRect(э.Лево / 15, э.Верх / 15, э.Ширина / 15, э.Высота / 15));
        EXPECT_EQ(Надпись(w), QString::fromUtf8(э.Надпись));
        EXPECT_EQ(w->font().bold(), э.Жирный);
        EXPECT_DOUBLE_EQ(w->font().pointSizeF(), 8.25);
        if (auto* поле = qobject_cast<QLineEdit*>(w)) {
            EXPECT_EQ(МаксДлина(поле), э.Предел);
            EXPECT_TRUE(поле->text().isEmpty());
            EXPECT_TRUE(поле->isEnabled());
            EXPECT_FALSE(поле->isReadOnly());
        } else {
            EXPECT_EQ(э.Предел, -1);
        }
        // Only the main window's buttons must be neither default nor auto-default, so Enter in a
        // box presses none of them.
        if (auto* кнопка = qobject_cast<QPushButton*>(w); кнопка && окно.objectName() == "Form1") {
            EXPECT_FALSE(кнопка->autoDefault());
            EXPECT_FALSE(кнопка->isDefault());
        }
    }
}

using РасположениеОкон = ОкноТест;

// The main window is 744 by 629 pixels, titled, with an icon and centred on the screen's available
// area, and its picture's pixmap is 290 by 115.
TEST_F(РасположениеОкон, ГлавноеОкноКакЗадумано) {
    Открыть();
    EXPECT_EQ(окно->objectName(), "Form1");
    EXPECT_EQ(окно->size(), QSize(744, 629));
    EXPECT_EQ(окно->windowTitle(), ЗаголовокПрограммы());
    EXPECT_FALSE(окно->windowIcon().isNull());
    EXPECT_EQ(окно->geometry().center(), окно->screen()->availableGeometry().center());
    ПроверитьЭлементы(*окно, ГлавноеОкно);
    EXPECT_EQ(окно->findChild<QLabel*>("Image1")->pixmap().size(), QSize(290, 115));
    // 68 controls: frames, labels, boxes, buttons, the picture and the two lists.
    int элементов = 0;
    // Only named children count, skipping Qt's own "qt_" objects. The 68 equals the rows of
    // ГлавноеОкно, so a named widget outside the table fails here.
    for (QWidget* w : окно->findChildren<QWidget*>())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) ++элементов;
    EXPECT_EQ(элементов, 68);
}

// Every object named "tb…" must be a line edit. There are 26 of them: the search box, the name box
// and the 24 parameter boxes of Frame3 to Frame8.
TEST_F(РасположениеОкон, ТолькоТекстовыеПоляНачинаютсяНаTb) {
    Открыть();
    QStringList поля;
    for (QObject* o : окно->findChildren<QObject*>())
        if (o->objectName().startsWith("tb")) {
            EXPECT_TRUE(qobject_cast<QLineEdit*>(o)) << o->objectName().toStdString();
            поля << o->objectName();
        }
    EXPECT_EQ(поля.size(), 26);
}

// The window ties each row of the parameter table to its box; the row's field name is the box's name
// without "tb" today, but neither is derived from the other.
TEST_F(РасположениеОкон, КаждаяСтрокаПараметровВСвоемПоле) {
    Открыть();
    QSet<QLineEdit*> поля;
    // Each parameter row must map to a box named "tb" plus its key. The set's size proves that no
    // two rows share a box. The name row gives tbНазвание, and the index one past the last row
    // gives null.
    for (int r = 0; r < ЧислоПараметров; ++r) {
        QLineEdit* поле = окно->ПолеРяда(r);
        ASSERT_TRUE(поле) << r;
        EXPECT_EQ(поле->objectName(), "tb" + QString::fromUtf8(Параметры[static_cast<std::size_t>(r)].Ключ));
        поля.insert(поле);
    }
    EXPECT_EQ(поля.size(), ЧислоПараметров);
    EXPECT_EQ(окно->ПолеРяда(РядНазвания), Поле("tbНазвание"));
    EXPECT_EQ(окно->ПолеРяда(ЧислоПараметров), nullptr);
}

// Frames 1, 2 and 9 draw their captions in dark blue, and the name box's text is dark red. The
// checks on other children show that these colours are not passed down to them.
TEST_F(РасположениеОкон, ЦветаНадписей) {
    Открыть();
    const QColor синий(0, 0, 128), красный(128, 0, 0);
    for (const char* рамка : {"Frame1", "Frame2", "Frame9"})
        EXPECT_EQ(окно->findChild<QGroupBox*>(рамка)->palette().color(QPalette::WindowText), синий) << рамка;
    EXPECT_EQ(Поле("tbНазвание")->palette().color(QPalette::Text), красный);
    // The frames' colour stays on their captions.
    EXPECT_NE(Поле("tbНайти")->palette().color(QPalette::Text), синий);
    EXPECT_NE(окно->findChild<QLabel*>("Label1")->palette().color(QPalette::WindowText), синий);
    EXPECT_NE(Поле("tbДоспех")->palette().color(QPalette::Text), красный);
}

// The help window is 672 by 696 pixels, placed 4 and 23 pixels from the screen's top-left corner,
// and has no parent.
TEST_F(РасположениеОкон, ОкноСправкиКакЗадумано) {
    Form3 справка;
    EXPECT_EQ(справка.size(), QSize(672, 696));
    EXPECT_EQ(справка.geometry().topLeft(), справка.screen()->geometry().topLeft() + QPoint(4, 23));
    EXPECT_EQ(справка.parentWidget(), nullptr);
    ПроверитьЭлементы(справка, ОкноСправки);
    EXPECT_EQ(справка.findChild<QLabel*>("Image1")->pixmap().size(), QSize(656, 633));
    EXPECT_EQ(справка.findChild<QFrame*>("Line1")->frameShape(), QFrame::HLine);
    // The button is the only control that takes the focus.
    for (QWidget* w : справка.findChildren<QWidget*>())
        EXPECT_EQ(w->focusPolicy() != Qt::NoFocus, w->objectName() == "cbПонятно")
            << w->objectName().toStdString();
}

// The waiting window, created with an owner, is 318 by 33 and holds one bold dark red label.
// Показать shows it with the given title, centred on the whole screen rather than its available
// area.
TEST_F(РасположениеОкон, ОкноОжидания) {
    QWidget владелец;
    Form2 ожидание(&владелец);
    EXPECT_EQ(ожидание.size(), QSize(318, 33));
    auto* надпись = ожидание.findChild<QLabel*>("Label1");
    ASSERT_NE(надпись, nullptr);
    EXPECT_EQ(надпись->geometry(), QRect(8, 8, 302, 13));
    EXPECT_EQ(надпись->text(), "Надо немного подождать: идет обработка файлов");
    EXPECT_TRUE(надпись->font().bold());
    EXPECT_EQ(надпись->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    ожидание.Показать("Заголовок");
    EXPECT_TRUE(ожидание.isVisible());
    EXPECT_EQ(ожидание.windowTitle(), "Заголовок");
    EXPECT_EQ(ожидание.geometry().center(), ожидание.screen()->geometry().center());
}

// The order of the Tab key, wrapping after the last control.
const char* const ПорядокФокуса[] = {
    "tbНайти",         "cbДалее",
    "cbСНачала",       "tbНазвание",
    "tbДоспех",        "tbМинУрон",
    "tbМаксУрон",      "tbНачПрочность",
    "tbЛовкость",      "tbСила",
    "tbТелосложение",  "tbИнтеллект",
    "tbЖизнь",         "tbМагия",
    "tbАтака",         "tbОборона",
    "tbОбзор",         "tbСлух",
    "tbДухи",          "tbЯды",
    "tbМолния",        "tbОгонь",
    "tbТребСила",      "tbТребЛовкость",
    "tbТребИнтеллект", "Dir1",
    "Drive1",          "cbКаталог",
    "tbТекПрочность",  "tbКолГемм",
    "cbСправка",       "cbЗапись",
    "cbВыход",         "tbТребТелосложение",
};

// Presses Tab the given number of times on whatever has focus. After each press it records the
// name of the widget that took focus, or an empty string when none has it.
QStringList ОбойтиТабом(int нажатий) {
    QStringList имена;
    for (int i = 0; i < нажатий; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        имена << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    return имена;
}

// Once the window is active, focus starts on tbНайти, the array's first entry. One Tab per entry
// must visit the rest in order and wrap back to the start, hence index i modulo the size: with 34
// entries, the 34th press must land on ПорядокФокуса[0].
TEST_F(РасположениеОкон, ПорядокТабаИПервыйФокус) {
    Открыть();
    ASSERT_TRUE(QTest::qWaitForWindowActive(окно.get()));
    ASSERT_EQ(QApplication::focusWidget(), Поле("tbНайти"));
    QStringList ждём;
    for (std::size_t i = 1; i <= std::size(ПорядокФокуса); ++i)
        ждём << QString::fromUtf8(ПорядокФокуса[i % std::size(ПорядокФокуса)]);
    EXPECT_EQ(ОбойтиТабом(static_cast<int>(std::size(ПорядокФокуса))), ждём);
}

// A disabled box is skipped: from tbНазвание, Tab passes over tbДоспех to tbМинУрон.
TEST_F(РасположениеОкон, ТабПропускаетЗакрытоеПоле) {
    Открыть();
    ASSERT_TRUE(QTest::qWaitForWindowActive(окно.get()));
    Поле("tbДоспех")->setEnabled(false);
    Поле("tbНазвание")->setFocus();
    EXPECT_EQ(ОбойтиТабом(1), QStringList{"tbМинУрон"});
}

// Enter and Escape in the search box neither start a search nor close the window, since no button
// is default.
TEST_F(РасположениеОкон, EnterИEscНичегоНеДелают) {
    Открыть();
    ASSERT_TRUE(QTest::qWaitForWindowActive(окно.get()));
    Набрать(Поле("tbНайти"), "меч");
    QTest::keyClick(Поле("tbНайти"), Qt::Key_Return);
    QTest::keyClick(Поле("tbНайти"), Qt::Key_Escape);
    // No search ran (it would have said that no game is open), and the window is still there.
    EXPECT_TRUE(протокол.Сообщения.empty());
    EXPECT_TRUE(окно->isVisible());
}

// Controls keep their fixed geometry whether the window shrinks or grows. processEvents lets any
// pending resize handling run before the comparison.
TEST_F(РасположениеОкон, РазмерОкнаНеДвигаетЭлементы) {
    Открыть();
    const QRect запись = Кнопка("cbЗапись")->geometry(), выход = Кнопка("cbВыход")->geometry();
    окно->resize(400, 300);
    QApplication::processEvents();
    EXPECT_EQ(Кнопка("cbЗапись")->geometry(), запись);
    окно->resize(1000, 900);
    QApplication::processEvents();
    EXPECT_EQ(Кнопка("cbВыход")->geometry(), выход);
}

}  // namespace
}  // namespace itemed::test
