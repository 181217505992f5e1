// The device link against the real memory server and the simulated device: the server created
// through COM as the application creates it, status reports and parameter changes from the
// server's and the driver's threads arriving on the GUI thread as the application's events.
#include "app/testsupport/SimulatedDevice.h"

#include "app/areas/NotificationController.h"
#include "app/core/AppEvents.h"
#include "app/core/MemoryServerLink.h"
#include "app/core/StatusObserver.h"
#include "app/core/StatusObserverEvent.h"

#include "memapi/model/ParamAddress.h"
#include "testsupport/Wait.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace qb::app;
using namespace qb::test;

// Stands in for the application's window: it sorts the posted status events into lists by type,
// and takes parameter values through a slot, so a test can check both what arrived and in which
// order.
class Receiver : public QWidget {
    Q_OBJECT
public:
    std::vector<int> rates; // sample-rate indexes, in order
    std::vector<int> presence;
    std::vector<int> levels;

public Q_SLOTS:
    void slotLevel(UINT32 value) { levels.push_back(int(value)); }

protected:
    void customEvent(QEvent* event) override
    {
        // Other custom events may reach the widget too; the cast lets through just those that
        // carry a status value.
        const auto* status = dynamic_cast<StatusObserverEvent*>(event);
        if (!status)
            return;
        if (event->type() == eventType(kSampleRateEvent))
            rates.push_back(status->value());
        else if (event->type() == eventType(kConnectionStatusEvent))
            presence.push_back(status->value());
    }
};

class DeviceLinkEndToEnd : public SimulatedDeviceTest {
protected:
    DeviceLinkEndToEnd()
        : SimulatedDeviceTest("devicelink")
    {
    }

    // Runs after a failed start-up as well, so both interface pointers may still be null here.
    void TearDown() override
    {
        if (model) {
            // The observer is a member of this fixture, so it is unregistered while the model
            // interface is still held and before the observer is destroyed.
            model->removeStatusObserver(&observer);
            model->Release();
        }
        watcher.reset(); // unbinds before the server goes
        if (api) {
            // Release returns the references that remain; anything but 0 means that some part of
            // the link still holds the server.
            EXPECT_EQ(api->Release(), 0u);
        }
        stopDevice();
    }

    // Creation and start-up as the application does them.
    void connect()
    {
        ASSERT_TRUE(createMemoryServer(api, model));
        ASSERT_EQ(model->addStatusObserver(&observer), S_OK);
        // The device is reported as connected some time after the server is created, so opening
        // waits for it.
        ASSERT_TRUE(waitUntil([&] { return model->isDeviceConnected() == S_OK; }, kSlowMs));
        ASSERT_EQ(api->openDevice(), S_OK);
        const char name[] = "EDITOR\n1.0.1";
        ASSERT_EQ(model->sendCommand(kCmdStatusCommand, nullptr, 0), S_OK);
        // sizeof counts the terminating zero, so 13 bytes are sent for the 12 characters.
        ASSERT_EQ(model->sendCommand(kCmdText, name, sizeof name), S_OK);
        ASSERT_EQ(model->sendCommand(kCmdDumpRequestAll, nullptr, 0), S_OK);
    }

    IQBMemAPI* api = nullptr;
    IModelService* model = nullptr;
    Receiver receiver;
    // Takes the address of receiver, which is declared first and therefore outlives the observer
    // when the members are destroyed.
    StatusObserver observer { &receiver };
    std::unique_ptr<NotificationController> watcher;
};

TEST_F(DeviceLinkEndToEnd, SampleRatesArriveAsIndexesAndAnUnknownRateAsNothing)
{
    connect();
    control("rate 96000");
    // Events are posted to this thread, so its event loop has to be pumped before they can arrive.
    // 96000 is index 3 in the rate table.
    ASSERT_TRUE(pumpUntil([&] { return !receiver.rates.empty() && receiver.rates.back() == 3; }));
    control("rate 32000");
    control("rate 44100");
    // The wait above left at least one entry, so back() needs no check for an empty list.
    ASSERT_TRUE(pumpUntil([&] { return receiver.rates.back() == 0; }));
    // Nothing stood for 32000 between the two.
    const std::vector<int> expected { 3, 0 };
    // Compares the last two entries alone, so a rate reported during start-up does not matter. An
    // event for 32000 would stand between 3 and 0 and break the match.
    EXPECT_EQ(std::vector<int>(receiver.rates.end() - 2, receiver.rates.end()), expected);
    EXPECT_EQ(std::count(receiver.rates.begin(), receiver.rates.end(), 3), 1);
}

TEST_F(DeviceLinkEndToEnd, DeviceLeavingAndComingBackArriveInOrder)
{
    connect();
    control("unplug");
    // Waiting for 0 before replugging is what proves the order: the 1 awaited below can then only
    // come after it.
    ASSERT_TRUE(pumpUntil([&] { return !receiver.presence.empty() && receiver.presence.back() == 0; }));
    control("replug");
    ASSERT_TRUE(pumpUntil([&] { return receiver.presence.back() == 1; }));
}

TEST_F(DeviceLinkEndToEnd, AWatchedParameterChangedOnTheDeviceReachesItsSlot)
{
    connect();
    // The slot is given as text, so its argument type has to be spelled as in the declaration of
    // slotLevel.
    watcher = std::make_unique<NotificationController>(
        api, &receiver, qb::mem::ChSendMixBus1Level, 2, SLOT(slotLevel(UINT32)), Qt::AutoConnection);
    // One value arrives before the device changes anything; waiting for it keeps it apart from the
    // 77 and 12 that follow.
    ASSERT_TRUE(pumpUntil([&] { return receiver.levels.size() == 1; })) << "the first value";
    control("set ChSendMixBus1Level 2 77");
    ASSERT_TRUE(pumpUntil([&] { return !receiver.levels.empty() && receiver.levels.back() == 77; }));
    control("set ChSendMixBus1Level 2 12");
    ASSERT_TRUE(pumpUntil([&] { return receiver.levels.back() == 12; }));
}

} // namespace

#include "DeviceLinkEndToEndTest.moc"
