// Module unload: registered singletons are released once and their pointers cleared. Its
// own binary, since unloading cannot be undone within a process.

#include <gtest/gtest.h>

#include "TestObjects.h"
#include "sdk/base/ModuleSingletons.h"

namespace {

using namespace Kolvarden;

TEST(ModuleSingletons, UnloadReleasesEachRegisteredObjectOnce)
{
    std::atomic<int> destroyed { 0 };
    static FObject* first = nullptr;
    static FObject* second = nullptr;
    static FObject* empty = nullptr;
    first = new qb::test::TestObject(&destroyed);
    auto* shared = new qb::test::TestObject(&destroyed);
    second = shared;
    shared->addRef(); // someone else still holds it
    registerModuleSingleton(&first);
    registerModuleSingleton(&empty);
    registerModuleSingleton(&second);
    registerModuleSingleton(nullptr);
    EXPECT_FALSE(moduleSingletonsReleased());

    releaseModuleSingletons();
    EXPECT_TRUE(moduleSingletonsReleased());
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(shared->release(), 0u);

    releaseModuleSingletons(); // idempotent
    static FObject* late = nullptr;
    auto* lateObject = new qb::test::TestObject(&destroyed);
    late = lateObject;
    registerModuleSingleton(&late); // ignored once unload began
    releaseModuleSingletons();
    EXPECT_EQ(late, lateObject);
    lateObject->release();
}

} // namespace
