/*
 * Defines how a host inspects and configures a plug-in's audio component: it counts the buses of a
 * media type and direction, reads a BusInfo by index, switches buses and the component on, and
 * saves or restores state through a stream.
 */
#pragma once
// The audio side of a plug-in as the host configures it: buses, activation and state.

#include <cstddef>

#include "sdk/base/IBStream.h"
#include "sdk/vst/IPluginBase.h"
#include "sdk/vst/VstTypes.h"

namespace Kolvarden::Vst {

struct BusInfo {
    enum BusFlags : uint32 { kDefaultActive = 1 << 0 };
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;
};
// Three 4-byte fields take 12 bytes and the 128 16-bit characters of name take 256, which puts
// busType at 268 and the end at 276.
static_assert(sizeof(BusInfo) == 276 && offsetof(BusInfo, busType) == 268);

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};

class IComponent : public IPluginBase {
public:
    QB_TABLE_IID(IComponent);
    virtual tresult getControllerClassId(TUID classId) = 0;
    virtual tresult setIoMode(IoMode mode) = 0;
    virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
};

} // namespace Kolvarden::Vst
