// The hardware link under its four threads at once: device-change and meter storms on the
// memory server's thread, blocks on an audio thread, and host edits, timer ticks and meter
// values on the main thread. Clean under ThreadSanitizer is the point; afterwards the device,
// the shared storage and the host agree.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "support/LinkedFixture.h"
#include "testhost/ProcessData.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using qb::test::LinkedFixture;

struct Mapped {
    uint16 address;
    int32 index;
    int32 max; // the fake device's range is 0..max for these
};

// The toy's device parameters that both sides change.
const Mapped kMapped[] = {
    { 28, kLinkedCompBypass, 1 },
    { 29, kLinkedDrive, 127 },
    { 39, kLinkedMorph, 120 },
    { 40, kLinkedEqBypass, 1 },
};

TEST(HardwareThreadTest, DeviceChangeStormsWhileTheHostEditsAndProcesses)
{
    LinkedFixture f;
    ASSERT_EQ(f.componentInit, kResultOk);
    qb::test::FakeMemApi* device = f.device();
    ProcessSetup setup { kRealtime, kSample32, 64, 48000.0 };
    ASSERT_EQ(f.component->setupProcessing(setup), kResultOk);

    constexpr int32 kMinimum = 400;
    std::atomic<int32> blocks { 0 };
    std::atomic<int32> storms { 0 };
    std::atomic<int32> edits { 0 };
    std::atomic<bool> done { false };
    std::array<std::atomic<double>, 3> lastMeter {};
    auto enough
        = [&] { return blocks.load() >= kMinimum && storms.load() >= kMinimum && edits.load() >= kMinimum; };

    std::thread audio([&] {
        auto out = qb::testhost::make<qb::testhost::ParameterChanges>();
        ProcessData data {};
        data.numSamples = 64;
        data.outputParameterChanges = out.get();
        while (!done.load()) {
            out->clear();
            f.component->process(data);
            for (int32 q = 0; q < out->getParameterCount(); ++q) {
                IParamValueQueue* queue = out->getParameterData(q);
                int32 offset = 0;
                ParamValue value = 0;
                if (queue->getPoint(0, offset, value) == kResultOk)
                    lastMeter[queue->getParameterId() - kMeterParamIdBase].store(value);
            }
            blocks.fetch_add(1);
        }
    });
    std::thread storm([&] {
        std::vector<int32_t> meters(40, 0);
        for (int32 round = 0; !done.load(); ++round) {
            for (const Mapped& m : kMapped)
                device->changeFromDevice(m.address, 0, (round * 7 + m.address) % (m.max + 1));
            meters[kToyDeviceMeters[0]] = round % 8192;
            meters[kToyDeviceMeters[1]] = (round * 3) % 8192;
            device->metersFromDevice(meters);
            // Bounded: the server's thread keeps up before the next round.
            device->waitForDeviceThread();
            storms.fetch_add(1);
        }
    });
    for (int32 edit = 0; !enough() && edit < 1000000; ++edit) {
        const Mapped& m = kMapped[size_t(edit) % std::size(kMapped)];
        f.controller->setParamNormalized(ParamID(m.index), f.normalizedOf(m.index, (edit * 5) % (m.max + 1)));
        if (edit % 7 == 0)
            f.controller->setParamNormalized(kLinkedBypass, double(edit % 2));
        for (int32 meter = 0; meter < 3; ++meter)
            f.controller->setParamNormalized(
                kMeterParamIdBase + ParamID(meter), lastMeter[size_t(meter)].load());
        f.host.advance(OVst3ControllerWrapper::kTimerPeriodMs);
        edits.fetch_add(1);
    }
    done.store(true);
    storm.join();
    audio.join();
    ASSERT_TRUE(enough());

    // Quiet again: what is still on its way arrives, and the gestures end.
    ASSERT_TRUE(device->waitForDeviceThread());
    f.host.advance(2100);
    EXPECT_EQ(f.controller->pendingDeviceChanges(), 0);
    EXPECT_EQ(f.host.handler().openEdits(), 0);
    for (const Mapped& m : kMapped) {
        SCOPED_TRACE(m.address);
        EXPECT_EQ(f.plainOf(m.index), device->storedValue(m.address, 0)) << "the storage follows the device";
        EXPECT_FLOAT_EQ(float(f.controller->getParamNormalized(ParamID(m.index))),
            f.normalizedOf(m.index, device->storedValue(m.address, 0)));
    }
    EXPECT_EQ(f.plainOf(kLinkedBypass), f.plainOf(kLinkedCompBypass) & f.plainOf(kLinkedEqBypass));
}

} // namespace
