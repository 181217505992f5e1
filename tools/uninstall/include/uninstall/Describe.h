// What the uninstall's and the install's messages say of a user, a mode and an entry. The texts
// are raw: a message escapes them as a whole (uninstall/Escape.h).
#pragma once

#include <string>
#include <sys/types.h>

namespace qb::uninstall {

// The user's name, or the number when the system knows none.
std::string userName(uid_t uid);

// The permission bits as four octal digits: "0755".
std::string modeText(mode_t mode);

// Why the entry `name` of the folder dir, at path, cannot be walked through or used: "PATH is a
// link to TARGET" for a link, else "PATH: ERROR" for error (an errno value) or, with error 0,
// "PATH is not a file".
std::string obstacle(int dir, const std::string& name, const std::string& path, int error);

} // namespace qb::uninstall
