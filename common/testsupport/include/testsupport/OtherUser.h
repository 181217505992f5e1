// A program that a test runs as another user (setpriv --reuid --regid --clear-groups) where the
// checkout may lie below a folder of its owner's alone: what that user can reach, and the
// program placed where they can run it.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace qb::test {

// The user: its ids and no other groups.
struct OtherUser {
    uid_t uid;
    gid_t gid;
};

// "" when user may pass every folder from / down to path and, where path is a file, read it, by
// the mode bits; else which of them shuts the user out, with its mode and owner.
std::string whyUnreachable(const std::string& path, const OtherUser& user);

// What user runs for program: program itself where they can reach it and every library it loads,
// else a copy in folder (which they must reach) beside copies of the libraries they cannot
// reach, which env then names in LD_LIBRARY_PATH. "" with error when a copy fails.
std::string programForUser(const std::string& program, const OtherUser& user, const std::string& folder,
    std::vector<std::string>& env, std::string& error);

} // namespace qb::test
