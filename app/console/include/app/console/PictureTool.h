// The start that the application's picture tools share: one argument (or --help), the offscreen
// platform when there is no display, the application's images and fonts.
#pragma once

#include "app/resources/AppResources.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <memory>

namespace qb::app::tools {

// The application, or null with *status set when the tool should end (usage on --help or a
// wrong argument count).
inline std::unique_ptr<QApplication> startPictureTool(
    int& argc, char** argv, const char* usageText, int* status)
{
    bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
    if (help || argc != 2) {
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

} // namespace qb::app::tools
