// Unpacks one downloaded zip archive into a folder of its own.
//
// Archives come from the network and are not trusted. Nothing is ever written outside the
// target folder: names that are absolute or hold a ".." component are refused, folders and
// files are created relative to the target folder without following links, links are real
// symbolic links whose targets must stay inside the folder, and an entry that would write
// through a link is refused. Before the first entry is written the whole archive is looked
// over: only stored and deflated entries without encryption, within the limits on entries,
// unpacked size and ratio, and no two entries sharing their data. Read errors and checksum
// mismatches fail the extraction. An archive or entry above its size bound is refused with
// its size and the bound. With a package check, the archive must also carry a signed
// manifest that describes it and lists every entry with its digest (PackageManifest.h); a
// refused package's error text says why: unsigned, another package or version, or an entry
// that differs from the signed one.
//
// Names are UTF-8 when the archive says so or when they are valid UTF-8; any other name is in
// the Japanese code page of the systems the packages are made on, and is decoded once: the
// unpacked file carries the decoded name, and the list names that same file.
#pragma once

#include "updater/PackageManifest.h"
#include "updater/VerifiedPackage.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

namespace qb::updater {

struct ExtractLimits {
    qint64 maxEntries = 100000;
    qint64 maxTotalBytes = qint64(8) << 30; // unpacked bytes of all entries together
    // Unpacked bytes per byte of the archive. Deflate itself stays below about 1032; more
    // means entries share their compressed data.
    qint64 maxRatio = 1100;
    // Unpacked bytes of one entry, and bytes of the archive file. Beyond these packing tools
    // put sizes and offsets into zip64 fields, which the system's zip library does not read:
    // it takes their marks (4 GiB - 1) for the values.
    qint64 maxEntryBytes = (qint64(1) << 31) - 1;
    qint64 maxArchiveBytes = (qint64(1) << 31) - 1;
};

class Decompress : public QObject {
    Q_OBJECT
public:
    Decompress() = default;

    // The folder an archive unpacks into, claimed for this extraction alone: the archive's
    // absolute folder, "/" and its file name without the last suffix, or that name followed by
    // 1, 2, 3, ... when taken; ends with "/". Empty when no folder could be created.
    static QString claimTargetFolder(const QString& archivePath);

    void setLimits(const ExtractLimits& limits) { limits_ = limits; }
    // From now on only a package that passes check is unpacked.
    void setPackageCheck(const PackageCheck& check) { check_ = check; }

    // Unpacks archivePath into targetFolder (an existing folder that must not be a link),
    // appending the full path of every unpacked file and link to files. On failure files is
    // emptied and errorText() says why; what was unpacked before the failure stays on disk,
    // except the entry a cancel interrupted. Emits progress(0, total) once the archive's entry
    // count is read (an archive without entries: progress(0, 0), then it fails), then
    // progress(done, total) after each entry. [any-thread]
    bool extract(const QString& archivePath, const QString& targetFolder, QStringList& files);

    // After a successful extraction with a package check: every unpacked entry with the digest
    // the signed manifest lists for it. Empty otherwise.
    VerifiedPackage package() const { return package_; }

    // Asks a running extraction to stop, within the entry it is writing; it then fails. [any-thread]
    void cancel() { cancel_.store(true); }
    bool isCancelled() const { return cancel_.load(); }

    QString errorText() const { return error_; }

    static QString corruptedText(const QString& archivePath);
    static QString folderErrorText();
    // Why a package was refused.
    static QString unsignedText(const QString& archivePath);
    static QString otherPackageText(const QString& archivePath);
    static QString alteredText(const QString& archivePath, const QString& entry);
    // Why an archive or one of its entries is too large to unpack: its size and the bound, in bytes.
    static QString archiveTooLargeText(const QString& archivePath, qint64 size, qint64 bound);
    static QString entryTooLargeText(
        const QString& archivePath, const QString& entry, quint64 size, qint64 bound);

Q_SIGNALS:
    void progress(int unzipped, int total);

private:
    std::atomic<bool> cancel_ { false };
    QString error_;
    ExtractLimits limits_;
    std::optional<PackageCheck> check_;
    VerifiedPackage package_;
};

} // namespace qb::updater
