// Receives the driver's write completions and tells the output thread on its own thread.
#pragma once

#include <atomic>

#include "memapi/device/IntervalThread.h"
#include "usb/IUsbBulk.h"

namespace qb::mem {

class OutThread;

class SendObserverThread final : public IntervalThread, public IUsbBulkPortObserver {
public:
    // Reference count 1; the thread is started unless options say otherwise (startProblem()
    // says why it could not).
    SendObserverThread(
        OutThread* out, bool startThread, std::function<void(const char*, bool)> onThreadState);

    // Stops the thread for good: no later run() reaches the output thread.
    void shutdown() { stop(); }

    // Clears the output's busy flag and wakes it. [own thread]
    void run() override;

    // Not queryable: the driver only calls it.
    HRESULT QueryInterface(REFIID, void** out) override;
    ULONG AddRef() override;
    // The release that reaches 0 destroys the object (stopping its thread).
    ULONG Release() override;
    // kUsbEventWriteDone: frees the block when asked and wakes the thread; 0. Other events:
    // E_FAIL. Takes no lock. [driver-thread]
    HRESULT notify(uint32_t unused, uint32_t event, uintptr_t argument, void* block) override;

private:
    ~SendObserverThread() override;

    OutThread* const out_;
    std::atomic<ULONG> refs_ { 1 };
};

} // namespace qb::mem
