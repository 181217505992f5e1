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

// A firmware package as the maker signs one with privateKey, named for archive's file name and
// installing 01030000, packed entry by entry so that it may carry a firmware the maker's tool
// refuses: the firmware updater (the file at updater) as fwupdate.exe and firmware as
// qb318-firmware.txt.
bool writeFirmwarePackage(
    const QString& archive, const QString& updater, const QByteArray& firmware, const QString& privateKey);

// Firmware files (qb318-firmware.txt) with a line the simulated device refuses, one row for each
// of its rules: the maker's tool does not pack them, and the updater refuses them before the
// device leaves the bus.
struct RefusedFirmware {
    const char* name;
    QByteArray text;
};
const std::vector<RefusedFirmware>& refusedFirmware();

// Packs folder into archive with the maker's tool (QB318_MKPACKAGE), signed with privateKey;
// false, with the tool's output printed, when it fails.
bool makePackage(
    const QString& archive, const QString& folder, const QString& privateKey, const QStringList& versions);

} // namespace qb::test
