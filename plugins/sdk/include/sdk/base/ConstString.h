#pragma once
// Non-owning view of 8-bit or 16-bit text.
//
// The view's basic operations belong to every module's SDK; the queries marked "complete
// form" belong to the string class as the host extension carries it and are defined in its
// base library (qb::extension_base), so a plug-in module that calls one does not link.

#include "sdk/base/FVariant.h"
#include "sdk/base/Types.h"

namespace Kolvarden {

class String;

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

    enum CompareMode : int32 { kCaseSensitive = 0, kCaseInsensitive = 1 };
    // <0, 0 or >0 as the C library's comparison of the texts (count < 0: whole texts, else at
    // most count characters). An empty other gives 0 when this is empty too, else 1; this
    // empty and the other not gives -1; count 0 gives 0. Mixed widths compare as UTF-16 (the
    // 8-bit side converted through the system code page). Any mode but kCaseSensitive folds
    // 'A'-'Z' to 'a'-'z'.
    int32 compare(const ConstString& other, int32 count, int32 mode = kCaseSensitive) const;
    int32 compare(const ConstString& other, CompareMode mode = kCaseSensitive) const
    {
        return compare(other, -1, mode);
    }
    // The same from a character position; -1 when start is not below the length.
    int32 compareAt(
        int32 start, const ConstString& other, int32 count = -1, int32 mode = kCaseSensitive) const;
    // Index of c in start..end (end negative or past the end: to the end), or -1. In 8-bit
    // text c is looked for as its single byte in the system code page.
    int32 findChar(int32 start, char16 c, int32 mode = kCaseSensitive, int32 end = -1) const;

    // ---- Complete form ----

    // A view of other from offset on (shorter by offset; empty past the end).
    ConstString(const ConstString& other, int32 offset);
    // A view of a text value (kString8 or kString16); empty for any other type.
    explicit ConstString(const FVariant& value);

    // Whether the character at index is '0'..'9' (false out of range).
    bool isDigit(int32 index) const;
    // Every character below 128.
    bool isAsciiString() const;
    enum UnicodeNormalization : int32 { kUnicodeNormC = 0 };
    // Only a wide text and kUnicodeNormC: whether composing it leaves its length unchanged.
    bool isNormalized(int32 form = kUnicodeNormC) const;

    // Start of the digits ending the text; with width > 0 only when there are exactly width
    // of them; -1 otherwise.
    int32 getTrailingNumberIndex(uint32 width = 0) const;
    // The value of the trailing digits, else fallback.
    int64 getTrailingNumber(int64 fallback = 0) const;

    // First position of c at or after start (negative: 0), up to end when end >= 0; -1.
    int32 findFirst(char16 c, int32 start = -1, CompareMode mode = kCaseSensitive, int32 end = -1) const;
    // Last position of c at or before start (negative or past the end: from the last); -1.
    int32 findLast(char16 c, int32 start = -1, CompareMode mode = kCaseSensitive) const;
    int32 countOccurrences(char16 c, int32 start, CompareMode mode = kCaseSensitive) const;
    // First position of other's first otherLength characters (-1: all) at or after start,
    // ending at or before end when end >= 0; -1 when absent or other is empty.
    int32 findString(const ConstString& other, int32 start = -1, int32 otherLength = -1,
        CompareMode mode = kCaseSensitive, int32 end = -1) const;
    bool contains(const ConstString& other, CompareMode mode = kCaseSensitive) const
    {
        return findString(other, 0, -1, mode) != -1;
    }
    // False when either is empty or other is longer.
    bool startsWith(const ConstString& other, CompareMode mode = kCaseSensitive) const;
    bool endsWith(const ConstString& other, CompareMode mode = kCaseSensitive) const;
    // Index of the first character that differs (the shorter length when one text starts
    // the other; the length when equal).
    int32 getFirstDifferent(const ConstString& other, CompareMode mode = kCaseSensitive) const;

    // Orders texts as people do: digit runs compare as numbers ("file2" < "file10"; with equal
    // values more leading zeros sort later). A null text sorts first.
    static int32 naturalCompare(const char8* a, const char8* b, bool caseSensitive = false);
    static int32 naturalCompare(const char16* a, const char16* b, bool caseSensitive = false);
    // h = (h * 64 + character) % tableSize over the text; 0 for null or tableSize 0.
    static uint32 hash(const char8* text, uint32 tableSize);
    static uint32 hash(const char16* text, uint32 tableSize);

    // Decimal numbers at start (skipping leading blanks, with an optional sign); with scanOn,
    // tried again from each following character until one is read. False when none is.
    // Texts are read in the C locale. The 32-bit forms read 64 bits and keep the low 32.
    bool scanInt64(int64& value, int32 start = 0, bool scanOn = true) const;
    bool scanUInt64(uint64& value, int32 start = 0, bool scanOn = true) const;
    bool scanInt32(int32& value, int32 start = 0, bool scanOn = true) const;
    bool scanUInt32(uint32& value, int32 start = 0, bool scanOn = true) const;
    // A hexadecimal number; its low 8 bits.
    bool scanHex(uint8& value, int32 start = 0, bool scanOn = true) const;
    // A decimal fraction; the first comma at or after start counts as the point.
    bool scanFloat(double& value, int32 start = 0, bool scanOn = true) const;

    // Copies count characters (-1: to the end) from start into target, in this text's width.
    void extract(String& target, int32 start, int32 count = -1) const;
    // Copies count characters (-1: to the end) from start into buffer of capacity characters
    // (terminator included), converted to the buffer's width; returns the number copied.
    int32 copyTo8(char8* buffer, int32 capacity, int32 start = 0, int32 count = -1) const;
    int32 copyTo16(char16* buffer, int32 capacity, int32 start = 0, int32 count = -1) const;
    // buffer[0] = the length (at most 255), then that many 8-bit characters.
    void toPascalString(uint8 (&buffer)[256]) const;
    // A view of the text as a value (kString8 or kString16), not owned.
    void toVariant(FVariant& value) const;

    // Character classes: the C library's in the C locale for 8-bit characters, Unicode's
    // for 16-bit ones. Case: 'A'-'Z' and 'a'-'z' directly, others through the character
    // case mapping (8-bit characters as characters of the system code page).
    static bool isCharSpace(char8 c);
    static bool isCharSpace(char16 c);
    static bool isCharAlpha(char8 c);
    static bool isCharAlpha(char16 c);
    static bool isCharAlphaNum(char8 c);
    static bool isCharAlphaNum(char16 c);
    static bool isCharDigit(char8 c);
    static bool isCharDigit(char16 c);
    static bool isCharAscii(char8 c) { return static_cast<signed char>(c) >= 0; }
    static bool isCharAscii(char16 c) { return c < 128; }
    static bool isCharUpper(char8 c);
    static bool isCharUpper(char16 c);
    static bool isCharLower(char8 c);
    static bool isCharLower(char16 c);
    static char8 toUpper(char8 c);
    static char16 toUpper(char16 c);
    static char8 toLower(char8 c);
    static char16 toLower(char16 c);
    // U+0020, U+00A0, U+2002..U+200B, U+202F, U+205F and U+3000.
    static bool isCharWhiteSpace(char16 c);

protected:
    void setLength(int32 n) { word_ = (word_ & ~kLengthMask) | (uint32(n) & kLengthMask); }
    void setWide(bool wide) { word_ = wide ? (word_ | kWideBit) : (word_ & ~kWideBit); }

    void* buffer_ = nullptr;
    uint32 word_ = 0;
};

} // namespace Kolvarden
