#include "uninstall/InstallRecord.h"

#include <algorithm>
#include <functional>

namespace qb::uninstall {

namespace {

// A control byte (NUL among them) in a name would reach the system as another name: the walk
// hands it a C string, which ends at the first NUL. The install writes none.
bool holdsControl(std::string_view part)
{
    return std::any_of(part.begin(), part.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

} // namespace

std::vector<std::string> recordComponents(std::string_view path)
{
    std::vector<std::string> parts;
    for (;;) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (part.empty() || part == "." || part == ".." || holdsControl(part))
            return {};
        parts.emplace_back(part);
        if (slash == std::string_view::npos)
            return parts;
        path.remove_prefix(slash + 1);
    }
}

InstallRecord parseInstallRecord(
    std::string_view text, std::string_view recordPath, std::string_view uninstallerPath)
{
    InstallRecord record;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty())
            continue;
        const bool folder = line.back() == '/';
        std::vector<std::string> parts = recordComponents(folder ? line.substr(0, line.size() - 1) : line);
        if (parts.empty())
            record.strays.emplace_back(line);
        else if (folder)
            record.folders.push_back(std::move(parts));
        else if (line == uninstallerPath)
            record.listsUninstaller = true;
        else if (line == recordPath)
            record.listsItself = true;
        else
            record.files.push_back(std::move(parts));
    }
    // A folder sorts after the folders it lies in: the reverse order empties each before its turn.
    std::sort(record.folders.begin(), record.folders.end(), std::greater<>());
    return record;
}

} // namespace qb::uninstall
