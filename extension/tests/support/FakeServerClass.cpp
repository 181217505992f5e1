/*
 * Registers a COM class factory for the memory server's class id, so that CoCreateInstance in this
 * process reaches fake servers. The factory records each server it makes, and servers() hands out
 * a copy of that list. A mutex guards the list, so a test may read it while another thread creates
 * servers.
 */
#include "FakeServerClass.h"

#include <atomic>
#include <mutex>

#include "com/com.h"
#include "memapi/IQBMemAPI.h"

namespace qb::test {

using qb::test::FakeMemApi;

class FakeServerClass::Factory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++count_; }
    ULONG Release() override
    {
        // The count is kept in a local because the member is gone after the delete.
        const ULONG left = --count_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* server = FakeMemApi::create();
        // A successful query adds the client's own reference to the creation reference. The server
        // is recorded even when the query fails, so it is still released with the factory.
        const HRESULT hr = static_cast<IQBMemAPI*>(server)->QueryInterface(iid, out);
        std::lock_guard guard(mutex_);
        made_.push_back(server); // keeps the creation reference
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

    std::vector<FakeMemApi*> made() const
    {
        std::lock_guard guard(mutex_);
        return made_;
    }
    ~Factory()
    {
        // Drops only the factory's references; a server that a client still holds lives on.
        for (FakeMemApi* s : made_)
            static_cast<IQBMemAPI*>(s)->Release();
    }

private:
    // Starts at 1 for the reference FakeServerClass owns and releases in its destructor.
    std::atomic<ULONG> count_ { 1 };
    mutable std::mutex mutex_;
    std::vector<FakeMemApi*> made_;
};

FakeServerClass::FakeServerClass()
    : factory_(new Factory)
{
    DWORD cookie = 0;
    CoRegisterClassObject(CLSID_MemAPI, factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    cookie_ = cookie;
}

FakeServerClass::~FakeServerClass()
{
    // Revoked first, so no new client can reach the factory while its owner lets go of it.
    CoRevokeClassObject(cookie_);
    factory_->Release();
}

std::vector<FakeMemApi*> FakeServerClass::servers() const
{
    return factory_->made();
}

} // namespace qb::test
