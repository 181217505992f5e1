#pragma once
// Raw byte reading and writing over a stream.

#include "sdk/base/IBStream.h"

namespace Kolvarden {

class FStreamer {
public:
    enum ByteOrder : int32 { kLittleEndian = 0, kBigEndian = 1 };
    explicit FStreamer(int32 byteOrder = kLittleEndian)
        : byteOrder_(byteOrder)
    {
    }
    virtual int32 readBytes(void* buffer, int32 size) = 0;
    virtual int32 writeBytes(const void* buffer, int32 size) = 0;
    virtual int64 seekTo(int64 position, int32 mode) = 0;
    virtual int64 tellPosition() = 0;
    // After the four operations, so their slots stay 0 to 3.
    virtual ~FStreamer() = default;

    // Writes strlen(text) bytes, plus the terminator when asked; returns the bytes written.
    int32 writeNarrowText(const char8* text, bool withTerminator);
    int32 byteOrder() const { return byteOrder_; }

private:
    int32 byteOrder_;
};

// Over a host stream held without a reference.
class IBStreamer : public FStreamer {
public:
    explicit IBStreamer(IBStream* stream, int32 byteOrder = kLittleEndian)
        : FStreamer(byteOrder)
        , stream_(stream)
    {
    }
    // The count the stream reports, also when it reports a failure with it (a cut read);
    // 0 when it reports none.
    int32 readBytes(void* buffer, int32 size) override;
    int32 writeBytes(const void* buffer, int32 size) override;
    // -1 when the stream reports no position.
    int64 seekTo(int64 position, int32 mode) override;
    int64 tellPosition() override;

private:
    IBStream* stream_;
};

} // namespace Kolvarden
