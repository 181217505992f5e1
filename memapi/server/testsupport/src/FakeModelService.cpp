/*
 * Keeps copies of the commands and immediate writes it receives for the test to read back, and
 * runs jobs in order on one worker thread. create() publishes the newest instance through last();
 * destroy() stops and joins the worker, withdraws that pointer and deletes the object. lock_
 * covers an instance's lists and job queue, while g_destroyLock covers the writes of the static
 * thread ids, which outlive the instance.
 */
#include "memapi/server/testsupport/FakeModelService.h"

#include <algorithm>

#include "memapi/device/DeviceCommand.h"

namespace qb::mem {
}
namespace qb::test {

using namespace qb::mem;

namespace {
std::atomic<FakeModelService*> g_last { nullptr };
std::mutex g_destroyLock;
} // namespace

std::atomic<bool> FakeModelService::destroyed { false };
std::thread::id FakeModelService::destroyThread;
std::thread::id FakeModelService::workerThread;

FakeModelService* FakeModelService::last()
{
    return g_last.load();
}

ModelServiceInner* FakeModelService::create(IQBMemAPI* owner)
{
    auto* service = new FakeModelService(owner);
    // Cleared for each new instance, so a true left by an earlier one is not taken for this one's
    // end.
    destroyed = false;
    g_last = service;
    return service;
}

HRESULT FakeModelService::innerQueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IModelService) {
        *out = static_cast<IModelService*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

namespace {

// Blob and text commands carry `length` bytes; the others one ParamCommandData (if any).
RecordedCommand record(uint32_t type, const void* payload, int32_t length, bool queued, bool batch)
{
    RecordedCommand c { type, {}, queued, batch, {} };
    if (!payload)
        return c;
    if (commandHasBytes(type)) {
        const auto* bytes = static_cast<const uint8_t*>(payload);
        // A negative length counts as 0: -1 gives an empty payload, not a backwards range.
        c.payload.assign(bytes, bytes + std::max(length, 0));
    } else {
        c.data = *static_cast<const ParamCommandData*>(payload);
    }
    return c;
}

} // namespace

HRESULT FakeModelService::sendCommand(uint32_t type, const void* payload, int32_t length)
{
    std::lock_guard guard(lock_);
    commands_.push_back(record(type, payload, length, false, false));
    // The command is already in the list, so it shows up in commands() whatever result is
    // returned.
    return commandResult;
}

HRESULT FakeModelService::queueCommand(uint32_t type, const void* payload, int32_t length, bool batch)
{
    std::lock_guard guard(lock_);
    commands_.push_back(record(type, payload, length, true, batch));
    return commandResult;
}

HRESULT FakeModelService::getSampleRate(int32_t* rate)
{
    if (!rate)
        return E_POINTER;
    *rate = 48000;
    return S_OK;
}

bool FakeModelService::writeImmediate(const ParamCommandData& command)
{
    std::lock_guard guard(lock_);
    immediate_.push_back(command);
    return true;
}

void FakeModelService::runOnWorker(std::function<void()> job)
{
    std::lock_guard guard(lock_);
    // The thread is started by the first job only. It cannot reach the queue until this call
    // releases lock_, by which time the job is in it.
    if (!worker_.joinable())
        worker_ = std::thread([this] { workerLoop(); });
    jobs_.push_back(std::move(job));
    wake_.notify_one();
}

void FakeModelService::workerLoop()
{
    workerId_ = std::this_thread::get_id();
    {
        std::lock_guard guard(g_destroyLock);
        workerThread = std::this_thread::get_id();
    }
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stop_ || !jobs_.empty(); });
        // The wait also ends on stop_, so an empty queue here means stopping. Jobs queued before
        // the stop still run first.
        if (jobs_.empty())
            return;
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        // Unlocked while the job runs, so the job may itself send commands or queue more work,
        // both of which take lock_.
        guard.unlock();
        job();
        guard.lock();
    }
}

void FakeModelService::destroy()
{
    {
        // The scope ends before the join: the worker needs lock_ to see stop_ and finish.
        std::lock_guard guard(lock_);
        stop_ = true;
        wake_.notify_one();
    }
    if (worker_.joinable())
        worker_.join(); // would throw on the worker itself
    {
        std::lock_guard guard(g_destroyLock);
        destroyThread = std::this_thread::get_id();
    }
    FakeModelService* self = this;
    // Cleared only if it still points here; when a newer instance has taken its place, last()
    // keeps returning that one.
    g_last.compare_exchange_strong(self, nullptr);
    // Set after destroyThread, so whoever sees true finds the thread id already stored.
    destroyed = true;
    delete this;
}

std::vector<RecordedCommand> FakeModelService::commands()
{
    std::lock_guard guard(lock_);
    return commands_;
}

std::vector<ParamCommandData> FakeModelService::immediateWrites()
{
    std::lock_guard guard(lock_);
    return immediate_;
}

} // namespace qb::test
