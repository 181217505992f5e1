// The MemAPI object over a recording device side: what it sends, the modified flag, the
// effect operations and the resource check, defaults, and its final release.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "memapi/model/ParamAddress.h"
#include "memapi/model/ParamStatus.h"
#include "memapi/server/MemAPI.h"
#include "memapi/server/testsupport/FakeModelService.h"
#include "memapi/server/testsupport/RecordingObserver.h"
#include "testsupport/Wait.h"

namespace qb::mem {
namespace {

using namespace qb::mem;
using qb::test::FakeModelService;
using qb::test::Journal;
using qb::test::RecordingObserver;

// Runs a MemAPI object against a fake model service and compares three views of a call: its
// result, the value read back from the image, and the commands the fake recorded. SetUp creates
// and initializes a fresh object for a test, so image, modified flag and command list start anew,
// and TearDown drops the reference that new gave. The service pointer is borrowed: it comes from
// initialize() and must not be used once the object is gone. Tests that need an uninitialized
// object, or that release it themselves, use plain TEST and manage the pointer on their own.
class MemAPIFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        api = new MemAPI(FakeModelService::create);
        ASSERT_EQ(api->initialize(), S_OK);
        // Must follow initialize(), which is what calls the factory function; last() then returns
        // the service made for this object.
        service = FakeModelService::last();
        ASSERT_NE(service, nullptr);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when an assertion in SetUp failed, so the pointer is
        // checked before use.
        if (api)
            api->Release();
    }

    int32_t value(uint16_t address, uint16_t channel = 0, uint16_t index = 0)
    {
        // An unlikely start value, so that a getValue that fails without writing cannot pass for a
        // real reading of 0.
        int32_t v = -12345;
        EXPECT_EQ(api->getValue(address, channel, &v, index), S_OK) << address << "/" << channel;
        return v;
    }
    // Any result other than S_OK, a failure included, reads as not modified.
    bool modified() { return api->isModified() == S_OK; }

    MemAPI* api = nullptr;
    FakeModelService* service = nullptr;
};

// --- what is sent ------------------------------------------------------------------------

TEST_F(MemAPIFixture, SetValueSendsTheCallersChangeThenWrites)
{
    // The last argument asks for the change to be sent. 200 is above the parameter's range, so
    // image and command end up with different values: 127 is stored and 200 is sent.
    ASSERT_EQ(api->setValue(ChSendMixBus1Level, 2, 200, 0, 0, true), S_OK);
    EXPECT_EQ(value(ChSendMixBus1Level, 2), 127); // clamped in the image
    const auto sent = service->commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 0u);
    EXPECT_FALSE(sent[0].queued);
    EXPECT_EQ(sent[0].data.address, ChSendMixBus1Level);
    EXPECT_EQ(sent[0].data.channel, 2);
    EXPECT_EQ(sent[0].data.value, 200); // the caller's value, as the device expects it
}

TEST_F(MemAPIFixture, RefusedCommandStillUpdatesTheImage)
{
    // The fake now answers E_FAIL to commands. The write must still report S_OK and reach the
    // image, so the result of setValue does not tell whether the device took the change.
    service->commandResult = E_FAIL;
    EXPECT_EQ(api->setValue(ChSendMixBus1Level, 0, 50, 0, 0, true), S_OK);
    EXPECT_EQ(value(ChSendMixBus1Level), 50);
}

TEST_F(MemAPIFixture, BadLocationFailsBeforeAnythingIsSent)
{
    // Valid input channels are 0 to 3 and valid name elements 0 to 255, so both calls are one past
    // the end. The third call uses an address that is refused altogether.
    EXPECT_EQ(api->setValue(ChSendMixBus1Level, 4, 50, 0, 0, true), E_FAIL); // 4 input channels
    EXPECT_EQ(api->setValue(MorphSystemName, 0, 65, 256, 0, true), E_FAIL); // 256 elements
    EXPECT_EQ(api->setValue(163, 0, 0, 0, 0, true), E_FAIL);
    EXPECT_TRUE(service->commands().empty());
}

TEST_F(MemAPIFixture, ValueListLeavesAsOneBatch)
{
    // Three different locations, with a negative value among them, so that order and sign can be
    // checked entry by entry in the recorded commands.
    const ParamValueEntry entries[] = {
        { ChSendMixBus1Level, 0, 10, 0, 0 },
        { ChSendMixBus1Level, 1, 20, 0, 0 },
        { ChSendMixBus1Pan, 2, -3, 0, 0 },
    };
    ASSERT_EQ(api->setValueList(entries, 3), S_OK);
    const auto sent = service->commands();
    ASSERT_EQ(sent.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(sent[i].queued);
        EXPECT_EQ(sent[i].data.value, entries[i].value);
        // The batch flag means that more commands follow: with three entries it is true, true,
        // false. Without the final false the batch would stay open.
        EXPECT_EQ(sent[i].batch, i < 2) << i;
    }
    EXPECT_EQ(value(ChSendMixBus1Pan, 2), -3);
}

TEST_F(MemAPIFixture, ValueListClosesTheBatchWhenTheLastEntryFails)
{
    const ParamValueEntry entries[] = {
        { ChSendMixBus1Level, 0, 10, 0, 0 }, { ChSendMixBus1Level, 1, 20, 0, 0 },
        { ChSendMixBus1Level, 9, 30, 0, 0 }, // no such channel
    };
    // A bad entry does not fail the list: the call answers S_OK and the two good entries go out.
    ASSERT_EQ(api->setValueList(entries, 3), S_OK);
    const auto sent = service->commands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0].batch);
    // The closing flag belongs on the last command really sent, here the second. Tying it to the
    // last entry of the list would leave the batch open, as that entry sends nothing.
    EXPECT_FALSE(sent[1].batch);
    EXPECT_EQ(api->setValueList(nullptr, 1), E_POINTER);
}

TEST_F(MemAPIFixture, AllChannelsWritesEveryInstance)
{
    ASSERT_EQ(api->setValueAllChannels(MorphCompRatio, 77, true), S_OK);
    const auto sent = service->commands();
    // One command covers all instances; the writes to the single slots are not sent one by one.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].data.channel, 0xFFFF);
    EXPECT_EQ(sent[0].data.value, 77);
    // The device is told "every instance": all 36 morph slots follow, none stays stale.
    for (uint16_t j = 0; j < 36; ++j)
        EXPECT_EQ(value(MorphCompRatio, j), 77) << j;
    // A parameter outside any group fails, after its command went out.
    EXPECT_EQ(api->setValueAllChannels(FxRevBypass, 1, true), E_FAIL);
    // The second command is the one for the refused FxRevBypass call. This differs from setValue
    // with kMemAllChannels, which refuses such a parameter before sending.
    EXPECT_EQ(service->commands().size(), 2u);
}

TEST_F(MemAPIFixture, ChannelAllWritesEveryInstanceThroughEveryWritePath)
{
    // The all-channels marker given as an ordinary channel number must fan out in setValue,
    // setValueList and setValueImmediate alike. The three parts write different values or
    // parameters, so one path cannot pass on what another left behind.
    ASSERT_EQ(api->setValue(MorphCompRatio, kMemAllChannels, 70, 0, 0, true), S_OK);
    for (uint16_t j = 0; j < 36; ++j)
        EXPECT_EQ(value(MorphCompRatio, j), 70) << j;
    const ParamValueEntry list[] = { { ChSendMixBus1Level, kMemAllChannels, 33, 0, 0 } };
    ASSERT_EQ(api->setValueList(list, 1), S_OK);
    for (uint16_t j = 0; j < 4; ++j)
        EXPECT_EQ(value(ChSendMixBus1Level, j), 33) << j;
    ASSERT_EQ(api->setValueImmediate(ChSendMixBus1Pan, kMemAllChannels, -4, 0, 0), S_OK);
    for (uint16_t j = 0; j < 4; ++j)
        EXPECT_EQ(value(ChSendMixBus1Pan, j), -4) << j;

    const auto sent = service->commands();
    // Two commands, from setValue and setValueList; the immediate write is recorded in its own
    // list. The marker is passed on as it is and not expanded into single channels.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].data.channel, kMemAllChannels);
    EXPECT_EQ(sent[1].data.channel, kMemAllChannels);
    ASSERT_EQ(service->immediateWrites().size(), 1u);
    EXPECT_EQ(service->immediateWrites()[0].channel, kMemAllChannels);

    // A single-block parameter has no instances to write: refused before anything is sent.
    EXPECT_EQ(api->setValue(FxRevBypass, kMemAllChannels, 1, 0, 0, true), E_FAIL);
    EXPECT_EQ(api->setValueImmediate(FxRevBypass, kMemAllChannels, 1, 0, 0), E_FAIL);
    // Both counts are unchanged from above, which shows that the two refused calls sent nothing by
    // either route.
    EXPECT_EQ(service->commands().size(), 2u);
    EXPECT_EQ(service->immediateWrites().size(), 1u);
}

TEST_F(MemAPIFixture, ImmediateWriteBypassesTheQueue)
{
    // The last argument is the flags word; 4 must arrive at the device side unchanged.
    ASSERT_EQ(api->setValueImmediate(ChSendMixBus1Level, 1, 99, 0, 4), S_OK);
    EXPECT_TRUE(service->commands().empty());
    const auto written = service->immediateWrites();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].value, 99);
    EXPECT_EQ(written[0].flags, 4);
    // Skipping the queue does not skip the image: the value can be read back as after a normal
    // write.
    EXPECT_EQ(value(ChSendMixBus1Level, 1), 99);
    EXPECT_EQ(api->setValueImmediate(ChSendMixBus1Level, 7, 99, 0, 0), E_FAIL);
}

// --- modified flag -------------------------------------------------------------------------

TEST_F(MemAPIFixture, ModifiedFlagIsSetByChangesAndNeverClearedByWrites)
{
    // Initialization fills the image without marking it as modified.
    EXPECT_FALSE(modified());
    // Writes back the value just read, with flags 0, so nothing differs and the flag must stay
    // clear.
    api->setValue(ChSendMixBus1Level, 0, int32_t(value(ChSendMixBus1Level)), 0, 0, false);
    EXPECT_FALSE(modified()) << "an unchanged value is no change";
    // The same unchanged value again, now with flags 4, which forces the write through as a
    // change.
    api->setValue(ChSendMixBus1Level, 0, int32_t(value(ChSendMixBus1Level)), 0, 4, false);
    EXPECT_TRUE(modified()) << "a forced write counts as a change";
    // Needed so that the next check sees the effect of the sample rate write alone.
    api->clearModified();

    api->setValue(SysFsCode, 0, 1, 0, 0, false);
    EXPECT_FALSE(modified()) << "the sample rate is not part of a scene";

    // The level starts at 103, so the first write of 5 is a real change and the second is not. The
    // second must leave the flag as it finds it.
    api->setValueNoIndex(ChSendMixBus1Level, 0, 5, false);
    EXPECT_TRUE(modified());
    api->setValueNoIndex(ChSendMixBus1Level, 0, 5, false);
    EXPECT_TRUE(modified()) << "an unchanged write keeps a pending modification";
    // The first call changes the channels that did not yet hold 5; the second changes none and
    // must not clear the flag.
    api->setValueAllChannels(ChSendMixBus1Level, 5, false);
    api->setValueAllChannels(ChSendMixBus1Level, 5, false);
    EXPECT_TRUE(modified());

    api->clearModified();
    api->setValueAllChannels(ChSendMixBus1Level, 5, false);
    EXPECT_FALSE(modified()) << "every instance already held the value";
    // From here all four channels go from 5 to 6, so the flag comes back.
    api->setValueAllChannels(ChSendMixBus1Level, 6, false);
    EXPECT_TRUE(modified());
}

// --- effects -------------------------------------------------------------------------------

TEST_F(MemAPIFixture, InsertAndRemoveTellTheDevice)
{
    Journal journal;
    RecordingObserver pre("pre", journal);
    // Registered before the insert, so that the journal holds the notification the insert itself
    // causes.
    api->addObserver(ChFxInsPrePatch, 2, &pre);

    ASSERT_EQ(api->insertEffect(EffectKindChannelStrip, 2, 0), S_OK);
    EXPECT_NE(value(ChFxInsPrePatch, 2), 0);
    EXPECT_TRUE(modified());
    // Exactly one notification for the patch value, though the insert touches both the image and
    // the device.
    ASSERT_EQ(journal.take().size(), 1u);
    // Without this the later check would pass on the flag the insert had set, and say nothing
    // about removeEffect.
    api->clearModified();
    ASSERT_EQ(api->removeEffect(EffectKindChannelStrip, 2), S_OK);
    EXPECT_EQ(value(ChFxInsPrePatch, 2), 0);
    EXPECT_TRUE(modified());

    const auto sent = service->commands();
    ASSERT_EQ(sent.size(), 2u);
    // Insert goes out as command type 14 and remove as type 15. Both are recorded even though the
    // test passes no send argument.
    EXPECT_EQ(sent[0].type, 14u);
    EXPECT_EQ(sent[0].data.channel, 2);
    EXPECT_EQ(sent[0].data.value, EffectKindChannelStrip);
    EXPECT_EQ(sent[0].data.flags, 0);
    EXPECT_EQ(sent[1].type, 15u);

    EXPECT_EQ(api->removeEffect(EffectKindChannelStrip, 2), E_FAIL) << "nothing left to remove";
    EXPECT_EQ(api->insertEffect(EffectKindChannelStrip, 4, 0), E_FAIL);
    EXPECT_EQ(api->removeEffect(EffectKindGuitar, 0xFFFF), E_FAIL);
    // Still the insert and the remove from above: the three refused calls sent no command.
    EXPECT_EQ(service->commands().size(), 2u);
    // The observer lives on this function's stack, while the object lives until TearDown, so it
    // has to be taken off before the test returns.
    api->removeObserver(ChFxInsPrePatch, 2, &pre);
}

// One image value to put in place before the check, always at index 0.
struct Setting {
    uint16_t address;
    uint16_t channel;
    int32_t value;
};

// A starting image, the effect asked for and the expected answer. The name becomes part of the
// test name, so it must be unique and consist of letters, digits and underscores.
struct ResourceCase {
    const char* name;
    std::vector<Setting> settings;
    uint16_t kind;
    uint16_t channel;
    HRESULT result;
};

class EffectResourceCheck : public MemAPIFixture, public ::testing::WithParamInterface<ResourceCase> { };

// The fixture is built anew for each row, so settings of one row do not reach the next.
TEST_P(EffectResourceCheck, Answers)
{
    const ResourceCase& c = GetParam();
    // Goes through the normal write path without sending, so a row's values must be in range or
    // they would be clamped. A setting that is refused stops the row, since the check would then
    // run on the wrong image.
    for (const Setting& s : c.settings)
        ASSERT_EQ(api->setValue(s.address, s.channel, s.value, 0, 0, false), S_OK) << s.address;
    EXPECT_EQ(api->checkEffectResource(c.kind, c.channel), c.result);
}

constexpr uint16_t kStrip = EffectKindChannelStrip;
constexpr uint16_t kGuitar = EffectKindGuitar;

// The room answers fit a pool of four units, with a strip taking one, a strip on a paired channel
// two and a guitar effect two. For example, a guitar plus one strip uses three, so another strip
// fits (0), but a paired strip needs two and gets 0x100. Rate limits and an effect already held
// give 0x10, replacing the other kind gives 0x1000, and a bad kind, bad channel or paired guitar
// gives 1.
const ResourceCase kResourceCases[] = {
    { "StripFits", {}, kStrip, 0, 0 },
    { "StripRate176k", { { SysFsCode, 0, 4 } }, kStrip, 0, 0x10 },
    { "StripRate192kWhateverThePatches", { { ChFxInsPrePatch, 1, 1 }, { SysFsCode, 0, 5 } }, kStrip, 0,
        0x10 },
    { "StripAlreadyHeld", { { ChFxInsPostPatch, 0, 3 } }, kStrip, 0, 0x10 },
    { "StripNoUnits",
        { { ChFxInsPrePatch, 1, 1 }, { ChFxInsPrePatch, 2, 2 }, { ChFxInsPrePatch, 3, 3 },
            { ChFxInsPostPatch, 3, 4 } },
        kStrip, 0, 0x100 },
    { "StripBesideGuitar", { { ChGtrFxInsPrePatch, 1, 1 }, { ChFxInsPrePatch, 2, 1 } }, kStrip, 0, 0 },
    { "StripBesideGuitarNoRoom",
        { { ChGtrFxInsPrePatch, 1, 1 }, { ChFxInsPrePatch, 2, 1 }, { ChFxInsPrePatch, 3, 2 } }, kStrip, 0,
        0x100 },
    { "StripReplacesGuitar", { { ChGtrFxInsPostPatch, 0, 1 } }, kStrip, 0, 0x1000 },
    { "StripReplacesGuitarNoRoom",
        { { ChGtrFxInsPrePatch, 0, 1 }, { ChFxInsPrePatch, 1, 1 }, { ChFxInsPrePatch, 2, 2 },
            { ChFxInsPrePatch, 3, 3 } },
        kStrip, 0, 0x100 },
    { "PairedStripNeedsTwo", { { ChPairOnf, 0, 1 }, { ChFxInsPrePatch, 2, 1 }, { ChFxInsPrePatch, 3, 2 } },
        kStrip, 0, 0 },
    { "PairedStripNoRoom",
        { { ChPairOnf, 0, 1 }, { ChFxInsPrePatch, 2, 1 }, { ChFxInsPostPatch, 2, 2 },
            { ChFxInsPrePatch, 3, 3 } },
        kStrip, 0, 0x100 },
    { "PairedStripBesideGuitar", { { ChPairOnf, 0, 1 }, { ChGtrFxInsPrePatch, 2, 1 } }, kStrip, 0, 0 },
    { "PairedStripBesideGuitarNoRoom",
        { { ChPairOnf, 0, 1 }, { ChGtrFxInsPrePatch, 2, 1 }, { ChFxInsPrePatch, 3, 1 } }, kStrip, 0, 0x100 },
    { "GuitarFits", {}, kGuitar, 0, 0 },
    { "GuitarRate", { { SysFsCode, 0, 5 } }, kGuitar, 0, 0x10 },
    { "GuitarAlreadyHeld", { { ChGtrFxInsPrePatch, 0, 1 } }, kGuitar, 0, 0x10 },
    { "GuitarOnPairedChannel", { { ChPairOnf, 0, 1 } }, kGuitar, 0, 1 },
    { "GuitarInUseElsewhere", { { ChGtrFxInsPostPatch, 3, 1 } }, kGuitar, 0, 0x100 },
    { "GuitarReplacesStrip", { { ChFxInsPrePatch, 0, 2 } }, kGuitar, 0, 0x1000 },
    { "GuitarReplacesStripNoRoom",
        { { ChFxInsPrePatch, 0, 1 }, { ChFxInsPrePatch, 1, 2 }, { ChFxInsPrePatch, 2, 3 },
            { ChFxInsPrePatch, 3, 4 } },
        kGuitar, 0, 0x100 },
    { "GuitarNoRoom", { { ChFxInsPrePatch, 1, 1 }, { ChFxInsPrePatch, 2, 2 }, { ChFxInsPrePatch, 3, 3 } },
        kGuitar, 0, 0x100 },
    { "UnknownKind", {}, 2, 0, 1 },
    { "ChannelAboveInputs", {}, kStrip, 4, 1 },
    { "GuitarChannelFarAbove", {}, kGuitar, 0xFFFF, 1 },
};

INSTANTIATE_TEST_SUITE_P(Cases, EffectResourceCheck, ::testing::ValuesIn(kResourceCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemAPIWithoutImage, RefusesWhatNeedsOne)
{
    // initialize() is left out on purpose, so the object has neither image nor service. Calls that
    // need one must fail cleanly with E_FAIL.
    auto* api = new MemAPI(FakeModelService::create);
    int32_t v = 0;
    EXPECT_EQ(api->checkEffectResource(0, 0), E_FAIL);
    EXPECT_EQ(api->getValue(0, 0, &v, 0), E_FAIL);
    EXPECT_EQ(api->setValue(0, 0, 1, 0, 0, true), E_FAIL);
    EXPECT_EQ(api->insertEffect(0, 0, 0), E_FAIL);
    EXPECT_EQ(api->openDevice(), E_FAIL);
    EXPECT_EQ(api->closeDevice(), E_FAIL);
    int32_t lo = 0, hi = 0, sign = 0;
    EXPECT_EQ(api->getRange(ChSendMixBus1Pan, &lo, &hi, &sign), S_OK) << "constant data needs no image";
    // The count falls from 1 to 0, so none of the refused calls kept a reference.
    EXPECT_EQ(api->Release(), 0u);
}

// --- defaults, initial values, morph comparison ------------------------------------------

TEST_F(MemAPIFixture, DefaultsFollowTheCurrentReverbTypeAndMorphPosition)
{
    int32_t v = 0, sign = 0;
    ASSERT_EQ(api->getDefaultValue(FxRevTime, &v, &sign, 0), S_OK);
    EXPECT_EQ(v, 23);
    // The default of the reverb time depends on the reverb type held in the image: changing the
    // type moves it from 23 to 6.
    api->setValue(FxRevType, 0, 1, 0, 0, false);
    ASSERT_EQ(api->getDefaultValue(FxRevTime, &v, &sign, 0), S_OK);
    EXPECT_EQ(v, 6);

    api->setValue(FxCompAttack, 1, 280, 0, 0, false); // the strip's own value is not the default
    ASSERT_EQ(api->getDefaultValue(FxCompAttack, &v, &sign, 1), S_OK);
    // Slots are laid out strip by strip, nine to a strip: strip 1, slot 0 is 1 * 9 + 0 = 9. The
    // default comes from that slot and not from the 280 written above.
    EXPECT_EQ(v, value(MorphCompAttack, 9)); // strip 1, morph slot 0
    EXPECT_EQ(sign, 0);
    EXPECT_EQ(api->getDefaultValue(163, &v, &sign, 0), E_FAIL);
    EXPECT_EQ(api->getDefaultValue(FxRevTime, nullptr, &sign, 0), E_POINTER);
}

TEST_F(MemAPIFixture, InitialImageKeepsTheDefaults)
{
    api->setValue(ChSendMixBus1Level, 0, 1, 0, 0, false);
    int32_t v = 0;
    ASSERT_EQ(api->getInitialValue(ChSendMixBus1Level, 0, &v, 0), S_OK);
    // The current value is now 1, yet the initial image still answers 103, so the two images are
    // separate.
    EXPECT_EQ(v, 103);
    EXPECT_EQ(api->getInitialValue(ChSendMixBus1Level, 4, &v, 0), E_FAIL);
    // A null output is E_FAIL here, unlike getDefaultValue, which answers E_POINTER.
    EXPECT_EQ(api->getInitialValue(ChSendMixBus1Level, 0, nullptr, 0), E_FAIL);
}

TEST_F(MemAPIFixture, MorphEditedOnlyAfterAHandChange)
{
    // Moving the morph position is not a hand edit, so the answer stays S_FALSE until a strip
    // parameter itself is changed.
    api->setValue(FxMorphValue, 0, 7, 0, 0, false);
    EXPECT_EQ(api->isMorphEdited(0), S_FALSE);
    api->setValue(FxCompRatio, 0, value(FxCompRatio) + 1, 0, 0, false);
    EXPECT_EQ(api->isMorphEdited(0), S_OK);
    // A channel out of range counts as not edited and is no error.
    EXPECT_EQ(api->isMorphEdited(4), S_FALSE);
}

TEST_F(MemAPIFixture, MorphNameIsNotifiedAsText)
{
    Journal journal;
    RecordingObserver name("name", journal);
    ASSERT_EQ(api->addObserver(MorphSystemName, 1, &name), S_OK);
    const uint8_t bytes[] = { 'C', 'a', 'f', 0xE9, 0 }; // 0xE9 is e-acute in the 8-bit code page
    // The name is written one element at a time, with k as the index. sizeof includes the closing
    // zero, so five writes go out, for indexes 0 to 4.
    for (uint16_t k = 0; k < sizeof bytes; ++k)
        api->setValue(MorphSystemName, 1, bytes[k], k, 0, false);
    const auto calls = journal.take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().value, 0);
    // The last notification carries the whole name so far, not the one byte written, with 0xE9
    // converted to U+00E9.
    EXPECT_EQ(calls.back().text, u"Caf\u00E9");
    api->removeObserver(MorphSystemName, 1, &name);
}

// --- lifetime ------------------------------------------------------------------------------

TEST_F(MemAPIFixture, ModelServiceSharesTheObjectsCount)
{
    IModelService* model = nullptr;
    ASSERT_EQ(api->QueryInterface(IID_IModelService, reinterpret_cast<void**>(&model)), S_OK);
    // One reference from new, one from QueryInterface and this one make 3. The model interface
    // forwards to the same count, so releasing through it brings the object back to 1, which
    // TearDown drops.
    EXPECT_EQ(api->AddRef(), 3u);
    EXPECT_EQ(model->Release(), 2u);
    EXPECT_EQ(model->Release(), 1u);
    IUnknown* unknown = nullptr;
    EXPECT_EQ(api->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&unknown)), E_NOINTERFACE);
    EXPECT_EQ(unknown, nullptr);
    EXPECT_EQ(api->QueryInterface(IID_IModelService, nullptr), E_POINTER);
}

TEST(MemAPILifetime, FinalReleaseOnTheServicesOwnThreadDoesNotJoinItself)
{
    // The object is destroyed on another thread, so the test watches the module's object count
    // return to this starting value.
    const ULONG before = memapiObjectCount();
    auto* api = new MemAPI(FakeModelService::create);
    ASSERT_EQ(api->initialize(), S_OK);
    FakeModelService* service = FakeModelService::last();
    // As an observer on the receive thread dropping the last reference.
    service->runOnWorker([api] { api->Release(); });
    // runOnWorker returns at once, so the test has to wait. From here on neither api nor service
    // may be touched, as both may already be gone.
    ASSERT_TRUE(qb::test::waitUntil([&] { return memapiObjectCount() == before; }, 10000));
    EXPECT_TRUE(FakeModelService::destroyed);
    // A thread cannot join itself, so the service has to be destroyed on a thread other than its
    // worker. The fake keeps both thread ids in static members, which outlive it.
    EXPECT_NE(FakeModelService::destroyThread, FakeModelService::workerThread);
}

TEST(MemAPILifetime, InitializeTwiceReplacesTheService)
{
    auto* api = new MemAPI(FakeModelService::create);
    ASSERT_EQ(api->initialize(), S_OK);
    // The second call has to replace the first service with a new one and leave the object's
    // reference count alone, so that the single Release below is still the final one.
    ASSERT_EQ(api->initialize(), S_OK);
    EXPECT_NE(FakeModelService::last(), nullptr);
    api->Release();
    EXPECT_TRUE(FakeModelService::destroyed);
}

} // namespace
} // namespace qb::mem
