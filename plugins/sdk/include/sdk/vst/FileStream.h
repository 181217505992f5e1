#pragma once
// A reference-counted IBStream over a C library file. Positions are 64-bit.
// [any-thread, one user at a time]

#include <atomic>
#include <cstdio>

#include "sdk/base/IBStream.h"

namespace Kolvarden::Vst {

class FileStream : public IBStream {
public:
    // A new stream with count 1, or null when fopen (path, mode) fails (errno tells why). A
    // read-only mode opens only a regular file, without waiting on a FIFO: anything else is
    // refused with EINVAL.
    static FileStream* open(const char8* path, const char8* mode);
    // A new stream with count 1 that owns file (closed at count 0); null for null.
    static FileStream* adopt(std::FILE* file);

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    // Closes the file and deletes the stream at count 0.
    uint32 release() override;
    // kResultOk when all bytes moved, else kResultFalse; *done gets the count.
    tresult read(void* buffer, int32 numBytes, int32* numBytesRead = nullptr) override;
    tresult write(void* buffer, int32 numBytes, int32* numBytesWritten = nullptr) override;
    // kResultFalse, *result untouched, when the seek fails.
    tresult seek(int64 pos, int32 mode, int64* result = nullptr) override;
    tresult tell(int64* pos) override;

    // Flushes the C library's buffer and the file to the disk; false on any failure.
    bool sync();

private:
    explicit FileStream(std::FILE* file)
        : file_(file)
    {
    }
    virtual ~FileStream();
    std::FILE* file_;
    std::atomic<int32> count_ { 1 };
};

} // namespace Kolvarden::Vst
