// "Выбрать": the messages of a missing, damaged or unopenable item file, the progress window while a
// game is indexed, and the boxes emptied afterwards.

#include "form2.h"
#include "ui_test_support.h"

#include "common/fake_home.h"
#include "backup/journal.h"
#include "file/item_file.h"

#include <QLabel>

namespace itemed::test {
namespace {

// Two records in a fixed order: a sword with damage 6 to 16 and starting durability 40 at index 0,
// and a shield with armour 12 at index 1, which the search for "shield" lands on.
std::vector<ВещьДляФайла> ДвеВещи() {
    ВещьДляФайла меч{.Название = "Long Sword"};
    меч.СУроном(6, 16).С(Ряд::НачПрочность, 40);
    ВещьДляФайла щит{.Название = "Shield"};
    щит.С(Ряд::Доспех, 12);
    return {меч, щит};
}

// Puts text into every box, so that emptying shows.
void ЗаполнитьВсе(Form1& окно) {
    // Only boxes whose object names start with "tb" are touched; any other line edit keeps its
    // text.
    for (QLineEdit* поле : окно.findChildren<QLineEdit*>())
        if (поле->objectName().startsWith("tb")) поле->setText("7");
}

// True when every "tb" box is empty, and also when there are none at all.
bool ВсеПусты(Form1& окно) {
    for (QLineEdit* поле : окно.findChildren<QLineEdit*>())
        if (поле->objectName().startsWith("tb") && !поле->text().isEmpty()) return false;
    return true;
}

// Counts top-level Form2 windows. A count of 0 after an open shows the progress window was either
// never made or closed again, on success and on failure alike.
int ОкнаОжидания() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<Form2*>(w)) ++n;
    return n;
}

using ОткрытиеИгры = ОкноТест;

// An empty folder must give exactly one warning that names the folder. "tbНайти" still holding 7
// shows the boxes were left alone, and no progress window may appear.
TEST_F(ОткрытиеИгры, НетФайлаПредупреждаетИНичегоНеМеняет) {
    ВременнаяПапка пустая;
    Открыть();
    ЗаполнитьВсе(*окно);
    ВыбратьИгру(пустая);
    ASSERT_EQ(протокол.Сообщения.size(), 1u);
    EXPECT_EQ(протокол.Сообщения[0].Значок, Значок::Предупреждение);
    EXPECT_EQ(протокол.Сообщения[0].Текст,
              QString::fromStdString("В каталоге\n" + пустая.Строка() + "\nнет необходимых файлов игры"));
    EXPECT_EQ(Поле("tbНайти")->text(), "7");
    EXPECT_EQ(ОкнаОжидания(), 0);
}

TEST_F(ОткрытиеИгры, ПоврежденныйФайлОшибкаИПустыеПоля) {
    ВременнаяПапка папка;
    // A file of 300 zero bytes, which the test expects to be reported as damaged.
    папка.ЗаписатьВещи(std::vector<std::uint8_t>(300, 0));
    Открыть();
    ЗаполнитьВсе(*окно);
    // The message comes first; only after it are the boxes emptied.
    bool полныПриСообщении = false;
    // ПриПоказе runs inside Протокол::Показать, so it samples the boxes at the very moment the
    // message is shown.
    протокол.ПриПоказе = [&] {
        полныПриСообщении = Поле("tbНайти")->text() == "7" && Поле("tbДоспех")->text() == "7";
    };
    ВыбратьИгру(папка);
    ASSERT_EQ(протокол.Сообщения.size(), 1u);
    EXPECT_EQ(протокол.Сообщения[0].Значок, Значок::Ошибка);
    EXPECT_EQ(протокол.Сообщения[0].Текст, "Вероятно, файл <items.000> поврежден!");
    EXPECT_TRUE(полныПриСообщении);
    EXPECT_TRUE(ВсеПусты(*окно));
    EXPECT_FALSE(окно->Модель().ФайлОткрыт());
    EXPECT_EQ(ОкнаОжидания(), 0);
}

TEST_F(ОткрытиеИгры, ХорошийФайлПоказываетОжиданиеИОпустошаетПоля) {
    ВременнаяПапка папка;
    папка.ЗаписатьВещи(СобратьФайл(ДвеВещи()).Байты);
    // Looks at the screen when the model opens the file: after the progress window, before the scan.
    bool ожиданиеВидно = false;
    // Wraps the real ФайлВещей::Открыть and, at the moment the editor opens the file, looks for a
    // visible Form2 that bears the program's title and is parented on the main window.
    auto открытие = [&](const std::string& путь, ОшибкаВВ& ошибка) -> std::unique_ptr<ИсточникБайтов> {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* ф = qobject_cast<Form2*>(w);
                ф && ф->isVisible() && ф->windowTitle() == ЗаголовокПрограммы() && ф->parentWidget() == окно.get())
                ожиданиеВидно = true;
        return ФайлВещей::Открыть(путь, ошибка);
    };
    // The editor gets a default ЧисловойФormat and the hook above, so the window opens through the
    // test's function.
    Открыть(std::make_unique<Редактор>(ЧисловойФормат{}, открытие));
    ЗаполнитьВсе(*окно);
    ВыбратьИгру(папка);
    EXPECT_TRUE(протокол.Сообщения.empty());
    EXPECT_TRUE(ожиданиеВидно);
    EXPECT_EQ(ОкнаОжидания(), 0);
    EXPECT_TRUE(ВсеПусты(*окно));
    EXPECT_TRUE(окно->Модель().ФайлОткрыт());
    EXPECT_EQ(окно->Модель().ЧислоЗаписей(), 2);
}

TEST_F(ОткрытиеИгры, НеоткрываемыйФайлОставляетПрежнююИгру) {
    ВременнаяПапка первая, вторая;
    первая.ЗаписатьВещи(СобратьФайл(ДвеВещи()).Байты);
    const std::string запретный = вторая.ЗаписатьВещи(СобратьФайл(ДвеВещи()).Байты);
    // Fails the second folder's file with error 13 and "Permission denied", while every other path
    // opens normally.
    auto открытие = [&](const std::string& путь, ОшибкаВВ& ошибка) -> std::unique_ptr<ИсточникБайтов> {
        if (путь == запретный) {
            ошибка = {13, "Permission denied"};
            return nullptr;
        }
        return ФайлВещей::Открыть(путь, ошибка);
    };
    Открыть(std::make_unique<Редактор>(ЧисловойФормат{}, открытие));
    ВыбратьИгру(первая);
    // Puts the first game into a known state: a search for "shield" from the start shows the
    // shield, which must survive the failed open.
    Набрать(Поле("tbНайти"), "shield");
    Нажать("cbСНачала");
    ASSERT_EQ(Поле("tbНазвание")->text(), "Shield");

    ВыбратьИгру(вторая);
    ASSERT_EQ(протокол.Сообщения.size(), 1u);
    EXPECT_EQ(протокол.Сообщения[0].Значок, Значок::Ошибка);
    EXPECT_TRUE(протокол.Сообщения[0].Текст.contains(QString::fromStdString(запретный)));
    // The path must appear in the message, and no carriage return may leak into its text.
    EXPECT_FALSE(протокол.Сообщения[0].Текст.contains("\r"));
    EXPECT_EQ(ОкнаОжидания(), 0);
    // The first game is still open and on display.
    EXPECT_EQ(Поле("tbНазвание")->text(), "Shield");
    // Searching again still finds the shield in the first file without a new message, which shows
    // the old file remains open and usable.
    Нажать("cbСНачала");
    EXPECT_EQ(Поле("tbНазвание")->text(), "Shield");
    EXPECT_EQ(протокол.Сообщения.size(), 1u);
}

// A command-line write killed half way left its journal: "Выбрать" puts the old bytes back before
// the scan and says so once, in a message box.
TEST_F(ОткрытиеИгры, ЖурналПрерваннойЗаписиВозвращаетсяИСообщаетсяОдинРаз) {
    ВременнаяПапка состояние, папка;
    // XDG_STATE_HOME points into a temporary folder while `xdg` lives, so anything the program
    // keeps under the state folder stays inside the test.
    ПеременнаяОкружения xdg("XDG_STATE_HOME", состояние.Строка().c_str());
    const auto исходный = СобратьФайл(ДвеВещи()).Байты;
    const std::string путь = папка.ЗаписатьВещи(исходный);
    {
        ОшибкаВВ ошибка;
        auto писатель = ФайлВещей::Открыть(путь, ошибка);
        ASSERT_TRUE(писатель);
        const auto журнал = ПутьЖурнала(ПутьИзUtf8(путь));
        // The bitwise complement always differs from the original byte, so the change can be seen.
        const auto новый = static_cast<std::uint8_t>(~исходный[40]);
        // Both calls must return a false value, which these helpers give on success.
        ASSERT_FALSE(
            ЗаписатьЖурнал(журнал, *писатель, путь, std::vector<УчастокЗаписи>{{40, {исходный[40]}, {новый}}}));
        ASSERT_FALSE(писатель->Записать(40, std::vector<std::uint8_t>{static_cast<std::uint8_t>(~исходный[40])}));
    }
    Открыть();
    ВыбратьИгру(папка);
    ASSERT_EQ(протокол.Сообщения.size(), 1u);
    EXPECT_EQ(протокол.Сообщения[0].Значок, Значок::Информация);
    EXPECT_TRUE(протокол.Сообщения[0].Текст.contains("Прежние байты возвращены из журнала"));
    EXPECT_TRUE(окно->Модель().ФайлОткрыт());
    // The file must hold the original bytes again, which proves the journal was applied before the
    // scan.
    EXPECT_EQ(ПрочестьВесьФайл(путь), исходный);
    // A second "Выбрать" on the same folder adds no message, so the journal is acted on only once.
    ВыбратьИгру(папка);
    EXPECT_EQ(протокол.Сообщения.size(), 1u);
}

}  // namespace
}  // namespace itemed::test
