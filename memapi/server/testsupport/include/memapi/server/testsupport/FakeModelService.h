// A recording device side for MemAPI tests: every command the object sends is kept, the
// results are scripted, and a worker thread of its own can call back into the owner the
// way the receive thread does.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "memapi/device/ModelServiceInner.h"

namespace qb::mem {
}
namespace qb::test {

using namespace qb::mem;

struct RecordedCommand {
    uint32_t type;
    ParamCommandData data;
    bool queued; // through queueCommand (else sendCommand)
    bool batch;
    std::vector<uint8_t> payload; // the bytes of a blob or text command (commandHasBytes)
};

class FakeModelService final : public ModelServiceInner {
public:
    // The service most recently created by create() (tests create one object at a time).
    static FakeModelService* last();
    static ModelServiceInner* create(IQBMemAPI* owner);

    HRESULT QueryInterface(REFIID iid, void** out) override { return owner_->QueryInterface(iid, out); }
    ULONG AddRef() override { return owner_->AddRef(); }
    ULONG Release() override { return owner_->Release(); }
    HRESULT innerQueryInterface(REFIID iid, void** out) override;

    HRESULT addMeterObserver(IMeterObserver*) override { return S_OK; }
    HRESULT removeMeterObserver(IMeterObserver*) override { return S_OK; }
    HRESULT stopMeters() override { return S_OK; }
    HRESULT startMeters() override { return S_OK; }
    HRESULT sendCommand(uint32_t type, const void* payload, int32_t length) override;
    HRESULT addStatusObserver(IStatusObserver*) override { return S_OK; }
    HRESULT removeStatusObserver(IStatusObserver*) override { return S_OK; }
    HRESULT openDevice() override { return openResult; }
    HRESULT closeDevice() override { return S_OK; }
    HRESULT getSampleRate(int32_t* rate) override;
    HRESULT isDeviceConnected() override { return S_OK; }
    HRESULT queueCommand(uint32_t type, const void* payload, int32_t length, bool batch) override;

    bool writeImmediate(const ParamCommandData& command) override;
    bool isOwnThread() const override { return std::this_thread::get_id() == workerId_.load(); }
    void destroy() override;

    // Runs job on the service's worker thread (started on first use) and returns at once.
    void runOnWorker(std::function<void()> job);

    std::vector<RecordedCommand> commands();
    std::vector<ParamCommandData> immediateWrites();

    HRESULT openResult = S_OK;
    HRESULT commandResult = S_OK;
    // Set by destroy(): the thread it ran on and whether it ran at all.
    static std::atomic<bool> destroyed;
    static std::thread::id destroyThread;
    static std::thread::id workerThread;

private:
    explicit FakeModelService(IQBMemAPI* owner)
        : owner_(owner)
    {
    }
    ~FakeModelService() override = default;
    void workerLoop();

    IQBMemAPI* const owner_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stop_ = false;
    std::thread worker_;
    std::atomic<std::thread::id> workerId_ {};
    std::vector<RecordedCommand> commands_;
    std::vector<ParamCommandData> immediate_;
};

} // namespace qb::test
