// The start that the application's picture tools share: one argument (or --help), the offscreen
// platform when there is no display, the application's images and fonts; and how they save a
// picture.
#pragma once

#include "app/resources/AppResources.h"
#include "osal/OutputFile.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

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

// The tool's name, for its messages.
inline QString pictureToolName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// The folder the pictures go to, made when missing; false after a message when it cannot be.
inline bool makePictureFolder(const QDir& dir)
{
    if (dir.mkpath(QStringLiteral(".")))
        return true;
    std::fprintf(stderr, "%s: cannot create %s\n", qPrintable(pictureToolName()), qPrintable(dir.path()));
    return false;
}

// Saves image as a PNG at path, in place of the file there only once it is whole
// (qb::osal::writeOutputFile); false after "TOOL: could not write PATH: REASON." when it cannot
// be written, the old file as it was.
inline bool savePicture(const QImage& image, const QString& path)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    const std::string name = QFile::encodeName(path).toStdString();
    const std::string error = image.save(&buffer, "PNG")
        ? qb::osal::writeOutputFile(name, std::string_view(png.constData(), std::size_t(png.size())))
        : "could not write " + name + ": the picture could not be encoded.";
    if (error.empty())
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(pictureToolName()), error.c_str());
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
    return savePicture(widget->grab().toImage(), dir.filePath(QString::fromLatin1(name)));
}

} // namespace qb::app::tools
