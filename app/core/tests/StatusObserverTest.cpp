// Server callbacks on the server's threads become events on the GUI thread, in order: status
// reports, firmware versions and effect-parameter changes.
#include "app/core/StatusObserver.h"
#include "app/core/AppEvents.h"
#include "app/core/FirmVersionObserver.h"
#include "app/core/FxEvent.h"
#include "app/core/FxMemObserver.h"
#include "app/core/StatusObserverEvent.h"
#include "memapi/testsupport/FakeMemApi.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using namespace qb::app;
using qb::test::FakeMemApi;

// The defaulted comparison lets whole vectors be compared, so a missing, extra or reordered event
// fails a test.
struct Received {
    int type;
    int value;
    bool operator==(const Received&) const = default;
};

// Found by googletest through the namespace of Received, so a failed comparison prints type:value
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Received& r)
{
    return out << r.type << ":" << r.value;
}

// Records the events it handles, and whether they came on the GUI thread.
class Receiver : public QObject {
public:
    std::vector<Received> events;
    bool allOnGuiThread = true;

protected:
    // Reduces each event to a type and one number. An effect event packs its three fields: address
    // 90, channel 2 and value 1 give 9002001, which stays unambiguous while values are below 1000
    // and channels below 100. An event of neither class is still recorded, with -1, so it cannot
    // pass unnoticed.
    void customEvent(QEvent* event) override
    {
        // Once false it stays false. It starts true, so it means something only together with a
        // check that events arrived.
        allOnGuiThread = allOnGuiThread && QThread::currentThread() == qApp->thread();
        if (const auto* status = dynamic_cast<StatusObserverEvent*>(event))
            events.push_back({ int(event->type()), status->value() });
        else if (const auto* fx = dynamic_cast<FxEvent*>(event))
            events.push_back(
                { int(event->type()), fx->address() * 100000 + fx->channel() * 1000 + fx->value() });
        else
            events.push_back({ int(event->type()), -1 });
    }
};

struct StatusRow {
    const char* name;
    uint32_t type;
    int32_t value;
    HRESULT result;
    // Empty when the report must post nothing, whether it is refused or ignored.
    std::optional<Received> event;
};

// Sample rates arrive as an index from 0 to 5, so 48000 becomes 1. An unlisted rate fails with
// E_FAIL, while an unknown type succeeds; neither posts an event.
const StatusRow kStatusRows[] = {
    { "StatusWordEndsAStore", kMemStatusWord, 0x1234, S_OK, Received { kStoreCompletedEvent, 0x1234 } },
    { "VersionsMakeTheDeviceReady", kMemStatusVersions, 24, S_OK, Received { kDeviceReadyEvent, 24 } },
    { "DeviceGone", kMemStatusPresence, 0, S_OK, Received { kConnectionStatusEvent, 0 } },
    { "DevicePresent", kMemStatusPresence, 1, S_OK, Received { kConnectionStatusEvent, 1 } },
    { "Rate44100", kMemStatusSampleRate, 44100, S_OK, Received { kSampleRateEvent, 0 } },
    { "Rate48000", kMemStatusSampleRate, 48000, S_OK, Received { kSampleRateEvent, 1 } },
    { "Rate88200", kMemStatusSampleRate, 88200, S_OK, Received { kSampleRateEvent, 2 } },
    { "Rate96000", kMemStatusSampleRate, 96000, S_OK, Received { kSampleRateEvent, 3 } },
    { "Rate176400", kMemStatusSampleRate, 176400, S_OK, Received { kSampleRateEvent, 4 } },
    { "Rate192000", kMemStatusSampleRate, 192000, S_OK, Received { kSampleRateEvent, 5 } },
    { "Rate32000IsRefused", kMemStatusSampleRate, 32000, E_FAIL, std::nullopt },
    { "UnknownTypeIsIgnored", 7, 1, S_OK, std::nullopt },
};

class StatusReport : public testing::TestWithParam<StatusRow> { };

// One report on the server's thread: its result, and what reaches the GUI thread.
TEST_P(StatusReport, BecomesItsEvent)
{
    const StatusRow& row = GetParam();
    FakeMemApi server;
    Receiver receiver;
    StatusObserver observer(&receiver);
    // Starts at 1, which is neither S_OK nor E_FAIL, so a callback that never ran cannot match a
    // row.
    std::atomic<HRESULT> result { 1 };
    server.runOnDeviceThread([&] { result = observer.onStatusChanged(row.type, nullptr, row.value); });
    // The lambda refers to locals of this test, and the result is settled only once the device
    // thread has finished.
    ASSERT_TRUE(server.waitForDeviceThread());
    EXPECT_EQ(result, row.result);
    EXPECT_TRUE(receiver.events.empty()) << "delivered before the event loop ran";
    // No event loop runs here, so posted events stay queued until this call delivers them on the
    // calling thread.
    QCoreApplication::sendPostedEvents(&receiver);
    if (row.event)
        EXPECT_EQ(receiver.events, std::vector<Received> { *row.event });
    else
        EXPECT_TRUE(receiver.events.empty());
}

// The row's name becomes the test's suffix, as in BecomesItsEvent/Rate48000, so names must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(StatusObserver, StatusReport, testing::ValuesIn(kStatusRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StatusObserverTest, ReportsFromTheServerArriveOnTheGuiThreadInOrder)
{
    FakeMemApi server;
    Receiver receiver;
    StatusObserver observer(&receiver);
    ASSERT_EQ(server.addStatusObserver(&observer), S_OK);
    std::vector<Received> expected;
    // Ten of the twelve rows carry an event, so 20 rounds expect 200 events, with the silent rows
    // mixed in between.
    for (int round = 0; round < 20; ++round)
        for (const StatusRow& row : kStatusRows) {
            server.statusFromDevice(row.type, row.value);
            if (row.event)
                expected.push_back(*row.event);
        }
    // Waiting comes first, because events posted after the delivery below would be missed.
    ASSERT_TRUE(server.waitForDeviceThread());
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_EQ(receiver.events, expected);
    EXPECT_TRUE(receiver.allOnGuiThread);
    // Unregistered while the observer still exists; it is destroyed before the server, being
    // declared later.
    ASSERT_EQ(server.removeStatusObserver(&observer), S_OK);
}

TEST(StatusObserverTest, WithoutReceiverEveryReportFails)
{
    StatusObserver status(nullptr);
    FxMemObserver fx(nullptr);
    FirmVersionObserver versions(nullptr);
    EXPECT_EQ(status.onStatusChanged(kMemStatusPresence, nullptr, 1), E_FAIL);
    EXPECT_EQ(fx.onValueChanged(1, 2, 3, u"3"), E_FAIL);
    EXPECT_EQ(versions.onStatusChanged(kMemStatusVersions, nullptr, 0), E_FAIL);
    // Not reference-counted: the server can neither keep nor query them.
    void* out = &status;
    // The pointer is preset to a known address to show that the failing query leaves it untouched.
    EXPECT_EQ(status.QueryInterface(IID_IStatusObserver, &out), E_FAIL);
    EXPECT_EQ(out, &status);
    EXPECT_EQ(status.AddRef(), 0u);
    EXPECT_EQ(status.Release(), 0u);
}

TEST(FxMemObserverTest, DeviceChangesReachTheEffectWindowInOrder)
{
    FakeMemApi server;
    Receiver window;
    FxMemObserver observer(&window);
    ASSERT_EQ(server.addObserver(90, 2, &observer), S_OK);
    std::vector<Received> expected;
    // Distinct rising values, recorded as 9002001 to 9002050, expose any lost or swapped change.
    for (int value = 1; value <= 50; ++value) {
        server.changeFromDevice(90, 2, value);
        expected.push_back({ kFxEvent, 90 * 100000 + 2 * 1000 + value });
    }
    ASSERT_TRUE(server.waitForDeviceThread());
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(window.events, expected);
    EXPECT_TRUE(window.allOnGuiThread);
    ASSERT_EQ(server.removeObserver(90, 2, &observer), S_OK);
}

class AboutPage : public FirmwareVersionReceiver {
public:
    void setFirmwareVersions(int type, const char16_t* const* versions, int value) override
    {
        // The test reads the vectors under the same mutex, since this call may come on another
        // thread.
        std::lock_guard lock(mutex);
        calls.push_back({ type, value });
        // Reads exactly three entries; a null one is stored as a marker, since a string cannot be
        // built from a null pointer.
        for (int i = 0; i < 3; ++i)
            texts.push_back(versions[i] ? std::u16string(versions[i]) : u"<null>");
    }
    std::mutex mutex;
    std::vector<Received> calls;
    std::vector<std::u16string> texts;
};

// No posted events are delivered here, so the page must be called directly. Presence and
// sample-rate reports surround the versions, and the single expected call shows that neither gets
// through.
TEST(FirmVersionObserverTest, OnlyTheVersionsReachTheAboutPage)
{
    FakeMemApi server;
    AboutPage page;
    FirmVersionObserver observer(&page);
    ASSERT_EQ(server.addStatusObserver(&observer), S_OK);
    server.statusFromDevice(kMemStatusPresence, 1);
    server.versionsFromDevice({ u"1.02", std::nullopt, u"0.9" });
    server.statusFromDevice(kMemStatusSampleRate, 48000);
    ASSERT_TRUE(server.waitForDeviceThread());
    ASSERT_EQ(server.removeStatusObserver(&observer), S_OK);
    std::lock_guard lock(page.mutex);
    EXPECT_EQ(page.calls, (std::vector<Received> { { 1, 24 } }));
    EXPECT_EQ(page.texts, (std::vector<std::u16string> { u"1.02", u"<null>", u"0.9" }));
}

} // namespace
