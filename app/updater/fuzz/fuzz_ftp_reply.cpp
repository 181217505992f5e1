// An FTP server's control connection: any bytes, fed in pieces of any size.
#include "updater/FtpParsers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the piece size, as reads of a socket split a stream anywhere.
    const size_t piece = 1 + data[0] % 64;
    qb::updater::FtpReplyReader reader;
    QList<qb::updater::FtpReply> replies;
    for (size_t i = 1; i < size && !reader.failed(); i += piece) {
        const size_t n = size - i < piece ? size - i : piece;
        reader.feed(reinterpret_cast<const char*>(data + i), static_cast<qsizetype>(n), replies);
    }
    for (const qb::updater::FtpReply& reply : replies) {
        if (reply.code < 100 || reply.code > 599)
            __builtin_trap();
        if (reply.text.count('\n') >= qb::updater::FtpReplyReader::kMaxLines + 1)
            __builtin_trap();
    }
    return 0;
}
