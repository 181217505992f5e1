// Loading, rebuilding, side-by-side use and unloading of plug-in modules.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "IProbe.h"
#include "ProbeBundles.h"
#include "sdk/base/FObject.h"
#include "sdk/base/FUID.h"
#include "sdk/vst/IPluginBase.h"
#include "testhost/FactoryListing.h"
#include "testhost/VstModule.h"

namespace {

using namespace Kolvarden;
using namespace qb::testhost;

// Loads real plug-in modules from disk and checks what has to hold over their lifetime: separate
// statics for each module, a fresh object class id for each load, and one shared factory that is
// rebuilt after its last release. loadOrFail opens a module and newProbe makes an instance through
// its factory, whose answers then show what goes on inside the library. Instances must be released
// before their module is unloaded, because their code lives in it. Releases are checked against
// exact counts, so a leaked or doubled reference fails at the spot where it happens. The last
// tests give the loader paths it has to refuse.
std::unique_ptr<VstModule> loadOrFail(const std::string& name)
{
    std::string error;
    auto m = VstModule::load(qb::test::probeBundle(name), error);
    EXPECT_TRUE(m) << error;
    return m;
}

// A new instance of the module's first class, as IProbe.
IProbe* newProbe(VstModule& m)
{
    PClassInfo info {};
    if (m.factory()->getClassInfo(0, &info) != kResultOk)
        return nullptr;
    // Starts as null, so a createInstance that fails without touching it still gives the caller
    // null.
    IProbe* probe = nullptr;
    m.factory()->createInstance(reinterpret_cast<const char*>(info.cid),
        reinterpret_cast<const char*>(IProbe::iid), reinterpret_cast<void**>(&probe));
    return probe;
}

FUID objectClassId(IProbe* probe)
{
    TUID id;
    probe->getObjectClassId(id);
    return FUID(id);
}

TEST(ModuleLoading, TwoModulesSideBySideAndOneUnloadsWhileTheOtherWorks)
{
    auto a = loadOrFail("qb_probe_a");
    auto b = loadOrFail("qb_probe_b");
    ASSERT_TRUE(a && b);
    IProbe* inA = newProbe(*a);
    IProbe* inB = newProbe(*b);
    ASSERT_TRUE(inA && inB);
    // Hidden symbols: each module has its own statics, so its own class id and counters.
    EXPECT_FALSE(objectClassId(inA) == objectClassId(inB));
    EXPECT_EQ(inA->liveInstances(), 1);
    EXPECT_EQ(inB->liveInstances(), 1);
    EXPECT_EQ(inA->moduleHandle(), a->handle()) << "ModuleEntry recorded the host's handle";
    EXPECT_EQ(inA->editorModuleHandle(), a->handle());
    EXPECT_EQ(inB->moduleHandle(), b->handle());
    // The only instance from module a has to go before the unload below. The one from b stays
    // alive across it.
    EXPECT_EQ(inA->release(), 0u);

    std::string error;
    // Copied first, because the path is needed after the module has been unloaded.
    std::string pathA = a->libraryPath();
    ASSERT_TRUE(a->unload(error)) << error;
    EXPECT_FALSE(VstModule::isLoaded(pathA));
    EXPECT_TRUE(VstModule::isLoaded(b->libraryPath()));

    IProbe* second = newProbe(*b);
    ASSERT_NE(second, nullptr);
    // inB is still alive and counted, so b's statics came through the unloading of a untouched.
    EXPECT_EQ(second->liveInstances(), 2);
    EXPECT_EQ(listFactory(b->factory()).classes.size(), 2u);
    EXPECT_EQ(second->release(), 0u);
    EXPECT_EQ(inB->release(), 0u);
}

TEST(ModuleLoading, EachLoadHasItsOwnObjectClassId)
{
    // A value kept outside the block, so the id outlives the load it came from.
    FUID first;
    {
        auto m = loadOrFail("qb_probe_a");
        ASSERT_TRUE(m);
        IProbe* probe = newProbe(*m);
        ASSERT_NE(probe, nullptr);
        first = objectClassId(probe);
        EXPECT_TRUE(first.isSet());
        // The id reaches the FObject behind the instance: the same object, one more reference.
        void* object = nullptr;
        ASSERT_EQ(probe->queryInterface(first.bytes(), &object), kResultOk);
        FUnknown* unknown = nullptr;
        ASSERT_EQ(probe->queryInterface(FUnknown::iid, reinterpret_cast<void**>(&unknown)), kResultOk);
        EXPECT_EQ(object, unknown);
        // The probe and two successful queries make three references, so the releases return 2, 1
        // and 0.
        EXPECT_EQ(unknown->release(), 2u);
        EXPECT_EQ(static_cast<FUnknown*>(object)->release(), 1u);
        EXPECT_EQ(probe->release(), 0u);
    }
    auto again = loadOrFail("qb_probe_a");
    ASSERT_TRUE(again);
    IProbe* probe = newProbe(*again);
    ASSERT_NE(probe, nullptr);
    FUID second = objectClassId(probe);
    EXPECT_FALSE(first == second);
    // Starts as a non-null dummy, so the check below can tell that a failed query sets the pointer
    // to null.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(probe->queryInterface(first.bytes(), &object), kNoInterface)
        << "the old load's id means nothing now";
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(probe->release(), 0u);
}

TEST(ModuleLoading, FactoryIsSharedUntilReleasedThenRebuilt)
{
    auto m = loadOrFail("qb_probe_a");
    ASSERT_TRUE(m);
    // The load took the first reference and this call takes a second on the same object, so the
    // addRef below returns 3.
    IPluginFactory* again = m->getFactoryAgain();
    EXPECT_EQ(again, m->factory());
    EXPECT_EQ(again->addRef(), 3u) << "two calls hold two references";
    EXPECT_EQ(again->release(), 2u);
    EXPECT_EQ(again->release(), 1u);
    std::string before = formatListing(listFactory(m->factory()));
    // Drops the reference taken by the load, now the last one. The factory dies here, so its
    // listing had to be taken before.
    EXPECT_EQ(m->releaseFactory(), 0u);

    IPluginFactory* rebuilt = m->getFactoryAgain();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(formatListing(listFactory(rebuilt)), before) << "same classes in the same order";
    EXPECT_EQ(rebuilt->release(), 0u);
}

TEST(ModuleLoading, FactoryBuildsOnceWhenFirstCalledFromManyThreads)
{
    auto m = loadOrFail("qb_probe_b");
    ASSERT_TRUE(m);
    // Gives up the factory built during loading, so that the first build happens again inside the
    // threads.
    EXPECT_EQ(m->releaseFactory(), 0u);
    constexpr int kThreads = 8;
    // Each thread writes only its own slot and the slots are read after the joins, so no lock is
    // needed.
    IPluginFactory* got[kThreads] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { got[i] = m->getFactoryAgain(); });
    for (auto& t : threads)
        t.join();
    for (int i = 1; i < kThreads; ++i)
        EXPECT_EQ(got[i], got[0]);
    EXPECT_EQ(listFactory(got[0]).classes.size(), 2u);
    // Eight threads hold eight references to one factory. Going down, the releases return 7, 6 and
    // so on to 0, which would not work out if a second factory had been built.
    for (int i = kThreads; i > 0; --i)
        EXPECT_EQ(got[i - 1]->release(), uint32(i - 1));
}

// A host asking for the factory on one thread while another drops the last reference must
// get a factory that lives: the dying one is never handed out again.
TEST(ModuleLoading, FactoryRequestsRacingTheLastReleaseGetALiveFactory)
{
    auto m = loadOrFail("qb_probe_a");
    ASSERT_TRUE(m);
    // With the load's own reference gone, the count falls to zero whenever the two threads do not
    // overlap, so building and dying happen again and again.
    EXPECT_EQ(m->releaseFactory(), 0u);
    constexpr int kRounds = 2000;
    std::atomic<int> broken { 0 };
    // Takes a factory, uses it and lets it go, 2000 times on each of two threads. Calling
    // countClasses matters: a pointer to a dying factory need not be null, but its class list
    // would probably be wrong.
    auto churn = [&] {
        for (int i = 0; i < kRounds; ++i) {
            IPluginFactory* f = m->getFactoryAgain();
            if (f == nullptr || f->countClasses() != 2)
                ++broken;
            if (f != nullptr)
                f->release();
        }
    };
    std::thread a(churn), b(churn);
    a.join();
    b.join();
    EXPECT_EQ(broken.load(), 0);
}

// A path that must be refused. reason is a part of the expected error text, not the whole of it.
struct BadBundle {
    const char* label;
    std::string path;
    const char* reason;
};

// GoogleTest finds this by argument lookup and prints the label for a failing case instead of the
// raw bytes of the struct.
void PrintTo(const BadBundle& b, std::ostream* os)
{
    *os << b.label;
}

class BadBundleTest : public ::testing::TestWithParam<BadBundle> { };

TEST_P(BadBundleTest, IsRefusedWithAReason)
{
    std::string error;
    EXPECT_EQ(VstModule::load(GetParam().path, error), nullptr);
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

// MissingBundle gets its path from probeBundle like a real module and so fails only at the missing
// library, while the other two are already turned down as not being a bundle.
INSTANTIATE_TEST_SUITE_P(Paths, BadBundleTest,
    ::testing::Values(
        BadBundle { "NotABundle", std::string(QB_TEST_VST3_DIR) + "/qb_probe_a", "not a .vst3 bundle" },
        BadBundle { "MissingBundle", qb::test::probeBundle("no_such_module"), "bundle has no library" },
        BadBundle { "EmptyPath", "", "not a .vst3 bundle" }),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
