#pragma once
// A growable in-memory byte stream with fault injection: reads or writes can be cut off after
// a number of bytes, and seeks refused. [one thread at a time]

#include <limits>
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

    // A read past the data or the read limit delivers what there is and answers kResultFalse
    // when it delivered less than asked because of the limit.
    Kolvarden::tresult read(void* buffer, Kolvarden::int32 numBytes, Kolvarden::int32* numBytesRead) override;
    // Writes up to the write limit; kResultFalse when cut short.
    Kolvarden::tresult write(
        void* buffer, Kolvarden::int32 numBytes, Kolvarden::int32* numBytesWritten) override;
    // kInvalidArgument for a position before 0 or an unknown mode; kResultFalse when refused.
    Kolvarden::tresult seek(Kolvarden::int64 pos, Kolvarden::int32 mode, Kolvarden::int64* result) override;
    Kolvarden::tresult tell(Kolvarden::int64* pos) override;

    // Total bytes that may still be read or written from now on.
    void limitReads(Kolvarden::int64 bytes) { readBudget_ = bytes; }
    void limitWrites(Kolvarden::int64 bytes) { writeBudget_ = bytes; }
    void refuseSeeks(bool refuse) { refuseSeeks_ = refuse; }
    void rewind() { pos_ = 0; }

    const std::vector<Kolvarden::uint8>& bytes() const { return bytes_; }
    Kolvarden::int64 position() const { return Kolvarden::int64(pos_); }

private:
    static constexpr Kolvarden::int64 kUnlimited = std::numeric_limits<Kolvarden::int64>::max();
    std::vector<Kolvarden::uint8> bytes_;
    size_t pos_ = 0;
    Kolvarden::int64 readBudget_ = kUnlimited;
    Kolvarden::int64 writeBudget_ = kUnlimited;
    bool refuseSeeks_ = false;
};

} // namespace qb::testhost
