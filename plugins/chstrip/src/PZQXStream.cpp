/*
 * Moves bytes one at a time through OMemoryStream from the buffer's last position to its first,
 * reversing byte order: stream bytes 1, 2, 3, 4 arrive as 4, 3, 2, 1.
 */
#include "chstrip/PZQXStream.h"

#include <cstdint>

namespace qb::chstrip {

int32_t PZQXStream::read(void* buffer, int32_t length)
{
    if (!buffer) {
        return 0;
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    int32_t moved = 0;
    for (int32_t i = length - 1; i >= 0; --i, ++moved) {
        // After a short read the bytes received sit at the buffer's end, not its start.
        if (OMemoryStream::read(bytes + i, 1) != 1) {
            break;
        }
    }
    return moved;
}

int32_t PZQXStream::write(const void* buffer, int32_t length)
{
    if (!buffer) {
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int32_t moved = 0;
    for (int32_t i = length - 1; i >= 0; --i, ++moved) {
        if (OMemoryStream::write(bytes + i, 1) != 1) {
            break;
        }
    }
    return moved;
}

} // namespace qb::chstrip
