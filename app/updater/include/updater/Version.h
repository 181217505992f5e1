// Packed version numbers and the installed versions that an update check compares against.
//
// A packed version is an unsigned 32-bit value: bits 31-24 hold the first dotted component of a
// version text, bits 23-16 the second, bits 15-8 the third; bits 7-0 are always 0. Firmware
// versions use two components (1.02 is 0x01020000), software versions three (1.0.1 is
// 0x01000100). Versions compare as plain unsigned numbers.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace qb::updater {

// The five installed versions, in this order.
enum InstalledSlot : int {
    kBootFirmware = 0,
    kMainFirmware = 1,
    kSubFirmware = 2,
    kUsbDriver = 3,
    kApplications = 4,
};
using InstalledVersions = std::array<std::uint32_t, 5>;

// Packs the first `components` (2 or 3) dotted components of text. Each component is the text
// up to the next "." cut before its first letter and read as a decimal number (0 when that
// fails). When no "." is left, the last component repeats: "1" packs as 1.1.1. Components
// above 255 or below 0 spill into their neighbours; real version texts have none.
std::uint32_t packVersion(const QString& text, int components);

// Packs a firmware text as the device reports it ("Main,V1.02"): the text behind the "V" of the
// first match of "V[0-9].[0-9]", two components; a text without a match is packed whole.
std::uint32_t packFirmwareText(const QString& text);

// Registry values the installers write (machine hive), read as version texts; "" when missing.
QString installedDriverVersionText();
QString installedApplicationsVersionText();

// The installers' side: writes the two values above and, beside each, the value "prefix": the
// folder of the install that recorded it (a record already as given is not written again).
// False, with the reason in *problem, when the machine hive cannot be written: it needs root
// unless QB318_REGISTRY_DIR moves the store.
bool recordInstalledVersions(
    const QString& driver, const QString& applications, const QString& prefix, QString* problem);
// Removes both values with their prefix and the keys they leave empty, as an uninstall does, each
// only while it names the install in `prefix`: the record of another install (the last one that
// recorded) stays, and *keptFor (when given) receives that install's folder, once, or "" for a
// record that names none. A missing value is no failure.
bool forgetInstalledVersions(const QString& prefix, QStringList* keptFor, QString* problem);

// What the update button hands to the update check: slots 0-2 from the firmware texts in list
// order (at most three), slot 3 the USB driver and slot 4 the applications package from the
// registry; anything missing is 0.
InstalledVersions collectInstalledVersions(const QStringList& firmwareTexts);

} // namespace qb::updater
