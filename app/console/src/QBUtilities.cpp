#include "app/console/QBUtilities.h"

#include "app/core/MyMessageBox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>
#include <QUrl>
#include <QWidget>

namespace qb::app::NS_QBUtilities {

namespace {

std::function<bool(const QString&)>& documentOpener()
{
    static std::function<bool(const QString&)> opener;
    return opener;
}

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
    const QString absolute = info.absoluteFilePath();
    if (documentOpener())
        return documentOpener()(absolute);
    // A file URL, never a command line: any path is passed whole.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(absolute));
}

bool openDocumentOrWarn(QWidget* parent, const QString& path)
{
    if (!path.isNull() && openDocument(path, parent))
        return true;
    MyMessageBox::warning(
        nullptr, QStringLiteral("Failed to load \"%1\" document.").arg(path), QMessageBox::Ok);
    return false;
}

bool openOperationManual(QWidget* parent, const QString& fileName, const QString&)
{
    // The program is the module that names the folder here.
    return openDocumentOrWarn(parent, QCoreApplication::applicationDirPath() + QLatin1Char('/') + fileName);
}

int scaledPointSize(int pointSize, int dpi)
{
    return dpi > 0 ? pointSize * 96 / dpi : pointSize;
}

QFont createFont(const QWidget* widget, const QString& family, int pointSize)
{
    QFont font(family, scaledPointSize(pointSize, widget ? widget->logicalDpiX() : 96), -1, false);
    font.setStyleHint(QFont::AnyStyle, QFont::NoAntialias);
    return font;
}

bool isGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

int keyboardModifiers()
{
    if (modifiersOverride())
        return *modifiersOverride();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0;
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    return int(held & (Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier));
}

void setDocumentOpener(std::function<bool(const QString& path)> opener)
{
    documentOpener() = std::move(opener);
}

void setKeyboardModifiersOverride(std::optional<int> modifiers)
{
    modifiersOverride() = modifiers;
}

} // namespace qb::app::NS_QBUtilities
