#pragma once
// Byte stream through which effects write and read their own state and data blocks.

#include <cstdint>

class OStream;

// Routine behind OStream::readLine: reads at most length bytes into buffer (which holds
// length + 1 bytes), cuts the text at the first line end or delimiter, repositions the
// stream just after it and answers the line length.
using OReadLineHook = int32_t (*)(OStream& stream, char* buffer, int32_t length, const char* delimiters);
// Routine behind OStream::writeLine: writes length bytes of text and a line end; answers
// the result of the text write. context is unused by the default.
using OWriteLineHook = int32_t (*)(OStream& stream, const char* text, int32_t length, void* context);

// Positions, lengths and sizes are signed 32-bit byte counts. Not thread-safe.
class OStream {
public:
    OStream();
    virtual ~OStream() = default;
    OStream(const OStream&) = delete;
    OStream& operator=(const OStream&) = delete;

    // Bytes actually read (0 at the end or for length <= 0).
    virtual int32_t read(void* buffer, int32_t length) = 0;
    // Bytes actually written.
    virtual int32_t write(const void* buffer, int32_t length) = 0;
    // origin 0 = from the start, 1 = from the current position, 2 = from the end; any
    // other origin keeps the position. Answers the new position.
    virtual int32_t seek(int32_t offset, int32_t origin) = 0;
    virtual int32_t tell() = 0;
    virtual int32_t getSize() = 0;
    // Through the readLine hook; buffer must hold length + 1 bytes. A null buffer or a
    // negative length answers 0 and reads nothing.
    virtual int32_t readLine(char* buffer, int32_t length, const char* delimiters);
    // length 0 = the text's own length; through the writeLine hook. Null text answers 0.
    virtual int32_t writeLine(const char* text, int32_t length);
    // A null hook restores the default.
    virtual void setReadLineHook(OReadLineHook hook);
    virtual void setWriteLineHook(OWriteLineHook hook);

    // The default hooks: first of CR LF, CR, LF, then the delimiter characters; CR LF
    // after the written text.
    static int32_t readLineHook(OStream& stream, char* buffer, int32_t length, const char* delimiters);
    static int32_t writeLineHook(OStream& stream, const char* text, int32_t length, void* context);

private:
    OReadLineHook readLineHook_;
    OWriteLineHook writeLineHook_;
};
