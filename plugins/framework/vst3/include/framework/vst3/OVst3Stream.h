#pragma once
// The host's byte stream as a framework stream, so that an effect can write and read its
// own data behind the parameter values of a state chunk. Holds one reference on the host
// stream. [main-thread]

#include "framework/OStream.h"
#include "sdk/base/IBStream.h"

namespace Kolvarden::Vst {

class OVst3Stream : public OStream {
public:
    explicit OVst3Stream(IBStream* stream);
    ~OVst3Stream() override;

    // The bytes the host stream reports as read (or written), whatever its result says.
    int32_t read(void* buffer, int32_t length) override;
    int32_t write(const void* buffer, int32_t length) override;
    // origin 1 from the current position, 2 from the end, anything else from the start.
    // The new position's low 32 bits; 0 when the host reports none.
    int32_t seek(int32_t offset, int32_t origin) override;
    int32_t tell() override;
    // Seeks to the end and back to where it was.
    int32_t getSize() override;

private:
    IBStream* stream_;
};

} // namespace Kolvarden::Vst
