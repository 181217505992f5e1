/*
 * Loads the gain module for each test, gives the host context a run loop and, on open(), brings a
 * plug-in up to the point where controller and component share state. Teardown runs the other way:
 * plug-ins are dropped, the module is unloaded, and only then are timers and reference counts
 * checked for leftovers. Tests that need a second instance pass the spare holder to create().
 */
#pragma once
// The probe gain effect loaded into the test host: module, host context with a run loop on a
// manual clock, a recording handler, and the plug-in with its two test interfaces.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "IGainProbe.h"
#include "sdk/base/IPtr.h"
#include "testhost/ComponentHandler.h"
#include "testhost/HostApplication.h"
#include "testhost/PlugInstance.h"
#include "testhost/RunLoop.h"
#include "testhost/VstModule.h"

namespace qb::test {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using namespace qb::testhost;

// Takes over the reference the query returns; a null object or a refusal gives an empty pointer.
template <class I> IPtr<I> query(FUnknown* object)
{
    I* out = nullptr;
    if (!object || object->queryInterface(I::iid, reinterpret_cast<void**>(&out)) != kResultOk)
        return {};
    return IPtr<I>::adopt(out);
}

inline std::string gainBundle()
{
    return std::string(QB_TEST_VST3_DIR) + "/qb_probe_gain.vst3";
}

struct GainPlug {
    std::unique_ptr<PlugInstance> plug;
    IPtr<IGainProbe> component;
    IPtr<IGainProbe> controller;
    void reset()
    {
        // The probe references go before the instance that supplied them.
        component.reset();
        controller.reset();
        plug.reset();
    }
};

class GainFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        module = VstModule::load(gainBundle(), error);
        ASSERT_TRUE(module) << error;
        host->setRunLoop(loop.get());
    }

    void TearDown() override
    {
        // Must precede the unload, because releasing a plug-in runs code inside the module. An
        // unused holder resets harmlessly.
        for (GainPlug* p : { &plug, &second })
            p->reset();
        if (module) {
            std::string error;
            // Starts at 1, so an unload that never writes the count fails the check.
            uint32 left = 1;
            EXPECT_TRUE(module->unload(error, &left)) << error;
            EXPECT_EQ(left, 0u);
        }
        EXPECT_EQ(loop->timerCount(), 0) << "a registration outlived the module";
        EXPECT_EQ(loop->releasesWhileRegistered(), 0) << "the loop was released with a registration in place";
        // One reference is the fixture's own; more means the plug-in kept one.
        EXPECT_EQ(host->refCount(), 1u);
        EXPECT_EQ(handler->refCount(), 1u);
        host->setRunLoop(nullptr);
    }

    FUnknown* context() { return static_cast<IHostApplication*>(host.get()); }

    // Creates the plug-in; with a context, also initializes, connects, sets the handler and
    // hands the component's state to the controller.
    void create(GainPlug& p, FUnknown* ctx)
    {
        std::string error;
        TUID cid {};
        // A failed assertion returns from create only, so a test that goes on must check for it.
        ASSERT_TRUE(findComponentClass(module->factory(), cid));
        p.plug = PlugInstance::create(module->factory(), cid, error);
        ASSERT_TRUE(p.plug) << error;
        p.component = query<IGainProbe>(p.plug->component());
        p.controller = query<IGainProbe>(p.plug->controller());
        ASSERT_TRUE(p.component && p.controller);
        // Without a context the plug-in stays created but uninitialized, for tests that drive the
        // later steps themselves.
        if (!ctx)
            return;
        ASSERT_TRUE(p.plug->initialize(ctx, error)) << error;
        ASSERT_TRUE(p.plug->connect(error)) << error;
        ASSERT_EQ(p.plug->setComponentHandler(handler.get()), kResultOk);
        ASSERT_TRUE(p.plug->syncComponentState(error)) << error;
    }
    void open() { create(plug, context()); }

    std::unique_ptr<VstModule> module;
    // Declared before the loop, which is built from it and so must be destroyed first.
    ManualClock clock;
    IPtr<RunLoop> loop = make<RunLoop>(clock);
    IPtr<HostApplication> host = make<HostApplication>();
    IPtr<ComponentHandler> handler = make<ComponentHandler>();
    GainPlug plug;
    GainPlug second;
};

} // namespace qb::test
