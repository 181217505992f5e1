#pragma once
// The device link's observers: small COM objects that the storage registers with the memory
// server and that forward each callback to a handler (the hardware-linked component or
// controller). They belong to the COM world (IUnknown, GUIDs); their handlers are plain
// classes. Each is counted with an atomic count starting at 1 and deletes itself at 0; the
// handler is not owned and is set to null before its owner goes, so a server thread never
// reaches a dead handler.

#include <atomic>
#include <cstdint>

#include "memapi/IQBMemAPI.h"

// Receives the device memory changes of the mapped addresses. [any-thread, lock held]
class ODQMemHandler {
public:
    virtual ~ODQMemHandler() = default;
    // text (may be null) is the server's, valid for the call only. Result ignored.
    virtual int32_t onMemoryChanged(uint16_t address, uint16_t unit, int32_t value, const char16_t* text) = 0;
};

// Receives the values of each device meter message. [receive-thread, lock held]
class ODQMeterHandler {
public:
    virtual ~ODQMeterHandler() = default;
    virtual int32_t onMeters(const uint32_t* values, int32_t count) = 0;
};

namespace qb::framework::vst3::detail {

// What both observers share: identity, count and the handler.
template <class Interface, class Handler, const IID& InterfaceId> class ObserverBase : public Interface {
public:
    // IUnknown and the observer's own id answer the object with a reference added.
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, InterfaceId)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ULONG(++count_); }
    ULONG Release() override
    {
        const int32_t left = --count_;
        if (left == 0)
            delete this;
        return ULONG(left);
    }
    // [main-thread] Null stops the forwarding; the callbacks still answer S_OK.
    virtual void setHandler(Handler* handler) { handler_.store(handler, std::memory_order_release); }
    Handler* getHandler() const { return handler_.load(std::memory_order_acquire); }

protected:
    virtual ~ObserverBase() = default;

private:
    std::atomic<int32_t> count_ { 1 };
    std::atomic<Handler*> handler_ { nullptr };
};

} // namespace qb::framework::vst3::detail

class ODQMemObserver final
    : public qb::framework::vst3::detail::ObserverBase<IMemObserver, ODQMemHandler, IID_IMemObserver> {
public:
    // Forwards unchanged to the handler when one is set.
    HRESULT onValueChanged(uint16_t address, uint16_t channel, int32_t value, const char16_t* text) override;

private:
    ~ODQMemObserver() override = default;
};

class ODQMeterObserver final
    : public qb::framework::vst3::detail::ObserverBase<IMeterObserver, ODQMeterHandler, IID_IMeterObserver> {
public:
    // Forwards to the handler when one is set (the device's 13-bit levels as unsigned).
    HRESULT onMeterValues(const int32_t* values, uint32_t count) override;

private:
    ~ODQMeterObserver() override = default;
};
