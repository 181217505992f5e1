#pragma once
// Memory stream over a morph block whose reads and writes move the bytes of each value in
// reverse order, so that on a little-endian host every multi-byte value is big-endian in
// the block. Not thread-safe.

#include "framework/OMemoryStream.h"

namespace qb::chstrip {

class PZQXStream : public OMemoryStream {
public:
    using OMemoryStream::OMemoryStream;

    // buffer[length - 1] receives the first byte, buffer[0] the last; answers the bytes
    // moved (fewer at the end of the data).
    int32_t read(void* buffer, int32_t length) override;
    // Sends buffer[length - 1] first; never beyond the capacity. Answers the bytes moved.
    int32_t write(const void* buffer, int32_t length) override;
};

} // namespace qb::chstrip
