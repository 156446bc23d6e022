// The drive list on Windows: the drive letters, each with its volume label ("c: [System]").

#include "folder_lists.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace itemed {

QStringList СписокДисков() {
    // Every letter in use, also a drive that is not ready (an empty card reader): choosing it then
    // says so, as the folder list cannot follow.
    QStringList корни;
    for (const QFileInfo& диск : QDir::drives()) корни << диск.absoluteFilePath();  // "C:/"
    return корни;
}

QList<Диск> СписокДисковИПрефиксов() {
    QList<Диск> диски;
    for (const QString& корень : СписокДисков()) {
        const QStorageInfo том(корень);
        const QString метка = том.isValid() && том.isReady() ? том.name() : QString();
        диски.append({ИмяДиска(корень, метка), корень});
    }
    return диски;
}

}  // namespace itemed
