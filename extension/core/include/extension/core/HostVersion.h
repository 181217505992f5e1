#pragma once
// Which hosts the extension runs in: the host's name and version text decide whether it starts
// at all, which pane style it asks the skin for and whether the host build needs the project
// work-around.

#include <optional>
#include <string_view>

namespace qb::extension {

struct HostVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
};

// "Version major.minor.patch" (missing parts 0); nullopt without the "Version " lead or a
// major number.
std::optional<HostVersion> parseHostVersion(std::string_view text);

struct HostCheck {
    bool supported = false;
    bool newerPaneStyle = false;
    bool legacyHostBuild = false;
};

// The name must be one of the known hosts exactly (case-sensitive) at its minimum version or
// later; the two flags are given for a supported host only.
HostCheck checkHost(std::string_view name, const HostVersion& version);

} // namespace qb::extension
