// An unpacked package whose every entry matched the maker's signed manifest, and the private
// copy of it that a launcher starts. The unpacked folder lies where the person downloads to, open
// to other programs: what runs, and every file it reads from its package, is a copy made in the
// user's private folder (PrivateFolder.h), each file read once through one descriptor and hashed
// as it is copied. A file changed after the check is then either refused while it is copied or
// changes nothing that runs.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace qb::updater {

struct PackageEntry {
    enum class Kind { Folder, File, Link };
    QString path; // below the package's folder, "/"-separated, no "/" at either end
    Kind kind = Kind::File;
    QByteArray digest; // SHA-256 of a file's bytes or of a link's target text; empty for a folder

    bool operator==(const PackageEntry&) const = default;
};

struct VerifiedPackage {
    QString folder; // where the package was unpacked, ending in "/"
    QList<PackageEntry> entries; // in the archive's order

    bool isEmpty() const { return entries.isEmpty(); }
    // The entry at an absolute path inside folder; null when the package has none there.
    const PackageEntry* entryAt(const QString& path) const;
};

// Copies every entry of package into a new folder of the private folder: folders made, links
// made with their target text, files copied from one descriptor each while hashed. Returns the
// new folder, ending in "/", when every entry has its digest; else empty, nothing stays, and why
// (optional) names the entry that differed or what failed. [any-thread]
QString stagePackage(const VerifiedPackage& package, QString* why = nullptr);

// Removes a folder made by stagePackage with everything in it, never following a link. [any-thread]
void removeStagedPackage(const QString& folder);

} // namespace qb::updater
