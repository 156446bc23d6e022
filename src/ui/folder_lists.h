#pragma once
// The drive and folder lists of the main window. On Windows the drives are the drive letters; on Linux
// the mounted file systems stand for drives, and so do the home folder and the Wine prefixes' C:
// drives, where a game run through Wine keeps its saves. The folder list shows the path from the
// drive's root ("/", "C:\") down to the current folder, then that folder's subfolders.
// Paths are kept in Qt's form, with "/" as the separator ("C:/Users"); lists show native ones.

#include <QString>
#include <QStringList>

class QComboBox;
class QListWidget;

namespace itemed {

// Roles of the folder list's entries.
inline constexpr int РольПути = 0x0100;    // Qt::UserRole: the entry's full path
inline constexpr int РольУровня = 0x0101;  // indentation level: 0 for the root

// The drives' roots. POSIX: the mounted, valid and ready file systems that are folders, "/" first,
// then by path. Windows: every drive letter in use, "C:/".
QStringList СписокДисков();

// One entry of the drive list: the text it shows and the folder it stands for.
struct Диск {
    QString Надпись;
    QString Корень;
    bool operator==(const Диск&) const = default;
};

// The drive list. POSIX: the mount points by their paths, then the home folder as "~", then the C:
// drive of each Wine prefix in its usual places, named as the player knows it ("C: (Steam 12345)").
// Windows: the drive letters with their volume labels ("c: [System]").
QList<Диск> СписокДисковИПрефиксов();

// The root of an absolute path: "C:/" for "C:\Users", "//server/share/" for a network share on
// Windows, else "/".
QString КореньПути(const QString& папка);

// A drive letter as the drive list shows it: "c:", or "c: [System]" with a volume label.
QString ИмяДиска(const QString& корень, const QString& метка);

// The root among `корни` that holds `папка`: the deepest one containing it, or the path's own root if
// none does. Drive letters and network shares match in any letter case.
QString ДискПапки(const QStringList& корни, const QString& папка);

// "/", "/a", "/a/b" for "/a/b"; "C:/", "C:/Users" for "C:\Users".
QStringList УровниПути(const QString& папка);

// Whether the folder can be listed; if so, `подпапки` gets its subfolders' names, sorted.
bool ПрочестьПапку(const QString& папка, QStringList& подпапки);

// Refills the folder list: the path's levels, then the subfolders, each indented one step further;
// the current folder is the highlighted entry.
void ЗаполнитьСписокПапок(QListWidget* список, const QString& папка, const QStringList& подпапки);

// Indents the folder list's entries by their level.
void НастроитьСписокПапок(QListWidget* список);

}  // namespace itemed
