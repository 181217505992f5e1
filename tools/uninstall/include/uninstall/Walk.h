// A folder of the prefix reached one component at a time, following no link: what a rename or a
// link made later cannot redirect once it is open.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "uninstall/Describe.h"
#include "uninstall/Fd.h"

namespace qb::uninstall {

struct Walk {
    Fd folder; // open (O_PATH: searching it is all it needs, as for a path) when reached
    bool missing = false; // a component does not exist
    std::string why; // otherwise, what stopped the walk, by the path in the prefix (Describe.h's obstacle)
};

// The folder made of the first `count` parts, reached from prefix without following a link.
Walk walk(const Fd& prefix, const std::vector<std::string>& parts, size_t count);

// The folders from / to an absolute path (the prefix), each reached from the one above it without
// following a link, and each judged by distrust() (uninstall/Describe.h) for owner: the path's own
// folder is not above the prefix. The walk stops at the first component that is missing, or that
// it cannot go through (a link, a file, a folder it may not search), which it names.
struct PathWalk {
    Fd reached; // the deepest folder reached (O_PATH): the path's own when all of it exists
    std::string reachedPath; // its path
    std::vector<std::string> rest; // the components below it: none when all of it exists
    bool missing = false; // rest.front() does not exist (so neither does any below it)
    std::vector<std::string> distrusted; // each folder on the way that others may have written, or
                                         // that stopped the walk, for a message
};
PathWalk walkFromRoot(const std::string& path, uid_t owner);

// Why the entry `name` of the folder dir, at path, may hold what others than owner and root wrote:
// "PATH is a link to TARGET" for a link (followed by " (remove it)" with Remedy::kRemove), else
// distrust()'s words (not above the prefix), with `files` as the remedy for what is no folder.
// "" when it passes or is not there.
std::string distrustEntry(
    int dir, const std::string& name, const std::string& path, uid_t owner, Remedy files);

// Every entry below the folder (at path) that distrustEntry() refuses, at any depth down to the
// deepest folder the suite makes or its programs look in, goes to *distrusted; the walk goes on
// into a folder it refuses too, so that one run names all that must change. An entry deeper
// still, or a folder it cannot read, is refused as well.
void distrustTree(
    int folder, const std::string& path, uid_t owner, Remedy files, std::vector<std::string>* distrusted);

// The first `count` parts joined by "/".
std::string joined(const std::vector<std::string>& parts, size_t count);

} // namespace qb::uninstall
