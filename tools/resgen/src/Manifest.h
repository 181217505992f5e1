#pragma once
// A resource manifest: one image per line, "<kind> <NAME.png> key=value ...", values quoted
// with "..." when they hold spaces; '#' starts a comment; a line ending in a backslash goes on
// in the next. The parser checks only the shape; each kind checks its own keys when it draws.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb::resgen {

struct ManifestEntry {
    int line = 0;
    std::string kind;
    std::string name;
    std::map<std::string, std::string> options;
};

struct Manifest {
    std::vector<ManifestEntry> entries;
};

// The manifest, or nullopt with "line N: reason" in `error`. Names must be unique without
// regard to case and end in ".png"; keys must be unique per line.
std::optional<Manifest> parseManifest(std::string_view text, std::string& error);

} // namespace qb::resgen
