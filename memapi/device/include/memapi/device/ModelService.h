// The device side of a MemAPI object: owns the USB link (with the receive thread), creates
// the command path at the first open, takes device commands, and fans the device's meter
// values and status reports out to the clients' observers.
//
// Callbacks to clients, all with the service's lock held (re-entrant per thread):
// IMeterObserver and status types 0 and 1 on the receive thread; status types 2 and 3 on a
// thread of the USB driver. A callback may add or remove observers (one removed meanwhile
// is not called afterwards) and open or close the device (the driver objects it lets go are
// released when the callbacks have returned), but must never wait for another thread that
// needs the lock.
//
// While the client keeps the device open, the service follows it: when the device leaves
// (status type 2 with 0, also when it drops its port) writes to the old port fail; when it
// is back (type 2 with 1) a new port is taken before the clients hear of it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "memapi/IQBMemAPI.h"
#include "memapi/device/ModelServiceInner.h"
#include "memapi/device/WorkerOptions.h"

namespace qb::mem {

class CmdSendThread;
class DeferredRelease;
class UsbBulkLink;

class ModelService final : public ModelServiceInner {
public:
    // Creates the link (which starts the receive thread and creates the driver object).
    // Null when that fails. `owner` outlives the service; IUnknown calls forward to it.
    static ModelService* create(IQBMemAPI* owner, const WorkerOptions& options = {});

    // IUnknown: forwarded to the owner.
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IModelService (see IQBMemAPI.h). [client-thread]
    HRESULT addMeterObserver(IMeterObserver* observer) override;
    HRESULT removeMeterObserver(IMeterObserver* observer) override;
    HRESULT stopMeters() override;
    HRESULT startMeters() override;
    HRESULT sendCommand(uint32_t type, const void* payload, int32_t length) override;
    HRESULT addStatusObserver(IStatusObserver* observer) override;
    HRESULT removeStatusObserver(IStatusObserver* observer) override;
    HRESULT openDevice() override;
    HRESULT closeDevice() override;
    HRESULT getSampleRate(int32_t* rate) override;
    HRESULT isDeviceConnected() override;
    HRESULT queueCommand(uint32_t type, const void* payload, int32_t length, bool batch) override;

    // ModelServiceInner
    HRESULT innerQueryInterface(REFIID iid, void** out) override;
    bool writeImmediate(const ParamCommandData& command) override;
    bool isOwnThread() const override;
    // Stops the receive thread, then the command path (writing what is still queued when a
    // port is set), detaches and drops the link, and deletes the service.
    void destroy() override;

    // For tests: the link, and the command thread (null before the first open).
    UsbBulkLink& link() { return *link_; }
    CmdSendThread* commandThread() { return cmd_.load(); }

private:
    // A client list walked under the lock; entries removed during a walk become null and
    // are compacted when the outermost walk ends.
    template <class T> struct ObserverList {
        std::vector<T*> entries;
        unsigned walks = 0;
        bool holes = false;
    };

    // The fan-out objects the link and the parser call. Owned by the service; their
    // reference counts forward to it.
    class MeterFanOut final : public IMeterObserver {
    public:
        explicit MeterFanOut(ModelService& service);
        HRESULT QueryInterface(REFIID iid, void** out) override;
        ULONG AddRef() override { return service_.AddRef(); }
        ULONG Release() override { return service_.Release(); }
        HRESULT onMeterValues(const int32_t* values, uint32_t count) override;

    private:
        ModelService& service_;
    };
    class StatusFanOut final : public IStatusObserver {
    public:
        explicit StatusFanOut(ModelService& service);
        HRESULT QueryInterface(REFIID iid, void** out) override;
        ULONG AddRef() override { return service_.AddRef(); }
        ULONG Release() override { return service_.Release(); }
        HRESULT onStatusChanged(uint32_t type, const void* data, int32_t value) override;

    private:
        ModelService& service_;
    };

    ModelService(IQBMemAPI* owner, const WorkerOptions& options);
    ~ModelService() override;

    template <class T> HRESULT add(ObserverList<T>& list, T* observer);
    template <class T> HRESULT remove(ObserverList<T>& list, T* observer);
    template <class T, class Call> void walk(ObserverList<T>& list, const Call& call);

    IQBMemAPI* const owner_;
    const WorkerOptions options_;

    std::recursive_mutex lock_; // both observer lists
    ObserverList<IMeterObserver> meters_;
    ObserverList<IStatusObserver> statuses_;
    MeterFanOut meterFanOut_;
    StatusFanOut statusFanOut_;

    // Presence reports (status type 2): while the client keeps the device open, a 0 marks the
    // held port as belonging to a device that left; the next 1 takes a new one. [driver-thread]
    void followPresence(bool present);
    // The parts under deviceLock_; what they let go of goes to `later`.
    HRESULT openLocked(DeferredRelease& later);
    // E_FAIL, with problem as the calling thread's error reason (CoSetErrorReason).
    static HRESULT failBecause(const std::string& problem);
    HRESULT closeLocked(DeferredRelease& later);
    void followPresenceLocked(bool present, DeferredRelease& later);

    std::mutex deviceLock_; // open and close, and the three flags below
    bool wantOpen_ = false; // opened by the client and not closed since
    bool stale_ = false; // the device left since the port was taken
    bool closing_ = false; // destroy() has begun
    std::unique_ptr<UsbBulkLink> link_;
    std::atomic<CmdSendThread*> cmd_ { nullptr }; // created at the first open, kept to the end
};

} // namespace qb::mem
