// What an effect window asks of the console's channel-effect manager about the input strips.
// The manager implements it; tests use a double. GUI thread only.
#pragma once

namespace qb::app {

class IEffectChannels {
public:
    virtual ~IEffectChannels() = default;
    // The DSP unit of the strip's effect (its current effect less 1), 0 when it has none.
    virtual int currentEffectType(int strip) const = 0;
    // The strip's effect is inserted on the device.
    virtual bool isEffectOn(int strip) const = 0;
};

} // namespace qb::app
