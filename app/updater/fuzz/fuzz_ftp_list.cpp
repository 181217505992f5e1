// One line of a directory listing from an untrusted server.
#include "updater/FtpParsers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray line(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // A fixed date keeps the result for an input independent of the day of the run.
    if (const std::optional<qb::updater::FtpEntry> entry
        = qb::updater::parseListLine(line, QDate(2026, 12, 13))) {
        if (entry->name.isEmpty() || entry->size < 0)
            __builtin_trap();
        // The flags add up as integers: 2 or more means an entry of two kinds, while 0 is
        // accepted.
        if (entry->isDir + entry->isFile + entry->isSymLink > 1)
            __builtin_trap();
    }
    return 0;
}
