/*
 * Passes reads, writes and seeks on to the memory stream, cutting transfers to a byte budget that
 * each transfer uses up. An unlimited budget is never counted down.
 */
#include "testhost/testsupport/FaultyStream.h"

#include <algorithm>

namespace qb::test {

using namespace Kolvarden;

namespace {

// What a call may move within the budget left.
int32 allowed(int32 wanted, int64 budget)
{
    // A budget of 3 lets 3 of 10 wanted bytes through, a negative one none. The clamp needs wanted
    // >= 0, so callers hand negative counts to the base class first.
    return int32(std::clamp<int64>(budget, 0, wanted));
}

} // namespace

tresult FaultyStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytes < 0 || (!buffer && numBytes > 0))
        return MemoryStream::read(buffer, numBytes, numBytesRead);
    // Taken before the read, which moves the position.
    const int64 available = std::max<int64>(int64(bytes().size()) - position(), 0);
    int32 got = 0;
    MemoryStream::read(buffer, allowed(numBytes, readBudget_), &got);
    if (readBudget_ != kUnlimited)
        readBudget_ -= got;
    if (numBytesRead)
        *numBytesRead = got;
    // With 10 bytes left, asking for 20 on a budget of 4 gets 4, less than 10: kResultFalse.
    // Unlimited, it gets 10: kResultOk.
    return got < std::min<int64>(numBytes, available) ? kResultFalse : kResultOk;
}

tresult FaultyStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0 || (!buffer && numBytes > 0))
        return MemoryStream::write(buffer, numBytes, numBytesWritten);
    int32 put = 0;
    MemoryStream::write(buffer, allowed(numBytes, writeBudget_), &put);
    if (writeBudget_ != kUnlimited)
        writeBudget_ -= put;
    if (numBytesWritten)
        *numBytesWritten = put;
    return put < numBytes ? kResultFalse : kResultOk;
}

tresult FaultyStream::seek(int64 pos, int32 mode, int64* result)
{
    return refuseSeeks_ ? kResultFalse : MemoryStream::seek(pos, mode, result);
}

} // namespace qb::test
