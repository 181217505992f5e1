// Settings, scene and preset files are read, and settings and scene files replaced, only when
// they are regular files: opening a FIFO blocks the GUI thread for ever, and a save that
// renames its file over a device node or a socket destroys something that was never the
// user's document. Names go to the system as their bytes: one that is no UTF-8 names its own
// file, never the look-alike Qt would make of it. [main-thread]
#pragma once

#include <QByteArray>
#include <QString>

class QFile;
class QUrl;

namespace qb::osal {
class FileReplacement;
}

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

// The local file a file: URL names (a dropped file's), by the bytes its percent-encoding holds:
// QUrl::toLocalFile reads them as UTF-8 and puts U+FFFD for the rest. Empty for any other URL,
// and for one whose bytes hold a NUL.
// [any-thread]
QString localFileName(const QUrl& url);

// A name's bytes for one line of text on a terminal: each control byte and each byte that is no
// UTF-8 as \xNN, so that the line stays one line and no byte of it acts on the terminal.
// [any-thread]
QByteArray escapedFileName(const QString& name);

// A box's text for its copy on stderr: each of its lines as escapedFileName shows a name (control
// bytes and bytes that are no UTF-8 as \xNN), the line breaks between them kept. Names in it are
// best put as escapedFileName gives them, so that a line break in a name shows as \x0A; the form
// is kept as it is. [any-thread]
QString terminalText(const QString& text);

// A name as the system's tools and Qt's file dialogs show it: U+FFFD for each byte that is no
// UTF-8. Two names may show alike; what is shown never names a file. [any-thread]
QString shownFileName(const QString& name);

// path as an absolute, cleaned path, without loss: a relative one is taken from the working
// folder as the system names it (QFileInfo would put U+FFFD in a folder's name that is no
// UTF-8). [any-thread]
QString absoluteFileName(const QString& path);

// Whether anything is at path, and whether a regular file or a folder is (links followed), its
// name as encodeFileName gives it: QFileInfo would look for another name where the name is no
// UTF-8.
bool fileExists(const QString& path);
bool isRegularFile(const QString& path);
bool isFolder(const QString& path);

// The file a file dialog's answer names. The dialog was offered proposed and shows every name
// as shownFileName does, so its answer holds U+FFFD where a name had bytes that are no UTF-8:
// each part of the answer (folder or file) that shows as the proposal's part at the same place,
// the parts before it kept too, is the proposal's; another part holding U+FFFD is the one entry
// of its folder shown so; any other part is the name it reads. Empty, with the reason for the
// user in *why, when a part holding U+FFFD names nothing there, or several entries: a name is
// never taken for a look-alike. The answer and the result are absolute (absoluteFileName).
QString fileFromDialogAnswer(const QString& answer, const QString& proposed, QString* why);

// Empty when a save may replace path: nothing is there, or a regular file (links followed) that
// this process may write, as opening it for writing would find. Otherwise the reason it must
// not be replaced: that it is not a regular file, or the system's error text.
QString replaceRefusal(const QString& path);

// Replaces the file at path (links followed to the file they name) with contents, or makes it,
// by the name's bytes (see qb::osal::FileReplacement): a new file in the same folder, written
// whole, flushed to the disk and renamed over the old one, so that the old file stays as it was
// when any step fails. The new file keeps the old one's owner where the system allows and its
// permission bits; a file that was not there gets 0666 less the umask. A path that
// replaceRefusal refuses is left alone.
enum class FileReplaced {
    kDone,
    kRefused, // replaceRefusal refused the path
    kNotMade, // the new file could not be made: the folder refused it
    kNotWritten, // it was made but could not be written whole, flushed or renamed
};
struct Replacement {
    FileReplaced outcome = FileReplaced::kDone;
    QString why; // not kDone: the system's error text, or that it is not a regular file
    bool existed = false; // a file was there, and is as it was unless kDone
    QString leftOver; // the new file, when it could not be removed after a failure
    bool done() const { return outcome == FileReplaced::kDone; }
    // For the user after a failure: that the file was not changed (or that none was made), and
    // the name of a new file left behind.
    QString note() const;
    // firstLine, then the reason as a sentence, then note(), one a line.
    QString failureText(const QString& firstLine) const;
};
Replacement replaceFile(const QString& path, const QByteArray& contents);
// What became of a replacement made with qb::osal::FileReplacement itself (a download's), as
// replaceFile reports it.
Replacement replacementOf(const qb::osal::FileReplacement& file);

} // namespace qb::app
