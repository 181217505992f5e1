#pragma once
// A growable in-memory byte stream. [one thread at a time]

#include <vector>

#include "sdk/base/IBStream.h"
#include "testhost/HostObject.h"

namespace qb::testhost {

class MemoryStream : public HostObject<Kolvarden::IBStream> {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<Kolvarden::uint8> bytes)
        : bytes_(std::move(bytes))
    {
    }

    // A read past the data delivers what there is. kInvalidArgument for a negative count or
    // no buffer.
    Kolvarden::tresult read(void* buffer, Kolvarden::int32 numBytes, Kolvarden::int32* numBytesRead) override;
    Kolvarden::tresult write(
        void* buffer, Kolvarden::int32 numBytes, Kolvarden::int32* numBytesWritten) override;
    // kInvalidArgument for a position before 0 or an unknown mode.
    Kolvarden::tresult seek(Kolvarden::int64 pos, Kolvarden::int32 mode, Kolvarden::int64* result) override;
    Kolvarden::tresult tell(Kolvarden::int64* pos) override;

    void rewind() { pos_ = 0; }

    const std::vector<Kolvarden::uint8>& bytes() const { return bytes_; }
    Kolvarden::int64 position() const { return Kolvarden::int64(pos_); }

private:
    std::vector<Kolvarden::uint8> bytes_;
    size_t pos_ = 0;
};

} // namespace qb::testhost
