// The console without a device, for pictures and benchmarks: the memory server in process
// over a recording device side (writes change its image and notify, nothing is sent), the
// real mute-and-solo model and effect manager, and both areas of the mixer page on the
// application's background as the main window lays them out.
#pragma once

#include "app/core/SetupData.h"

#include <QWidget>

#include <memory>

namespace qb::app {
class DawMasterArea;
class MixerArea;
} // namespace qb::app

namespace qb::test {

// The parts of a setup data whose server is the in-process one without a device.
qb::app::SetupDataParts offlineServerParts();

class OfflineConsole {
public:
    // Builds everything; the console is shown (on the offscreen platform in tools and
    // benchmarks) and has taken its bound values. [main-thread]
    OfflineConsole();
    ~OfflineConsole();

    bool hasServer() const { return setup_->hasServer(); }
    qb::app::SetupData& setup() { return *setup_; }
    IQBMemAPI* api() { return setup_->memApi(); }
    QWidget& inner() { return inner_; }
    qb::app::MixerArea& mixer() { return *mixer_; }
    qb::app::DawMasterArea& dawMaster() { return *dawMaster_; }

private:
    QWidget inner_;
    std::unique_ptr<qb::app::SetupData> setup_;
    qb::app::MixerArea* mixer_ = nullptr;
    qb::app::DawMasterArea* dawMaster_ = nullptr;
};

} // namespace qb::test
