/*
 * Creates the server through COM and borrows its IModelService just to poll for the device before
 * openDevice().
 */
#include "devsim/testsupport/DeviceServer.h"

#include "com/com.h"
#include "testsupport/Wait.h"

namespace qb::test {

IQBMemAPI* openDeviceServer(int timeoutMs)
{
    void* object = nullptr;
    if (FAILED(CoCreateInstance(CLSID_MemAPI, nullptr, CLSCTX_INPROC_SERVER, IID_IQBMemAPI, &object)))
        return nullptr;
    auto* server = static_cast<IQBMemAPI*>(object);
    IModelService* model = nullptr;
    if (server->initialize() != S_OK
        || server->QueryInterface(IID_IModelService, reinterpret_cast<void**>(&model)) != S_OK) {
        server->Release();
        return nullptr;
    }
    const bool listed = waitUntil([&] { return model->isDeviceConnected() == S_OK; }, timeoutMs);
    // Released before the result is looked at, so both outcomes leave the server reference as the
    // one still held.
    model->Release();
    if (!listed || server->openDevice() != S_OK) {
        server->Release();
        return nullptr;
    }
    return server;
}

} // namespace qb::test
