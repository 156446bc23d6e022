// The drive list on Linux and other POSIX systems: the mount points stand for drives, then the home
// folder and the C: drives of the Wine prefixes.

#include "edit/wine_prefixes.h"
#include "folder_lists.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace itemed {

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
    // Games run through Wine keep their saves on a prefix's C: drive, deep in the home folder.
    const Окружение окружение = ОкружениеПроцесса();
    const QString дом = QFileInfo(QString::fromStdString(окружение.Дом.string())).canonicalFilePath();
    const auto естьКорень = [&](const QString& к) {
        return std::any_of(диски.begin(), диски.end(), [&](const Диск& д) { return д.Корень == к; });
    };
    if (!дом.isEmpty() && !естьКорень(дом)) диски.append({QStringLiteral("~"), дом});
    for (const ПрефиксWine& префикс : НайтиПрефиксы(окружение))
        диски.append({QString::fromStdString(префикс.Надпись), QString::fromStdString(префикс.ДискC().string())});
    return диски;
}

}  // namespace itemed
