#include "app/core/MySettings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qb::app {

MySettings::MySettings()
    : QSettings(QSettings::UserScope, QStringLiteral("Orvane"), QStringLiteral("tarnQuil QB318"))
{
}

MySettings::~MySettings() = default;

QString MySettings::documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A documents folder that is not there is none: a dialog started in it shows its parent
    // and offers the folder's name as a file name.
    return documents.isEmpty() || !QFileInfo(documents).isDir() ? QDir::homePath() : documents;
}

QString MySettings::settingsFolder()
{
    const QString suffix = QStringLiteral("/%1/").arg(QStringLiteral("Orvane")) + QStringLiteral("QB Editor");
    // The per-user settings folder stands in for the roaming application data.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/Application Data");
    const QString folder = base + suffix;
    makePath(folder);
    return folder;
}

bool MySettings::makePath(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    if (QDir(clean).exists())
        return true;
    QDir dir;
    // From the second character: the root of an absolute path is no folder to make.
    for (qsizetype slash = clean.indexOf(u'/', 1); slash >= 0; slash = clean.indexOf(u'/', slash + 1))
        dir.mkdir(clean.left(slash)); // failures include folders that exist
    return dir.mkdir(clean);
}

} // namespace qb::app
