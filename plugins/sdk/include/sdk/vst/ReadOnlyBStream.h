#pragma once
// A read-only window (offset, size) into another stream; it holds a reference on the source.
// Reads never leave the window, whatever the section's numbers. [any-thread, one user at a time]

#include <atomic>

#include "sdk/base/IBStream.h"

namespace Kolvarden::Vst {

class ReadOnlyBStream : public IBStream {
public:
    // Count 1. A negative offset or size counts as 0.
    ReadOnlyBStream(IBStream* source, int64 sourceOffset, int64 sectionSize);

    // Forwarded to the source (kResultFalse without one).
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;
    // Reads at most what is left of the section; kResultOk and nothing read at its end;
    // kInternalError without a source.
    tresult read(void* buffer, int32 numBytes, int32* numBytesRead = nullptr) override;
    // kNotImplemented.
    tresult write(void* buffer, int32 numBytes, int32* numBytesWritten = nullptr) override;
    // Clamps the position into 0..section size; an unknown mode leaves it. Always kResultOk.
    tresult seek(int64 pos, int32 mode, int64* result = nullptr) override;
    tresult tell(int64* pos) override;

private:
    virtual ~ReadOnlyBStream();
    IBStream* source_;
    int64 sourceOffset_;
    int64 sectionSize_;
    int64 position_ = 0;
    std::atomic<int32> count_ { 1 };
};

} // namespace Kolvarden::Vst
