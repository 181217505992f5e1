// Unpacks one downloaded zip archive into a folder of its own.
//
// Archives come from the network and are not trusted. Nothing is ever written outside the
// target folder: names that are absolute or hold a ".." component are refused, folders and
// files are created relative to the target folder without following links, links are real
// symbolic links whose targets must stay inside the folder, and an entry that would write
// through a link is refused. Read errors and checksum mismatches fail the extraction.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

namespace qb::updater {

class Decompress : public QObject {
    Q_OBJECT
public:
    Decompress() = default;

    // The folder an archive unpacks into, claimed for this extraction alone: the archive's
    // absolute folder, "/" and its file name without the last suffix, or that name followed by
    // 1, 2, 3, ... when taken; ends with "/". Empty when no folder could be created.
    static QString claimTargetFolder(const QString& archivePath);

    // Unpacks archivePath into targetFolder (an existing folder that must not be a link),
    // appending the full path of every unpacked file and link to files. On failure files is
    // emptied and errorText() says why; what was unpacked before the failure stays on disk.
    // Emits progress(done, total) once before the first entry and after each. [any-thread]
    bool extract(const QString& archivePath, const QString& targetFolder, QStringList& files);

    // Asks a running extraction to stop after its current entry; it then fails. [any-thread]
    void cancel() { cancel_.store(true); }
    bool isCancelled() const { return cancel_.load(); }

    QString errorText() const { return error_; }

    static QString corruptedText(const QString& archivePath);
    static QString folderErrorText();

signals:
    void progress(int unzipped, int total);

private:
    std::atomic<bool> cancel_ { false };
    QString error_;
};

} // namespace qb::updater
