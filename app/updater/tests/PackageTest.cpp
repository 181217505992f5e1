// Signed packages: nothing of a package is unpacked unless its signed manifest names the
// package the update list offered and lists exactly its entries, each with its digest.
#include "updater/DecompressThread.h"
#include "updater/PackageManifest.h"

#include "support/Packages.h"
#include "support/SigningKeys.h"
#include "support/TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace qb::test {
namespace {

using updater::Decompress;
using updater::DecompressThread;
using updater::PackageCheck;
using updater::PackageManifest;

// The name serves both as the archive's file name on disk and as the package name in the manifest,
// so a row that changes just the manifest's name (AnotherPackageOfTheMaker) still sits in a file
// called as offered.
const QString kPackage = QStringLiteral("QB318_firmware_V1.03.zip");
// Both versions go into the manifest while the tests offer 01030000 alone: an offer matches when
// the manifest lists it, whatever else it lists.
const QStringList kVersions = { QStringLiteral("01000000"), QStringLiteral("01030000") };

// The order is relied on: rows below alter entry 2 (docs/readme.txt) and entry 3 (current) by
// index or drop the last one, and the successful unpack is compared with the entries in this same
// order. It covers the three kinds of entry: files, a folder and a link. An entry added here also
// needs a place in the expected lists of UnpacksOnlyWhatTheMakerSigned.
std::vector<ZipEntry> content()
{
    return { unixFile("fwupdate.exe", "#!/bin/sh\nexit 1\n", 0755, true), unixFolder("docs/"),
        unixFile("docs/readme.txt", "read me"), unixLink("current", "docs") };
}

// Why a package is refused, as the person is told.
enum class Refusal { None, Unsigned, OtherPackage, Altered };

// One way of building an archive and the outcome expected of it. The writer is a plain function
// pointer, so the lambdas in the table can't capture anything and get the archive path and the
// keys as arguments.
struct PackageRow {
    const char* name;
    // Writes the archive; keys: the test's keys.
    bool (*write)(const QString& archive, const SigningKeys& keys);
    Refusal refusal;
    const char* entry = ""; // the entry an Altered refusal names
};

// Builds the expected message through the same Decompress functions that the application's code
// offers, so a reworded text doesn't break the rows. The archive path is part of each message; the
// entry counts for Altered alone.
QString refusalText(const PackageRow& row, const QString& archive)
{
    switch (row.refusal) {
    case Refusal::Unsigned:
        return Decompress::unsignedText(archive);
    case Refusal::OtherPackage:
        return Decompress::otherPackageText(archive);
    case Refusal::Altered:
        return Decompress::alteredText(archive, QString::fromUtf8(row.entry));
    case Refusal::None:
        break;
    }
    return {};
}

// Also used outside the table by WithoutTrustedKeysNothingUnpacks, where an otherwise acceptable
// package has to fail for want of keys.
bool genuine(const QString& archive, const SigningKeys& keys)
{
    return writePackage(archive, kPackage, kVersions, content(), keys.rsaPrivate());
}

// The genuine package's signed manifest over other entries.
bool alteredAfterSigning(
    const QString& archive, const SigningKeys& keys, const std::vector<ZipEntry>& entries)
{
    // The manifest is made from content() and not from the entries passed in, so its signature
    // holds and the mismatch lies in the entries alone. That gets such a package past the
    // signature and the name to the comparison of entries, hence Altered and not Unsigned.
    std::vector<ZipEntry> all = signedManifest(manifestOf(kPackage, kVersions, content()), keys.rsaPrivate());
    all.insert(all.end(), entries.begin(), entries.end());
    return writeZip(archive, all);
}

// In each row the archive lies at the offered path and the check is the same: the RSA key,
// kPackage and version 01030000. What differs is the writer, and the expected refusal shows which
// check stopped the package.
const PackageRow kRows[] = {
    { "SignedPackageUnpacks", genuine, Refusal::None },
    // A module planted beside the launcher, which Python would import from the launcher's folder.
    { "PlantedModuleBesideTheLauncher",
        [](const QString& a, const SigningKeys& k) {
            // The last argument adds entries that the signed manifest doesn't list. The four
            // listed ones still match, so the refusal comes from the surplus entry, which the
            // message names.
            return writePackage(
                a, kPackage, kVersions, content(), k.rsaPrivate(), { unixFile("socket.py", "import os\n") });
        },
        Refusal::Altered, "socket.py" },
    // An older package of the maker, genuinely signed, served in place of the offered one.
    { "OlderPackageOfAnotherVersion",
        [](const QString& a, const SigningKeys& k) {
            // Name, content and key are all right here; the manifest lists 01020000 where 01030000
            // is offered, and that alone refuses it.
            return writePackage(a, kPackage, { QStringLiteral("01020000") }, content(), k.rsaPrivate());
        },
        Refusal::OtherPackage },
    { "AnotherPackageOfTheMaker",
        [](const QString& a, const SigningKeys& k) {
            // The versions match the offer, which leaves the name inside the manifest as the one
            // difference. The archive's own file name is not enough to pass.
            return writePackage(
                a, QStringLiteral("QB318_tools_V1.1.zip"), kVersions, content(), k.rsaPrivate());
        },
        Refusal::OtherPackage },
    { "EntryAlteredAfterSigning",
        [](const QString& a, const SigningKeys& k) {
            std::vector<ZipEntry> altered = content();
            // The name and kind stay as listed while the data grows from 7 to 25 bytes, so the
            // entry no longer has its digest.
            altered[2].data = "read me, then run ../../x";
            return alteredAfterSigning(a, k, altered);
        },
        Refusal::Altered, "docs/readme.txt" },
    { "LinkRetargetedAfterSigning",
        [](const QString& a, const SigningKeys& k) {
            std::vector<ZipEntry> altered = content();
            // A link's data is its target text, so pointing it elsewhere changes its digest just
            // as editing a file would. The new target is itself a listed entry, which doesn't help
            // it.
            altered[3] = unixLink("current", "docs/readme.txt");
            return alteredAfterSigning(a, k, altered);
        },
        Refusal::Altered, "current" },
    { "ListedEntryMissing",
        [](const QString& a, const SigningKeys& k) {
            std::vector<ZipEntry> fewer = content();
            // Drops the link, the last entry of content(). Every entry left in the archive is
            // genuine, so this can be noticed only by asking which listed names never turned up;
            // the message names the absent one.
            fewer.pop_back();
            return alteredAfterSigning(a, k, fewer);
        },
        Refusal::Altered, "current" },
    { "ListedEntryTwice",
        [](const QString& a, const SigningKeys& k) {
            // The repeated entry has the right name and the right digest both times, so comparing
            // digests would accept it; a name may occur just once.
            return writePackage(a, kPackage, kVersions, content(), k.rsaPrivate(), { content()[2] });
        },
        Refusal::Altered, "docs/readme.txt" },
    { "NoManifest", [](const QString& a, const SigningKeys&) { return writeZip(a, content()); },
        Refusal::Unsigned },
    { "ManifestWithoutSignature",
        [](const QString& a, const SigningKeys&) {
            const std::vector<ZipEntry> entries = content();
            std::vector<ZipEntry> all
                = { unixFile("package.manifest", manifestOf(kPackage, kVersions, entries)) };
            // The manifest comes first, as in the signed packages of alteredAfterSigning, and
            // lists the entries correctly. The absent signature is the one thing wrong.
            all.insert(all.end(), entries.begin(), entries.end());
            return writeZip(a, all);
        },
        Refusal::Unsigned },
    { "SignedWithAnotherKey",
        [](const QString& a, const SigningKeys& k) {
            // A valid signature by the EC key, while the test trusts the RSA public key alone.
            return writePackage(a, kPackage, kVersions, content(), k.ecPrivate());
        },
        Refusal::Unsigned },
    { "SecondManifestAppended",
        [](const QString& a, const SigningKeys& k) {
            // Both manifests are signed with the trusted key, so the signature can't tell them
            // apart. Two manifests leave open which one counts, and the package is refused as
            // Unsigned before any entry is weighed against either.
            return writePackage(a, kPackage, kVersions, content(), k.rsaPrivate(),
                signedManifest(
                    manifestOf(kPackage, kVersions, { unixFile("evil.exe", "x") }), k.rsaPrivate()));
        },
        Refusal::Unsigned },
};

class PackageTest : public ::testing::TestWithParam<PackageRow> {
protected:
    // GoogleTest makes a new fixture object for each row, so the temporary folder is a row's own,
    // while the keys come from testKeys() for all of them.
    const SigningKeys& keys_ = testKeys();
    TempFolder temp_;
};

TEST_P(PackageTest, UnpacksOnlyWhatTheMakerSigned)
{
    const PackageRow& row = GetParam();
    const QString archive = temp_.file(kPackage);
    ASSERT_TRUE(row.write(archive, keys_));
    // The check holds the file of trusted public keys, the offered package name and the offered
    // versions, in that order.
    DecompressThread thread(
        archive, PackageCheck { keys_.rsaPublic(), kPackage, { QStringLiteral("01030000") } });
    thread.start();
    // The results below are read after the thread has ended, as it fills them while it runs. The
    // limit of a minute turns a hang into a failure.
    ASSERT_TRUE(thread.wait(QDeadlineTimer(60000)));
    if (row.refusal == Refusal::None) {
        ASSERT_TRUE(thread.succeeded()) << thread.errorText().toStdString();
        const QString target = thread.targetFolder();
        // listTree gives the names sorted, with a slash after a folder and " -> target" after a
        // link, so this order differs from the archive's. An exact comparison also shows that the
        // manifest itself is not unpacked into the folder.
        EXPECT_EQ(listTree(target),
            (QStringList { QStringLiteral("current -> docs"), QStringLiteral("docs/"),
                QStringLiteral("docs/readme.txt"), QStringLiteral("fwupdate.exe") }));
        // Every entry with what the manifest lists for it, in the archive's order.
        const auto sha = [](const QByteArray& data) {
            return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
        };
        using Kind = updater::PackageEntry::Kind;
        EXPECT_EQ(thread.package().folder, target);
        // A folder is recorded without its trailing slash, with no digest and size 0. The size of
        // a file is its byte count, 17 for the launcher's script, and that of a link the length of
        // its target, 4 for "docs".
        EXPECT_EQ(thread.package().entries,
            (QList<updater::PackageEntry> {
                { QStringLiteral("fwupdate.exe"), Kind::File, sha("#!/bin/sh\nexit 1\n"), 17 },
                { QStringLiteral("docs"), Kind::Folder, {}, 0 },
                { QStringLiteral("docs/readme.txt"), Kind::File, sha("read me"), 7 },
                { QStringLiteral("current"), Kind::Link, sha("docs"), 4 } }));
        return;
    }
    EXPECT_FALSE(thread.succeeded());
    // The person is told why.
    EXPECT_EQ(thread.errorText(), refusalText(row, archive));
    // A refused package must also hand nothing on: a caller that looked at the files or the
    // entries without asking succeeded() first would find both empty.
    EXPECT_TRUE(thread.files().isEmpty());
    EXPECT_TRUE(thread.package().isEmpty());
    // Nothing the maker did not sign is on the disk: what stays of the extraction is genuine.
    const QString target = thread.targetFolder();
    // The folder may be absent, when the refusal came before unpacking began, or hold entries
    // unpacked before the altered one was met. Both are accepted, provided that what is left is
    // genuine.
    const QStringList left = QFileInfo::exists(target) ? listTree(target) : QStringList();
    const std::vector<ZipEntry> entries = content();
    for (const QString& entry : left) {
        // A folder has no bytes to compare, and this one is among the signed entries.
        if (entry == u"docs/")
            continue;
        const auto genuine = std::find_if(entries.begin(), entries.end(),
            [&](const ZipEntry& e) { return QString::fromStdString(e.name) == entry; });
        // Files only: a link would show as "name -> target".
        ASSERT_TRUE(genuine != entries.end()) << entry.toStdString();
        // The target folder's path ends with a separator, so the name is simply appended. Matching
        // by name isn't enough: the altered readme.txt has a genuine name and is caught here by
        // its bytes.
        EXPECT_EQ(readFile(target + entry), genuine->data) << entry.toStdString();
    }
}

// Row names become part of the test names, so they must be unique and consist of letters, digits
// and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Packages, PackageTest, ::testing::ValuesIn(kRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PackageCheckTest, WithoutTrustedKeysNothingUnpacks)
{
    TempFolder temp;
    const QString archive = temp.file(kPackage);
    ASSERT_TRUE(genuine(archive, testKeys()));
    // No key file configured, and one configured that doesn't exist. The package itself is
    // genuine, so the refusal can come from the keys alone, and it must happen before the target
    // folder is made.
    for (const QString& keys : { QString(), temp.file(QStringLiteral("missing.pem")) }) {
        DecompressThread thread(archive, PackageCheck { keys, kPackage, { QStringLiteral("01030000") } });
        thread.start();
        ASSERT_TRUE(thread.wait(QDeadlineTimer(60000)));
        EXPECT_FALSE(thread.succeeded());
        EXPECT_EQ(thread.errorText(), Decompress::unsignedText(archive));
        EXPECT_FALSE(QFileInfo::exists(thread.targetFolder()));
    }
}

TEST(PackageCheckTest, PackagesOfTheMakersToolUnpack)
{
    TempFolder temp;
    const QString folder = temp.file(QStringLiteral("content"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/docs")));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/setup.exe"), "#!/bin/sh\nexit 0\n", true));
    // randomBytes has to give the same bytes for the same arguments, as the check at the end calls
    // it again instead of keeping a copy.
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/docs/guide.txt"), randomBytes(100000, 5)));
    ASSERT_TRUE(QFile::link(QStringLiteral("docs/guide.txt"), folder + QStringLiteral("/guide")));
    const QString archive = temp.file(QStringLiteral("QB318_tools_V1.1.zip"));
    ASSERT_TRUE(makePackage(archive, folder, testKeys().ecPrivate(), { QStringLiteral("01010000") }));
    // The manifest has the version as 01010000 and the offer as 1010000. They match because
    // versions compare as hexadecimal numbers, not as texts.
    DecompressThread thread(archive,
        PackageCheck {
            testKeys().ecPublic(), QStringLiteral("QB318_tools_V1.1.zip"), { QStringLiteral("1010000") } });
    thread.start();
    ASSERT_TRUE(thread.wait(QDeadlineTimer(60000)));
    ASSERT_TRUE(thread.succeeded()) << thread.errorText().toStdString();
    EXPECT_EQ(readFile(thread.targetFolder() + QStringLiteral("docs/guide.txt")), randomBytes(100000, 5));
    // The three are setup.exe, docs/guide.txt and the link guide; the docs folder gets no entry of
    // its own from the tool and is created for the file in it.
    EXPECT_EQ(thread.package().entries.size(), 3);
}

// The maker's tool packing folder into archive: its exit code (-1 when it did not end) and output.
std::pair<int, QString> packWithTheMakersTool(const QString& archive, const QString& folder)
{
    QProcess tool;
    // Error messages arrive in the same output as the rest, so callers can look for a refusal's
    // text without knowing which stream it went to.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(toolFromEnvironment("QB318_MKPACKAGE"),
        { QStringLiteral("--key"), testKeys().ecPrivate(), QStringLiteral("--version"),
            QStringLiteral("01010000"), archive, folder });
    // Also false when the tool couldn't be started. The empty output then fails the callers'
    // checks of the text, even where -1 would pass as a nonzero status.
    if (!tool.waitForFinished(60000))
        return { -1, QString() };
    return { tool.exitCode(), QString::fromUtf8(tool.readAll()) };
}

TEST(PackageCheckTest, MakersToolRefusesAFileTheApplicationCannotUnpack)
{
    TempFolder temp;
    const QString folder = temp.file(QStringLiteral("content"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/setup.exe"), "#!/bin/sh\nexit 0\n", true));
    // 2 GiB without a block on the disk: refused by its size before a byte of it is read.
    QFile big(folder + QStringLiteral("/big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 1 << 31 is 2147483648, one byte above the largest size accepted. The shift is done in 64
    // bits because that value doesn't fit a 32-bit int.
    ASSERT_TRUE(big.resize(qint64(1) << 31));
    big.close();
    const QString archive = temp.file(QStringLiteral("QB318_tools_V1.1.zip"));
    const auto [status, output] = packWithTheMakersTool(archive, folder);
    EXPECT_NE(status, 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral(
        "big.bin is 2147483648 bytes; the application unpacks no file of more than 2147483647 bytes")))
        << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(archive));
}

// A firmware the device would refuse is not packed: the tool names the file and the line's
// fault, and makes no package.
class MakersToolFirmwareTest : public ::testing::TestWithParam<RefusedFirmware> { };

TEST_P(MakersToolFirmwareTest, RefusesAFirmwareTheDeviceWouldRefuse)
{
    TempFolder temp;
    const QString folder = temp.file(QStringLiteral("content"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/fwupdate.exe"), "#!/bin/sh\nexit 1\n", true));
    // The firmware text is the part that varies from row to row.
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/qb318-firmware.txt"), GetParam().text));
    const QString archive = temp.file(kPackage);
    const auto [status, output] = packWithTheMakersTool(archive, folder);
    EXPECT_EQ(status, 1) << output.toStdString();
    // The start and the end of the output are checked, and the fault between them is left open. As
    // both streams are merged, any other line printed before the refusal would fail this.
    EXPECT_TRUE(output.startsWith(
        QStringLiteral("qb318-mkpackage: ") + folder + QStringLiteral("/qb318-firmware.txt: ")))
        << output.toStdString();
    EXPECT_TRUE(output.trimmed().endsWith(QStringLiteral("; the device would refuse it")))
        << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(archive));
}

INSTANTIATE_TEST_SUITE_P(Firmware, MakersToolFirmwareTest, ::testing::ValuesIn(refusedFirmware()),
    [](const auto& info) { return std::string(info.param.name); });

// In the text, %D stands for a well-formed digest and %X for one of the right length that isn't
// hexadecimal; the loop puts them in before parsing.
struct ManifestRow {
    const char* name;
    const char* text;
    bool valid;
};

TEST(PackageManifestTest, ReadsOnlyWellFormedManifests)
{
    // 64 hexadecimal digits, the length of a SHA-256 digest written out; parsed, they become 32
    // bytes.
    const QByteArray digest(64, 'a');
    const ManifestRow rows[] = {
        { "complete",
            "package p.zip\nversion 01030000\nversion 01000000\nsha256 %D a.exe\nsha256 %D docs/b c\n",
            true },
        { "crlf_and_blank_lines", "package p.zip\r\n\r\nversion 1\r\nsha256 %D a.exe\r\n", true },
        { "no_entries", "package p.zip\nversion 1\n", true },
        { "no_package", "version 1\nsha256 %D a.exe\n", false },
        { "two_packages", "package p.zip\npackage q.zip\nversion 1\n", false },
        { "no_version", "package p.zip\nsha256 %D a.exe\n", false },
        { "short_digest", "package p.zip\nversion 1\nsha256 abcd a.exe\n", false },
        { "digest_not_hex", "package p.zip\nversion 1\nsha256 %X a.exe\n", false },
        { "no_name", "package p.zip\nversion 1\nsha256 %D\n", false },
        { "entry_twice", "package p.zip\nversion 1\nsha256 %D a.exe\nsha256 %D a.exe\n", false },
        { "lists_itself", "package p.zip\nversion 1\nsha256 %D package.manifest\n", false },
        { "unknown_line", "package p.zip\nversion 1\nrun a.exe\n", false },
        { "carriage_return_inside", "package p.zip\nversion 1\nsha256 %D a\rb\n", false },
    };
    for (const ManifestRow& row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray text(row.text);
        text.replace("%D", digest);
        // 'g' is the first letter past the hexadecimal digits. With 64 of them the length is
        // right, so the digits themselves must cause the refusal, unlike in short_digest.
        text.replace("%X", QByteArray(64, 'g'));
        QString why;
        const std::optional<PackageManifest> manifest = PackageManifest::parse(text, &why);
        EXPECT_EQ(manifest.has_value(), row.valid) << why.toStdString();
        // A reason is given exactly when parsing fails. The string is new for each row, so no
        // reason carries over from the one before.
        EXPECT_EQ(why.isEmpty(), row.valid);
    }
    const auto manifest = PackageManifest::parse(
        "package p.zip\nversion 01030000\nversion 01000000\nsha256 " + digest + " docs/b c\n");
    ASSERT_TRUE(manifest);
    // The name runs to the end of the line, spaces included, and the digest is stored as bytes and
    // not as its hexadecimal text.
    EXPECT_EQ(manifest->digests.at("docs/b c"), QByteArray::fromHex(digest));
    // The offered versions must all be in it; hexadecimal texts compare as numbers.
    EXPECT_TRUE(manifest->describes(QStringLiteral("p.zip"), { QStringLiteral("1030000") }));
    EXPECT_TRUE(manifest->describes(
        QStringLiteral("p.zip"), { QStringLiteral("01000000"), QStringLiteral("01030000") }));
    EXPECT_FALSE(manifest->describes(
        QStringLiteral("p.zip"), { QStringLiteral("01030000"), QStringLiteral("01040000") }));
    // Package names compare with case.
    EXPECT_FALSE(manifest->describes(QStringLiteral("P.zip"), { QStringLiteral("01030000") }));
    // An offer without versions matches nothing, although "all of them are listed" would hold for
    // an empty list.
    EXPECT_FALSE(manifest->describes(QStringLiteral("p.zip"), {}));
}

} // namespace
} // namespace qb::test
