/*
 * Acts as a stream that stores no data and only tracks position and size. Writes report full
 * success and may enlarge the size, which makes it possible to measure output without a buffer.
 */
#include "framework/ONullStream.h"

#include <algorithm>

#include "StreamPosition.h"

int32_t ONullStream::read(void* /*buffer*/, int32_t length)
{
    // The position moves forward, up to size_, although no bytes are delivered.
    if (length > 0)
        position_ = std::min(qb::framework::detail::addClamped(position_, length), size_);
    return 0;
}

int32_t ONullStream::write(const void* /*buffer*/, int32_t length)
{
    if (length <= 0)
        return 0;
    position_ = qb::framework::detail::addClamped(position_, length);
    size_ = std::max(size_, position_);
    return length;
}

int32_t ONullStream::seek(int32_t offset, int32_t origin)
{
    position_ = qb::framework::detail::seekPosition(position_, size_, offset, origin);
    return position_;
}

int32_t ONullStream::tell()
{
    return position_;
}

int32_t ONullStream::getSize()
{
    return size_;
}
