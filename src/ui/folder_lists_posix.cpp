// The drive list on Linux and other POSIX systems: the mount points a file manager shows as places
// stand for drives (МестаДисков decides which), then the home folder and the C: drives of the Wine
// prefixes.

#include "places/drive_places.h"
#include "places/wine_prefixes.h"
#include "file/utf8_path.h"
#include "folder_lists.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace itemed {

QStringList СписокДисков() {
    std::vector<ТочкаМонтирования> точки;
    for (const QStorageInfo& том : QStorageInfo::mountedVolumes()) {
        if (!том.isValid() || !том.isReady()) continue;
        // Single files bound into the tree (as containers do with /etc/hosts) are not drives.
        if (!QFileInfo(том.rootPath()).isDir()) continue;
        точки.push_back(
            {том.rootPath().toStdString(), том.fileSystemType().toStdString(), том.device().toStdString()});
    }
    QStringList корни;
    for (const std::string& место : МестаДисков(точки)) корни << QString::fromStdString(место);
    return корни;
}

QList<Диск> СписокДисковИПрефиксов() {
    QList<Диск> диски;
    for (const QString& корень : СписокДисков()) диски.append({корень, корень});
    // Games run through Wine keep their saves on a prefix's C: drive, deep in the home folder.
    const Окружение окружение = ОкружениеПроцесса();
    const QString дом = QFileInfo(QString::fromStdString(СтрокаПути(окружение.Дом))).canonicalFilePath();
    const auto естьКорень = [&](const QString& к) {
        return std::any_of(диски.begin(), диски.end(), [&](const Диск& д) { return д.Корень == к; });
    };
    if (!дом.isEmpty() && !естьКорень(дом)) диски.append({QStringLiteral("~"), дом});
    for (const ПрефиксWine& префикс : НайтиПрефиксы(окружение))
        диски.append(
            {QString::fromStdString(префикс.Надпись), QString::fromStdString(СтрокаПути(префикс.ДискC()))});
    return диски;
}

}  // namespace itemed
