// A package's manifest arrives inside a downloaded archive: its reader gets any bytes, and
// anything it accepts holds together.
#include "updater/PackageManifest.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<qb::updater::PackageManifest> manifest = qb::updater::PackageManifest::parse(bytes);
    if (!manifest)
        return 0;
    if (manifest->package.isEmpty() || manifest->versions.isEmpty())
        __builtin_trap();
    for (const auto& [name, digest] : manifest->digests)
        if (name.empty() || digest.size() != 32 || name == qb::updater::kManifestEntry)
            __builtin_trap();
    if (!manifest->describes(manifest->package, manifest->versions))
        __builtin_trap();
    return 0;
}
