// The install record's reader on arbitrary bytes: it must never crash, and no path it hands the
// uninstaller may leave the prefix: every component is a plain name as the system gets it (the C
// string the walk hands it, which ends at a NUL), and every line is a path, a stray, the
// uninstaller's or the record's own, or empty.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "uninstall/InstallRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qb::uninstall;
    constexpr std::string_view kRecord = "share/qb318/installed-files.txt";
    constexpr std::string_view kUninstaller = "bin/qb318-uninstall";
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const InstallRecord record = parseInstallRecord(text, kRecord, kUninstaller);
    size_t paths = record.strays.size();
    for (const auto* list : { &record.files, &record.folders }) {
        for (const auto& parts : *list) {
            if (parts.empty())
                std::abort();
            for (const std::string& part : parts) {
                const std::string_view name(part.c_str());
                if (name.size() != part.size() || name.empty() || name == "." || name == ".."
                    || name.find('/') != std::string_view::npos)
                    std::abort();
                for (const char c : name)
                    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                        std::abort();
            }
        }
        paths += list->size();
    }
    size_t lines = 0;
    bool uninstaller = false;
    bool itself = false;
    for (size_t at = 0; at < size;) {
        const size_t found = text.find('\n', at);
        const size_t end = found == std::string_view::npos ? size : found;
        const std::string_view line = text.substr(at, end - at);
        uninstaller = uninstaller || line == kUninstaller;
        itself = itself || line == kRecord;
        lines += !line.empty() && line != kRecord && line != kUninstaller ? 1 : 0;
        at = end + 1;
    }
    if (paths != lines || uninstaller != record.listsUninstaller || itself != record.listsItself)
        std::abort();
    return 0;
}
