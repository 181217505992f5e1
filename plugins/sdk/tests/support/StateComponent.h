#pragma once
// A component whose state is a byte string, for the preset-file tests and fuzz target.

#include <cstdint>
#include <vector>

#include "sdk/vst/IComponent.h"

namespace qb::test {

using namespace Kolvarden;
using namespace Kolvarden::Vst;

// Every byte the stream offers, read in small steps so that short reads show up.
inline std::vector<uint8_t> drain(IBStream* s)
{
    std::vector<uint8_t> out;
    uint8_t buf[7];
    for (;;) {
        int32 n = 0;
        s->read(buf, sizeof buf, &n);
        if (n <= 0)
            return out;
        out.insert(out.end(), buf, buf + n);
    }
}

// A component whose state is a byte string.
class StateComponent : public IComponent {
public:
    std::vector<uint8_t> state;
    std::vector<uint8_t> restored;
    tresult getResult = kResultOk;
    tresult setResult = kResultOk;
    int setCalls = 0;

    tresult queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult initialize(FUnknown*) override { return kResultOk; }
    tresult terminate() override { return kResultOk; }
    tresult getControllerClassId(TUID) override { return kNotImplemented; }
    tresult setIoMode(IoMode) override { return kNotImplemented; }
    int32 getBusCount(MediaType, BusDirection) override { return 0; }
    tresult getBusInfo(MediaType, BusDirection, int32, BusInfo&) override { return kNotImplemented; }
    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
    tresult activateBus(MediaType, BusDirection, int32, TBool) override { return kNotImplemented; }
    tresult setActive(TBool) override { return kNotImplemented; }
    tresult setState(IBStream* s) override
    {
        ++setCalls;
        restored = drain(s);
        return setResult;
    }
    tresult getState(IBStream* s) override
    {
        if (getResult != kResultOk)
            return getResult;
        int32 n = 0;
        return state.empty() ? kResultOk : s->write(state.data(), int32(state.size()), &n);
    }
};

} // namespace qb::test
