// A folder of the prefix reached one component at a time, following no link: what a rename or a
// link made later cannot redirect once it is open.
#pragma once

#include <string>
#include <vector>

#include "uninstall/Fd.h"

namespace qb::uninstall {

struct Walk {
    Fd folder; // open (O_PATH: searching it is all it needs, as for a path) when reached
    bool missing = false; // a component does not exist
    std::string why; // otherwise, what stopped the walk, by the path in the prefix (Describe.h's obstacle)
};

// The folder made of the first `count` parts, reached from prefix without following a link.
Walk walk(const Fd& prefix, const std::vector<std::string>& parts, size_t count);

// The first `count` parts joined by "/".
std::string joined(const std::vector<std::string>& parts, size_t count);

} // namespace qb::uninstall
