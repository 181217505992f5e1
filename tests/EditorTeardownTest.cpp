// The effects' own editors, each kind embedded by the test host under a private X server, with
// the host extension's service and a fake memory server, taken apart in the orders a host may
// choose: whether the view is removed before the effect goes, kept attached while it goes, or
// outlives both halves, the editor lets go of its window and its timer when the effect goes,
// and the host's later calls find nothing to do (under the sanitizers: nothing reads what the
// effect freed).
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "sdk/vst/IEditController.h"
#include "testhost/EditorSession.h"
#include "testhost/PlugInstance.h"
#include "testhost/VstModule.h"
#include "testhost/testsupport/DeviceLinkHost.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace Kolvarden;
using namespace qb::testhost;
using qb::test::DeviceLinkHost;
using qb::test::DeviceLinkHostOptions;

constexpr int kSlowMs = 30000;

// How the host takes the effect apart around the view it shows.
enum class Order {
    kRemovedFirst, // the view removed, both halves terminated, the view released last
    kTerminatedWhileAttached, // both halves terminated with the view attached, then removed
    kHalvesReleasedFirst, // both halves terminated and released; the view removed after
};

struct TeardownRow {
    const char* name;
    const char* module;
    Order order;
};

void PrintTo(const TeardownRow& row, std::ostream* out)
{
    *out << row.name;
}

class EditorTeardown : public testing::TestWithParam<TeardownRow> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb_.ok()) << xvfb_.error();
        display_.set("DISPLAY", xvfb_.display());
        std::string error;
        module_ = VstModule::load(std::string(QB_VST3_DIR) + "/" + GetParam().module + ".vst3", error);
        ASSERT_TRUE(module_) << error;
        TUID cid {};
        ASSERT_TRUE(findComponentClass(module_->factory(), cid));
        plug_ = PlugInstance::create(module_->factory(), cid, error);
        ASSERT_TRUE(plug_) << error;
        hostTimers_ = host_.runLoop().timerCount();
        ASSERT_TRUE(plug_->initialize(host_.context(), error)) << error;
        ASSERT_TRUE(plug_->connect(error)) << error;
        plug_->setComponentHandler(&host_.handler());
        session_ = EditorSession::open(plug_->controller(), host_.runLoop(), error);
        ASSERT_TRUE(session_) << error;
    }
    void TearDown() override
    {
        session_.reset();
        if (plug_)
            plug_->shutdown();
        plug_.reset();
    }
    // The editor has drawn into its window.
    bool shown()
    {
        return session_->pumpUntil(
            [&] {
                const qb::draw::Image shot = session_->screenshot();
                return !shot.isNull() && (shot.pixel(5, 5) & 0xFFFFFFu) != 0;
            },
            kSlowMs);
    }

    qb::test::XvfbServer xvfb_;
    qb::test::ScopedEnv display_;
    DeviceLinkHost host_ { DeviceLinkHostOptions { .manualClock = false } };
    std::unique_ptr<VstModule> module_;
    std::unique_ptr<PlugInstance> plug_;
    std::unique_ptr<EditorSession> session_;
    int hostTimers_ = 0; // the host's own, before the plug-in registers any
};

TEST_P(EditorTeardown, TheEditorLetsGoOfItsWindowAndTimerWhenTheEffectGoes)
{
    ASSERT_TRUE(shown());
    ASSERT_EQ(session_->window().childCount(), 1) << "the editor's window";
    const int viewTimers = host_.runLoop().timerCount() - hostTimers_;
    ASSERT_GE(viewTimers, 3) << "the controller's, the editor's and the host's key timer";
    switch (GetParam().order) {
    case Order::kRemovedFirst:
        ASSERT_EQ(session_->remove(), kResultOk);
        plug_->shutdown();
        break;
    case Order::kTerminatedWhileAttached:
        plug_->disconnect();
        plug_->component()->terminate();
        plug_->controller()->terminate();
        break;
    case Order::kHalvesReleasedFirst:
        plug_.reset();
        break;
    }
    // The server handles the plug-in's requests in its own time beside the host's.
    EXPECT_TRUE(session_->pumpUntil([&] { return session_->window().childCount() == 0; }, kSlowMs))
        << "the editor's window went with its effect";
    // The editor's and the controller's timers stopped; the host's key timer runs on.
    EXPECT_EQ(host_.runLoop().timerCount(), hostTimers_ + 1);
    host_.pump(300);
    // Calls of a host that still holds the view find nothing to do.
    IPlugView* view = session_->view();
    EXPECT_EQ(view->onKeyDown(u'a', 0, 0), kResultFalse);
    EXPECT_EQ(view->onWheel(1.0f), kResultFalse);
    view->onFocus(true);
    session_.reset();
    EXPECT_EQ(host_.runLoop().timerCount(), hostTimers_);
}

// One editor of each kind.
const TeardownRow kRows[] = {
    { "StripRemovedFirst", "QB318-ChStrip_s", Order::kRemovedFirst },
    { "StripTerminatedWhileAttached", "QB318-ChStrip_s", Order::kTerminatedWhileAttached },
    { "StripHalvesReleasedFirst", "QB318-ChStrip_s", Order::kHalvesReleasedFirst },
    { "AmpRemovedFirst", "QB318-TK_Heritage_CLEAN", Order::kRemovedFirst },
    { "AmpTerminatedWhileAttached", "QB318-TK_Heritage_CLEAN", Order::kTerminatedWhileAttached },
    { "AmpHalvesReleasedFirst", "QB318-TK_Heritage_CLEAN", Order::kHalvesReleasedFirst },
    { "ReverbRemovedFirst", "QB318-LUM-Q_HALL", Order::kRemovedFirst },
    { "ReverbTerminatedWhileAttached", "QB318-LUM-Q_HALL", Order::kTerminatedWhileAttached },
    { "ReverbHalvesReleasedFirst", "QB318-LUM-Q_HALL", Order::kHalvesReleasedFirst },
};

INSTANTIATE_TEST_SUITE_P(Kinds, EditorTeardown, testing::ValuesIn(kRows),
    [](const testing::TestParamInfo<TeardownRow>& info) { return std::string(info.param.name); });

} // namespace
