/*
 * Reads and writes text lines on top of a stream's own read, write, tell and seek. readLine() and
 * writeLine() check their arguments and then call through two replaceable hooks, which start as
 * the static functions here and return to them when a null hook is set. The default reader takes a
 * whole chunk, cuts it at the line end and seeks back to just behind it, so it needs a stream that
 * can seek.
 */
#include "framework/OStream.h"

#include <cstring>

#include "StreamPosition.h"

OStream::OStream()
    : readLineHook_(&OStream::readLineHook)
    , writeLineHook_(&OStream::writeLineHook)
{
}

int32_t OStream::readLine(char* buffer, int32_t length, const char* delimiters)
{
    if (buffer == nullptr || length < 0)
        return 0;
    return readLineHook_(*this, buffer, length, delimiters);
}

int32_t OStream::writeLine(const char* text, int32_t length)
{
    if (text == nullptr)
        return 0;
    // A length of 0 means the text is null-terminated and is to be measured here.
    if (length == 0)
        length = static_cast<int32_t>(std::strlen(text));
    return writeLineHook_(*this, text, length, nullptr);
}

void OStream::setReadLineHook(OReadLineHook hook)
{
    readLineHook_ = hook ? hook : &OStream::readLineHook;
}

void OStream::setWriteLineHook(OWriteLineHook hook)
{
    writeLineHook_ = hook ? hook : &OStream::writeLineHook;
}

int32_t OStream::readLineHook(OStream& stream, char* buffer, int32_t length, const char* delimiters)
{
    if (buffer == nullptr || length < 0)
        return 0;
    const int32_t start = stream.tell();
    int32_t n = stream.read(buffer, length);
    if (n < 0 || n > length)
        n = n < 0 ? 0 : length;
    // n can equal length, so the buffer needs room for length + 1 bytes.
    buffer[n] = 0;
    int32_t line = n;
    int32_t advance = n;
    // Each search runs on the text already cut, so the earliest line end wins.
    static const char* const kLineEnds[] = { "\r\n", "\r", "\n" };
    // For "a\nb\r\n" the first pass cuts at 3, then the "\n" pass cuts at 1, giving line = 1 and
    // advance = 2.
    for (const char* end : kLineEnds) {
        if (char* hit = std::strstr(buffer, end)) {
            *hit = 0;
            line = static_cast<int32_t>(hit - buffer);
            advance = line + static_cast<int32_t>(std::strlen(end));
        }
    }
    if (delimiters != nullptr) {
        for (const char* d = delimiters; *d != 0; ++d) {
            if (char* hit = std::strchr(buffer, *d)) {
                *hit = 0;
                line = static_cast<int32_t>(hit - buffer);
                advance = line + 1;
            }
        }
    }
    stream.seek(qb::framework::detail::addClamped(start, advance), 0);
    return line;
}

int32_t OStream::writeLineHook(OStream& stream, const char* text, int32_t length, void* /*context*/)
{
    const int32_t written = stream.write(text, length);
    stream.write("\r", 1);
    stream.write("\n", 1);
    return written;
}
