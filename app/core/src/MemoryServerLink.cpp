#include "app/core/MemoryServerLink.h"

#include "com/ErrorReason.h"
#include "registry/Registry.h"

namespace qb::app {

namespace {

std::string g_creationProblem;

} // namespace

void* createComObject(REFIID iid, REFCLSID clsid)
{
    void* object = nullptr;
    CoTakeErrorReason();
    const HRESULT hr
        = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, iid, &object);
    // The registration is read on this thread: its detail is still the registry's last word. A
    // module that did not load, or a factory that said why it made nothing, left its reason.
    const std::string reason = CoTakeErrorReason();
    g_creationProblem = hr == REGDB_E_READREGDB ? RegLastErrorDetail() : FAILED(hr) ? reason : std::string();
    return SUCCEEDED(hr) ? object : nullptr;
}

std::string lastCreationProblem()
{
    return g_creationProblem;
}

bool createMemoryServer(IQBMemAPI*& api, IModelService*& model)
{
    api = nullptr;
    model = nullptr;
    auto* created = static_cast<IQBMemAPI*>(createComObject(IID_IQBMemAPI, CLSID_MemAPI));
    if (!created)
        return false;
    const HRESULT hr = created->QueryInterface(IID_IQBMemAPI, reinterpret_cast<void**>(&api));
    created->Release();
    if (FAILED(hr) || !api) {
        api = nullptr;
        return false;
    }
    api->initialize();
    if (FAILED(api->QueryInterface(IID_IModelService, reinterpret_cast<void**>(&model))))
        model = nullptr;
    return model != nullptr;
}

} // namespace qb::app
