#pragma once
// Files a user names (presets, scene and settings files, dropped files) are opened only when
// they are regular files: opening a FIFO for reading waits for a writer, for ever on the GUI
// thread, and a device or a socket is never a document.

namespace qb::osal {

// Opens path (links followed) read-only and close-on-exec without waiting on it, and keeps it
// only when it is a regular file. The descriptor, blocking again, owned by the caller; or -1
// with errno set: the system's error, or EINVAL with *notRegular set when something other than
// a regular file is there (*notRegular is false otherwise). [any-thread]
int openRegularFile(const char* path, bool* notRegular = nullptr);

} // namespace qb::osal
