// The hidden watcher of one device parameter: its first value and every change re-emitted to
// the receiver's slot, through the queue.
#include "app/areas/NotificationController.h"
#include "memapi/testsupport/FakeMemApi.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

using qb::app::NotificationController;
using qb::test::FakeMemApi;

// One slot takes the value and one takes nothing, because the controller has to serve both
// signatures. The slots are looked up by their text, so UINT32 must be spelled the same here and
// in SLOT().
class Watcher : public QWidget {
    Q_OBJECT
public:
    std::vector<int> values;
    int pings = 0;

public Q_SLOTS:
    void slotChanged(UINT32 value) { values.push_back(int(value)); }
    void slotPing() { ++pings; }
};

constexpr uint16_t kGtrFxType = 88;

TEST(NotificationControllerTest, EveryChangeReachesTheConnectedSlotOnce)
{
    FakeMemApi server;
    // Stored before the controllers exist, so that 2 is the first value they report.
    server.setStoredValue(kGtrFxType, 0, 2);
    Watcher watcher;
    auto* withValue = new NotificationController(
        &server, &watcher, kGtrFxType, 0, SLOT(slotChanged(UINT32)), Qt::AutoConnection);
    auto* plain
        = new NotificationController(&server, &watcher, kGtrFxType, 0, SLOT(slotPing()), Qt::AutoConnection);
    EXPECT_FALSE(withValue->isVisible());
    EXPECT_EQ(withValue->parent(), &watcher);
    EXPECT_EQ(server.observerCount(kGtrFxType, 0), 2);
    EXPECT_TRUE(watcher.values.empty()) << "the first value comes through the queue";

    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(watcher.values, std::vector<int> { 2 });
    EXPECT_EQ(watcher.pings, 1);

    server.changeFromDevice(kGtrFxType, 0, 3);
    server.changeFromDevice(kGtrFxType, 0, 1);
    // The changes arrive on the device thread; only after waiting for it are both sure to be
    // queued for the next line to deliver.
    ASSERT_TRUE(server.waitForDeviceThread());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(watcher.values, (std::vector<int> { 2, 3, 1 }));
    // One ping for the first value and one for each of the two changes.
    EXPECT_EQ(watcher.pings, 3);

    delete withValue;
    delete plain;
    // Deleting a controller must remove its observer and release its reference to the server.
    EXPECT_EQ(server.observerCount(), 0);
    EXPECT_EQ(server.references(), 0u);
}

// A null server is allowed: nothing is bound and the slot is not called.
TEST(NotificationControllerTest, WithoutServerItStaysUnbound)
{
    Watcher watcher;
    NotificationController controller(nullptr, &watcher, kGtrFxType, 0, SLOT(slotPing()), Qt::AutoConnection);
    EXPECT_FALSE(controller.isBound());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(watcher.pings, 0);
}

} // namespace

#include "NotificationControllerTest.moc"
