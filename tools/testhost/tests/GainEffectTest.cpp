// The probe gain effect driven through the test host as a host drives a plug-in: connection
// and messages, buses, set-up, processing on an audio thread, state, edits, parameters,
// units and the controller's timer on the host's run loop.

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "GainFixture.h"
#include "sdk/vst/SpeakerArrangementNames.h"
#include "testhost/AudioThread.h"
#include "testhost/MemoryStream.h"
#include "testhost/testsupport/FaultyStream.h"

namespace {

using namespace qb::test;

// Drives the gain plug-in's component and controller from the host's side and checks both by
// return codes and by the probe's own readings, such as lastText, processSetup, currentGain and
// timerTicks. Most tests start with open() for a connected pair; those that care about the context
// or the connection call create() and do the rest themselves. Parameter changes reach the
// component through process blocks, with or without samples, while edits made by the controller go
// to the recording handler. Saved state is 16 bytes that both component and controller must be
// able to read, and the bad-state cases damage those bytes one way at a time. The last two tests
// follow the controller's timer on the host's run loop and count references after teardown.
std::string lastText(IGainProbe* probe)
{
    char text[256];
    probe->lastText(text, sizeof text);
    return text;
}

TEST_F(GainFixture, InitializeConnectAndTextMessagesThroughHostMessages)
{
    open();
    EXPECT_EQ(plug.controller->sendText("from the controller"), kResultOk);
    EXPECT_EQ(lastText(plug.component.get()), "from the controller");
    // The literal is split because a hex escape takes in all hex digits that follow it, and the
    // letter e is one. Joined up, the last escape would no longer fit in a char.
    EXPECT_EQ(plug.component->sendText("Gr\xC3\xBC\xC3\x9F"
                                       "e"),
        kResultOk);
    EXPECT_EQ(lastText(plug.controller.get()),
        "Gr\xC3\xBC\xC3\x9F"
        "e");
    // One host message for each of the two successful sends. The send after disconnect must fail
    // instead of reporting success with no peer to take the text.
    EXPECT_EQ(host->messagesCreated(), 2);
    plug.plug->disconnect();
    EXPECT_EQ(plug.controller->sendText("after disconnect"), kResultFalse);
}

TEST_F(GainFixture, MessagesPassThroughAHostsForwardingProxies)
{
    std::string error;
    // With no context passed to create, initialize is still to be called, so the test does it and
    // then connects with true to put the forwarding proxies between the two halves.
    create(plug, nullptr);
    ASSERT_TRUE(plug.plug->initialize(context(), error)) << error;
    ASSERT_TRUE(plug.plug->connect(error, true)) << error;
    EXPECT_EQ(plug.controller->sendText("via proxy"), kResultOk);
    EXPECT_EQ(lastText(plug.component.get()), "via proxy");
    EXPECT_EQ(plug.component->sendText("and back"), kResultOk);
    EXPECT_EQ(lastText(plug.controller.get()), "and back");
    plug.plug->shutdown(); // terminate tells each proxy to let go; nothing may stay alive
}

TEST_F(GainFixture, WithoutAHostApplicationNoMessageIsMade)
{
    // Messages are objects the host creates. No context was ever handed over here, so there is
    // nothing to create one with and the send reports kResultFalse.
    create(plug, nullptr);
    EXPECT_EQ(plug.controller->sendText("nobody"), kResultFalse);
}

TEST_F(GainFixture, BusesAndArrangements)
{
    open();
    IComponent* component = plug.plug->component();
    IAudioProcessor* processor = plug.plug->processor();
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(component->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(component->getBusCount(kEvent, kInput), 0);
    BusInfo info {};
    ASSERT_EQ(component->getBusInfo(kAudio, kOutput, 0, info), kResultOk);
    EXPECT_EQ(std::u16string(info.name), u"Stereo Out");
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_EQ(info.busType, kMain);
    SpeakerArrangement arr = 0;
    ASSERT_EQ(processor->getBusArrangement(kInput, 0, arr), kResultOk);
    EXPECT_STREQ(getSpeakerArrangementName(arr, false), "Stereo");
    EXPECT_STREQ(getSpeakerArrangementName(arr, true), "L R");

    SpeakerArrangement mono = SpeakerArr::kMono;
    // The one mono value serves as both the input and the output list. The output bus must then
    // report the new arrangement and also a channelCount of 1, so the bus info has to follow the
    // arrangement.
    EXPECT_EQ(processor->setBusArrangements(&mono, 1, &mono, 1), kResultOk);
    ASSERT_EQ(processor->getBusArrangement(kOutput, 0, arr), kResultOk);
    EXPECT_STREQ(getSpeakerArrangementName(arr, false), "Mono");
    ASSERT_EQ(component->getBusInfo(kAudio, kOutput, 0, info), kResultOk);
    EXPECT_EQ(info.channelCount, 1);
    // There is one output bus, so index 1 is the first one out of range.
    EXPECT_EQ(processor->getBusArrangement(kOutput, 1, arr), kResultFalse);
    EXPECT_EQ(component->activateBus(kAudio, kInput, 0, true), kResultOk);
}

TEST_F(GainFixture, SetupRefusesSixtyFourBitSamplesAndKeeps44100And1024)
{
    open();
    IAudioProcessor* processor = plug.plug->processor();
    EXPECT_EQ(processor->canProcessSampleSize(kSample64), kResultFalse);
    ProcessSetup wide { kRealtime, kSample64, 512, 48000.0 };
    EXPECT_EQ(processor->setupProcessing(wide), kResultFalse);
    double rate = 0;
    // The three variables start at values that none of the checks expect, so a processSetup that
    // wrote nothing would be noticed.
    int32 block = 0, size = -1;
    // The refused set-up asked for 512 samples at 48000. Reading 1024 and 44100 here shows that it
    // was turned down as a whole, not stored in part before the sample size was looked at.
    plug.component->processSetup(rate, block, size);
    EXPECT_EQ(rate, 44100.0);
    EXPECT_EQ(block, 1024);
    EXPECT_EQ(size, kSample32);
    ProcessSetup narrow { kRealtime, kSample32, 256, 48000.0 };
    EXPECT_EQ(processor->setupProcessing(narrow), kResultOk);
    plug.component->processSetup(rate, block, size);
    EXPECT_EQ(rate, 48000.0);
    EXPECT_EQ(block, 256);
}

// 1000 blocks with a gain change inside every block, the bypass toggled now and then and
// flush blocks that carry only changes, while the GUI thread ticks the run loop and edits.
TEST_F(GainFixture, ThousandBlocksOnAnAudioThreadApplyParameterChanges)
{
    open();
    constexpr int32 kBlockSize = 256;
    constexpr int32 kChangeAt = 64;
    ProcessSetup setup { kRealtime, kSample32, kBlockSize, 48000.0 };
    // The order is that of a host: set-up while inactive, then activation, then processing.
    ASSERT_EQ(plug.plug->processor()->setupProcessing(setup), kResultOk);
    ASSERT_EQ(plug.plug->setActive(true), kResultOk);
    ASSERT_EQ(plug.plug->setProcessing(true), kResultOk);

    ProcessPlan plan;
    plan.setup = setup;
    plan.blocks = 1000;
    plan.blockSize = kBlockSize;
    // Audio-thread state of the expectation.
    double gainBefore = 0.5, gainAfter = 0.5;
    // This flag and the counters are plain variables shared by reference with the callbacks. The
    // GUI loop below leaves them alone, and they are read again only after the join.
    bool bypass = false;
    int mismatches = 0;
    int flushes = 0;
    // Fills the input and queues the changes for one block, then returns how many samples to
    // process. Channel 0 carries 0.25 and channel 1 carries 0.5, so swapped channels would show up
    // as mismatches.
    plan.before = [&](int32 block, AudioBuffers& in, ParameterChanges& changes, EventList&) -> int32 {
        for (int32 c = 0; c < in.channels(0); ++c)
            for (int32 i = 0; i < kBlockSize; ++i)
                in.channel(0, c)[i] = float(c + 1) * 0.25f;
        // The gain reached in the last block holds until the change at sample 64. In block 5
        // samples 0 to 63 expect 0.4 and samples 64 to 255 expect 0.5; block 0 starts from the
        // default 0.5.
        gainBefore = gainAfter;
        gainAfter = double(block % 11) / 10.0;
        changes.add(IGainProbe::kGainId, kChangeAt, gainAfter);
        // True for blocks 0, 250, 500 and 750. The change sits at offset 0, so the whole block is
        // bypassed or not, and after four toggles the bypass ends up off.
        if (block % 250 == 0) {
            bypass = !bypass;
            changes.add(IGainProbe::kBypassId, 0, bypass ? 1.0 : 0.0);
        }
        // True for blocks 99, 199 and so on up to 999, which makes ten flushes and leaves 990
        // blocks with audio.
        if (block % 100 == 99) {
            ++flushes;
            gainBefore = gainAfter; // a flush block applies its change without audio
            return 0;
        }
        return kBlockSize;
    };
    // Works out the output from the same gains that were queued. In a flush block samples is 0 and
    // nothing is compared.
    plan.after = [&](int32, int32 samples, AudioBuffers& out, ParameterChanges&) {
        for (int32 c = 0; c < out.channels(0); ++c)
            for (int32 i = 0; i < samples; ++i) {
                double gain = i < kChangeAt ? gainBefore : gainAfter;
                // Normalized gain is doubled, so 0.5 passes the signal unchanged and 0.7 gives a
                // factor of 1.4. The inputs 0.25 and 0.5 are exact in float, which leaves the
                // rounding to the gain factor and lets the next line compare without a tolerance.
                float expected = float(c + 1) * 0.25f * (bypass ? 1.0f : float(gain * 2.0));
                if (out.channel(0, c)[i] != expected)
                    ++mismatches;
            }
    };
    ProcessReport report;
    // Only tells the GUI loop when to stop. The report is read after the join, when the driver has
    // finished writing it.
    std::atomic<bool> done { false };
    std::thread driver([&] {
        report = runOnAudioThread(plug.plug->processor(), plan);
        done = true;
    });
    int edits = 0;
    // At least a few timer periods of GUI work, however fast the audio side is.
    while (!done || edits < 20) {
        // Twenty passes move the clock by at least 100, the same span that gives five ticks in the
        // timer test further down.
        loop->advance(clock, 5);
        // These edits run through 0.0 to 0.9 and end at the handler. They are not part of the
        // plan, so they must not disturb the gain that the audio side expects.
        plug.controller->edit(IGainProbe::kGainId, double(edits++ % 10) / 10.0);
        std::this_thread::yield();
    }
    driver.join();
    EXPECT_EQ(report.blocks, 1000);
    EXPECT_EQ(report.failures, 0);
    EXPECT_EQ(flushes, 10);
    EXPECT_EQ(report.samples, int64(990) * kBlockSize);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(plug.component->blocksProcessed(), 1000);
    // 999 % 11 is 9, so the gain is 0.9. Block 999 is also a flush, so this value can only be
    // there if a change without audio is applied.
    EXPECT_DOUBLE_EQ(plug.component->currentGain(), double(999 % 11) / 10.0);
    EXPECT_EQ(plug.component->currentBypass(), bypass);
    EXPECT_GT(plug.controller->timerTicks(), 0)
        << "the GUI thread's loop ran the controller's timer meanwhile";
    EXPECT_EQ(handler->openEdits(), 0);
}

TEST_F(GainFixture, StateRoundTripIsByteIdentical)
{
    open();
    // Move the audio side away from its defaults first.
    ProcessPlan plan;
    plan.blocks = 1;
    // Returning 0 makes this a flush block: both parameters change without any audio being
    // processed.
    plan.before = [](int32, AudioBuffers&, ParameterChanges& changes, EventList&) {
        changes.add(IGainProbe::kGainId, 0, 0.3);
        changes.add(IGainProbe::kBypassId, 0, 1.0);
        return 0;
    };
    ASSERT_EQ(runOnAudioThread(plug.plug->processor(), plan).failures, 0);

    auto saved = make<MemoryStream>();
    ASSERT_EQ(plug.plug->component()->getState(saved.get()), kResultOk);
    // Four bytes of tag, eight of gain as a double and four of bypass as an int32, the layout that
    // goodState builds by hand.
    ASSERT_EQ(saved->bytes().size(), 16u);

    create(second, context());
    // Writing left the position at the end of the stream. Without the rewind setState would find
    // no bytes to read.
    saved->rewind();
    ASSERT_EQ(second.plug->component()->setState(saved.get()), kResultOk);
    auto again = make<MemoryStream>();
    ASSERT_EQ(second.plug->component()->getState(again.get()), kResultOk);
    EXPECT_EQ(again->bytes(), saved->bytes());
    EXPECT_DOUBLE_EQ(second.component->currentGain(), 0.3);
    EXPECT_TRUE(second.component->currentBypass());

    saved->rewind();
    // The host hands the component's state to the controller as well. It reads the same bytes, so
    // the stream is rewound once more, and both parameters must follow.
    ASSERT_EQ(second.plug->controller()->setComponentState(saved.get()), kResultOk);
    EXPECT_DOUBLE_EQ(second.plug->controller()->getParamNormalized(IGainProbe::kGainId), 0.3);
    EXPECT_EQ(second.plug->controller()->getParamNormalized(IGainProbe::kBypassId), 1.0);
}

// One damaged state. The name becomes the suffix of the test's name, and readLimit is the number
// of bytes the stream gives out before its reads fail.
struct BadStateCase {
    const char* name;
    std::vector<uint8> bytes;
    int64 readLimit; // -1: none
};

// Builds a valid state with gain 0.75 and bypass off. The numbers are copied as they lie in
// memory, so the bytes follow the machine's own byte order.
std::vector<uint8> goodState()
{
    std::vector<uint8> b = { 'Q', 'B', 'G', 'N' };
    double gain = 0.75;
    int32 bypass = 0;
    b.insert(b.end(), reinterpret_cast<uint8*>(&gain), reinterpret_cast<uint8*>(&gain) + 8);
    b.insert(b.end(), reinterpret_cast<uint8*>(&bypass), reinterpret_cast<uint8*>(&bypass) + 4);
    return b;
}

// Cuts the good state after n bytes. n has to stay below 16, since resize would pad a longer one
// with zeros.
std::vector<uint8> truncated(size_t n)
{
    auto b = goodState();
    b.resize(n);
    return b;
}

// Changes one byte of the good state. The index is not checked and must be below 16.
std::vector<uint8> withByte(size_t index, uint8 value)
{
    auto b = goodState();
    b[index] = value;
    return b;
}

// Tag at bytes 0 to 3, gain at 4 to 11, bypass at 12 to 15. On a little-endian machine byte 11 is
// the top of the double, so 0x7F turns 0.75 into about 1.3e308, finite but far out of range, and
// byte 12 turns the bypass into 2. Ten bytes end inside the gain, as does a read limit of 6.
const BadStateCase kBadStates[] = {
    { "Empty", {}, -1 },
    { "WrongTag", withByte(0, 'X'), -1 },
    { "Truncated", truncated(10), -1 },
    { "GainOutOfRange", withByte(11, 0x7F), -1 },
    { "BypassNotABool", withByte(12, 2), -1 },
    { "ReadFault", goodState(), 6 },
};

// GainFixture already brings the test base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class BadStateTest : public GainFixture, public ::testing::WithParamInterface<BadStateCase> { };

TEST_P(BadStateTest, IsRefusedAndChangesNothing)
{
    open();
    const BadStateCase& c = GetParam();
    auto before = make<MemoryStream>();
    plug.plug->component()->getState(before.get());
    auto bad = make<FaultyStream>(c.bytes);
    if (c.readLimit >= 0)
        bad->limitReads(c.readLimit);
    EXPECT_EQ(plug.plug->component()->setState(bad.get()), kResultFalse);
    bad->rewind();
    // The controller gets the same bytes under the same fault, so the limit is set afresh after
    // the rewind. Cases without a limit get the largest int64, which no read here can reach.
    bad->limitReads(c.readLimit >= 0 ? c.readLimit : std::numeric_limits<int64>::max());
    EXPECT_EQ(plug.plug->controller()->setComponentState(bad.get()), kResultFalse);
    auto after = make<MemoryStream>();
    plug.plug->component()->getState(after.get());
    // BypassNotABool carries a valid gain of 0.75, so this would catch a component that stored the
    // gain before it had checked the bypass.
    EXPECT_EQ(after->bytes(), before->bytes());
    EXPECT_EQ(plug.plug->controller()->getParamNormalized(IGainProbe::kGainId), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadStateTest, ::testing::ValuesIn(kBadStates),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GainFixture, AStreamThatStopsTakingBytesFailsGetState)
{
    open();
    auto full = make<FaultyStream>();
    // Five bytes hold the tag and one byte of the gain, so the 16-byte state cannot be written in
    // full and getState has to pass the failure on.
    full->limitWrites(5);
    EXPECT_EQ(plug.plug->component()->getState(full.get()), kResultFalse);
    EXPECT_EQ(plug.plug->component()->getState(nullptr), kResultFalse);
}

TEST_F(GainFixture, EditsAreRecordedAtTheHandler)
{
    open();
    ASSERT_EQ(plug.controller->edit(IGainProbe::kGainId, 0.8), kResultOk);
    ASSERT_EQ(plug.controller->edit(IGainProbe::kBypassId, 1.0), kResultOk);
    // Each edit must arrive as begin, perform, end and then the dirty mark, with no mixing of the
    // two parameters. For SetDirty the second member is the flag, not a parameter id.
    std::vector<HandlerEvent> expected = { { HandlerCall::BeginEdit, IGainProbe::kGainId },
        { HandlerCall::PerformEdit, IGainProbe::kGainId, 0.8 }, { HandlerCall::EndEdit, IGainProbe::kGainId },
        { HandlerCall::SetDirty, 1 }, { HandlerCall::BeginEdit, IGainProbe::kBypassId },
        { HandlerCall::PerformEdit, IGainProbe::kBypassId, 1.0 },
        { HandlerCall::EndEdit, IGainProbe::kBypassId }, { HandlerCall::SetDirty, 1 } };
    EXPECT_EQ(handler->events(), expected);
    EXPECT_EQ(plug.controller->edit(77, 0.5), kInvalidArgument);
    // The host setting a value is no edit of the plug-in's.
    handler->clear();
    EXPECT_EQ(plug.plug->controller()->setParamNormalized(IGainProbe::kGainId, 0.1), kResultOk);
    EXPECT_TRUE(handler->events().empty());
}

TEST_F(GainFixture, ControllerListsParametersAndUnitsAndConvertsTexts)
{
    open();
    IEditController* controller = plug.plug->controller();
    ASSERT_EQ(controller->getParameterCount(), 2);
    ParameterInfo gain {}, bypass {};
    ASSERT_EQ(controller->getParameterInfo(0, gain), kResultOk);
    ASSERT_EQ(controller->getParameterInfo(1, bypass), kResultOk);
    EXPECT_EQ(std::u16string(gain.title), u"Gain");
    EXPECT_EQ(gain.defaultNormalizedValue, 0.5);
    EXPECT_EQ(gain.unitId, 1);
    EXPECT_EQ(bypass.stepCount, 1);
    EXPECT_EQ(bypass.flags, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass);

    IUnitInfo* units = plug.plug->unitInfo();
    ASSERT_NE(units, nullptr);
    ASSERT_EQ(units->getUnitCount(), 2);
    UnitInfo unit {};
    ASSERT_EQ(units->getUnitInfo(1, unit), kResultOk);
    // The gain parameter names its unit by id while getUnitInfo takes an index. Both happen to be
    // 1 here, and this check ties the two listings together.
    EXPECT_EQ(unit.id, gain.unitId);
    EXPECT_EQ(unit.parentUnitId, kRootUnitId);
    EXPECT_EQ(std::u16string(unit.name), u"Gain Stage");

    String128 text {};
    // The text shows the normalized value with four decimals, not the doubled factor applied to
    // the audio.
    ASSERT_EQ(controller->getParamStringByValue(gain.id, 0.25, text), kResultOk);
    EXPECT_EQ(std::u16string(text), u"0.2500");
    ASSERT_EQ(controller->getParamStringByValue(bypass.id, 1.0, text), kResultOk);
    EXPECT_EQ(std::u16string(text), u"On");
    // A comma must be accepted as the decimal sign, as users of many locales type it.
    std::u16string input = u"0,6";
    ParamValue value = 0;
    ASSERT_EQ(controller->getParamValueByString(gain.id, input.data(), value), kResultOk);
    EXPECT_DOUBLE_EQ(value, 0.6);
}

TEST_F(GainFixture, ControllerTimerWaitsForALoopAndTicksOnceTheFactoryContextGivesOne)
{
    auto bare = make<HostApplication>();
    // This host application comes without the fixture's run loop, so the timer can be started but
    // has nowhere to register. Time that passes on the loop meanwhile must not reach it.
    create(plug, static_cast<IHostApplication*>(bare.get()));
    EXPECT_TRUE(plug.controller->timerRunning()) << "started in initialize, waiting for a loop";
    loop->advance(clock, 100);
    EXPECT_EQ(plug.controller->timerTicks(), 0);

    IPtr<IPluginFactory3> factory = query<IPluginFactory3>(module->factory());
    ASSERT_TRUE(factory);
    ASSERT_EQ(factory->setHostContext(context()), kResultOk);
    // Handing over the context is enough to register the waiting timer; the controller is not
    // initialized again. The 100 that passed before are not made up for, as the five ticks below
    // all come from the second advance.
    EXPECT_EQ(loop->timerCount(), 1);
    loop->advance(clock, 100);
    EXPECT_EQ(plug.controller->timerTicks(), 5);

    plug.plug->shutdown();
    EXPECT_EQ(loop->timerCount(), 0) << "terminate stopped the timer";
    // The context is withdrawn only after the plug-in has shut down. The loop's count must then be
    // back at 2, and the bare host must be held by this test alone.
    factory->setHostContext(nullptr);
    EXPECT_EQ(loop->refCount(), 2u) << "the module let the loop go";
    EXPECT_EQ(bare->refCount(), 1u);
}

TEST_F(GainFixture, AHostThatSkipsTerminateStillGetsEveryRegistrationBack)
{
    // Declared outside the block so that the controller, and with it the timer, outlives the
    // component.
    IPtr<IEditController> controller;
    {
        TUID cid {};
        ASSERT_TRUE(findComponentClass(module->factory(), cid));
        IComponent* component = nullptr;
        ASSERT_EQ(module->factory()->createInstance(reinterpret_cast<const char*>(cid),
                      reinterpret_cast<const char*>(IComponent::iid), reinterpret_cast<void**>(&component)),
            kResultOk);
        TUID controllerCid {};
        component->getControllerClassId(controllerCid);
        IEditController* raw = nullptr;
        ASSERT_EQ(module->factory()->createInstance(reinterpret_cast<const char*>(controllerCid),
                      reinterpret_cast<const char*>(IEditController::iid), reinterpret_cast<void**>(&raw)),
            kResultOk);
        // createInstance returned the object with a reference already counted for the caller.
        // adopt takes that one over without adding another, so the reset below drops the last
        // reference.
        controller = IPtr<IEditController>::adopt(raw);
        ASSERT_EQ(component->initialize(context()), kResultOk);
        ASSERT_EQ(controller->initialize(context()), kResultOk);
        EXPECT_EQ(loop->timerCount(), 1);
        component->release();
    }
    loop->advance(clock, 40);
    // With terminate never called, the final release is the last chance to take the timer off the
    // loop. A registration left behind would show in timerCount, and a kept loop reference in
    // refCount.
    controller.reset();
    EXPECT_EQ(loop->timerCount(), 0);
    EXPECT_EQ(loop->refCount(), 2u);
}

} // namespace
