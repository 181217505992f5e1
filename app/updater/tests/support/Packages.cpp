/*
 * Builds signed update archives for tests. A text manifest carrying the SHA-256 of the listed
 * entries is signed, and manifest and signature go into the zip ahead of the content. writePackage
 * joins these steps and writeFirmwarePackage reuses it for a two-file package, while makePackage
 * runs an external tool on a real folder instead.
 */
#include "support/Packages.h"

#include "support/SigningKeys.h"
#include "support/TestFiles.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace qb::test {

QByteArray manifestOf(
    const QString& package, const QStringList& versions, const std::vector<ZipEntry>& entries)
{
    QByteArray text = "package " + package.toUtf8() + '\n';
    for (const QString& version : versions)
        text += "version " + version.toUtf8() + '\n';
    for (const ZipEntry& entry : entries) {
        // Folders are told by the trailing slash of their zip name. A link has none, so it is
        // listed with the hash of its data, the target text.
        if (!entry.name.empty() && entry.name.back() == '/')
            continue;
        // The hash covers the data before compression, so an entry's deflate flag does not change
        // its line.
        text += "sha256 " + QCryptographicHash::hash(entry.data, QCryptographicHash::Sha256).toHex() + ' '
            + QByteArray::fromStdString(entry.name) + '\n';
    }
    return text;
}

std::vector<ZipEntry> signedManifest(const QByteArray& manifest, const QString& privateKey)
{
    // The signature is made over the very bytes stored as package.manifest; reformatting the text
    // between the two uses would make it invalid.
    return { unixFile("package.manifest", manifest, 0644, true),
        unixFile("package.manifest.sig", SigningKeys::signature(manifest, privateKey)) };
}

bool writePackage(const QString& archive, const QString& package, const QStringList& versions,
    const std::vector<ZipEntry>& entries, const QString& privateKey, const std::vector<ZipEntry>& planted)
{
    // Only entries reach manifestOf, which is what leaves planted without a manifest line.
    std::vector<ZipEntry> all = signedManifest(manifestOf(package, versions, entries), privateKey);
    all.insert(all.end(), entries.begin(), entries.end());
    all.insert(all.end(), planted.begin(), planted.end());
    return writeZip(archive, all);
}

bool writeFirmwarePackage(
    const QString& archive, const QString& updater, const QByteArray& firmware, const QString& privateKey)
{
    const QByteArray program = readFile(updater);
    // readFile gives empty bytes for an unreadable file and an empty one alike, so either ends
    // here before an archive is written.
    if (program.isEmpty())
        return false;
    return writePackage(archive, QFileInfo(archive).fileName(), { QStringLiteral("01030000") },
        { unixFile("fwupdate.exe", program, 0755, true), unixFile("qb318-firmware.txt", firmware) },
        privateKey);
}

const std::vector<RefusedFirmware>& refusedFirmware()
{
    static const std::vector<RefusedFirmware> rows = {
        { "VersionOfEightCharacters", "main V1.03.10\n" },
        { "VersionWithAControlCharacter", "main V1.0\x01\n" },
        { "VersionWithDelete", "main V1.0\x7f\n" },
        { "VersionNotAscii", "main V1.0\xe9\n" },
        { "UnknownPart", "core V1.03\n" },
        { "VersionInTwoWords", "main V1 03\n" },
        // A good line first: nothing of the firmware is written unless all of it is taken.
        { "SecondLineRefused", "boot V1.01\nmain V1.03-beta\n" },
    };
    return rows;
}

bool makePackage(
    const QString& archive, const QString& folder, const QString& privateKey, const QStringList& versions)
{
    QStringList arguments = { QStringLiteral("--key"), privateKey };
    for (const QString& version : versions)
        arguments << QStringLiteral("--version") << version;
    arguments << archive << folder;
    // Starts as a failure, so only a reported exit code of 0 counts as success.
    int status = -1;
    const std::string output
        = runProgram(commandLine(toolFromEnvironment("QB318_MKPACKAGE"), arguments), status);
    if (status != 0)
        ADD_FAILURE() << "qb318-mkpackage exited with " << status << ": " << output;
    return status == 0;
}

} // namespace qb::test
