// Settings, scene and preset files are read, and settings and scene files replaced, only when
// they are regular files: opening a FIFO blocks the GUI thread for ever, and a save that
// renames its file over a device node or a socket destroys something that was never the
// user's document. [main-thread]
#pragma once

#include <QByteArray>
#include <QString>

class QFile;

namespace qb::app {

// Opens path (links followed; its name as encodeFileName gives it) for reading without blocking
// on it. false, with the reason in *why (a file-system error text, or that it is not a regular
// file), when it cannot be opened or is not a regular file; file is then closed.
bool openRegularFile(QFile& file, const QString& path, QString* why = nullptr);

// A file's name as the system keeps it and as the application holds it, without loss: a name
// that is no UTF-8 keeps each stray byte as an unpaired surrogate (see
// qb::text::fileNameToUtf16), where QFile::decodeName would put U+FFFD and lose the file. For
// every other name, what QFile::decodeName and QFile::encodeName give. [any-thread]
QString decodeFileName(const QByteArray& bytes);
QByteArray encodeFileName(const QString& name);

// Whether anything is at path, and whether a regular file is (links followed), its name as
// encodeFileName gives it: QFileInfo would look for another name where the name is no UTF-8.
bool fileExists(const QString& path);
bool isRegularFile(const QString& path);

// Empty when a save may replace path: nothing is there, or a regular file (links followed).
// Otherwise the reason it must not be replaced.
QString replaceRefusal(const QString& path);

} // namespace qb::app
