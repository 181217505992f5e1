/*
 * Offers a host stream through 32-bit byte calls, holding its own reference on it from
 * construction to destruction. Result codes are not passed on: callers see byte counts and
 * positions, and 0 when there is no stream.
 */
#include "framework/vst3/OVst3Stream.h"

#include <algorithm>

namespace Kolvarden::Vst {

OVst3Stream::OVst3Stream(IBStream* stream)
    : stream_(stream)
{
    if (stream_ != nullptr)
        stream_->addRef();
}

OVst3Stream::~OVst3Stream()
{
    if (stream_ != nullptr)
        stream_->release();
}

int32_t OVst3Stream::read(void* buffer, int32_t length)
{
    if (stream_ == nullptr || buffer == nullptr || length <= 0)
        return 0;
    // The result code is ignored; the count decides, and stays 0 if the stream never sets it.
    int32 done = 0;
    stream_->read(buffer, length, &done);
    // A host that reports more than it was asked for is not believed.
    return std::clamp<int32_t>(done, 0, length);
}

int32_t OVst3Stream::write(const void* buffer, int32_t length)
{
    if (stream_ == nullptr || buffer == nullptr || length <= 0)
        return 0;
    int32 done = 0;
    stream_->write(const_cast<void*>(buffer), length, &done);
    return std::clamp<int32_t>(done, 0, length);
}

int32_t OVst3Stream::seek(int32_t offset, int32_t origin)
{
    if (stream_ == nullptr)
        return 0;
    // An origin other than 1 or 2 counts from the start.
    const int32 mode = origin == 1 ? IBStream::kIBSeekCur
        : origin == 2              ? IBStream::kIBSeekEnd
                                   : IBStream::kIBSeekSet;
    int64 position = 0;
    if (stream_->seek(offset, mode, &position) != kResultOk)
        return 0;
    // Keeps the low 32 bits, so position 4294967301 comes back as 5.
    return int32_t(uint32_t(uint64_t(position)));
}

int32_t OVst3Stream::tell()
{
    int64 position = 0;
    if (stream_ == nullptr || stream_->tell(&position) != kResultOk)
        return 0;
    return int32_t(uint32_t(uint64_t(position)));
}

int32_t OVst3Stream::getSize()
{
    if (stream_ == nullptr)
        return 0;
    // The size is found by seeking to the end, so the old position is noted first and restored
    // afterwards.
    int64 here = 0, end = 0;
    stream_->tell(&here);
    stream_->seek(0, IBStream::kIBSeekEnd, &end);
    stream_->seek(here, IBStream::kIBSeekSet, nullptr);
    return int32_t(uint32_t(uint64_t(end)));
}

} // namespace Kolvarden::Vst
