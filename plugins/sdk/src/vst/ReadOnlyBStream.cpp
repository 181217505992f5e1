/*
 * Presents one section of another stream as a read-only stream whose positions run from 0 to the
 * section's size. It keeps its own position and seeks the source before each read, so it does not
 * depend on where others left the source, though reading does move it. The source stays referenced
 * as long as the window lives.
 */
#include "sdk/vst/ReadOnlyBStream.h"

#include <algorithm>
#include <limits>

namespace Kolvarden::Vst {

ReadOnlyBStream::ReadOnlyBStream(IBStream* source, int64 sourceOffset, int64 sectionSize)
    : source_(source)
    , sourceOffset_(std::max<int64>(sourceOffset, 0))
    , sectionSize_(std::max<int64>(sectionSize, 0))
{
    // The window's end must stay representable, so that offset + position never overflows.
    sectionSize_ = std::min(sectionSize_, std::numeric_limits<int64>::max() - sourceOffset_);
    if (source_)
        source_->addRef();
}

ReadOnlyBStream::~ReadOnlyBStream()
{
    if (source_)
        source_->release();
}

tresult ReadOnlyBStream::queryInterface(const TUID iid, void** obj)
{
    if (!source_) {
        *obj = nullptr;
        return kResultFalse;
    }
    // The source answers, so an interface obtained here belongs to the source and is not limited
    // to the window.
    return source_->queryInterface(iid, obj);
}

uint32 ReadOnlyBStream::addRef()
{
    return uint32(count_.fetch_add(1) + 1);
}

uint32 ReadOnlyBStream::release()
{
    int32 left = count_.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return uint32(left);
}

tresult ReadOnlyBStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytesRead)
        *numBytesRead = 0;
    if (!source_)
        return kInternalError;
    // With a section of 100 and position 90, a request for 20 is cut to 10; a negative request
    // becomes 0.
    int64 left = std::max<int64>(sectionSize_ - position_, 0);
    auto n = int32(std::min<int64>(std::max<int32>(numBytes, 0), left));
    // The end is reported as success with a count of 0, so callers must look at the count.
    if (n == 0)
        return kResultOk;
    tresult r = source_->seek(sourceOffset_ + position_, kIBSeekSet, nullptr);
    if (r != kResultOk)
        return r;
    int32 done = 0;
    r = source_->read(buffer, n, &done);
    // Keeps position_ inside the section even if the source reports an impossible count.
    done = std::clamp(done, 0, n);
    position_ += done;
    if (numBytesRead)
        *numBytesRead = done;
    return r;
}

tresult ReadOnlyBStream::write(void*, int32, int32* numBytesWritten)
{
    if (numBytesWritten)
        *numBytesWritten = 0;
    return kNotImplemented;
}

tresult ReadOnlyBStream::seek(int64 pos, int32 mode, int64* result)
{
    int64 base = mode == kIBSeekSet ? 0
        : mode == kIBSeekCur        ? position_
        : mode == kIBSeekEnd        ? sectionSize_
                                    : -1;
    // An unknown mode leaves the position where it was and still returns kResultOk.
    if (base >= 0) {
        int64 target = 0;
        if (__builtin_add_overflow(base, pos, &target))
            target = pos < 0 ? 0 : sectionSize_;
        // Targets outside are clamped, not refused: from 90 in a section of 100, moving by 20
        // lands on 100. Callers must compare the result.
        position_ = std::clamp<int64>(target, 0, sectionSize_);
    }
    if (result)
        *result = position_;
    return kResultOk;
}

tresult ReadOnlyBStream::tell(int64* pos)
{
    if (!pos)
        return kInvalidArgument;
    *pos = position_;
    return kResultOk;
}

} // namespace Kolvarden::Vst
