// The start that the application's picture tools share: one argument (or --help), the offscreen
// platform when there is no display, the application's images and fonts.
#pragma once

#include "app/resources/AppResources.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <memory>

namespace qb::app::tools {

// The application, or null with *status set when the tool should end (usage on --help, a
// wrong argument count or an unknown option).
inline std::unique_ptr<QApplication> startPictureTool(
    int& argc, char** argv, const char* usageText, int* status)
{
    bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
    // An option it does not know is no folder or file name.
    if (help || argc != 2 || argv[1][0] == '-') {
        std::fputs(usageText, help ? stdout : stderr);
        *status = help ? 0 : 1;
        return nullptr;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = std::make_unique<QApplication>(argc, argv);
    resources::initResources();
    resources::installFontSubstitutions();
    return app;
}

// The folder the pictures go to, made when missing; false after a message when it cannot be.
inline bool makePictureFolder(const QDir& dir)
{
    if (dir.mkpath(QStringLiteral(".")))
        return true;
    std::fprintf(stderr, "%s: cannot create %s\n",
        qPrintable(QFileInfo(QCoreApplication::applicationFilePath()).fileName()), qPrintable(dir.path()));
    return false;
}

// Shows widget as a person sees it (active, exposed, its events handled) and saves it as name in
// dir; false after a message when it cannot be written.
inline bool saveWindowPicture(QWidget* widget, const QDir& dir, const char* name)
{
    widget->show();
    QApplication::setActiveWindow(widget);
    const QDeadlineTimer deadline(5000);
    while (widget->windowHandle() && !widget->windowHandle()->isExposed() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::processEvents();
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (widget->grab().toImage().save(path, "PNG"))
        return true;
    std::fprintf(stderr, "%s: cannot write %s\n",
        qPrintable(QFileInfo(QCoreApplication::applicationFilePath()).fileName()), qPrintable(path));
    return false;
}

} // namespace qb::app::tools
