// The drive and folder lists: which drive holds a folder, what the folder list shows, and that only
// opening an entry (double click or Enter) changes the folder "Выбрать" uses.

#include "file/utf8_path.h"
#include "folder_lists.h"
#include "ui_test_support.h"

#include <QComboBox>
#include <QDir>
#include <QListWidget>

#include <filesystem>

namespace itemed::test {
namespace {

// One case for ДискПапки: the folder asked about and the root it should answer with, both as UTF-8
// text.
struct ДискСлучай {
    const char* Папка;
    const char* Диск;
};

// The answer is the longest listed root that equals the folder or is its parent at a separator.
// For example, "/home/игрок/игры/save1" matches "/", "/home" and "/home/игрок/игры", and the
// deepest one wins. "/home2/x" and "/mnt/usbdisk" show that a bare prefix match is not enough.
TEST(ДискПапки, ГлубочайшаяТочкаМонтирования) {
    const QStringList корни{"/", "/home", "/home/игрок/игры", "/mnt/usb"};
    const ДискСлучай случаи[] = {
        {"/", "/"},
        {"/usr/share", "/"},
        {"/home", "/home"},
        {"/home/игрок", "/home"},
        {"/home/игрок/игры/save1", "/home/игрок/игры"},
        {"/home2/x", "/"},  // a name that only begins like a mount point
        {"/mnt/usbdisk", "/"},
        {"/mnt/usb/saves", "/mnt/usb"},
    };
    // Streaming the folder names the failing case in the test output.
    for (const auto& с : случаи)
        EXPECT_EQ(ДискПапки(корни, QString::fromUtf8(с.Папка)), QString::fromUtf8(с.Диск)) << с.Папка;
}

// Drive letters match in either case, and the answer is spelled as the list spells it, so
// "d:/Игры/save1" gives "D:/". When the list lacks the letter, as with "E:/x", the answer falls
// back to the path's own root, "E:/".
TEST(ДискПапки, БукваДискаВЛюбомРегистре) {
    const QStringList корни{"C:/", "D:/", "//server/share/"};
    const ДискСлучай случаи[] = {
        {"C:/", "C:/"},
        {"c:/Users/Игрок", "C:/"},
        {"d:/Игры/save1", "D:/"},
        {"E:/x", "E:/"},  // a letter the list lacks: the path's own root
#if defined(Q_OS_WIN)
        {"//SERVER/Share/saves", "//server/share/"},  // a network share (POSIX reads "//a" as "/a")
#endif
    };
    for (const auto& с : случаи)
        EXPECT_EQ(ДискПапки(корни, QString::fromUtf8(с.Папка)), QString::fromUtf8(с.Диск)) << с.Папка;
}

// УровниПути lists each folder from the root down to the given one, after normalizing the path. A
// trailing separator drops, "//" collapses and ".." removes a level, so "c:/a//b/../c" gives
// "c:/", "c:/a", "c:/a/c", keeping the letter's case.
TEST(УровниПути, ОтКорняДискаВниз) {
    struct Случай {
        const char* Папка;
        QStringList Уровни;
    };
    const Случай случаи[] = {
        {"/", {"/"}},
        {"/home/игрок/", {"/", "/home", "/home/игрок"}},
        {"C:/", {"C:/"}},
        {"C:/Users/Игрок", {"C:/", "C:/Users", "C:/Users/Игрок"}},
#if defined(Q_OS_WIN)
        {"C:\\Users\\Игрок", {"C:/", "C:/Users", "C:/Users/Игрок"}},  // native separators
#endif
        {"c:/a//b/../c", {"c:/", "c:/a", "c:/a/c"}},
#if defined(Q_OS_WIN)
        {"//server/share/saves", {"//server/share/", "//server/share/saves"}},
#else
        {"//server/share", {"/", "/server", "/server/share"}},
#endif
    };
    for (const auto& с : случаи) {
        EXPECT_EQ(УровниПути(QString::fromUtf8(с.Папка)), с.Уровни) << с.Папка;
        // КореньПути must equal the first level. front() is only valid here because every case has
        // at least one level.
        EXPECT_EQ(КореньПути(QString::fromUtf8(с.Папка)), с.Уровни.front()) << с.Папка;
    }
}

// The caption lowercases the letter and drops the slash. It adds the label in brackets only when
// the label is non-empty, so ("D:/", "") gives "d:".
TEST(ИмяДиска, БукваСтрочнаяИМеткаВСкобках) {
    EXPECT_EQ(ИмяДиска("C:/", "System"), "c: [System]");
    EXPECT_EQ(ИмяДиска("D:/", ""), "d:");
    EXPECT_EQ(ИмяДиска("E:/", "Игры"), "e: [Игры]");
}

#if defined(Q_OS_WIN)
// On Windows both lists hold the same roots in the same order. Each root is three characters, a
// letter then ":/". Each caption starts with the lowercase letter and colon, as ИмяДиска builds
// it.
TEST(СписокДисков, БуквыДисковСИменамиИМетками) {
    const QStringList диски = СписокДисков();
    ASSERT_FALSE(диски.isEmpty());
    const QList<Диск> список = СписокДисковИПрефиксов();
    ASSERT_EQ(список.size(), диски.size());
    for (qsizetype i = 0; i < список.size(); ++i) {
        const QString& корень = диски[i];
        EXPECT_TRUE(корень.size() == 3 && корень[0].isLetter() && корень.endsWith(":/")) << корень.toStdString();
        EXPECT_EQ(список[i].Корень, корень);
        EXPECT_TRUE(список[i].Надпись.startsWith(корень.left(2).toLower())) << список[i].Надпись.toStdString();
    }
    // The system drive is among them, and the folder list's root of a folder on it is its entry.
    const QString системный = QDir::rootPath();  // "C:/"
    EXPECT_TRUE(диски.contains(системный, Qt::CaseInsensitive)) << системный.toStdString();
    // Lowercasing both sides matters because the working folder's letter need not match the case
    // of the listed root.
    EXPECT_EQ(ДискПапки(диски, QDir::currentPath()).toLower(), КореньПути(QDir::currentPath()).toLower());
}
#else
// On other systems "/" comes first, the other mount points follow in sorted order, and each one is
// an existing directory.
TEST(СписокДисков, КореньПервымОстальныеПоПути) {
    const QStringList диски = СписокДисков();
    ASSERT_FALSE(диски.isEmpty());
    EXPECT_EQ(диски.front(), "/");
    QStringList остальные = диски.mid(1);
    QStringList упорядоченные = остальные;
    упорядоченные.sort();
    EXPECT_EQ(остальные, упорядоченные);
    for (const QString& д : диски) EXPECT_TRUE(QFileInfo(д).isDir()) << д.toStdString();
}
#endif

// The list shows one entry per level from the root to the current folder, then the given
// subfolders one level deeper. Each entry stores its full path under РольПути and its depth under
// РольУровня. Its text is the last path component, except the root, which is shown with native
// separators.
TEST(СписокПапок, ПутьСверхуИПодпапкиГлубже) {
    QListWidget список;
    ЗаполнитьСписокПапок(&список, "/home/игрок/saves", {"Игра 1", "игра 2"});
    struct Строка {
        const char* Текст;
        const char* Путь;
        int Уровень;
    };
    const Строка ждём[] = {
        {"/", "/", 0},  // shown as "\\" on Windows
        {"home", "/home", 1},
        {"игрок", "/home/игрок", 2},
        {"saves", "/home/игрок/saves", 3},
        {"Игра 1", "/home/игрок/saves/Игра 1", 4},
        {"игра 2", "/home/игрок/saves/игра 2", 4},
    };
    ASSERT_EQ(список.count(), static_cast<int>(std::size(ждём)));
    for (int i = 0; i < список.count(); ++i) {
        const QString текст = QString::fromUtf8(ждём[i].Текст);
        EXPECT_EQ(список.item(i)->text(), i == 0 ? QDir::toNativeSeparators(текст) : текст);
        EXPECT_EQ(список.item(i)->data(РольПути).toString(), QString::fromUtf8(ждём[i].Путь));
        EXPECT_EQ(список.item(i)->data(РольУровня).toInt(), ждём[i].Уровень);
    }
    // Row 3 is "saves", the deepest level of the path itself, not one of the subfolders below it.
    EXPECT_EQ(список.currentRow(), 3);  // the current folder is the highlighted entry

    ЗаполнитьСписокПапок(&список, "/", {"etc"});
    ASSERT_EQ(список.count(), 2);
    // At the root, a subfolder's path joins with a single separator: "/etc", not "//etc".
    EXPECT_EQ(список.item(1)->data(РольПути).toString(), "/etc");

    // A drive letter's root: one separator between the root and a subfolder, native in the text.
    ЗаполнитьСписокПапок(&список, "C:/", {"Users"});
    ASSERT_EQ(список.count(), 2);
    EXPECT_EQ(список.item(0)->text(), QDir::toNativeSeparators("C:/"));
    EXPECT_EQ(список.item(1)->data(РольПути).toString(), "C:/Users");
    // Level 1, because the drive root counts as level 0 just as "/" does.
    EXPECT_EQ(список.item(1)->data(РольУровня).toInt(), 1);
}

using СписокПапокВОкне = ОкноТест;

// Returns the first entry whose text matches exactly, or null when there is none.
QListWidgetItem* Пункт(QListWidget* список, const QString& текст) {
    const auto найдено = список->findItems(текст, Qt::MatchExactly);
    return найдено.isEmpty() ? nullptr : найдено.front();
}

// The window opens on the process's working folder. The drive box selects whatever ДискПапки gives
// for that folder among all drives and prefixes, so a deeper prefix wins over the filesystem root.
TEST_F(СписокПапокВОкне, НачинаетСРабочейПапки) {
    Открыть();
    EXPECT_EQ(окно->ТекущаяПапка(), QDir::currentPath());
    auto* диски = окно->findChild<QComboBox*>("Drive1");
    // The home folder and the prefixes are drives too: a working folder at home shows "~".
    QStringList корни;
    for (const Диск& д : СписокДисковИПрефиксов()) корни << д.Корень;
    EXPECT_EQ(диски->currentData().toString(), ДискПапки(корни, QDir::currentPath()));
}

// A single click only highlights an entry. ТекущаяПапка, the folder "Выбрать" uses, changes only
// on a double click or Enter, and no message may appear along the way.
TEST_F(СписокПапокВОкне, ОдинЩелчокВыделяетДвойнойОткрывает) {
    ВременнаяПапка папка;
    std::filesystem::create_directory(папка.Путь() / ПутьИзUtf8("Сохранение"));
    Открыть();
    ASSERT_TRUE(окно->ПерейтиВПапку(QtПуть(папка.Путь())));
    auto* список = окно->findChild<QListWidget*>("Dir1");
    QListWidgetItem* пункт = Пункт(список, "Сохранение");
    ASSERT_NE(пункт, nullptr);
    // Mouse events go to the viewport at the entry's centre, because an item view receives its
    // clicks through the viewport.
    const QPoint место = список->visualItemRect(пункт).center();

    QTest::mouseClick(список->viewport(), Qt::LeftButton, {}, место);
    EXPECT_EQ(список->currentItem(), пункт);
    EXPECT_EQ(окно->ТекущаяПапка(), QtПуть(папка.Путь()));

    QTest::mouseDClick(список->viewport(), Qt::LeftButton, {}, место);
    EXPECT_EQ(окно->ТекущаяПапка(), QtПуть(папка.Путь() / ПутьИзUtf8("Сохранение")));
    EXPECT_TRUE(протокол.Сообщения.empty());

    // Enter opens the highlighted entry: here the level above.
    список->setCurrentItem(Пункт(список, QtПуть(папка.Путь().filename())));
    // After the double click opened "Сохранение", the entry named after the temporary folder is
    // the level above it, and Enter returns there.
    QTest::keyClick(список, Qt::Key_Return);
    EXPECT_EQ(окно->ТекущаяПапка(), QtПуть(папка.Путь()));
}

// The folder is deleted after the list was filled. Opening its entry gives exactly one warning
// naming the path, and leaves both the current folder and the row count unchanged.
TEST_F(СписокПапокВОкне, НечитаемаяПапкаНазываетсяИСпискиОстаются) {
    ВременнаяПапка папка;
    const std::filesystem::path исчезнет = папка.Путь() / ПутьИзUtf8("исчезнет");
    std::filesystem::create_directory(исчезнет);
    Открыть();
    ASSERT_TRUE(окно->ПерейтиВПапку(QtПуть(папка.Путь())));
    auto* список = окно->findChild<QListWidget*>("Dir1");
    const int строк = список->count();
    // Removing it only now keeps its entry in the list while the folder itself is gone.
    std::filesystem::remove(исчезнет);

    окно->Dir1Open(Пункт(список, "исчезнет"));
    ASSERT_EQ(протокол.Сообщения.size(), 1u);
    EXPECT_EQ(протокол.Сообщения[0].Значок, Значок::Предупреждение);
    EXPECT_TRUE(протокол.Сообщения[0].Текст.contains(ПутьВСообщении(исчезнет)));
    EXPECT_EQ(окно->ТекущаяПапка(), QtПуть(папка.Путь()));
    EXPECT_EQ(список->count(), строк);
}

// An unreadable drive gives one warning naming its root with native separators. Both the current
// folder and the drive box's text return to what they were. A readable drive moves the folder list
// to its root and adds no message.
TEST_F(СписокПапокВОкне, ДискВедётВКорень_НечитаемыйДискНазывается) {
    Открыть();
    auto* диски = окно->findChild<QComboBox*>("Drive1");
    const QString прежняя = окно->ТекущаяПапка();
    const QString прежнийДиск = диски->currentText();

    диски->addItem("/нет-такого-диска", "/нет-такого-диска");
    // The handler is called directly with the new item's index, the last one in the box.
    окно->Drive1Change(диски->count() - 1);
    ASSERT_EQ(протокол.Сообщения.size(), 1u);
    EXPECT_EQ(протокол.Сообщения[0].Значок, Значок::Предупреждение);
    EXPECT_TRUE(протокол.Сообщения[0].Текст.contains(QDir::toNativeSeparators("/нет-такого-диска")));
    EXPECT_EQ(окно->ТекущаяПапка(), прежняя);
    EXPECT_EQ(диски->currentText(), прежнийДиск);

    // Another drive (a folder standing for its root): the folder list goes to its root.
    ВременнаяПапка другой;
    const QString корень = QtПуть(другой.Путь());
    диски->addItem(корень, корень);
    окно->Drive1Change(диски->findData(корень));
    EXPECT_EQ(окно->ТекущаяПапка(), корень);
    EXPECT_EQ(диски->currentText(), корень);
    // Still one message: the earlier warning, with nothing new from the successful change.
    EXPECT_EQ(протокол.Сообщения.size(), 1u);
}

}  // namespace
}  // namespace itemed::test
