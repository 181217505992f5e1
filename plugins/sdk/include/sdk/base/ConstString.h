#pragma once
// Non-owning view of 8-bit or 16-bit text.

#include "sdk/base/Types.h"

namespace Kolvarden {

class ConstString {
public:
    ConstString() = default;
    // Narrow view of a terminated text; length 0 for null.
    ConstString(const char8* text);
    // Wide view of a terminated text; length 0 for null.
    ConstString(const char16* text);
    virtual ~ConstString() = default;

    virtual int32 length() const { return int32(word_ & kLengthMask); }
    // Never null: the empty text for a null buffer or a view of the other width.
    virtual const char8* narrowText() const;
    virtual const char16* wideText() const;
    virtual const char16* nativeText() const { return wideText(); }
    virtual const void* rawBuffer() const { return buffer_; }
    // 0 when index is out of range or the width differs.
    virtual char8 charAt8(int32 index) const;
    virtual char16 charAt16(int32 index) const;

    bool isWide() const { return (word_ & kWideBit) != 0; }
    bool isEmpty() const { return length() == 0; }

    static constexpr uint32 kLengthMask = (1u << 30) - 1;
    static constexpr uint32 kWideBit = 1u << 30;

    static int32 strlen16(const char16* text);

protected:
    void setLength(int32 n) { word_ = (word_ & ~kLengthMask) | (uint32(n) & kLengthMask); }
    void setWide(bool wide) { word_ = wide ? (word_ | kWideBit) : (word_ & ~kWideBit); }

    void* buffer_ = nullptr;
    uint32 word_ = 0;
};

} // namespace Kolvarden
