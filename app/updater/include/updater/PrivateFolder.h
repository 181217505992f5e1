// A folder of the current user's alone, for files that must not be reachable by other users
// between being written and being used (release notes, the copies of programs about to start).
#pragma once

#include <QString>

namespace qb::updater {

// $XDG_RUNTIME_DIR/tarnQuil, else <temp>/tarnQuil-<uid>: created with mode 0700 when missing,
// and used only when it is a folder (not a link) of the effective user that no one else may
// enter. Empty when no such folder can be had. [any-thread]
QString privateTempFolder();

} // namespace qb::updater
