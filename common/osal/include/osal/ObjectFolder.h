#pragma once
// The folder of this user's named kernel objects. Other per-user rendezvous files (locks,
// sockets) live beside the objects, so they follow the same isolation as the objects do.

#include <string>

namespace qb::osal {

// $QB318_KOBJ_DIR, else $XDG_RUNTIME_DIR/qb318-kobj, else /dev/shm/qb318-kobj-<uid>. Empty
// when QB318_KOBJ_DIR is relative: each program would resolve it against its own working
// folder. Nothing is created. [any-thread]
std::string objectFolderPath();

// The folder, created 0700 when missing, as a directory descriptor (close-on-exec) owned by
// the caller; -1 when it cannot be created or is not a private directory of this user (the
// refusal is reported). [any-thread]
int openObjectFolder();

// A platform folder or file refused, or a kernel object that could not be made, in words for
// the user: the path and why ("... is open to other users (mode 0755) ...", "... cannot be
// made: File too large"). Each distinct text is written once to stderr; the latest one is kept
// for the program to show where a feature fails for it. [any-thread]
void reportRefusal(const std::string& text);
// The latest reported refusal; empty when there was none. [any-thread]
std::string lastRefusal();
// The latest refusal reported on the calling thread since the last call; empty when there was
// none. A caller that takes it before and after a step knows why that very step failed, whatever
// other threads reported meanwhile. [any-thread]
std::string takeThreadRefusal();

} // namespace qb::osal
