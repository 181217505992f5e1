/*
 * Reads and writes a block of memory supplied by the caller through one shared position. Transfers
 * are cut to what is left, up to size_ for reads and capacity_ for writes, and the position
 * advances by the bytes copied. The memory is used in place, so it must outlive the stream.
 */
#include "framework/OMemoryStream.h"

#include <algorithm>
#include <cstring>

#include "StreamPosition.h"

OMemoryStream::OMemoryStream(void* buffer, int32_t capacity, int32_t size)
    : buffer_(static_cast<uint8_t*>(buffer))
    , capacity_(buffer ? std::max(capacity, 0) : 0)
    , size_(buffer ? std::max(size, 0) : 0)
{
}

int32_t OMemoryStream::read(void* buffer, int32_t length)
{
    // With size 10 and position 8, a request for 4 bytes yields 2.
    const int32_t n = std::min(length, size_ - position_);
    if (n <= 0 || buffer == nullptr)
        return 0;
    std::memcpy(buffer, buffer_ + position_, size_t(n));
    position_ += n;
    return n;
}

int32_t OMemoryStream::write(const void* buffer, int32_t length)
{
    const int32_t n = std::min(length, capacity_ - position_);
    if (n <= 0 || buffer == nullptr)
        return 0;
    std::memcpy(buffer_ + position_, buffer, size_t(n));
    position_ += n;
    size_ = std::max(size_, position_);
    return n;
}

int32_t OMemoryStream::seek(int32_t offset, int32_t origin)
{
    position_ = qb::framework::detail::seekPosition(position_, size_, offset, origin);
    return position_;
}

int32_t OMemoryStream::tell()
{
    return position_;
}

int32_t OMemoryStream::getSize()
{
    return size_;
}
