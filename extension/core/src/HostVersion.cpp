#include "extension/core/HostVersion.h"

#include <array>
#include <charconv>

namespace qb::extension {

namespace {

struct KnownHost {
    std::string_view name;
    int major;
    int minor;
};

constexpr std::array kKnownHosts { KnownHost { "Tavelo", 6, 5 }, KnownHost { "Tavelo Plus", 6, 5 },
    KnownHost { "Tavelo Core", 7, 0 }, KnownHost { "Tavelo QS", 7, 0 }, KnownHost { "Porlix", 5, 5 } };

constexpr std::string_view kPorlix = "Porlix";

bool below(const HostVersion& v, int major, int minor, int patch)
{
    if (v.major != major)
        return v.major < major;
    if (v.minor != minor)
        return v.minor < minor;
    return v.patch < patch;
}

bool within(const HostVersion& v, int major, int minor, int fromPatch, int toPatch)
{
    return v.major == major && v.minor == minor && v.patch >= fromPatch && v.patch <= toPatch;
}

} // namespace

std::optional<HostVersion> parseHostVersion(std::string_view text)
{
    constexpr std::string_view kLead = "Version ";
    if (text.substr(0, kLead.size()) != kLead)
        return std::nullopt;
    const char* p = text.data() + kLead.size();
    const char* end = text.data() + text.size();
    HostVersion v;
    int* parts[] = { &v.major, &v.minor, &v.patch };
    for (int i = 0; i < 3; ++i) {
        auto [next, ec] = std::from_chars(p, end, *parts[i]);
        if (ec != std::errc()) {
            if (i == 0)
                return std::nullopt;
            break;
        }
        p = next;
        if (p == end || *p != '.')
            break;
        ++p;
    }
    return v;
}

HostCheck checkHost(std::string_view name, const HostVersion& version)
{
    HostCheck check;
    for (const KnownHost& host : kKnownHosts)
        if (host.name == name)
            check.supported = !below(version, host.major, host.minor, 0);
    if (!check.supported)
        return check;
    const bool porlix = name == kPorlix;
    check.newerPaneStyle = version.major >= (porlix ? 6 : 7);
    check.legacyHostBuild = porlix ? below(version, 5, 5, 6) || within(version, 6, 0, 0, 2)
                                   : below(version, 6, 5, 5) || within(version, 7, 0, 0, 2);
    return check;
}

} // namespace qb::extension
