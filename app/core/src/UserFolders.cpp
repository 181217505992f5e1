#include "app/core/UserFolders.h"

#include <QList>

namespace qb::app {

QByteArray userDirsFolder(const QByteArray& userDirs, const QByteArray& key, const QByteArray& home)
{
    const QByteArray prefix = "XDG_" + key + "_DIR=";
    QByteArray folder;
    for (QByteArray line : userDirs.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.startsWith(prefix))
            continue;
        QByteArray value = line.mid(prefix.size());
        if (value.size() > 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        if (value.startsWith("$HOME"))
            value = home + value.mid(5);
        // The list names absolute folders only; anything else would be taken from wherever the
        // application happens to run.
        folder = value.startsWith('/') && !value.contains('\0') ? value : QByteArray();
    }
    return folder;
}

} // namespace qb::app
