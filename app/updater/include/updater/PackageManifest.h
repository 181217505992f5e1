// The manifest an update package carries beside its content: which package it is, the versions
// it installs and the SHA-256 digest of every entry. Its detached signature (SignatureCheck.h)
// is checked before anything of the package is unpacked, and every entry is checked against
// its digest as it is unpacked, so nothing the maker did not sign reaches the disk, and an
// older or another package of the maker cannot pass for the one the update list offers.
//
// Text, one item per line ("\n"; a "\r" before it is dropped), names as the archive stores them:
//   package NAME           the file name the package is published under, once
//   version HEX            a packed version (as the update list writes it) the package installs
//   sha256 DIGEST NAME     an entry: 64 hexadecimal digits, one blank, its name
// Blank lines may appear; anything else refuses the whole manifest.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <string>

namespace qb::updater {

// The two entries at the top of every package archive that carry the manifest and its
// signature; they are read, not unpacked.
inline constexpr char kManifestEntry[] = "package.manifest";
inline constexpr char kManifestSignatureEntry[] = "package.manifest.sig";
inline constexpr qsizetype kMaxManifestSize = 4 * 1024 * 1024;

struct PackageManifest {
    QString package;
    QStringList versions;
    std::map<std::string, QByteArray> digests; // entry name (bytes) -> 32-byte digest

    // Null for a manifest that breaks any rule above (also: no package line or two, no
    // version, an entry listed twice or named like the manifest's own entries). why
    // (optional) gets a short reason.
    static std::optional<PackageManifest> parse(const QByteArray& bytes, QString* why = nullptr);

    // Whether this is the package the update list offered: published as packageName and
    // installing every one of the offered versions (texts that read as hexadecimal compare as
    // numbers, others as they are written).
    bool describes(const QString& packageName, const QStringList& offeredVersions) const;
};

// What an unpacking must check a package against.
struct PackageCheck {
    QString keysPath; // the trusted keys (SignatureCheck.h)
    QString packageName; // the last component of the address it was downloaded from
    QStringList versions; // the versions the update list offered it with
};

} // namespace qb::updater
