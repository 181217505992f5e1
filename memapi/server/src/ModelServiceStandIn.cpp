// The device side of this build: it keeps the meter and status observers but has no device
// path, so opening the device and every command are refused. The device path's
// ModelService takes its place behind createModelService.
#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "memapi/server/MemAPI.h"
#include "text/Trace.h"

namespace memapi {
namespace {

// An inner object that shares the owner's COM identity: its public IUnknown methods forward to the
// owner, so a client's reference to the service keeps the owner alive. Its own interface is handed
// out through innerQueryInterface, and its life ends through destroy, not through Release.
class ModelServiceStandIn final : public ModelServiceInner {
public:
    explicit ModelServiceStandIn(IQBMemAPI* owner)
        : owner_(owner)
    {
        qb::text::trace("ModelService::ModelService() Constructor called - useCount: 1\n");
    }

    HRESULT QueryInterface(REFIID iid, void** out) override { return owner_->QueryInterface(iid, out); }
    ULONG AddRef() override { return owner_->AddRef(); }
    ULONG Release() override { return owner_->Release(); }

    // Answers for this object itself without asking the owner, which the forwarding QueryInterface
    // cannot do.
    HRESULT innerQueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IModelService) {
            *out = static_cast<IModelService*>(this);
            // This AddRef lands on the owner, matching the Release a client later calls on the
            // returned pointer.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT addMeterObserver(IMeterObserver* observer) override { return add(meters_, observer); }
    HRESULT removeMeterObserver(IMeterObserver* observer) override { return remove(meters_, observer); }
    HRESULT addStatusObserver(IStatusObserver* observer) override { return add(statuses_, observer); }
    HRESULT removeStatusObserver(IStatusObserver* observer) override { return remove(statuses_, observer); }

    // No command thread ever exists here: everything the device would do is refused.
    HRESULT stopMeters() override { return E_FAIL; }
    HRESULT startMeters() override { return E_FAIL; }
    HRESULT sendCommand(uint32_t, const void*, int32_t) override { return E_FAIL; }
    HRESULT queueCommand(uint32_t, const void*, int32_t, bool) override { return E_FAIL; }
    HRESULT openDevice() override { return E_FAIL; }
    HRESULT closeDevice() override { return E_FAIL; }
    // The pointer is checked first, so null gives E_POINTER; a valid pointer gives E_FAIL and
    // *rate is left unwritten.
    HRESULT getSampleRate(int32_t* rate) override { return rate ? E_FAIL : E_POINTER; }
    HRESULT isDeviceConnected() override { return E_FAIL; }

    bool writeImmediate(const ParamCommandData&) override { return false; }
    bool isOwnThread() const override { return false; }
    // The destructor is private, so outside code holding the object has to come through here.
    void destroy() override { delete this; }

private:
    ~ModelServiceStandIn() override = default;

    // Stores the bare pointer without AddRef, so registration does not keep the observer alive.
    // The same observer can be entered more than once.
    template <class T> HRESULT add(std::vector<T*>& list, T* observer)
    {
        std::lock_guard guard(lock_);
        // An exception must not cross the COM interface, so a failed allocation becomes an error
        // code.
        try {
            list.push_back(observer);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }
    // Erases every entry equal to observer: one added twice is gone after a single call. An
    // unknown observer also gives S_OK.
    template <class T> HRESULT remove(std::vector<T*>& list, T* observer)
    {
        std::lock_guard guard(lock_);
        std::erase(list, observer);
        return S_OK;
    }

    // Not counted, since a reference held here would keep the owner's count above zero for as long
    // as this object exists.
    IQBMemAPI* const owner_;
    std::recursive_mutex lock_;
    std::vector<IMeterObserver*> meters_;
    std::vector<IStatusObserver*> statuses_;
};

} // namespace

// Gives null when memory runs out, so the caller has to check the result.
ModelServiceInner* createModelService(IQBMemAPI* owner)
{
    return new (std::nothrow) ModelServiceStandIn(owner);
}

} // namespace memapi
