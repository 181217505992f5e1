// The console's managers over the real memory server, created through COM as the
// application creates it, with the device simulator in its own process on the other side.
#pragma once

#include "app/console/testsupport/WidgetKit.h"
#include "app/core/SetupData.h"
#include "app/testsupport/SimulatedDevice.h"

class QWidget;

namespace qb::app {
class EffectManager;
class PopupMenuBoxController2;
}

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qb::test {

class ConsoleDeviceTest : public SimulatedDeviceTest {
protected:
    explicit ConsoleDeviceTest(const std::string& folderPrefix)
        : SimulatedDeviceTest(folderPrefix)
    {
    }

    // Closes the device, deletes the setup data and stops the simulator.
    void TearDown() override;

    // The setup data (a child of parent) with the real mute-and-solo model and effect
    // manager (unless parts has its own), the device attached; the server starts from the
    // device defaults (no dump is asked for).
    void connect(qb::app::SetupDataParts parts = {}, QObject* parent = nullptr);
    qb::app::EffectManager& effects();

    int value(std::uint16_t address, std::uint16_t channel);
    void write(std::uint16_t address, std::uint16_t channel, int value);

    std::unique_ptr<qb::app::SetupData> setup;
};

// Opens box's list with a click in the box and chooses the entry at index with a press and a
// release on its row, as the user does; false when the list did not open.
bool chooseEntry(qb::app::PopupMenuBoxController2* box, int index);

} // namespace qb::test
