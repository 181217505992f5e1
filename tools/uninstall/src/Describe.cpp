/*
 * Turns users, modes and file entries into the words of messages, and judges whether an entry
 * could have been written by someone other than its owner and root. distrust() works from the stat
 * data it is given and returns an empty string for a pass; obstacle() looks at the entry itself to
 * tell a link from other errors.
 */
#include "uninstall/Describe.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::uninstall {

std::string userName(uid_t uid)
{
    const passwd* entry = ::getpwuid(uid);
    return entry ? entry->pw_name : std::to_string(uid);
}

std::string modeText(mode_t mode)
{
    // The mask drops the file type, so 0100755 gives "0755", and four digits with the NUL fit.
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}

std::string obstacle(int dir, const std::string& name, const std::string& path, int error)
{
    struct stat st { };
    // A link is named first, whatever the error says. error comes in as a value because this call
    // may change errno.
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t length = ::readlinkat(dir, name.c_str(), target, sizeof target);
        // readlinkat() adds no NUL, so the length bounds the text; when it fails, the target is
        // left out.
        return path + " is a link"
            + (length > 0 ? " to " + std::string(target, size_t(length)) : std::string());
    }
    return path + (error ? ": " + std::string(std::strerror(error)) : " is not a file");
}

std::string distrust(
    const struct stat& st, const std::string& path, uid_t owner, bool aboveThePrefix, Remedy remedy)
{
    // Ownership and write permission are judged apart, as both may be wrong. Root's folder of mode
    // 01777 passes above the prefix, but not within it.
    const bool foreign = st.st_uid != owner && st.st_uid != 0;
    // A link's own mode says nothing; nobody else may rename or remove what lies in a sticky folder.
    const bool writable = (st.st_mode & (S_IWGRP | S_IWOTH)) && !S_ISLNK(st.st_mode)
        && !(aboveThePrefix && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX));
    if (!foreign && !writable)
        return {};
    const std::string owners = owner ? userName(owner) + "'s or root's" : std::string("root's");
    const std::string mode = "(mode " + modeText(st.st_mode) + ": ";
    // An entry that is merely foreign gets no mode: "PATH belongs to NAME (remove it)".
    if (remedy == Remedy::kRemove)
        return path + (foreign ? " belongs to " + userName(st.st_uid) : std::string())
            + (foreign && writable ? " and may be written by others " + mode
                    : writable     ? " may be written by others than " + userName(st.st_uid) + " " + mode
                                   : std::string(" ("))
            + "remove it)";
    // At least one fault holds from here on, so what is not writable must be foreign.
    if (!writable)
        return path + " belongs to " + userName(st.st_uid) + " (make it " + owners + ", or remove it)";
    if (!foreign)
        return path + " may be written by others than " + userName(st.st_uid) + " " + mode + "chmod go-w "
            + path + ")";
    return path + " belongs to " + userName(st.st_uid) + " and may be written by others " + mode + "make it "
        + owners + " and chmod go-w " + path + ", or remove it)";
}

} // namespace qb::uninstall
