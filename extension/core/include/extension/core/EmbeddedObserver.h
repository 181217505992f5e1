#pragma once
// The extension's callback objects for the USB driver and the memory server: COM objects
// embedded in the central object, each with a count of its own that starts at 1 and whose
// first reference the owner never gives up. With an outer object set, queries and counts go
// to it. Callbacks arrive on the driver's and the server's threads. [any-thread]

#include <atomic>
#include <cassert>

#include "com/Unknown.h"

namespace qb::extension {

template <class Interface, const IID& InterfaceId> class EmbeddedObserver : public Interface {
public:
    EmbeddedObserver() = default;
    EmbeddedObserver(const EmbeddedObserver&) = delete;
    EmbeddedObserver& operator=(const EmbeddedObserver&) = delete;

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (outer_)
            return outer_->QueryInterface(iid, out);
        return innerQuery(iid, out);
    }
    ULONG AddRef() override { return outer_ ? outer_->AddRef() : ULONG(++count_); }
    ULONG Release() override
    {
        if (outer_)
            return outer_->Release();
        const int left = --count_;
        // The owner keeps the first reference for the member's whole life; reaching 0 would
        // mean a caller released what it never had.
        assert(left > 0);
        return ULONG(left);
    }

    // Answers FUnknown and the observer's own id with itself, whatever the outer object.
    HRESULT innerQuery(REFIID iid, void** out)
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == InterfaceId) {
            *out = static_cast<Interface*>(this);
            ++count_;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    void setOuter(IUnknown* outer) { outer_ = outer; }
    int refCount() const { return count_.load(); }

private:
    std::atomic<int> count_ { 1 };
    IUnknown* outer_ = nullptr;
};

} // namespace qb::extension
