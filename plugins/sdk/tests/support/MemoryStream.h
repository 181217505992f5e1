/*
 * Reads, writes and seeks share one position over a byte vector, which tests may also fill or
 * inspect directly. Reference counts are constant, so the stream's owner alone decides its
 * lifetime.
 */
#pragma once
// A growable in-memory IBStream for tests (not reference counted: lives on the stack).

#include <algorithm>
#include <cstring>
#include <vector>

#include "sdk/base/IBStream.h"

namespace qb::test {

using namespace Kolvarden;

class MemoryStream : public IBStream {
public:
    tresult queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult read(void* buffer, int32 n, int32* done) override
    {
        // Clamped to what is left: with 10 bytes at position 8, asking for 5 gives 2; at position
        // 12 it gives 0. A short read still returns kResultOk, so callers must check done.
        int32 k = std::max<int32>(0, std::min<int32>(n, int32(bytes.size()) - int32(pos)));
        if (k)
            std::memcpy(buffer, bytes.data() + pos, size_t(k));
        pos += size_t(k);
        if (done)
            *done = k;
        return kResultOk;
    }
    tresult write(void* buffer, int32 n, int32* done) override
    {
        if (n < 0)
            return kInvalidArgument;
        // Grows only past the end, otherwise overwrites. After a seek beyond the end, resize fills
        // the gap with zeros.
        if (bytes.size() < pos + size_t(n))
            bytes.resize(pos + size_t(n));
        std::memcpy(bytes.data() + pos, buffer, size_t(n));
        pos += size_t(n);
        if (done)
            *done = n;
        return kResultOk;
    }
    tresult seek(int64 p, int32 mode, int64* result) override
    {
        // Any mode other than set or current counts from the end.
        int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? int64(pos) : int64(bytes.size());
        if (base + p < 0)
            return kInvalidArgument;
        pos = size_t(base + p);
        if (result)
            *result = int64(pos);
        return kResultOk;
    }
    tresult tell(int64* p) override
    {
        if (!p)
            return kInvalidArgument;
        *p = int64(pos);
        return kResultOk;
    }
    std::vector<char> bytes;
    size_t pos = 0;
};

} // namespace qb::test
