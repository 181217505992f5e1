#pragma once
// The host's memory stream with faults, for the error paths of whatever reads or writes
// through it: reads and writes cut off after a number of bytes, seeks refused. [one thread at a
// time]

#include <limits>
#include <vector>

#include "testhost/MemoryStream.h"

namespace qb::test {

class FaultyStream : public testhost::MemoryStream {
public:
    using MemoryStream::MemoryStream;

    // A read cut short by the limit delivers what it may and answers kResultFalse; the end of
    // the data is no fault.
    Kolvarden::tresult read(void* buffer, Kolvarden::int32 numBytes, Kolvarden::int32* numBytesRead) override;
    // Writes up to the limit; kResultFalse when cut short.
    Kolvarden::tresult write(
        void* buffer, Kolvarden::int32 numBytes, Kolvarden::int32* numBytesWritten) override;
    // kResultFalse while seeks are refused.
    Kolvarden::tresult seek(Kolvarden::int64 pos, Kolvarden::int32 mode, Kolvarden::int64* result) override;

    // Total bytes that may still be read or written from now on.
    void limitReads(Kolvarden::int64 bytes) { readBudget_ = bytes; }
    void limitWrites(Kolvarden::int64 bytes) { writeBudget_ = bytes; }
    void refuseSeeks(bool refuse) { refuseSeeks_ = refuse; }

private:
    static constexpr Kolvarden::int64 kUnlimited = std::numeric_limits<Kolvarden::int64>::max();
    Kolvarden::int64 readBudget_ = kUnlimited;
    Kolvarden::int64 writeBudget_ = kUnlimited;
    bool refuseSeeks_ = false;
};

} // namespace qb::test
