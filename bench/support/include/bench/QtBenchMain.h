// The main of the benchmarks that draw the application's widgets: a Qt application on the
// offscreen platform with the application's images and fonts, then every benchmark named on
// the command line. The benchmark links qb::app_resources and Qt6::Widgets.
#pragma once

#include "app/resources/AppResources.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace qb::bench {

inline int runWidgetBenchmarks(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qb::app::resources::initResources();
    qb::app::resources::installFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace qb::bench
