#pragma once
// A view of a caller's 16-bit text buffer: copies text in and out within its capacity and
// always leaves the buffer terminated. It owns nothing.

#include <cstdint>

namespace Kolvarden::Vst {

class WideStringBuffer {
public:
    // capacity in characters, the terminator included; a null buffer or a capacity below 1
    // takes nothing.
    WideStringBuffer(char16_t* buffer, int32_t capacity)
        : buffer_(buffer)
        , capacity_(buffer != nullptr && capacity > 0 ? capacity : 0)
    {
    }

    // At most length characters (-1: up to the terminator), ending at a terminator, cut to
    // the capacity; the text is terminated.
    void assignWide(const char16_t* text, int32_t length = -1);
    // The same, each byte widened.
    void assignNarrow(const char* text, int32_t length = -1);
    // Copies out into an array of size characters, cut and terminated alike.
    void copyToWide(char16_t* out, int32_t size) const;
    // The low byte of each character.
    void copyToNarrow(char* out, int32_t size) const;
    // The value with precision decimals ("%.*f"), cut to the capacity.
    void printDouble(double value, int32_t precision);

    const char16_t* data() const { return buffer_; }
    int32_t capacity() const { return capacity_; }

private:
    template <class Char> void assign(const Char* text, int32_t length);

    char16_t* buffer_;
    int32_t capacity_;
};

} // namespace Kolvarden::Vst
