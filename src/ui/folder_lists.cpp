/*
 * Builds the main window's folder list from a path by splitting it into levels from its root down,
 * then listing the current folder's subfolders. Each entry stores its full path and an indentation
 * level as item data, and the delegate reads that level to shift the drawing. КореньПути finds a
 * path's root, and ДискПапки picks the deepest drive root holding a folder, using that root's
 * letter-case rule. ЗаполнитьСписокПапок expects subfolder names that ПрочестьПапку has already
 * read for the same folder.
 */
#include "folder_lists.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QStyle>
#include <QStyledItemDelegate>

namespace itemed {

namespace {

// Pixels per level: an entry at level 2 starts 24 pixels further right.
constexpr int ШагОтступа = 12;

class ОтступПапок final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& вид, const QModelIndex& индекс) const override {
        QStyleOptionViewItem сдвинутый(вид);
        // Only the left edge of the rect moves, so icon, text and highlight all start level × step
        // further in.
        сдвинутый.rect.adjust(индекс.data(РольУровня).toInt() * ШагОтступа, 0, 0, 0);
        QStyledItemDelegate::paint(p, сдвинутый, индекс);
    }
    QSize sizeHint(const QStyleOptionViewItem& вид, const QModelIndex& индекс) const override {
        QSize s = QStyledItemDelegate::sizeHint(вид, индекс);
        // The width hint grows by the same indentation, so the indented text is not cut off.
        s.rwidth() += индекс.data(РольУровня).toInt() * ШагОтступа;
        return s;
    }
};

// Drive letters and network shares name the same folder in any letter case; POSIX paths do not.
Qt::CaseSensitivity РегистрКорня(const QString& корень) {
    // Only the POSIX root "/" is case-sensitive; "C:/" and "//server/share/" are not.
    return КореньПути(корень) == QLatin1String("/") ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

bool Содержит(const QString& корень, const QString& папка) {
    const Qt::CaseSensitivity регистр = РегистрКорня(корень);
    // A root ("/", "C:/") ends with its separator; any other folder is followed by one.
    if (корень.endsWith(QLatin1Char('/'))) return папка.startsWith(корень, регистр);
    // The separator check keeps "/home/ab" from counting as inside "/home/a".
    return папка.compare(корень, регистр) == 0 || папка.startsWith(корень + QLatin1Char('/'), регистр);
}

}  // namespace

QString КореньПути(const QString& папка) {
    const QString путь = QDir::fromNativeSeparators(папка);
    // A drive letter is recognised on every system: "c:\x" gives "c:/".
    if (путь.size() >= 2 && путь[1] == QLatin1Char(':') && путь[0].isLetter())
        return путь.left(2) + QLatin1Char('/');
#if defined(Q_OS_WIN)
    if (путь.startsWith(QLatin1String("//"))) {
        // A network share: "//server/share/". (On POSIX systems "//a" is just "/a".)
        const qsizetype сервер = путь.indexOf(QLatin1Char('/'), 2);
        // A server name is required: "//srv/share/dir" gives сервер 5 and ресурс 11, so
        // "//srv/share/"; "//srv" alone falls through to "/".
        if (сервер > 2) {
            const qsizetype ресурс = путь.indexOf(QLatin1Char('/'), сервер + 1);
            return (ресурс < 0 ? путь : путь.left(ресурс)) + QLatin1Char('/');
        }
    }
#endif
    return QStringLiteral("/");
}

QString ИмяДиска(const QString& корень, const QString& метка) {
    QString имя = QDir::fromNativeSeparators(корень);
    if (имя.endsWith(QLatin1Char('/'))) имя.chop(1);
    // "C:/" becomes "c:", then "c: [System]" when there is a label.
    имя = имя.toLower();
    return метка.isEmpty() ? имя : QStringLiteral("%1 [%2]").arg(имя, метка);
}

QString ДискПапки(const QStringList& корни, const QString& папка) {
    QString лучший;
    for (const QString& к : корни)
        if (Содержит(к, папка) && к.size() > лучший.size()) лучший = к;
    return лучший.isEmpty() ? КореньПути(папка) : лучший;
}

QStringList УровниПути(const QString& папка) {
    const QString чистый = QDir::cleanPath(QDir::fromNativeSeparators(папка));
    const QString корень = КореньПути(чистый);
    QStringList уровни{корень};
    QString путь = корень;
    for (const QString& часть : чистый.mid(корень.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // A root already ends with "/": "C:/" plus "Users" gives "C:/Users", then "C:/Users/x".
        путь += путь.endsWith(QLatin1Char('/')) ? часть : QLatin1Char('/') + часть;
        уровни << путь;
    }
    return уровни;
}

bool ПрочестьПапку(const QString& папка, QStringList& подпапки) {
    const QFileInfo сведения(папка);
    // On failure `подпапки` is left untouched.
    if (!сведения.isDir() || !сведения.isReadable() || !сведения.isExecutable()) return false;
    QDir каталог(папка);
    // Hidden folders too: saved games often live under dot folders (a Wine prefix, for one).
    подпапки = каталог.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                 QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    return true;
}

void ЗаполнитьСписокПапок(QListWidget* список, const QString& папка, const QStringList& подпапки) {
    const QIcon открытая = список->style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon закрытая = список->style()->standardIcon(QStyle::SP_DirIcon);
    список->clear();
    const QStringList уровни = УровниПути(папка);
    for (int i = 0; i < уровни.size(); ++i) {
        const QString& путь = уровни[i];
        // The root shows in native form ("C:\"), every other level shows only its last name.
        const QString имя = i == 0 ? QDir::toNativeSeparators(путь) : путь.section(QLatin1Char('/'), -1);
        auto* пункт = new QListWidgetItem(открытая, имя, список);
        пункт->setData(РольПути, путь);
        пункт->setData(РольУровня, i);
    }
    QString основа = уровни.back();
    // Only a root already ends with "/", so other folders get one before the subfolder names.
    if (!основа.endsWith(QLatin1Char('/'))) основа += QLatin1Char('/');
    for (const QString& имя : подпапки) {
        auto* пункт = new QListWidgetItem(закрытая, имя, список);
        пункт->setData(РольПути, основа + имя);
        // Subfolders sit one level deeper than the deepest path level.
        пункт->setData(РольУровня, static_cast<int>(уровни.size()));
    }
    // The current folder is the last of the path's level rows.
    список->setCurrentRow(static_cast<int>(уровни.size()) - 1);
}

void НастроитьСписокПапок(QListWidget* список) {
    // The delegate is parented to the list, which deletes it.
    список->setItemDelegate(new ОтступПапок(список));
    список->setSelectionMode(QAbstractItemView::SingleSelection);
    список->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

}  // namespace itemed
