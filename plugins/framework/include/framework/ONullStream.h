#pragma once
// Stream that stores nothing and only counts: measures how much a writer would write.

#include "framework/OStream.h"

class ONullStream : public OStream {
public:
    ONullStream() = default;

    // Moves the position (never past the size) and answers 0: there is no data.
    int32_t read(void* buffer, int32_t length) override;
    // Counts length bytes; answers length (0 for length <= 0).
    int32_t write(const void* buffer, int32_t length) override;
    int32_t seek(int32_t offset, int32_t origin) override;
    int32_t tell() override;
    int32_t getSize() override;

private:
    int32_t size_ = 0;
    int32_t position_ = 0;
};
