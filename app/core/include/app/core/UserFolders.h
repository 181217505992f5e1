// The user's folders as the desktop names them, by their bytes: a name that is no UTF-8 stays
// the name it is (see decodeFileName), never a look-alike holding U+FFFD. [any-thread]
#pragma once

#include <QByteArray>

namespace qb::app {

// The folder the desktop's folder list (the text of "user-dirs.dirs" in the user's config
// folder) gives for key ("DOCUMENTS" for XDG_DOCUMENTS_DIR), with a leading "$HOME" taken as
// home. The last line "XDG_<key>_DIR=VALUE" counts; VALUE may stand in double quotes. Empty
// when no line names the folder, or names none that is absolute.
QByteArray userDirsFolder(const QByteArray& userDirs, const QByteArray& key, const QByteArray& home);

} // namespace qb::app
