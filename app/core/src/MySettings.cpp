#include "app/core/MySettings.h"

#include "app/core/RegularFile.h"
#include "app/core/SceneFileFormat.h"
#include "app/core/UserFolders.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::app {

namespace {

constexpr qint64 kMaxUserDirsBytes = 64 * 1024;

QByteArray environmentBytes(const char* name)
{
    const char* value = std::getenv(name);
    return value ? QByteArray(value) : QByteArray();
}

// The home folder by the bytes of HOME; the root when it is not set.
QByteArray homeBytes()
{
    const QByteArray home = environmentBytes("HOME");
    return home.isEmpty() ? QByteArray("/") : encodeFileName(QDir::cleanPath(decodeFileName(home)));
}

// The user's config folder: XDG_CONFIG_HOME when it names an absolute folder, else ~/.config.
QByteArray configBytes()
{
    const QByteArray config = environmentBytes("XDG_CONFIG_HOME");
    if (config.startsWith('/'))
        return encodeFileName(QDir::cleanPath(decodeFileName(config)));
    const QByteArray home = homeBytes();
    return home + (home.endsWith('/') ? "" : "/") + ".config";
}

// The config folder as Qt's own settings can be handed it. Qt names files by the UTF-8 their
// names read as, so a folder named otherwise is handed over as the descriptor's name in /proc,
// which leads to the folder itself; the folder is made first (the user named it). Where even
// that fails, a name under which nothing can be made: the settings are then not kept, and no
// look-alike folder holds them.
QString qtConfigFolder()
{
    static QByteArray heldFor;
    static int held = -1;
    const QByteArray config = configBytes();
    const QString folder = decodeFileName(config);
    if (shownFileName(folder) == folder)
        return folder;
    if (held >= 0 && heldFor == config)
        return QStringLiteral("/proc/self/fd/%1").arg(held);
    if (held >= 0)
        ::close(held);
    MySettings::makePath(folder);
    held = ::open(config.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    heldFor = config;
    return held >= 0 ? QStringLiteral("/proc/self/fd/%1").arg(held) : QStringLiteral("/dev/null");
}

} // namespace

MySettings::MySettings()
    : QSettings(userScope(), QStringLiteral("Orvane"), QStringLiteral("tarnQuil QB318"))
{
}

MySettings::~MySettings() = default;

QSettings::Scope MySettings::userScope()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qtConfigFolder());
    return QSettings::UserScope;
}

QString MySettings::documentsFolder()
{
    const QByteArray home = homeBytes();
    QByteArray documents;
    QFile list;
    if (openRegularFile(list, decodeFileName(configBytes() + "/user-dirs.dirs")))
        if (const std::optional<QByteArray> text = readBounded(list, kMaxUserDirsBytes))
            documents = userDirsFolder(*text, "DOCUMENTS", home);
    if (documents.isEmpty())
        documents = home + (home.endsWith('/') ? "" : "/") + "Documents";
    // A documents folder that is not there is none: a dialog started in it shows its parent
    // and offers the folder's name as a file name.
    const QString folder = decodeFileName(documents);
    return isFolder(folder) ? QDir::cleanPath(folder) : decodeFileName(home);
}

QString MySettings::settingsFolder()
{
    const QString suffix = QStringLiteral("/%1/").arg(QStringLiteral("Orvane")) + QStringLiteral("QB Editor");
    // The per-user config folder stands in for the roaming application data.
    const QString folder = decodeFileName(configBytes()) + suffix;
    makePath(folder);
    return folder;
}

bool MySettings::makePath(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    if (isFolder(clean))
        return true;
    // By the name's bytes: a folder's name that is no UTF-8 is made as it is, never as the
    // look-alike Qt would make of it. From the second character: the root of an absolute path
    // is no folder to make.
    for (qsizetype slash = clean.indexOf(u'/', 1); slash >= 0; slash = clean.indexOf(u'/', slash + 1))
        ::mkdir(encodeFileName(clean.left(slash)).constData(), 0777); // failures include folders that exist
    return ::mkdir(encodeFileName(clean).constData(), 0777) == 0 || (errno == EEXIST && isFolder(clean));
}

} // namespace qb::app
