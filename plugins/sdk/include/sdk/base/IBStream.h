/*
 * Lets SDK code such as IBStreamer read, write and position data in a stream object the host
 * implements.
 */
#pragma once
// The host's byte stream.

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IBStream : public FUnknown {
public:
    static constexpr TUID iid = QB_TUID(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
    enum SeekMode : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
    // Hosts call by slot: these four follow FUnknown's three, so their order must not change.
    virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead = nullptr) = 0;
    virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten = nullptr) = 0;
    virtual tresult seek(int64 pos, int32 mode, int64* result = nullptr) = 0;
    virtual tresult tell(int64* pos) = 0;
};

} // namespace Kolvarden
