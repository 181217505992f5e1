// The main of every test binary: the environment is isolated before GoogleTest starts.
#include "testsupport/BuildEnvironment.h"
#include "testsupport/IsolatedEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qb::test::takeBuildEnvironment(qb::test::kBuildEnvironment, argv);
    qb::test::isolateEnvironment();
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
