// The device side of the MemAPI objects of this build: the device path's model service,
// which talks to the USB driver created by its class id.
#include "memapi/device/ModelService.h"
#include "memapi/server/MemAPI.h"

namespace qb::mem {

ModelServiceInner* createModelService(IQBMemAPI* owner)
{
    return ModelService::create(owner);
}

} // namespace qb::mem
