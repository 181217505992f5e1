/*
 * Keeps a byte stream in memory, with one position shared by reads and writes. Reads stop at the
 * end of the data, writes overwrite and extend it, and a seek past the end adds no bytes by
 * itself.
 */
#include "testhost/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qb::testhost {

using namespace Kolvarden;

tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytesRead)
        *numBytesRead = 0;
    if (numBytes < 0 || (!buffer && numBytes > 0))
        return kInvalidArgument;
    // The test keeps the unsigned subtraction from wrapping when the position is past the end.
    // With 10 bytes, position 8 and a request for 5, 2 bytes are read and the call still succeeds.
    int64 available = pos_ < bytes_.size() ? int64(bytes_.size() - pos_) : 0;
    int64 n = std::min<int64>(numBytes, available);
    if (n > 0)
        std::memcpy(buffer, bytes_.data() + pos_, size_t(n));
    pos_ += size_t(n);
    if (numBytesRead)
        *numBytesRead = int32(n);
    return kResultOk;
}

tresult MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytesWritten)
        *numBytesWritten = 0;
    if (numBytes < 0 || (!buffer && numBytes > 0))
        return kInvalidArgument;
    const size_t n = size_t(numBytes);
    // After a seek past the end, resize fills the gap with zeros: 4 bytes, position 6 and a write
    // of 2 give 8 bytes.
    if (bytes_.size() < pos_ + n)
        bytes_.resize(pos_ + n);
    if (n > 0)
        std::memcpy(bytes_.data() + pos_, buffer, n);
    pos_ += n;
    if (numBytesWritten)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
    int64 base;
    switch (mode) {
    case kIBSeekSet:
        base = 0;
        break;
    case kIBSeekCur:
        base = int64(pos_);
        break;
    case kIBSeekEnd:
        base = int64(bytes_.size());
        break;
    default:
        return kInvalidArgument;
    }
    // Positions stay within what a 32-bit byte count can reach.
    if (pos < -base || pos > int64(std::numeric_limits<int32>::max()) - base)
        return kInvalidArgument;
    // Cannot overflow, because the check compared pos with limits shifted by base. With base 10,
    // -10 leads to 0 and -11 is refused.
    pos_ = size_t(base + pos);
    if (result)
        *result = int64(pos_);
    return kResultOk;
}

tresult MemoryStream::tell(int64* pos)
{
    if (!pos)
        return kInvalidArgument;
    *pos = int64(pos_);
    return kResultOk;
}

} // namespace qb::testhost
