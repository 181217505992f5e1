#pragma once
// Owning 8-bit or 16-bit string that converts between the widths in place when read in the
// other width. The 8-bit code page is UTF-8; a failed conversion keeps the width and reads
// as the empty text. Numbers are formatted and parsed in the C locale.

#include <cstdarg>

#include "sdk/base/ConstString.h"

namespace Kolvarden {

class String : public ConstString {
public:
    String(); // empty and wide
    String(const char8* text, int32 count = -1, bool terminated = true);
    String(const char16* text, int32 count = -1, bool terminated = true);
    String(const ConstString& other);
    String(const String& other);
    String& operator=(const String& other) { return assign(other); }
    ~String() override;

    const char8* narrowText() const override;
    const char16* wideText() const override;
    char8 charAt8(int32 index) const override;
    char16 charAt16(int32 index) const override;

    // On allocation failure the old content stays.
    String& assignNarrow(const char8* text, int32 count = -1, bool terminated = true);
    String& assignWide(const char16* text, int32 count = -1, bool terminated = true);
    String& assign(const ConstString& other, int32 count = -1);

    // Sets the width and reallocates for newLength + 1 characters; the stored length is not
    // changed. False on allocation failure. fill pads the grown part with spaces.
    bool resize(int32 newLength, bool wide, bool fill = false);
    void updateLength();
    // Grows with spaces when index is past the end; character 0 cuts the string.
    bool setChar(int32 index, char16 c);
    // Cut at 4095 characters.
    String& format(const char8* fmt, ...) __attribute__((format(printf, 2, 3)));
    String& vformat(const char8* fmt, va_list args);

    // Code page 0 is the 8-bit code page (UTF-8); false and the string unchanged on failure.
    bool toWideString(uint32 codePage = 0);
    bool toMultiByte(uint32 codePage = 0);

    // Copy count characters (negative: to the end) from start into dest, which holds
    // capacity characters including the terminator; always terminated when capacity > 0.
    // Returns the number of characters copied.
    int32 copyNarrowTo(char8* dest, int32 capacity, int32 start = 0, int32 count = -1) const;
    int32 copyWideTo(char16* dest, int32 capacity, int32 start = 0, int32 count = -1) const;

    enum CompareMode : int32 { kCaseSensitive = 0, kCaseInsensitive = 1 };
    int32 compare(const ConstString& other, int32 count, int32 mode = kCaseSensitive) const;
    int32 compare(const ConstString& other, CompareMode mode = kCaseSensitive) const
    {
        return compare(other, -1, mode);
    }
    // -1 when start is not below the length.
    int32 compareAt(
        int32 start, const ConstString& other, int32 count = -1, int32 mode = kCaseSensitive) const;
    // Index of c in start..end (end negative or past the end: to the end), or -1.
    int32 findChar(int32 start, char16 c, int32 mode = kCaseSensitive, int32 end = -1) const;

    // Reads a double at offset; the first ',' counts as '.'. scanToEnd retries at every
    // following character. False when nothing parses.
    bool parseDouble(double& value, int32 offset = 0, bool scanToEnd = false) const;

    static char8 toLower8(char8 c);
    static char16 toLower16(char16 c);

private:
    void freeBuffer();
    int32 bytes_ = 0; // allocated size of buffer_
};

} // namespace Kolvarden
