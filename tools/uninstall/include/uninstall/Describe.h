// What the uninstall's and the install's messages say of a user, a mode and an entry. The texts
// are raw: a message escapes them as a whole (text/Escape.h).
#pragma once

#include <string>
#include <sys/stat.h>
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

// The rule the install and the uninstall apply to each folder of a prefix they work in, and to
// what the uninstall runs: whoever else may write an entry, or the folder it lies in, could put
// anything of theirs in its place. "" when nothing but `owner` and root could have written what
// st describes (the entry at path; a link's own mode says nothing, and the callers follow none);
// else, for a message, the path, all that is wrong with it, and all that makes it sound: "PATH
// belongs to NAME (make it OWNER's or root's, or remove it)", "PATH may be written by others than
// NAME (mode 0775: chmod go-w PATH)", "PATH belongs to NAME and may be written by others (mode
// 0775: make it OWNER's or root's and chmod go-w PATH, or remove it)". A sticky folder will do
// above the prefix (aboveThePrefix): nobody else may rename or remove what lies in it. With
// Remedy::kRemove the advice is "remove it" alone, for an entry whose contents nobody can vouch
// for once it is the user's or root's: what the install would otherwise keep, or a library the
// suite's programs would load.
enum class Remedy { kMend, kRemove };
std::string distrust(const struct stat& st, const std::string& path, uid_t owner, bool aboveThePrefix,
    Remedy remedy = Remedy::kMend);

} // namespace qb::uninstall
