// Reads outside bytes line by line through the framework's memory stream, with
// delimiters, buffer lengths and seeks taken from the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/OMemoryStream.h"
#include "framework/ONullStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const int32_t room = data[0] % 64;
    const size_t delimiterCount = data[1] % 4;
    if (size < 2 + delimiterCount)
        return 0;
    char delimiters[4] = {};
    std::memcpy(delimiters, data + 2, delimiterCount);
    const uint8_t* body = data + 2 + delimiterCount;
    const size_t bodySize = size - 2 - delimiterCount;

    std::vector<uint8_t> bytes(body, body + bodySize);
    OMemoryStream stream(bytes.data(), int32_t(bytes.size()), int32_t(bytes.size()));
    std::vector<char> line(size_t(room) + 1);
    for (int guard = 0; guard < 4096; ++guard) {
        const int32_t before = stream.tell();
        const int32_t n = stream.readLine(line.data(), room, delimiterCount ? delimiters : nullptr);
        if (n < 0 || n > room || std::strlen(line.data()) > size_t(room))
            __builtin_trap();
        if (stream.tell() == before)
            break;
    }
    // Seeks and writes with values from the input must keep the position inside the data.
    ONullStream counter;
    for (size_t i = 0; i + 5 <= bodySize && i < 64; i += 5) {
        int32_t offset;
        std::memcpy(&offset, body + i, 4);
        const int32_t p = stream.seek(offset, body[i + 4] % 4);
        if (p < 0 || p > stream.getSize())
            __builtin_trap();
        counter.write(body, offset);
        counter.seek(offset, body[i + 4] % 4);
        uint8_t scratch[8] = {};
        stream.write(scratch, offset % 9);
    }
    return 0;
}
