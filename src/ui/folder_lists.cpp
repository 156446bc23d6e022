#include "folder_lists.h"

#include "edit/wine_prefixes.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QStorageInfo>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace itemed {

namespace {

constexpr int ШагОтступа = 12;

class ОтступПапок final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& вид, const QModelIndex& индекс) const override {
        QStyleOptionViewItem сдвинутый(вид);
        сдвинутый.rect.adjust(индекс.data(РольУровня).toInt() * ШагОтступа, 0, 0, 0);
        QStyledItemDelegate::paint(p, сдвинутый, индекс);
    }
    QSize sizeHint(const QStyleOptionViewItem& вид, const QModelIndex& индекс) const override {
        QSize s = QStyledItemDelegate::sizeHint(вид, индекс);
        s.rwidth() += индекс.data(РольУровня).toInt() * ШагОтступа;
        return s;
    }
};

bool Содержит(const QString& корень, const QString& папка) {
    if (корень == QLatin1String("/")) return папка.startsWith(QLatin1Char('/'));
    return папка == корень || папка.startsWith(корень + QLatin1Char('/'));
}

}  // namespace

QStringList СписокДисков() {
    QStringList корни;
    for (const QStorageInfo& том : QStorageInfo::mountedVolumes()) {
        if (!том.isValid() || !том.isReady()) continue;
        const QString корень = том.rootPath();
        // Single files bound into the tree (as containers do with /etc/hosts) are not drives.
        if (!QFileInfo(корень).isDir() || корни.contains(корень)) continue;
        корни << корень;
    }
    std::sort(корни.begin(), корни.end());  // "/" sorts before every other path
    if (корни.isEmpty() || корни.front() != QLatin1String("/")) корни.prepend(QStringLiteral("/"));
    return корни;
}

QList<Диск> СписокДисковИПрефиксов() {
    QList<Диск> диски;
    for (const QString& корень : СписокДисков()) диски.append({корень, корень});
#if !defined(Q_OS_WIN)
    // Games run through Wine keep their saves on a prefix's C: drive, deep in the home folder.
    const Окружение окружение = ОкружениеПроцесса();
    const QString дом = QFileInfo(QString::fromStdString(окружение.Дом.string())).canonicalFilePath();
    const auto естьКорень = [&](const QString& к) {
        return std::any_of(диски.begin(), диски.end(), [&](const Диск& д) { return д.Корень == к; });
    };
    if (!дом.isEmpty() && !естьКорень(дом)) диски.append({QStringLiteral("~"), дом});
    for (const ПрефиксWine& префикс : НайтиПрефиксы(окружение))
        диски.append({QString::fromStdString(префикс.Надпись), QString::fromStdString(префикс.ДискC().string())});
#endif
    return диски;
}

QString ДискПапки(const QStringList& корни, const QString& папка) {
    QString лучший = QStringLiteral("/");
    for (const QString& к : корни)
        if (Содержит(к, папка) && к.size() > лучший.size()) лучший = к;
    return лучший;
}

QStringList УровниПути(const QString& папка) {
    QStringList уровни{QStringLiteral("/")};
    QString путь;
    for (const QString& часть : QDir::cleanPath(папка).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        путь += QLatin1Char('/') + часть;
        уровни << путь;
    }
    return уровни;
}

bool ПрочестьПапку(const QString& папка, QStringList& подпапки) {
    const QFileInfo сведения(папка);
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
        const QString имя = i == 0 ? путь : путь.section(QLatin1Char('/'), -1);
        auto* пункт = new QListWidgetItem(открытая, имя, список);
        пункт->setData(РольПути, путь);
        пункт->setData(РольУровня, i);
    }
    const QString основа = уровни.back() == QLatin1String("/") ? QString() : уровни.back();
    for (const QString& имя : подпапки) {
        auto* пункт = new QListWidgetItem(закрытая, имя, список);
        пункт->setData(РольПути, основа + QLatin1Char('/') + имя);
        пункт->setData(РольУровня, static_cast<int>(уровни.size()));
    }
    список->setCurrentRow(static_cast<int>(уровни.size()) - 1);
}

void НастроитьСписокПапок(QListWidget* список) {
    список->setItemDelegate(new ОтступПапок(список));
    список->setSelectionMode(QAbstractItemView::SingleSelection);
    список->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

}  // namespace itemed
