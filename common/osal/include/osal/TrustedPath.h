#pragma once
// The folders and files whose contents name or are code that gets loaded (the registry's
// hives, the application's plug-in folder) are used only when no other user can change them.

#include <sys/stat.h>
#include <unistd.h>

namespace qb::osal {

// Null when st belongs to this user or root and only they may write it (a group-writable
// entry is accepted for the user's own group: the usual umask 002 of per-user groups); else
// why not, in words ("owned by another user", ...). [any-thread]
inline const char* untrustedBecause(const struct stat& st)
{
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return "owned by another user";
    if (st.st_mode & S_IWOTH)
        return "writable by every user";
    if ((st.st_mode & S_IWGRP) && st.st_gid != ::getegid())
        return "writable by another group";
    return nullptr;
}

} // namespace qb::osal
