// The Wine prefixes in the drive list: after the mount points come the home folder and each prefix's
// C: drive; choosing one moves the folder list there, and a save found inside opens with "Выбрать".

#include "common/fake_home.h"
#include "places/save_search.h"
#include "folder_lists.h"
#include "ui_test_support.h"

#include <QComboBox>
#include <QListWidget>

#include <filesystem>
#include <fstream>

namespace itemed::test {
namespace {

namespace fs = std::filesystem;

QString Q(const fs::path& путь) { return QString::fromStdString(путь.string()); }

TEST(СписокДисковИПрефиксов, ДомИПрефиксыПослеТочекМонтирования) {
    const ПоддельныйДом дом;
    const ОкружениеПоддельногоДома окружение(дом);
    const QList<Диск> диски = СписокДисковИПрефиксов();
    const QStringList точки = СписокДисков();
    ASSERT_EQ(диски.size(), точки.size() + 1 + static_cast<qsizetype>(дом.Префиксы().size()));
    for (qsizetype i = 0; i < точки.size(); ++i) EXPECT_EQ(диски[i], (Диск{точки[i], точки[i]}));
    EXPECT_EQ(диски[точки.size()], (Диск{"~", Q(fs::canonical(дом.Дом()))}));
    qsizetype i = точки.size() + 1;
    for (const auto& п : дом.Префиксы()) {
        EXPECT_EQ(диски[i].Надпись, QString::fromStdString(п.Надпись));
        EXPECT_EQ(диски[i].Корень, Q(fs::canonical(п.Папка) / "drive_c"));
        ++i;
    }
}

using ПрефиксыВОкне = ОкноТест;

TEST_F(ПрефиксыВОкне, ДискПрефиксаВедётКИгреИВыбратьЕёОткрывает) {
    const ПоддельныйДом дом;
    const ОкружениеПоддельногоДома окружение(дом);
    const fs::path диск = fs::canonical(дом.ПрефиксSteam()) / "drive_c";
    const fs::path сохранение = диск / "users/steamuser/Documents/My Games/Игра/save1";
    fs::create_directories(сохранение);
    const auto байты = СобратьФайл({ВещьДляФайла{.Название = "Axe"}, ВещьДляФайла{.Название = "Bow"}}).Байты;
    std::ofstream(сохранение / "ITEMS.000", std::ios::binary)
        .write(reinterpret_cast<const char*>(байты.data()), static_cast<std::streamsize>(байты.size()));

    Открыть();
    auto* диски = окно->findChild<QComboBox*>("Drive1");
    auto* список = окно->findChild<QListWidget*>("Dir1");
    const int номер = диски->findText("C: (Steam 12345)");
    ASSERT_GT(номер, 0);
    // The entry is chosen from the keyboard: the one above it is made current quietly, then Down.
    {
        const QSignalBlocker тихо(диски);
        диски->setCurrentIndex(номер - 1);
    }
    диски->setFocus();
    QTest::keyClick(диски, Qt::Key_Down);
    EXPECT_EQ(окно->ТекущаяПапка(), Q(диск));
    EXPECT_EQ(диски->currentText(), "C: (Steam 12345)");
    ASSERT_FALSE(список->findItems("users", Qt::MatchExactly).isEmpty());

    // The folder the search finds there, reached through the folder list, one level at a time.
    const auto найдено = НайтиСохранения({{"C: (Steam 12345)", диск}}, дом.Дом());
    ASSERT_EQ(найдено.Папки.size(), 1u);
    ASSERT_EQ(найдено.Папки[0].Папка, сохранение);
    for (const auto& часть : сохранение.lexically_relative(диск)) {
        const auto пункты = список->findItems(Q(часть), Qt::MatchExactly);
        ASSERT_FALSE(пункты.isEmpty()) << часть;
        список->setCurrentItem(пункты.back());
        QTest::keyClick(список, Qt::Key_Return);
    }
    EXPECT_EQ(окно->ТекущаяПапка(), Q(сохранение));
    EXPECT_EQ(диски->currentText(), "C: (Steam 12345)");  // the drive that holds the folder

    Нажать("cbКаталог");
    EXPECT_TRUE(протокол.Сообщения.empty()) << протокол.Сообщения.front().Текст.toStdString();
    EXPECT_TRUE(окно->Модель().ФайлОткрыт());
    EXPECT_EQ(окно->Модель().ПутьФайла(), (сохранение / "ITEMS.000").string());
    EXPECT_EQ(окно->Модель().ЧислоЗаписей(), 2);

    // The home folder's entry leads home.
    диски->setCurrentIndex(-1);
    const int дома = диски->findText("~");
    ASSERT_GT(дома, 0);
    {
        const QSignalBlocker тихо(диски);
        диски->setCurrentIndex(дома - 1);
    }
    QTest::keyClick(диски, Qt::Key_Down);
    EXPECT_EQ(окно->ТекущаяПапка(), Q(fs::canonical(дом.Дом())));
}

}  // namespace
}  // namespace itemed::test
