// The text of a passive-mode reply (227 and 229) from an untrusted server.
#include "updater/FtpParsers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Port 0 is never handed out: the connection would go nowhere.
    if (const std::optional<quint16> port = qb::updater::parsePasvPort(text); port && *port == 0)
        __builtin_trap();
    if (const std::optional<quint16> port = qb::updater::parseEpsvPort(text); port && *port == 0)
        __builtin_trap();
    return 0;
}
