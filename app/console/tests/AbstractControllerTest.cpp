// Binding a control to a parameter of the memory server: the first value through the queue,
// device changes from the server's threads in order on the GUI thread, one reference held
// across rebinding, and nothing after unbinding.
#include "app/console/AbstractController.h"
#include "app/console/ParamChangeEvent.h"
#include "app/core/StatusObserverEvent.h"
#include "app/testsupport/QtPrinters.h"
#include "memapi/testsupport/FakeMemApi.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace qb::app;
using qb::test::FakeMemApi;

// Binds a recording control to a fake server and compares the changes it receives with an expected
// list. Binding and device changes only post events, so nothing enters the list until deliver()
// runs the queue on the test's thread. A change made with changeFromDevice is posted from another
// thread, so waitForDeviceThread has to come before deliver(). The server is declared ahead of the
// control, which makes the control go first at the end of a test, while the server it is bound to
// still exists.
struct Shown {
    int value;
    QString text;
    // Comparing whole vectors of Shown in EXPECT_EQ rests on this; a null QString equals an empty
    // one here.
    bool operator==(const Shown&) const = default;
};

// Lets a failed EXPECT_EQ print readable entries. It has to stay in the namespace of Shown, or
// gtest does not find it.
std::ostream& operator<<(std::ostream& out, const Shown& s)
{
    return out << s.value << " '" << s.text.toStdString() << "'";
}

// A control that records each change it is given, and whether it came on the GUI thread.
class RecordingControl : public AbstractController {
public:
    RecordingControl()
        : AbstractController(nullptr)
    {
    }
    std::vector<Shown> shown;
    // Starts true and stays true when no change arrives, so it proves something only together with
    // a check of shown.
    bool allOnGuiThread = true;

protected:
    void paramChangeEvent(ParamChangeEvent* event) override
    {
        // Once false it stays false: a later change on the right thread cannot hide an earlier one
        // on the wrong thread.
        allOnGuiThread = allOnGuiThread && QThread::currentThread() == qApp->thread();
        shown.push_back({ event->value(), event->text() });
    }
};

// Runs the events waiting for objects of the calling thread, without an event loop.
void deliver()
{
    QCoreApplication::sendPostedEvents();
}

constexpr uint16_t kLevel = 10; // a mix send level
constexpr uint16_t kPan = 12;

TEST(AbstractControllerTest, FirstValueArrivesThroughTheQueue)
{
    FakeMemApi server;
    server.setStoredValue(kLevel, 2, 77);
    RecordingControl control;
    control.bindParameter(kLevel, 2, &server);
    // With the observer added before the value is read, a change between the two calls still
    // reaches the control; the other way round it could be lost.
    EXPECT_EQ(server.callNames(), (std::vector<std::string> { "addObserver", "getValue", "getValueText" }));
    // The value has already been read here, but binding must not call the handler directly.
    EXPECT_TRUE(control.shown.empty());
    deliver();
    EXPECT_EQ(control.shown, (std::vector<Shown> { Shown { 77, QStringLiteral("77") } }));
}

TEST(AbstractControllerTest, DeviceChangesFromTheServerThreadArriveInOrderOnTheGuiThread)
{
    FakeMemApi server;
    RecordingControl control;
    control.bindParameter(kLevel, 2, &server);
    // The 0 is the first value that binding itself queues, so the full list has 101 entries: 0,
    // then 1 to 100.
    std::vector<Shown> expected { { 0, QStringLiteral("0") } };
    for (int value = 1; value <= 100; ++value) {
        server.changeFromDevice(kLevel, 2, value);
        expected.push_back({ value, QString::number(value) });
    }
    // Same address, different channel: a control that compared the address alone would show a
    // 102nd entry.
    server.changeFromDevice(kLevel, 3, 5); // another channel
    ASSERT_TRUE(server.waitForDeviceThread());
    deliver();
    EXPECT_EQ(control.shown, expected);
    EXPECT_TRUE(control.allOnGuiThread);
}

// A unique_ptr holds the control so that it can be destroyed while both servers are alive to be
// asked for their counts.
TEST(AbstractControllerTest, RebindingKeepsOneReferenceAndMovesTheObserver)
{
    FakeMemApi server;
    FakeMemApi other;
    auto control = std::make_unique<RecordingControl>();
    control->bindParameter(kLevel, 2, &server);
    EXPECT_EQ(server.references(), 1u);

    // If the old reference were kept when the server stays the same, the count would be 2.
    control->bindParameter(kPan, 1, &server);
    EXPECT_EQ(server.references(), 1u);
    EXPECT_EQ(server.observerCount(kLevel, 2), 0);
    EXPECT_EQ(server.observerCount(kPan, 1), 1);
    EXPECT_EQ(control->address(), kPan);
    EXPECT_EQ(control->channel(), 1);

    // Address and channel stay the same and just the server differs, so rebinding must not be
    // skipped on the first two alone.
    control->bindParameter(kPan, 1, &other);
    EXPECT_EQ(server.references(), 0u);
    EXPECT_EQ(server.observerCount(), 0);
    EXPECT_EQ(other.references(), 1u);
    EXPECT_EQ(other.observerCount(kPan, 1), 1);

    // The pointer comes with a reference of its own, raising the count from 1 to 2. The caller has
    // to release it, or the count would not reach 0 when the control goes.
    IQBMemAPI* held = control->memoryApi();
    EXPECT_EQ(held, static_cast<IQBMemAPI*>(&other));
    EXPECT_EQ(other.references(), 2u);
    held->Release();

    control.reset();
    EXPECT_EQ(other.references(), 0u);
    EXPECT_EQ(other.observerCount(), 0);
}

// Three changes must stay unseen: 5 is queued before unbinding, 6 comes from the device
// afterwards, and 7 is posted straight to the control. The list keeps just the 0 from binding.
TEST(AbstractControllerTest, UnbindingReleasesTheServerAndDropsLaterChanges)
{
    FakeMemApi server;
    RecordingControl control;
    control.bindParameter(kLevel, 2, &server);
    deliver();
    server.changeFromDevice(kLevel, 2, 5);
    ASSERT_TRUE(server.waitForDeviceThread());
    control.bindParameter(kLevel, 2, nullptr); // the change is queued, not delivered yet
    EXPECT_FALSE(control.isBound());
    EXPECT_EQ(server.references(), 0u);
    EXPECT_EQ(server.observerCount(), 0);

    server.changeFromDevice(kLevel, 2, 6);
    ASSERT_TRUE(server.waitForDeviceThread());
    // Goes round the server, so here the control itself has to refuse the change.
    control.postParamChange(7, u"7");
    deliver();
    EXPECT_EQ(control.shown, (std::vector<Shown> { Shown { 0, QStringLiteral("0") } }));

    control.setValue(9);
    // The 6 is the last device change; the 9 written while unbound went nowhere.
    EXPECT_EQ(server.storedValue(kLevel, 2), 6);
    int min = 0;
    int max = 0;
    EXPECT_FALSE(control.getRange(&min, &max, nullptr));
    EXPECT_EQ(control.memoryApi(), nullptr);
}

TEST(AbstractControllerTest, WritesGoToTheDeviceAndComeBackAsChanges)
{
    FakeMemApi server;
    RecordingControl control;
    control.bindParameter(kLevel, 2, &server);
    // Drops the calls made by binding, so that the single call left is the write.
    server.clearCalls();
    control.setValue(64);
    const auto calls = server.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, "setValue");
    EXPECT_EQ(calls[0].args, (std::vector<int64_t> { kLevel, 2, 64, 0, 0, 1 }));
    deliver();
    // The first value was still queued when 64 was written, so the two arrive in that order.
    EXPECT_EQ(
        control.shown, (std::vector<Shown> { { 0, QStringLiteral("0") }, { 64, QStringLiteral("64") } }));

    server.fail("setValue");
    control.setValue(65); // refused: nothing comes back, nothing breaks
    deliver();
    EXPECT_EQ(control.shown.size(), 2u);
}

TEST(AbstractControllerTest, FailedReadsGiveZeroAndAnEmptyText)
{
    FakeMemApi server;
    // A stored 77 makes the expected 0 telling: it can come from the failed read, not from the
    // store.
    server.setStoredValue(kLevel, 2, 77);
    server.fail("getValue");
    server.fail("getValueText");
    RecordingControl control;
    control.bindParameter(kLevel, 2, &server);
    deliver();
    EXPECT_EQ(control.shown, (std::vector<Shown> { Shown { 0, QString() } }));
    EXPECT_TRUE(control.shown[0].text.isEmpty());
}

TEST(AbstractControllerTest, NullValueTextGivesAnEmptyText)
{
    FakeMemApi server;
    // The value must still arrive when the server has no text for it.
    server.setTextFormatter([](uint16_t, int32_t) { return std::nullopt; });
    RecordingControl control;
    control.bindParameter(kLevel, 2, &server);
    server.changeFromDevice(kLevel, 2, 3);
    ASSERT_TRUE(server.waitForDeviceThread());
    deliver();
    ASSERT_EQ(control.shown.size(), 2u);
    EXPECT_TRUE(control.shown[0].text.isEmpty());
    EXPECT_EQ(control.shown[1].value, 3);
    EXPECT_TRUE(control.shown[1].text.isEmpty());
}

TEST(AbstractControllerTest, OtherCustomEventsAreIgnored)
{
    FakeMemApi server;
    RecordingControl control;
    control.bindParameter(kLevel, 2, &server);
    deliver();
    // postEvent takes ownership of the events, hence new without delete. The third one carries the
    // change's type number but is a plain QEvent, so the number alone must not be enough for a
    // cast to ParamChangeEvent.
    QCoreApplication::postEvent(&control, new StatusObserverEvent(eventType(kSampleRateEvent), 1));
    QCoreApplication::postEvent(&control, new QEvent(eventType(kMeterEvent)));
    // A plain event under the change's own number.
    QCoreApplication::postEvent(&control, new QEvent(eventType(kParamChangeEvent)));
    deliver();
    EXPECT_EQ(control.shown.size(), 1u);
}

TEST(AbstractControllerTest, RangeAndDefaultComeFromTheBoundParameter)
{
    FakeMemApi server;
    server.setRange(kPan, -63, 63, true);
    server.setDefault(kPan, 0);
    server.setRange(kLevel, 0, 127);
    server.setDefault(kLevel, 100);
    RecordingControl control;
    control.bindParameter(kLevel, 1, &server);
    // The starting values differ from the expected ones, so each output is seen to be written. The
    // sign flag may be null, as the call for the default value shows.
    int min = 1;
    int max = 1;
    bool isSigned = true;
    ASSERT_TRUE(control.getRange(&min, &max, &isSigned));
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 127);
    EXPECT_FALSE(isSigned);
    int value = 0;
    ASSERT_TRUE(control.getDefaultValue(&value, nullptr));
    EXPECT_EQ(value, 100);

    control.bindParameter(kPan, 1, &server);
    ASSERT_TRUE(control.getRange(&min, &max, &isSigned));
    EXPECT_EQ(min, -63);
    // The flag was false after the previous query, so true can come just from the new binding.
    EXPECT_TRUE(isSigned);

    server.fail("getRange");
    server.fail("getDefaultValue");
    EXPECT_FALSE(control.getRange(&min, &max, &isSigned));
    EXPECT_FALSE(control.getDefaultValue(&value, &isSigned));
}

} // namespace
