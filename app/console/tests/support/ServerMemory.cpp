/*
 * Asks a memory server for the device's whole memory through its IModelService interface; a null
 * server gets no request and comes back from openServerWithMemory as null.
 */
#include "ServerMemory.h"

#include "app/testsupport/SimulatedDevice.h"
#include "devsim/testsupport/DeviceServer.h"

namespace qb::test {

void requestMemory(IQBMemAPI* server)
{
    IModelService* model = nullptr;
    if (server && server->QueryInterface(IID_IModelService, reinterpret_cast<void**>(&model)) == S_OK) {
        model->sendCommand(kCmdDumpRequestAll, nullptr, 0);
        model->Release();
    }
}

IQBMemAPI* openServerWithMemory()
{
    IQBMemAPI* server = openDeviceServer(kSlowMs);
    requestMemory(server);
    return server;
}

} // namespace qb::test
