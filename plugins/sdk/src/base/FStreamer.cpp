#include "sdk/base/FStreamer.h"

#include <algorithm>
#include <cstring>

namespace Kolvarden {

int32 FStreamer::writeNarrowText(const char8* text, bool withTerminator)
{
    if (!text)
        return 0;
    auto n = int32(std::strlen(text));
    return writeBytes(text, n + (withTerminator ? 1 : 0));
}

// A stream that stops short reports the bytes it did move along with its failure; they were
// moved all the same, so the count is kept (bounded by what was asked).
int32 IBStreamer::readBytes(void* buffer, int32 size)
{
    int32 done = 0;
    if (!stream_ || size <= 0)
        return 0;
    stream_->read(buffer, size, &done);
    return std::clamp(done, 0, size);
}

int32 IBStreamer::writeBytes(const void* buffer, int32 size)
{
    int32 done = 0;
    if (!stream_ || size <= 0)
        return 0;
    stream_->write(const_cast<void*>(buffer), size, &done);
    return std::clamp(done, 0, size);
}

int64 IBStreamer::seekTo(int64 position, int32 mode)
{
    int64 result = -1;
    if (!stream_ || stream_->seek(position, mode, &result) != kResultOk)
        return -1;
    return result;
}

int64 IBStreamer::tellPosition()
{
    int64 position = 0;
    if (!stream_ || stream_->tell(&position) != kResultOk)
        return 0;
    return position;
}

} // namespace Kolvarden
