// An unpacked package whose every entry matched the maker's signed manifest, and the private
// copy of it that a launcher starts. The unpacked folder lies where the person downloads to, open
// to other programs: what runs, and every file it reads from its package, is a copy made in the
// user's private folder (PrivateFolder.h), each file read once through one descriptor and hashed
// as it is copied, never beyond the size it was unpacked with. A file changed after the check is
// then either refused while it is copied (one that grew at once, before it is read) or changes
// nothing that runs.
//
// Beside each copy lies its log, launch-XXXXXX.log beside launch-XXXXXX/: made first and locked
// by the process that makes the copy, it becomes the standard output and error of the program
// started from the copy. The copy is in use while anyone holds that lock: the application while
// it copies and watches, and the program with everything that inherited its output, also after
// the application is gone. A copy whose log no one holds any more is removed by whoever comes
// next (removeStagedPackage, removeUnusedStagedPackages); one without a log is never touched.
// While the application watches the program, the log is kept within kStagedOutputBound; once
// the application has ended, nothing bounds it until the program ends.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

namespace qb::updater {

struct PackageEntry {
    enum class Kind { Folder, File, Link };
    QString path; // below the package's folder, "/"-separated, no "/" at either end
    Kind kind = Kind::File;
    QByteArray digest; // SHA-256 of a file's bytes or of a link's target text; empty for a folder
    qint64 size = 0; // bytes of a file or of a link's target text as unpacked; 0 for a folder

    bool operator==(const PackageEntry&) const = default;
};

struct VerifiedPackage {
    QString folder; // where the package was unpacked, ending in "/"
    QList<PackageEntry> entries; // in the archive's order

    bool isEmpty() const { return entries.isEmpty(); }
    // The entry at an absolute path inside folder; null when the package has none there.
    const PackageEntry* entryAt(const QString& path) const;
};

// What a running copy of a package reports, and whether it is to stop.
struct StageMonitor {
    // The bytes of the package's files copied so far and those of all its files (the sizes it
    // was unpacked with), after each piece. Called on the copying thread; may be empty.
    std::function<void(qint64 done, qint64 total)> progress;
    // Set: the copy stops within the piece it copies. Null: it never stops.
    const std::atomic<bool>* cancel = nullptr;
};

// Copies every entry of package into a new folder of the private folder: folders made, links
// made with their target text, files copied from one descriptor each while hashed, each read
// only when it still has its unpacked size and never beyond it. Returns the new folder, ending
// in "/", when every entry has its digest, held by this process until removeStagedPackage; else
// empty, nothing stays, and why (optional) names the entry that differed or what failed (empty
// after a cancel). [any-thread]
QString stagePackage(
    const VerifiedPackage& package, QString* why = nullptr, const StageMonitor& monitor = {});

// A new descriptor of the log of folder, a copy this process holds, open for appending
// (close-on-exec, above 2, owned by the caller): the standard output and error for the program
// started from the copy, which then holds the copy while it or anything that inherited the
// descriptor runs. -1 when this process holds no such copy. [any-thread]
int openStagedOutput(const QString& folder);

// The most a copy's log keeps while this process holds the copy and watches the program
// started from it (RunningUpdaters): past that it is cut back to nothing. Bytes.
constexpr qint64 kStagedOutputBound = 1 << 20;

// Cuts the log of folder, a copy this process holds, back to nothing when it holds more than
// kStagedOutputBound bytes. The program writes on at its new end (it appends). true when it
// was cut. [any-thread]
bool boundStagedOutput(const QString& folder);

// The path of the log beside folder, a copy made by stagePackage. [any-thread]
QString stagedOutputPath(const QString& folder);

// This process is done with a copy made by stagePackage: its hold goes, and the copy with its
// log too (everything in it, never following a link) unless a program started from it still
// holds its output; removeUnusedStagedPackages removes it once that has ended. A link or
// anything else put in the copy's place is never a copy: it stays, with the log. [any-thread]
void removeStagedPackage(const QString& folder);

// Removes every copy of the private folder that no process holds: those of programs that have
// ended, also when the process that started them was gone before them. A copy still being made
// or run from, by this process or any other, stays, and so does a link named like a copy, with
// what it leads to. The application does it at its start. [any-thread]
void removeUnusedStagedPackages();

} // namespace qb::updater
