// The main of test binaries that need a Qt application (event loops, queued signals, widgets):
// the environment is isolated first, widgets draw on the offscreen platform at 96 dpi unless
// the test asks for another.
#include "testsupport/BuildEnvironment.h"
#include "testsupport/IsolatedEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef QB_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    qb::test::takeBuildEnvironment(qb::test::kBuildEnvironment, argv);
    qb::test::isolateEnvironment();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_FONT_DPI"))
        qputenv("QT_FONT_DPI", "96");
    qputenv("QT_SCALE_FACTOR", "1");
    testing::InitGoogleMock(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
