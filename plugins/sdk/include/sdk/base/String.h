#pragma once
// Owning 8-bit or 16-bit string that converts between the widths in place when read in the
// other width. 8-bit text is in the system code page (CodePage.h: UTF-8 unless the module
// installed another); a failed conversion keeps the width and reads as the empty text.
// Numbers are formatted and parsed in the C locale. The operations marked "complete form"
// are defined by the host extension's base library (see ConstString.h).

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

    // Code page 0 is the system's 8-bit code page; false and the string unchanged on failure.
    // toMultiByte of 8-bit text to another code page goes through UTF-16.
    bool toWideString(uint32 codePage = 0);
    bool toMultiByte(uint32 codePage = 0);

    // Copy count characters (negative: to the end) from start into dest, which holds
    // capacity characters including the terminator; always terminated when capacity > 0.
    // Returns the number of characters copied.
    int32 copyNarrowTo(char8* dest, int32 capacity, int32 start = 0, int32 count = -1) const;
    int32 copyWideTo(char16* dest, int32 capacity, int32 start = 0, int32 count = -1) const;

    // Reads a double at offset; the first ',' counts as '.'. scanToEnd retries at every
    // following character. False when nothing parses.
    bool parseDouble(double& value, int32 offset = 0, bool scanToEnd = false) const;

    static char8 toLower8(char8 c);
    static char16 toLower16(char16 c);

    // ---- Complete form ----
    // Operations that cannot allocate or convert leave the string as it was and answer
    // false; indexes out of range change nothing.

    // A copy of a text value (kString8 or kString16); empty for any other type.
    explicit String(const FVariant& value);

    // Copies and takes the source's width; assigning the own buffer does nothing.
    String& assign(const char8* text, int32 count = -1, bool terminated = true)
    {
        return assignNarrow(text, count, terminated);
    }
    String& assign(const char16* text, int32 count = -1, bool terminated = true)
    {
        return assignWide(text, count, terminated);
    }
    // Takes UTF-8 text and makes it UTF-16.
    bool assignUtf8(const char8* text);
    // Frees the old buffer and takes text (from the C heap, terminated) as its own.
    void adopt(void* text, bool wide);
    // An 8-bit string of the length-prefixed text.
    String& fromPascalString(const uint8* text);
    // Integer: its decimal text; float: printFloat; texts: a copy; anything else: empty.
    String& fromVariant(const FVariant& value);
    // count copies of c, in c's width.
    String& fill(char8 c, int32 count);
    String& fill(char16 c, int32 count);

    // An empty string takes the appended text's width; otherwise 8-bit text appended to a
    // wide string is converted, and an 8-bit string becomes wide before UTF-16 is appended.
    String& append(const ConstString& other, int32 count = -1);
    String& append(const char8* text, int32 count = -1);
    String& append(const char16* text, int32 count = -1);
    String& append(char8 c, int32 repeat = 1);
    String& append(char16 c, int32 repeat = 1);
    // index at most the length; width handling as append.
    String& insertAt(int32 index, const ConstString& text, int32 count = -1);
    String& insertAt(int32 index, const char8* text, int32 count = -1);
    String& insertAt(int32 index, const char16* text, int32 count = -1);
    // Replaces count characters (-1: to the end) at index with text.
    String& replace(int32 index, int32 count, const ConstString& text, int32 textCount = -1);
    // Replaces the first (all: every) occurrence of search, continuing after each inserted
    // replacement; the number replaced.
    int32 replaceAll(const ConstString& search, const ConstString& replacement, bool all = true,
        CompareMode mode = kCaseSensitive);
    // Removes every occurrence; true when one was removed.
    bool removeAll(const ConstString& substring, CompareMode mode = kCaseSensitive);
    // Removes count characters (-1 or too many: to the end) at index.
    String& remove(int32 index = 0, int32 count = -1);

    enum CharGroup : int32 { kSpace = 0, kNotAlphaNum = 1, kNotAlpha = 2 };
    // Removes leading and trailing characters of the group: kSpace the white space,
    // kNotAlphaNum everything but letters and digits, kNotAlpha everything but letters.
    // False when nothing changed.
    bool trim(CharGroup group = kSpace);
    // Removes every character of the group, or of the set, anywhere; false when none was.
    bool removeChars(CharGroup group = kSpace);
    bool removeChars(const char8* set);
    bool removeChars(const char16* set);
    // Every character of set becomes replacement (0: a blank); false when none did.
    bool replaceChars(const char8* set, char8 replacement);
    bool replaceChars(const char16* set, char16 replacement);

    // Writes c at index, padding with blanks to index (c = 0) or index + 1 characters first;
    // c = 0 cuts the string there. c is converted to the string's width; a conversion that
    // does not give exactly one character fails.
    bool setChar8(int32 index, char8 c);
    bool setChar16(int32 index, char16 c);
    // The whole text (index < 0) or one character.
    String& toLower(int32 index = -1);
    String& toUpper(int32 index = -1);
    // Only kUnicodeNormC on a wide text: composes it; false otherwise or when it fails.
    bool normalize(int32 form = kUnicodeNormC);

    // Formats into 4096 characters (more is cut) in the C locale and takes the format's
    // width. The UTF-16 form takes %ls arguments as UTF-16 texts (char16 pointers).
    String& printf(const char8* format, ...) __attribute__((format(printf, 2, 3)));
    String& printf(const char16* format, ...);
    String& vprintf(const char8* format, va_list args);
    String& vprintf(const char16* format, va_list args);
    // The decimal text of value, in the string's width.
    String& printInt64(int64 value);
    // "%lf" without the trailing zeros after the point, keeping one digit after it.
    String& printFloat(double value);
    // Counts the number ending the text up by one (formatOnly: keeps it), raises it to
    // minimum and writes it back with at least width digits (at most 32), after separator
    // when that is not 0 and text precedes it: with width 2 and a blank, "Track 9" becomes
    // "Track 10" and "Track" "Track 01". False for a width above 32.
    bool incrementTrailingNumber(uint32 width, char16 separator, uint32 minimum, bool formatOnly = false);

    void swap(String& other);
    // Takes other's buffer; other becomes empty.
    void take(String& other);
    // Gives up the buffer (to be freed with free) without freeing it; the string becomes
    // empty.
    void* pass();
    // Hands the buffer to value with ownership (kString16 | kOwned or kString8 | kOwned); an
    // empty string gives an owned empty text. The string becomes empty.
    void toOwnedVariant(FVariant& value);

private:
    // Complete form: the one place every edit goes through; false and no change on failure.
    bool splice(int32 index, int32 count, const ConstString& text, int32 textCount = -1);
    template <class Keep> bool keepOnly(const Keep& keep);
    String& mapCase(int32 index, char8 (*narrow)(char8), char16 (*wide)(char16));
    bool replaceCharsOf(const ConstString& set, char16 replacement);

    void freeBuffer();
    int32 bytes_ = 0; // allocated size of buffer_
};

} // namespace Kolvarden
