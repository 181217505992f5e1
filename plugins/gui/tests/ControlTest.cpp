// Controls: step and step index, wheel and keys (what they broadcast and whether they take
// the input), the reset click, the conversions' fallback order (callback, parameter,
// unchanged), text buffers, and the broadcaster and listener links.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "RecordingPane.h"
#include "framework/OParameterStorageBase.h"
#include "gui/testsupport/FakeEventImp.h"
#include "gui/testsupport/HarnessEditor.h"
#include "gui/widgets/OBroadcaster.h"
#include "gui/widgets/OListener.h"

namespace qb::test {
namespace {

// Remembers what it was told.
struct ValueLog : OListener {
    std::vector<std::pair<int32_t, float>> values;
    std::vector<std::pair<int32_t, intptr_t>> messages;
    void onValueChanged(int32_t tag, float value) override { values.push_back({ tag, value }); }
    void onMessage(int32_t tag, intptr_t argument) override { messages.push_back({ tag, argument }); }
};

// The members build on each other: event points to imp and imp refers to input, so their order
// matters. The listener belongs to the fixture and so outlives the controls that a test creates
// locally.
struct ControlFixture : ::testing::Test {
    FakeInput input;
    FakeEventImp imp { input };
    OEvent event { &imp };
    ValueLog listener;

    // A control without value source, listened to.
    std::unique_ptr<OControl> control(float value = 0.5f, int32_t tag = 3)
    {
        auto c = std::make_unique<OControl>(nullptr, ORect { 0, 0, 10, 10 }, tag);
        // The value is set before the listener is attached, so the log holds only what the test
        // itself triggers.
        c->setValue(value);
        c->addListener(&listener);
        return c;
    }
};

using ControlStepTest = ControlFixture;

TEST_F(ControlStepTest, StepReadsAHundredthUntilSet)
{
    auto c = control();
    EXPECT_FLOAT_EQ(c->getStep(), 0.01f);
    // A step of zero counts as not set, so the default of 0.01 is read again.
    c->setStep(0.0f);
    EXPECT_FLOAT_EQ(c->getStep(), 0.01f);
    c->setStep(0.1f);
    EXPECT_FLOAT_EQ(c->getStep(), 0.1f);
    // The switch point is inclusive: 0.5 is on, and anything just below it is off.
    EXPECT_TRUE(control(0.5f)->isOn());
    EXPECT_FALSE(control(0.4999f)->isOn());
}

// One control serves both halves of a case: value is read as getIndex first, then setIndex is
// written and must give setValue.
struct StepIndexCase {
    const char* name;
    float step;
    float value; // for the get
    int32_t getIndex;
    int32_t setIndex;
    float setValue;
};

class StepIndexTest : public ControlFixture, public ::testing::WithParamInterface<StepIndexCase> { };

TEST_P(StepIndexTest, IndicesAndValuesOfNSteps)
{
    const StepIndexCase& c = GetParam();
    auto ctl = control(c.value);
    ctl->setStep(c.step);
    EXPECT_EQ(ctl->getStepIndex(), c.getIndex);
    ctl->setStepIndex(c.setIndex);
    EXPECT_FLOAT_EQ(ctl->getValue(), c.setValue);
}

// The step decides the number of positions n, and index i stands for i / (n - 1). Step 0.25 gives
// four positions: 0.5 reads as index 2, and setting index 1 gives 1/3. Step 0.2 gives five, so
// index 7 is limited to 4 and gives 1.0. With a single position there is no n - 1 to divide by,
// and the value must be 0. Out-of-range values and indices go to the nearest end.
const StepIndexCase kStepIndexCases[] = {
    { "FiveStepsNearTheTop", 0.2f, 0.99f, 4, 7, 1.0f },
    { "FourStepsMiddle", 0.25f, 0.5f, 2, 1, 1.0f / 3.0f },
    { "FourStepsNegativeIndex", 0.25f, 0.0f, 0, -2, 0.0f },
    { "TwoSteps", 0.6f, 0.6f, 1, 1, 1.0f },
    { "OneStepIsAlwaysZero", 1.5f, 0.9f, 0, 1, 0.0f },
    { "NegativeStepIsZero", -0.25f, 0.9f, 0, 2, 0.0f },
    { "ValueAboveOneIsTheLastIndex", 0.25f, 7.0f, 3, 3, 1.0f },
    { "NotANumberIsIndexZero", 0.25f, std::numeric_limits<float>::quiet_NaN(), 0, 0, 0.0f },
};
// The case name becomes part of the test name, so it must be unique within the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Steps, StepIndexTest, ::testing::ValuesIn(kStepIndexCases),
    [](const auto& info) { return std::string(info.param.name); });

struct WheelCase {
    const char* name;
    float value;
    int32_t distance;
    bool taken;
    float broadcast;
};

class ControlWheelTest : public ControlFixture, public ::testing::WithParamInterface<WheelCase> { };

// The control only proposes a value to its listeners and keeps its own, so whoever listens has to
// set the new value back.
TEST_P(ControlWheelTest, WheelBroadcastsWithoutChangingTheControl)
{
    const WheelCase& c = GetParam();
    auto ctl = control(c.value);
    EXPECT_EQ(ctl->dispatchWheel(event, { 1, 1 }, c.distance, 0), c.taken);
    EXPECT_FLOAT_EQ(ctl->getValue(), c.value);
    if (!c.taken) {
        EXPECT_TRUE(listener.values.empty());
        return;
    }
    // This has to be fatal, because the next lines read the first entry.
    ASSERT_EQ(listener.values.size(), 1u);
    EXPECT_EQ(listener.values[0].first, 3);
    EXPECT_FLOAT_EQ(listener.values[0].second, c.broadcast);
}

// With the default step of 0.01, three notches from 0.5 give 0.53, and 100 down give -0.5, which
// is limited to 0. At an end the limited result equals the current value, so nothing is sent and
// the wheel is not taken. From 1.5 the limited result 1.0 is a change, so it is sent.
const WheelCase kWheelCases[] = {
    { "ThreeUp", 0.5f, 3, true, 0.53f },
    { "FarDownStopsAtZero", 0.5f, -100, true, 0.0f },
    { "UpAtTheTopIsNotTaken", 1.0f, 1, false, 0.0f },
    { "DownAtTheBottomIsNotTaken", 0.0f, -1, false, 0.0f },
    { "AboveRangeComesBackToOne", 1.5f, 1, true, 1.0f },
};
INSTANTIATE_TEST_SUITE_P(Wheel, ControlWheelTest, ::testing::ValuesIn(kWheelCases),
    [](const auto& info) { return std::string(info.param.name); });

struct KeyCase {
    const char* name;
    int32_t keyCode;
    int32_t fine;
    bool taken;
    // Counts the key press and its repeat together, so a key that changes the value gives 2.
    int32_t broadcasts;
    float broadcast;
};

class ControlKeyTest : public ControlFixture, public ::testing::WithParamInterface<KeyCase> { };

// Both the press and the repeat start from 0.5, because broadcasting leaves the control's value
// alone. Two fine steps down therefore send 0.48 twice, not 0.48 and then 0.46.
TEST_P(ControlKeyTest, StepKeysAreTakenEvenWhenNothingChanges)
{
    const KeyCase& c = GetParam();
    auto ctl = control(0.5f);
    // The second number is the coarse step for the page keys: 10 steps of 0.01 move 0.5 to 0.6 or
    // 0.4.
    ctl->setKeySteps(c.fine, 10);
    EXPECT_EQ(ctl->dispatchKeyDown(event, 0, 0, c.keyCode, 0), c.taken);
    EXPECT_EQ(ctl->dispatchKeyRepeat(event, 0, 0, c.keyCode, 0), c.taken);
    ASSERT_EQ(static_cast<int32_t>(listener.values.size()), c.broadcasts);
    for (const auto& v : listener.values)
        EXPECT_FLOAT_EQ(v.second, c.broadcast);
}

const KeyCase kKeyCases[] = {
    { "Up", kOKeyUp, 1, true, 2, 0.51f },
    { "Down", kOKeyDown, 2, true, 2, 0.48f },
    { "PageUpTakesTheCoarseStep", kOKeyPageUp, 1, true, 2, 0.6f },
    { "PageDown", kOKeyPageDown, 1, true, 2, 0.4f },
    { "ZeroStepsChangeNothing", kOKeyUp, 0, true, 0, 0.0f },
    { "OtherKeysAreNotTaken", 15, 1, false, 0, 0.0f },
};
INSTANTIATE_TEST_SUITE_P(Keys, ControlKeyTest, ::testing::ValuesIn(kKeyCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlFixture, StepKeysAtTheEndOfTheRangeSendNothing)
{
    auto ctl = control(1.0f);
    // The coarse step is limited back to 1.0, so there is no change to send. The key is still
    // taken, unlike a wheel turn at the end of the range.
    EXPECT_TRUE(ctl->dispatchKeyDown(event, 0, 0, kOKeyPageUp, 0));
    EXPECT_TRUE(listener.values.empty());
}

TEST_F(ControlFixture, ControlClickResetsToTheDefaultAndIsNotCaptured)
{
    RecordingPane pane(nullptr, { 0, 0, 10, 10 }, 4);
    pane.addListener(&listener);
    pane.setDefaultValue(0.3f);
    // The reset happens before the pane's own mouse handler, which is why no call is recorded. The
    // false result means that no drag follows, although the default value was broadcast.
    EXPECT_FALSE(pane.dispatchMouseDown(event, { 1, 1 }, kOMousePrimary, kOModControl, 1000000));
    EXPECT_TRUE(pane.calls.empty());
    EXPECT_EQ(listener.values, (std::vector<std::pair<int32_t, float>> { { 4, 0.3f } }));

    pane.setResetToDefaultEnabled(false);
    // With the reset switched off, the same press reaches the pane's handler as an ordinary one,
    // and no second value is sent.
    EXPECT_TRUE(pane.dispatchMouseDown(event, { 1, 1 }, kOMousePrimary, kOModControl, 1000000));
    EXPECT_EQ(pane.calls.back(), "down 1,1 b1");
    EXPECT_EQ(listener.values.size(), 1u);

    // A hidden control does not reset.
    pane.setResetToDefaultEnabled(true);
    pane.hide();
    EXPECT_FALSE(pane.dispatchMouseDown(event, { 1, 1 }, kOMousePrimary, kOModControl, 1000000));
    EXPECT_EQ(listener.values.size(), 1u);
}

TEST_F(ControlFixture, FineModeNeedsShiftAndTheSetting)
{
    auto ctl = control();
    // Shift alone decides, so further modifiers held with it do not matter.
    EXPECT_TRUE(ctl->isFineMode(kOModShift | kOModAlt));
    EXPECT_FALSE(ctl->isFineMode(kOModControl));
    ctl->setFineModeEnabled(false);
    EXPECT_FALSE(ctl->isFineMode(kOModShift));
}

TEST_F(ControlFixture, SetValueMarksDirtyOnlyOnAChange)
{
    auto ctl = control(0.5f);
    // The flag is cleared first, so that what is read afterwards comes from the setValue under
    // test.
    ctl->setDirty(false);
    ctl->setValue(0.5f);
    EXPECT_FALSE(ctl->isDirty());
    ctl->setValue(2.0f); // stored as given
    EXPECT_TRUE(ctl->isDirty());
    EXPECT_FLOAT_EQ(ctl->getValue(), 2.0f);
    // NaN compares unequal to itself, so storing it a second time still counts as a change and
    // marks the control dirty.
    ctl->setValue(std::numeric_limits<float>::quiet_NaN());
    ctl->setDirty(false);
    ctl->setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(ctl->isDirty());
    ctl->setDirty(false);
    // The control has tag 3, so a value meant for tag 9 is ignored.
    ctl->setValueByTag(9, 0.1f);
    EXPECT_FALSE(ctl->isDirty());
}

// Conversions and texts with and without a value source.
struct SourcedControl : ControlFixture {
    // Controls are given a bare pointer to this storage. As a fixture member it outlives the
    // controls local to a test.
    std::unique_ptr<OParameterStorageBase> storage = makeHarnessStorage();
};

TEST_F(SourcedControl, ValueSourceGivesRangeStepDefaultAndValue)
{
    storage->setStepSize(kHarnessMix, 0.05f);
    storage->setNormalized(kHarnessMix, 0.8f);
    OControl c(nullptr, { 0, 0, 10, 10 }, kHarnessMix);
    // Cleared so that the dirty flag checked below can only come from attaching the source.
    c.setDirty(false);
    c.setValueSource(storage.get());
    EXPECT_FLOAT_EQ(c.getStep(), 0.05f);
    EXPECT_FLOAT_EQ(c.getPlainMinimum(), 0.0f);
    EXPECT_FLOAT_EQ(c.getPlainMaximum(), 100.0f);
    EXPECT_FLOAT_EQ(c.getDefaultValue(), 0.5f);
    EXPECT_FLOAT_EQ(c.getValue(), 0.8f);
    EXPECT_TRUE(c.isDirty());

    // Other tags and tags that name no parameter change nothing.
    storage->setNormalized(kHarnessMix, 0.1f);
    c.updateFromSource(kHarnessGain);
    EXPECT_FLOAT_EQ(c.getValue(), 0.8f);
    // A change in the storage is not pushed to the control. It keeps 0.8 until it is told that its
    // own tag changed, and only then reads 0.1.
    c.updateFromSource(kHarnessMix);
    EXPECT_FLOAT_EQ(c.getValue(), 0.1f);
    // The parameter count is used as a tag that names no parameter. The source then gives nothing,
    // so the maximum stays 1.0 and the conversion returns its input.
    OControl stray(nullptr, { 0, 0, 10, 10 }, kHarnessParamCount);
    stray.setValueSource(storage.get());
    EXPECT_FLOAT_EQ(stray.getPlainMaximum(), 1.0f);
    EXPECT_FLOAT_EQ(stray.toPlain(0.5f), 0.5f);
}

// This and doubleNormal undo each other and ignore the range they are given, so their results
// cannot be mistaken for the parameter's own 0 to 100 conversion.
float halfPlain(float v, float, float)
{
    return v / 2;
}
float doubleNormal(float p, float, float)
{
    return p * 2;
}
void bracketText(float plain, char* text)
{
    // The callback is told no size, so it limits itself to 256 bytes including the terminator.
    // Cutting the text to a smaller size is left to the control.
    std::snprintf(text, 256, "[%.1f]", plain);
}

TEST_F(SourcedControl, ConversionsPreferTheCallbacksThenTheParameter)
{
    OControl c(nullptr, { 0, 0, 10, 10 }, kHarnessGain);
    // With neither callback nor source, both directions return the number as it came in, even 30,
    // which lies outside the normalized range.
    EXPECT_FLOAT_EQ(c.toPlain(0.3f), 0.3f);
    EXPECT_FLOAT_EQ(c.toNormalized(30.0f), 30.0f);
    c.setValueSource(storage.get());
    EXPECT_FLOAT_EQ(c.toPlain(0.3f), 30.0f);
    EXPECT_FLOAT_EQ(c.toNormalized(30.0f), 0.3f);
    // The order is text, to plain, to normalized. The source is still attached, so 0.15 instead of
    // 30 shows that the callback wins.
    c.setFormatters({ bracketText, halfPlain, doubleNormal });
    EXPECT_FLOAT_EQ(c.toPlain(0.3f), 0.15f);
    EXPECT_FLOAT_EQ(c.toNormalized(0.3f), 0.6f);
    // The plain value is converted before it is stored: 0.2 is doubled to 0.4, and reading it back
    // as plain halves it again.
    c.setPlainValue(0.2f);
    EXPECT_FLOAT_EQ(c.getValue(), 0.4f);
    EXPECT_FLOAT_EQ(c.getPlainValue(), 0.2f);
}

TEST_F(SourcedControl, TextsStopAtTheSizeAndEndAtIt)
{
    OControl c(nullptr, { 0, 0, 10, 10 }, kHarnessGain);
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // Without a formatter or a parameter the buffer is left as it was, and not even a terminator
    // is written.
    c.plainToText(1.0f, buffer, 4);
    EXPECT_EQ(buffer[0], 'x'); // nothing to format with
    c.setValueSource(storage.get());
    c.normalizedToText(0.5f, buffer);
    EXPECT_STREQ(buffer, " 50.0");
    c.setTextFormatter(bracketText);
    std::memset(buffer, 'x', sizeof buffer);
    // The size counts characters without the terminator: "[12.5]" is cut to "[12" and the zero
    // goes to buffer[3]. A caller therefore needs room for size + 1 bytes.
    c.plainToText(12.5f, buffer, 3);
    // The expected string is built with an explicit length, since the literal alone would end at
    // its zero and the terminator would not be compared.
    EXPECT_EQ(std::string(buffer, 4), std::string("[12\0", 4));
    EXPECT_EQ(buffer[4], 'x');
    c.plainToText(1.0f, buffer);
    EXPECT_STREQ(buffer, "[1.0]");
}

TEST_F(SourcedControl, OffsetUsesTheParametersRuleOrTheControlsStep)
{
    OControl c(nullptr, { 0, 0, 10, 10 }, kHarnessSwitch);
    c.setStep(0.1f);
    // Without a source the result is value + steps * step * scale: 0.5 + 2 * 0.1 * 0.5 = 0.6.
    EXPECT_FLOAT_EQ(c.offsetValue(0.5f, 2, 0.5f), 0.6f);
    c.setValueSource(storage.get());
    // The expected value is taken from the storage itself, so the test holds whatever rule the
    // parameter uses.
    EXPECT_FLOAT_EQ(c.offsetValue(0.0f, 1, 1.0f), storage->offsetNormalized(kHarnessSwitch, 0.0f, 1, 1.0f));
}

TEST(BroadcastTest, LinksAreMutualAndSingle)
{
    OBroadcaster b;
    ValueLog l;
    EXPECT_TRUE(b.addListener(&l));
    EXPECT_FALSE(b.addListener(&l));
    // The link made from the broadcaster's side already exists on the listener's side, so adding
    // it from there is a duplicate too.
    EXPECT_FALSE(l.addBroadcaster(&b));
    EXPECT_FALSE(b.addListener(nullptr));
    EXPECT_TRUE(l.hasBroadcaster(&b));
    b.broadcastValue(1, 0.5f);
    EXPECT_EQ(l.values.size(), 1u);
    // Removing from the listener's side must also clear the broadcaster's entry, so removing the
    // listener again from there finds nothing.
    EXPECT_TRUE(l.removeBroadcaster(&b));
    EXPECT_FALSE(b.hasListener(&l));
    EXPECT_FALSE(b.removeListener(&l));
}

TEST(BroadcastTest, DisabledListenersAreSkippedAndADisabledBroadcasterSendsNothing)
{
    OBroadcaster b;
    ValueLog first, second, third;
    for (ValueLog* l : { &first, &second, &third })
        b.addListener(l);
    // The middle listener is the disabled one, so the third one's message shows that the loop
    // skips it and goes on.
    second.setEnabled(false);
    b.broadcastValue(2, 0.25f);
    b.broadcastMessage(2, 77);
    EXPECT_EQ(first.values.size(), 1u);
    EXPECT_TRUE(second.values.empty());
    EXPECT_EQ(third.messages, (std::vector<std::pair<int32_t, intptr_t>> { { 2, 77 } }));
    b.setEnabled(false);
    b.broadcastValue(2, 0.75f);
    EXPECT_EQ(first.values.size(), 1u);
}

TEST(BroadcastTest, DestroyingEitherSideLeavesNoLink)
{
    OBroadcaster a, b;
    {
        // Linked once from each side, so its destructor has to undo links however they were made.
        ValueLog l;
        a.addListener(&l);
        l.addBroadcaster(&b);
    }
    // Both would reach the destroyed listener (the sanitizer build catches that).
    a.broadcastValue(1, 1.0f);
    b.broadcastValue(1, 1.0f);

    ValueLog survivor;
    {
        OBroadcaster gone;
        // The survivor is linked to both broadcasters. The end of this scope must remove only the
        // link to the one destroyed here, and the link to a has to keep working.
        gone.addListener(&survivor);
        a.addListener(&survivor);
    }
    a.broadcastValue(1, 0.5f);
    EXPECT_EQ(survivor.values.size(), 1u);
    EXPECT_TRUE(survivor.hasBroadcaster(&a));
}

} // namespace
} // namespace qb::test
