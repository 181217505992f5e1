#include "app/core/MemoryServerLink.h"

namespace qb::app {

void* createComObject(REFIID iid, REFCLSID clsid)
{
    void* object = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, iid, &object)))
        return nullptr;
    return object;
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
