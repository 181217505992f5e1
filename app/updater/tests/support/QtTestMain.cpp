// GoogleTest main for the updater's tests: a core application for event loops, queued signals
// and processes, and no inherited proxy or registry settings.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
