// The update list arrives over plain HTTP: any bytes, any installed versions, either bitness.
#include "updater/UpdateXmlReader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qb::updater::InstalledVersions installed {};
    const size_t head = sizeof installed < size ? sizeof installed : size;
    if (head > 0)
        std::memcpy(installed.data(), data, head);
    const bool is64Bit = size > 0 && (data[0] & 1);
    qb::updater::UpdateXmlReader reader({ is64Bit, QStringLiteral("de") });
    const QByteArray document(
        reinterpret_cast<const char*>(data + head), static_cast<qsizetype>(size - head));
    for (const qb::updater::UpdateItem& item : reader.read(document, installed)) {
        // Every item read has a download and a name.
        if (item.file.isEmpty() || item.info.displayName.isEmpty())
            __builtin_trap();
    }
    return 0;
}
