#pragma once
// Stream over a caller's memory block (not owned).

#include "framework/OStream.h"

class OMemoryStream : public OStream {
public:
    // buffer holds max(capacity, size) bytes and must outlive the stream. capacity: bytes
    // that may be written; size: bytes readable now (the data length when reading
    // existing data, 0 for an empty block). Negative counts and a null buffer count as 0.
    OMemoryStream(void* buffer, int32_t capacity, int32_t size);

    int32_t read(void* buffer, int32_t length) override;
    int32_t write(const void* buffer, int32_t length) override;
    int32_t seek(int32_t offset, int32_t origin) override;
    int32_t tell() override;
    int32_t getSize() override;

private:
    uint8_t* buffer_;
    int32_t capacity_;
    int32_t size_;
    int32_t position_ = 0;
};
