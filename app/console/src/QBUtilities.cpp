/*
 * Helpers for the console's widgets: opening documents, fonts that keep their size across screen
 * resolutions, and the state of the modifier keys. Opening a document goes through openDocument,
 * and a failure leads to a warning whose reason is worked out afterwards by documentProblem. The
 * document opener and the modifier keys can each be replaced by a setter; the replacement is held
 * in a static shared by the whole process and applies until it is set again.
 */
#include "app/console/QBUtilities.h"

#include "app/core/MyMessageBox.h"
#include "app/resources/AppResources.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QWidget>

namespace qb::app::NS_QBUtilities {

namespace {

// Built at the first call, so it can be used whatever order other statics are built in. An empty
// function means that the desktop's opener is used.
std::function<bool(const QString&)>& documentOpener()
{
    static std::function<bool(const QString&)> opener;
    return opener;
}

// No value means that the keyboard is asked; a value of 0 means that no key counts as held.
std::optional<int>& modifiersOverride()
{
    static std::optional<int> modifiers;
    return modifiers;
}

} // namespace

bool openDocument(const QString& path, QWidget*)
{
    // The desktop opener reports no missing file; check first, as a failed open must warn.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return false;
    // Made absolute so that the receiver need not share this program's working directory.
    const QString absolute = info.absoluteFilePath();
    if (documentOpener())
        return documentOpener()(absolute);
    // A file URL, never a command line: any path is passed whole.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(absolute));
}

namespace {

// Whether an installed program declares that it opens this type.
bool hasDocumentProgram(const QMimeType& type)
{
    if (!type.isValid())
        return false;
    // A program may list the type under an alias, so each of its names counts. Parent types are
    // not looked at.
    QStringList names = type.aliases();
    names.prepend(type.name());
    const auto handles = [&](QStringView list) {
        for (const QStringView entry : list.split(u';'))
            if (names.contains(entry.trimmed().toString()))
                return true;
        return false;
    };
    // The desktop's own lookup: the programs' entries, and the cache built from them.
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        // A line reads type=program;program, so the part before the equals sign is the type. A
        // type with nothing after the sign has no program and does not count.
        QFile cache(folder + QStringLiteral("/mimeinfo.cache"));
        if (cache.open(QIODevice::ReadOnly | QIODevice::Text)) {
            for (const QByteArray& line : cache.readAll().split('\n')) {
                const qsizetype equals = line.indexOf('=');
                if (equals > 0 && names.contains(QString::fromUtf8(line.left(equals)))
                    && !line.mid(equals + 1).trimmed().isEmpty())
                    return true;
            }
        }
        // The entries are read as well, since a folder may have no cache or one that lacks a
        // program.
        QDirIterator entries(
            folder, { QStringLiteral("*.desktop") }, QDir::Files, QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            QFile entry(entries.next());
            if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            // The 9 skips "MimeType=", leaving the list separated by semicolons.
            for (const QByteArray& line : entry.readAll().split('\n'))
                if (line.startsWith("MimeType=") && handles(QString::fromUtf8(line.mid(9))))
                    return true;
        }
    }
    return false;
}

} // namespace

// Finds the reason after a failed open by ruling out causes in order: no file, then no program for
// its type. What remains is that the program did not start, so this text makes sense only after a
// failure.
QString documentProblem(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QCoreApplication::translate("NS_QBUtilities", "The file does not exist.");
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (!hasDocumentProgram(type))
        return QCoreApplication::translate("NS_QBUtilities", "No program that opens %1 (%2) is installed.")
            .arg(type.comment(), type.name());
    return QCoreApplication::translate("NS_QBUtilities", "The program that opens %1 (%2) did not start.")
        .arg(type.comment(), type.name());
}

bool openDocumentOrWarn(QWidget* parent, const QString& path)
{
    // A null path skips the attempt and goes straight to the warning, where documentProblem
    // reports it as a missing file.
    if (!path.isNull() && openDocument(path, parent))
        return true;
    MyMessageBox::warning(nullptr,
        QCoreApplication::translate("NS_QBUtilities", "Failed to load \"%1\" document.").arg(path) + u'\n'
            + documentProblem(path),
        QMessageBox::Ok);
    return false;
}

bool openOperationManual(QWidget* parent, const QString& fileName, const QString&)
{
    // The program is the module that names the folder here.
    return openDocumentOrWarn(parent, QCoreApplication::applicationDirPath() + QLatin1Char('/') + fileName);
}

// Keeps the pixel size that the font has at 96 dpi: 10 points at 120 dpi become 10 * 96 / 120 = 8.
// The division drops the fraction, so 9 points become 7. A dpi of 0 or less leaves the size as it
// is.
int scaledPointSize(int pointSize, int dpi)
{
    return dpi > 0 ? pointSize * 96 / dpi : pointSize;
}

QFont createFont(const QWidget* widget, const QString& family, int pointSize)
{
    QFont font(family, scaledPointSize(pointSize, widget ? widget->logicalDpiX() : 96), -1, false);
    font.setStyleHint(QFont::AnyStyle, QFont::NoAntialias);
    // The console's families name their weight and width; the installed stand-ins take them.
    resources::styleFont(font);
    return font;
}

bool isGuiThread()
{
    // Before the application object exists, the answer is false for every thread.
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

int keyboardModifiers()
{
    if (modifiersOverride())
        return *modifiersOverride();
    // Without a GUI application there is no keyboard to ask, and no key counts as held.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0;
    // Asks for the keys held now, not those of the last event, and drops all but Alt, Shift and
    // Control so that callers can compare the result exactly.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    return int(held & (Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier));
}

// An exact match: Control with Shift held is not Control.
bool keyboardModifiersAre(int modifiers)
{
    return keyboardModifiers() == modifiers;
}

// An empty function brings back the desktop's opener.
void setDocumentOpener(std::function<bool(const QString& path)> opener)
{
    documentOpener() = std::move(opener);
}

void setKeyboardModifiersOverride(std::optional<int> modifiers)
{
    modifiersOverride() = modifiers;
}

} // namespace qb::app::NS_QBUtilities
