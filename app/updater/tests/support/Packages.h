// Signed update packages made entry by entry, so that tests can make the packages a maker
// would and the ones an attacker would: planted entries, foreign versions, altered data.
#pragma once

#include "support/ZipWriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace qb::test {

// The manifest of a package named package, installing versions, listing every file and link
// of entries (folders are not listed).
QByteArray manifestOf(
    const QString& package, const QStringList& versions, const std::vector<ZipEntry>& entries);

// The manifest and its signature made with privateKey, as the package's two entries.
std::vector<ZipEntry> signedManifest(const QByteArray& manifest, const QString& privateKey);

// A package archive: the signed manifest of entries, then entries, then planted (which the
// manifest does not list).
bool writePackage(const QString& archive, const QString& package, const QStringList& versions,
    const std::vector<ZipEntry>& entries, const QString& privateKey,
    const std::vector<ZipEntry>& planted = {});

// Packs folder into archive with the maker's tool (QB318_MKPACKAGE), signed with privateKey;
// false, with the tool's output printed, when it fails.
bool makePackage(
    const QString& archive, const QString& folder, const QString& privateKey, const QStringList& versions);

} // namespace qb::test
