/*
 * Serves a caller's byte buffer through the host stream interface, read-only and without copying
 * it. Reads and seeks share one position that stays within 0..size, and tell reports it, which
 * lets a fuzz target check how much was consumed.
 */
#pragma once
// The fuzz input as a host stream that ends where the input ends.

#include <algorithm>
#include <cstring>

#include "sdk/base/IBStream.h"

class ChunkStream : public Kolvarden::IBStream {
public:
    ChunkStream(const uint8_t* data, size_t size)
        : data_(data)
        , size_(size)
    {
    }
    Kolvarden::tresult queryInterface(const Kolvarden::TUID, void** obj) override
    {
        *obj = nullptr;
        return Kolvarden::kNoInterface;
    }
    // The count is constant because the stream does not delete itself; its creator controls its
    // lifetime.
    Kolvarden::uint32 addRef() override { return 1; }
    Kolvarden::uint32 release() override { return 1; }
    Kolvarden::tresult read(void* buffer, Kolvarden::int32 n, Kolvarden::int32* done) override
    {
        // With 10 bytes and position 8, a request for 4 yields 2. A negative request yields 0.
        const size_t count = n > 0 ? std::min(size_t(n), size_ - pos_) : 0;
        // An empty input may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (count > 0)
            std::memcpy(buffer, data_ + pos_, count);
        pos_ += count;
        if (done != nullptr)
            *done = Kolvarden::int32(count);
        // A short read also succeeds, so the caller must compare done with what it asked for.
        return Kolvarden::kResultOk;
    }
    Kolvarden::tresult write(void*, Kolvarden::int32, Kolvarden::int32* done) override
    {
        if (done != nullptr)
            *done = 0;
        return Kolvarden::kResultFalse;
    }
    Kolvarden::tresult seek(Kolvarden::int64 pos, Kolvarden::int32 mode, Kolvarden::int64* result) override
    {
        const Kolvarden::int64 base = mode == kIBSeekCur ? Kolvarden::int64(pos_)
            : mode == kIBSeekEnd                         ? Kolvarden::int64(size_)
                                                         : 0;
        const Kolvarden::int64 target = base + pos;
        // The end itself is a valid target. A refused seek changes neither position nor result.
        if (target < 0 || target > Kolvarden::int64(size_))
            return Kolvarden::kResultFalse;
        pos_ = size_t(target);
        if (result != nullptr)
            *result = target;
        return Kolvarden::kResultOk;
    }
    Kolvarden::tresult tell(Kolvarden::int64* pos) override
    {
        *pos = Kolvarden::int64(pos_);
        return Kolvarden::kResultOk;
    }

private:
    // Not owned; must outlive the stream.
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};
