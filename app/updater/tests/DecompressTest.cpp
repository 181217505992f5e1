/*
 * Exercises the unpacking of zip archives into a new folder beside the archive, both the accepted
 * and the refused ones. Archives come from the external zip tool, from Python's zipfile, from the
 * ZipWriter helpers, or are raw bytes; each test keeps its own in a TempFolder. Most tests run a
 * DecompressThread to its end, then read its results and compare the disk with listTree and
 * readFile. A few drive Decompress directly on the test's thread, where a target folder has to be
 * claimed before extract is called. Refusals, size bounds and unreadable archives are tables of
 * cases, one parameterised test per table.
 */
#include "updater/Decompress.h"
#include "updater/DecompressThread.h"

#include "support/TestFiles.h"
#include "support/ZipWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::test {
namespace {

using updater::Decompress;
using updater::DecompressThread;

// What one finished extraction left behind. unpack fills the fields by position, so their order
// has to match its return statement.
struct Outcome {
    bool ok = false;
    QString target;
    QStringList files;
    QString error;
};

// Unpacks an archive the way the unpacking action does: claim the folder, extract, and remove
// the folder when a failed extraction left it empty.
Outcome unpack(const QString& archive)
{
    DecompressThread thread(archive);
    thread.start();
    // EXPECT, since an ASSERT_ macro returns without a value and cannot stand in a function that
    // returns an Outcome. The results are read after the wait, when the thread has ended.
    EXPECT_TRUE(thread.wait(QDeadlineTimer(60000)));
    return { thread.succeeded(), thread.targetFolder(), thread.files(), thread.errorText() };
}

// A source tree with every kind of entry packing tools make.
void makeSourceTree(const QString& root)
{
    // A failed ASSERT_ leaves this helper alone; the test that called it goes on.
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("docs/deep/nested")));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("empty folder")));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/setup.exe"), "#!/bin/sh\necho setup\n", true));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/docs/readme.txt"), "read me\n"));
    // Random bytes hardly compress, while the 50000 equal bytes of text.txt compress to very
    // little, so a deflating tool meets both extremes.
    ASSERT_TRUE(writeFile(root + QStringLiteral("/docs/deep/nested/data.bin"), randomBytes(200000, 7)));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/docs/deep/text.txt"), QByteArray(50000, 'a')));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/empty.txt"), QByteArray()));
    // A link's text is relative to the folder the link stands in. "../readme.txt" in docs/deep
    // means docs/readme.txt: it climbs, yet stays inside the tree, so the extractor has to accept
    // it, unlike the escaping links further down.
    ASSERT_TRUE(QFile::link(QStringLiteral("docs/deep"), root + QStringLiteral("/current")));
    ASSERT_TRUE(QFile::link(QStringLiteral("readme.txt"), root + QStringLiteral("/docs/readme-link")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../readme.txt"), root + QStringLiteral("/docs/deep/up-link")));
}

// Same entries, same links, same bytes; every unpacked file is executable.
void expectSameTree(const QString& source, const QString& unpacked)
{
    // The listing shows a link as "name -> text" and a folder with a trailing slash, so comparing
    // the two lists already covers link texts and empty folders. The loop is left with the content
    // of plain files.
    const QStringList entries = listTree(source);
    EXPECT_EQ(listTree(unpacked), entries);
    for (const QString& entry : entries) {
        if (entry.contains(QStringLiteral(" -> ")) || entry.endsWith(u'/'))
            continue;
        // The unpacked path may end in a slash already, as a target folder does; a doubled slash
        // counts as one on Unix.
        EXPECT_EQ(readFile(unpacked + u'/' + entry), readFile(source + u'/' + entry)) << entry.toStdString();
        EXPECT_TRUE(QFileInfo(unpacked + u'/' + entry).isExecutable()) << entry.toStdString();
    }
}

// Cuts the target folder off each listed path and sorts the rest, so the order of entries in the
// archive does not matter. With the target "/t/package/", "/t/package/docs/readme.txt" becomes
// "docs/readme.txt"; no slash is left in front because the target ends in one.
QStringList relativeFiles(const Outcome& outcome)
{
    QStringList files;
    for (const QString& f : outcome.files) {
        EXPECT_TRUE(f.startsWith(outcome.target)) << f.toStdString();
        files << f.mid(outcome.target.size());
    }
    files.sort();
    return files;
}

// What the extractor should list for makeSourceTree: links count as files, folders do not, so
// "empty folder" is absent. Keep it in sort order, as it is compared with a sorted list:
// "readme-link" stands before "readme.txt" because "-" (0x2D) is below "." (0x2E). A new file in
// the tree needs an entry here too.
const QStringList kSourceFiles = { QStringLiteral("current"), QStringLiteral("docs/deep/nested/data.bin"),
    QStringLiteral("docs/deep/text.txt"), QStringLiteral("docs/deep/up-link"),
    QStringLiteral("docs/readme-link"), QStringLiteral("docs/readme.txt"), QStringLiteral("empty.txt"),
    QStringLiteral("setup.exe") };

// The parameter is the compression switch of the zip tool, "-0" or "-9". The Python script gets
// the same text and picks the matching zipfile method.
class PackedArchiveTest : public ::testing::TestWithParam<const char*> { };

// The tool packs ".", so the names in the archive are relative to the source folder and the
// unpacked tree can be compared with it directly.
TEST_P(PackedArchiveTest, InfoZipArchiveUnpacksExactly)
{
    TempFolder temp;
    const QString source = temp.file(QStringLiteral("source"));
    makeSourceTree(source);
    const QString archive = temp.file(QStringLiteral("package.zip"));
    // -y keeps links as links; stored (-0) marks every 0644 file with bit 18 of its attributes.
    int status = -1;
    const std::string output
        = runProgram(commandLine(toolFromEnvironment("QB318_ZIP"),
                         { QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-y"),
                             QString::fromLatin1(GetParam()), archive, QStringLiteral(".") }),
            status, source.toStdString());
    ASSERT_EQ(status, 0) << output;
    const Outcome outcome = unpack(archive);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    // The folder takes the archive's name without ".zip", stands beside the archive and is given
    // with a trailing slash.
    EXPECT_EQ(outcome.target, temp.file(QStringLiteral("package/")));
    expectSameTree(source, outcome.target);
    EXPECT_EQ(relativeFiles(outcome), kSourceFiles);
}

// os.walk lists a link to a folder among the folders and does not descend into it, so "current" is
// tested with islink and written once, as a link. System 3 marks the entry as made on Unix, which
// gives the upper 16 attribute bits their meaning as a file mode.
TEST_P(PackedArchiveTest, PythonZipfileArchiveUnpacksExactly)
{
    TempFolder temp;
    const QString source = temp.file(QStringLiteral("source"));
    makeSourceTree(source);
    const QString archive = temp.file(QStringLiteral("package.zip"));
    // Python's zipfile writes links only by hand: the link text as data, S_IFLNK in the mode.
    const char* script = R"PY(
import os, stat, sys, zipfile
src, dst, method = sys.argv[1], sys.argv[2], sys.argv[3]
compression = zipfile.ZIP_DEFLATED if method == "-9" else zipfile.ZIP_STORED
with zipfile.ZipFile(dst, "w", compression) as z:
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(dirs + files):
            path = os.path.join(folder, name)
            arc = os.path.relpath(path, src)
            if os.path.islink(path):
                info = zipfile.ZipInfo(arc)
                info.create_system = 3
                info.external_attr = (stat.S_IFLNK | 0o777) << 16
                z.writestr(info, os.readlink(path))
            else:
                z.write(path, arc)
)PY";
    int status = -1;
    // With -c, Python puts the arguments after the script into sys.argv from index 1: source,
    // archive, switch.
    const std::string output = runProgram(commandLine(toolFromEnvironment("QB318_PYTHON"),
                                              { QStringLiteral("-c"), QString::fromLatin1(script), source,
                                                  archive, QString::fromLatin1(GetParam()) }),
        status);
    ASSERT_EQ(status, 0) << output;
    const Outcome outcome = unpack(archive);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    expectSameTree(source, outcome.target);
    EXPECT_EQ(relativeFiles(outcome), kSourceFiles);
}

// Test names may hold only letters and digits, so the switch cannot be the name itself; its second
// character selects one.
INSTANTIATE_TEST_SUITE_P(Compression, PackedArchiveTest, ::testing::Values("-0", "-9"),
    [](const auto& info) { return std::string(info.param[1] == '0' ? "Stored" : "Deflated"); });

// Archives that must be refused, each with nothing written outside the target folder.
struct CraftedCase {
    const char* name;
    // Receives the path of a folder that has to stay empty, so that a case can aim an absolute
    // name or link at it. It is a plain function pointer, so the lambdas in the table cannot
    // capture anything.
    std::vector<ZipEntry> (*entries)(const QString& outside);
    // Which kind of data gets one bit flipped after writing. The two kinds differ in how far into
    // the first entry's data the flip lands.
    enum { kNone, kFlipStored, kFlipDeflated } damage = kNone;
    // Left out, the case runs with the extractor's default limits.
    updater::ExtractLimits limits = {};
    // When this is set, entries is not called, which is why the case that uses it can give an
    // empty list there.
    bool (*write)(const QString& archive) = nullptr; // in place of writeZip(entries)
};

// Sets the first three limits by position; the remaining ones, such as the bounds on entry and
// archive size, keep their defaults.
updater::ExtractLimits limited(qint64 entries, qint64 bytes, qint64 ratio)
{
    return { entries, bytes, ratio };
}

// The target is downloads/pkg/, so a name that climbs one level lands in downloads, not in the
// "outside" folder of the test: "../outside/x.txt" would make downloads/outside/x.txt. The test
// therefore checks two places, the content of downloads for climbing names and the outside folder
// for absolute ones.
const CraftedCase kCraftedCases[] = {
    { "ParentFolderName", [](const QString&) { return std::vector { unixFile("../outside/x.txt", "x") }; } },
    { "ParentFolderInside",
        [](const QString&) { return std::vector { unixFile("a/../../outside/x.txt", "x") }; } },
    { "BackslashParentName",
        [](const QString&) { return std::vector { windowsFile("..\\outside\\x.txt", "x") }; } },
    { "AbsoluteName",
        [](const QString& outside) {
            return std::vector { unixFile(QFile::encodeName(outside).toStdString() + "/abs.txt", "x") };
        } },
    { "LinkEscapingFolder",
        [](const QString&) {
            // The link stands in downloads/pkg/pkg/, so its two ".." lead to downloads. The file
            // after it has a harmless name and would escape only by following the link.
            return std::vector { unixFolder("pkg/"), unixLink("pkg/out", "../../outside"),
                unixFile("pkg/out/x.txt", "x") };
        } },
    { "AbsoluteLink",
        [](const QString& outside) {
            return std::vector { unixLink("out", QFile::encodeName(outside).toStdString()) };
        } },
    { "LinksComposedToEscape",
        // d/b points at the target folder itself; a/.. from there would be its parent.
        [](const QString&) {
            // Read as text, "d/b/.." is just "d", which lies inside. Followed on the disk, d/b is
            // the target folder and its ".." is downloads, so a/outside/x.txt would land in
            // downloads/outside. A check of link texts without resolving earlier links would miss
            // it.
            return std::vector { unixFolder("d/"), unixLink("d/b", ".."), unixLink("a", "d/b/.."),
                unixFile("a/outside/x.txt", "x") };
        } },
    { "FileWrittenThroughLink",
        [](const QString&) {
            // Link and destination both lie inside the target folder: writing through a link is
            // refused as such, not only when it leads out.
            return std::vector { unixFolder("docs/"), unixLink("l", "docs"), unixFile("l/x.txt", "x") };
        } },
    { "FileReplacingLink",
        [](const QString&) {
            // Opening docs/r for writing would follow the link and overwrite docs/readme.txt,
            // although the names of the entries differ.
            return std::vector { unixFile("docs/readme.txt", "r"), unixLink("docs/r", "readme.txt"),
                unixFile("docs/r", "through the link") };
        } },
    { "NameOf600Bytes", [](const QString&) { return std::vector { unixFile(std::string(600, 'n'), "x") }; } },
    { "FlippedStoredByte",
        [](const QString&) { return std::vector { unixFile("data.bin", randomBytes(4000, 3)) }; },
        CraftedCase::kFlipStored },
    { "FlippedDeflatedByte",
        [](const QString&) {
            // The random tail hardly compresses, so the compressed data is longer than the 20
            // bytes the flip skips. The equal bytes alone would shrink to a few dozen.
            return std::vector { unixFile(
                "data.txt", QByteArray(20000, 'z') + randomBytes(100, 4), 0644, true) };
        },
        CraftedCase::kFlipDeflated },
    { "EmptyArchive", [](const QString&) { return std::vector<ZipEntry> {}; } },
    // Archives that unpack to far more than they hold.
    { "EntriesSharingTheirData", [](const QString&) { return std::vector<ZipEntry> {}; }, CraftedCase::kNone,
        {},
        [](const QString& archive) {
            return writeOverlappingZip(archive, QByteArray(256 * 1024, '\0'), 200);
        } },
    { "MoreEntriesThanTheLimit",
        [](const QString&) {
            // Four entries against a limit of three; the few bytes stay far below the other
            // limits, so the count alone can cause the refusal.
            return std::vector { unixFile("1", "a"), unixFile("2", "b"), unixFile("3", "c"),
                unixFile("4", "d") };
        },
        CraftedCase::kNone, limited(3, 1 << 20, 1100) },
    { "MoreBytesThanTheLimit",
        [](const QString&) {
            // Each entry is below 1000 bytes, but 600 + 600 = 1200 is not: the limit applies to
            // the sum over the archive.
            return std::vector { unixFile("a", QByteArray(600, 'a')), unixFile("b", QByteArray(600, 'b')) };
        },
        CraftedCase::kNone, limited(100, 1000, 1100) },
    { "RatioAboveTheLimit",
        [](const QString&) {
            // A mebibyte of zeros deflates by a factor of roughly a thousand, far above 50, while
            // its size stays well below the byte limit of 1 GiB.
            return std::vector { unixFile("zeros", QByteArray(1 << 20, '\0'), 0644, true) };
        },
        CraftedCase::kNone, limited(100, 1 << 30, 50) },
    // A method the reader cannot unpack would be written as its compressed bytes.
    { "Bzip2Entry",
        [](const QString&) {
            // Method 12 is bzip2 in the zip format. The declared size differs from the length of
            // the data, as it would for an entry that is really compressed.
            ZipEntry entry = unixFile("setup.exe", "BZh91AY&SY not really bzip2 data");
            entry.rawMethod = 12;
            entry.rawSize = 4096;
            return std::vector { entry };
        } },
};

class CraftedArchiveTest : public ::testing::TestWithParam<CraftedCase> { };

// Builds the archive, damages it if the case says so, and runs the extraction. Whatever the trick,
// the outcome has to be the same: the general text about a corrupted file, an empty file list, and
// nothing new outside the target folder.
TEST_P(CraftedArchiveTest, IsRefusedAndWritesNothingOutside)
{
    const CraftedCase& c = GetParam();
    TempFolder temp;
    const QString outside = temp.file(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    const QString downloads = temp.file(QStringLiteral("downloads"));
    ASSERT_TRUE(QDir().mkpath(downloads));
    const QString archive = downloads + QStringLiteral("/pkg.zip");
    ASSERT_TRUE(c.write ? c.write(archive) : writeZip(archive, c.entries(outside)));
    if (c.damage != CraftedCase::kNone) {
        QByteArray bytes = readFile(archive);
        // 1000 lies within the 4000 stored bytes, 20 within the deflated ones. Both offsets count
        // from the start of the entry's data, so the headers stay intact.
        const qsizetype at = firstEntryDataOffset(bytes) + (c.damage == CraftedCase::kFlipStored ? 1000 : 20);
        ASSERT_LT(at, bytes.size());
        // Flipping a single bit keeps the length, so the sizes in the headers still fit and the
        // damage shows only in the data or its checksum.
        bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
        ASSERT_TRUE(writeFile(archive, bytes));
    }

    DecompressThread thread(archive);
    // Has to come before start(), as the extraction reads the limits on its own thread.
    thread.extractor().setLimits(c.limits);
    thread.start();
    ASSERT_TRUE(thread.wait(QDeadlineTimer(60000)));
    // Holds even where entries before the refused one were unpacked: a failed extraction lists no
    // files.
    EXPECT_TRUE(thread.files().isEmpty());
    EXPECT_EQ(thread.errorText(), Decompress::corruptedText(archive));
    // Refused before a byte of it was written.
    if (c.write || c.limits.maxEntries != updater::ExtractLimits().maxEntries || c.limits.maxRatio != 1100
        || c.limits.maxTotalBytes != updater::ExtractLimits().maxTotalBytes) {
        // These cases can be judged from the archive's own records, before any entry is unpacked.
        // The claimed folder is then still empty and is removed again.
        EXPECT_FALSE(QFileInfo::exists(downloads + QStringLiteral("/pkg")))
            << listTree(downloads).join(u' ').toStdString();
    }
    EXPECT_EQ(listTree(outside), QStringList());
    // Beside the archive there is at most its own folder.
    const QStringList besides = listTree(downloads).filter(QRegularExpression(QStringLiteral("^[^/]+/?$")));
    // The folder may remain when earlier entries were unpacked before the refusal, and is gone
    // when it stayed empty. The filter keeps top-level names only, so a stray downloads/outside/
    // would show up here.
    EXPECT_TRUE(besides == QStringList { QStringLiteral("pkg.zip") }
        || besides == (QStringList { QStringLiteral("pkg.zip"), QStringLiteral("pkg/") }))
        << besides.join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Archives, CraftedArchiveTest, ::testing::ValuesIn(kCraftedCases),
    [](const auto& info) { return std::string(info.param.name); });

// Archives and entries above their size bound are refused by name, with the size and the bound,
// before a byte is written. Beyond 2 GiB the sizes stand in zip64 fields; a zip64 field in a
// local header alone, as Python's zipfile writes for large files, is no reason to refuse.
struct SizeCase {
    const char* name;
    bool (*write)(const QString& archive);
    // Left out, the default limits apply.
    updater::ExtractLimits limits = {};
    QString (*error)(const QString& archive) = nullptr; // none: unpacks to a.bin, 1000 bytes of 'a'
};

// 2,147,483,647, the largest signed 32-bit value. The shift is done in 64 bits because 1 << 31
// does not fit an int. Cases with default limits expect this number in the message, so it has to
// equal the default entry bound.
constexpr qint64 kEntryBound = (qint64(1) << 31) - 1;

// Starts from the defaults, so the limits on count, total bytes and ratio stay as they are and
// only the two size bounds change.
updater::ExtractLimits sizeLimited(qint64 entry, qint64 archive)
{
    updater::ExtractLimits limits;
    limits.maxEntryBytes = entry;
    limits.maxArchiveBytes = archive;
    return limits;
}

// The entry holds 1000 bytes, whatever size the zip64 field claims, so gigabytes need not be
// written. The small entry comes first on purpose: an extractor that checked sizes one entry at a
// time while unpacking would leave small.txt behind.
bool writeZip64Entry(const QString& archive, qint64 size)
{
    ZipEntry entry = unixFile("data/big.bin", QByteArray(1000, 'b'), 0644, true);
    entry.zip64Size = size;
    return writeZip(archive, { unixFile("small.txt", "small"), entry });
}

// The expected texts are functions of the archive path because that path lies in a temporary
// folder, known only once the test runs.
const SizeCase kSizeCases[] = {
    { "Zip64EntryOf2GiB", [](const QString& archive) { return writeZip64Entry(archive, kEntryBound + 1); },
        {},
        [](const QString& archive) {
            return Decompress::entryTooLargeText(
                archive, QStringLiteral("data/big.bin"), quint64(kEntryBound) + 1, kEntryBound);
        } },
    { "Zip64EntryOf5GiB", [](const QString& archive) { return writeZip64Entry(archive, qint64(5) << 30); },
        {},
        [](const QString& archive) {
            // 5 GiB does not fit 32 bits, so the right number in the message shows that the zip64
            // field was read in full.
            return Decompress::entryTooLargeText(
                archive, QStringLiteral("data/big.bin"), quint64(5) << 30, kEntryBound);
        } },
    // The zip library would read it as 4 GiB - 1 bytes.
    { "Zip64FieldOfASmallEntry", [](const QString& archive) { return writeZip64Entry(archive, 1000); }, {},
        [](const QString& archive) { return Decompress::corruptedText(archive); } },
    { "EntryAboveTheBound",
        [](const QString& archive) {
            return writeZip(archive, { unixFile("a.bin", QByteArray(1001, 'a')) });
        },
        sizeLimited(1000, kEntryBound),
        [](const QString& archive) {
            // One byte above the bound is refused; the next case, with exactly 1000 bytes, has no
            // error function and has to unpack. The bound itself is allowed.
            return Decompress::entryTooLargeText(archive, QStringLiteral("a.bin"), 1001, 1000);
        } },
    { "EntryAtTheBound",
        [](const QString& archive) {
            return writeZip(archive, { unixFile("a.bin", QByteArray(1000, 'a')) });
        },
        sizeLimited(1000, kEntryBound) },
    { "ArchiveAboveTheBound",
        [](const QString& archive) {
            return writeZip(archive, { unixFile("a.bin", QByteArray(1000, 'a')) });
        },
        sizeLimited(kEntryBound, 1000),
        [](const QString& archive) {
            // The data alone is 1000 bytes and the headers come on top, so the file exceeds the
            // bound. Its real size is asked of the disk instead of being worked out here.
            return Decompress::archiveTooLargeText(archive, QFileInfo(archive).size(), 1000);
        } },
    { "Zip64LocalHeaderOfPythonZipfile",
        [](const QString& archive) {
            const char* script = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    with z.open("a.bin", "w", force_zip64=True) as f:
        f.write(b"a" * 1000)
)PY";
            int status = -1;
            const std::string output
                = runProgram(commandLine(toolFromEnvironment("QB318_PYTHON"),
                                 { QStringLiteral("-c"), QString::fromLatin1(script), archive }),
                    status);
            // The lambda returns a value, so it cannot use ASSERT_; the returned false stops the
            // test at its own ASSERT_TRUE.
            EXPECT_EQ(status, 0) << output;
            return status == 0;
        } },
};

class SizeBoundTest : public ::testing::TestWithParam<SizeCase> { };

TEST_P(SizeBoundTest, TooLargeIsNamedWithItsSizeBeforeAnythingIsWritten)
{
    const SizeCase& c = GetParam();
    TempFolder temp;
    const QString archive = temp.file(QStringLiteral("pkg.zip"));
    ASSERT_TRUE(c.write(archive));
    DecompressThread thread(archive);
    thread.extractor().setLimits(c.limits);
    thread.start();
    ASSERT_TRUE(thread.wait(QDeadlineTimer(60000)));
    // A null error function marks a case that has to unpack. Such cases all share one expected
    // result, a.bin with 1000 times "a", so their archives must hold exactly that.
    if (!c.error) {
        ASSERT_TRUE(thread.succeeded()) << thread.errorText().toStdString();
        EXPECT_EQ(thread.files(), QStringList { thread.targetFolder() + QStringLiteral("a.bin") });
        EXPECT_EQ(readFile(thread.targetFolder() + QStringLiteral("a.bin")), QByteArray(1000, 'a'));
        return;
    }
    EXPECT_EQ(thread.errorText().toStdString(), c.error(archive).toStdString());
    EXPECT_TRUE(thread.files().isEmpty());
    // The archive stands alone again: neither the claimed folder nor an entry ahead of the
    // oversized one is left.
    EXPECT_EQ(listTree(temp.path()), QStringList { QStringLiteral("pkg.zip") })
        << listTree(temp.path()).join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Archives, SizeBoundTest, ::testing::ValuesIn(kSizeCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecompressTest, TooLargeTextsSayTheSizeAndTheBound)
{
    // A default-constructed QLocale is the current default, kept here to be put back at the end.
    // The digit grouping in the texts follows the default locale, so it is pinned to get commas.
    // The checks are EXPECTs, so a failing one still reaches the restore.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(Decompress::entryTooLargeText(QStringLiteral("/d/pkg.zip"), QStringLiteral("data/big.bin"),
                  quint64(5) << 30, kEntryBound),
        QStringLiteral(
            "Failed to extract.\nIn the file /d/pkg.zip, data/big.bin is 5,368,709,120 bytes; an entry "
            "may have at most 2,147,483,647 bytes."));
    EXPECT_EQ(Decompress::archiveTooLargeText(QStringLiteral("/d/pkg.zip"), kEntryBound + 1, kEntryBound),
        QStringLiteral(
            "Failed to extract.\nThe file /d/pkg.zip is 2,147,483,648 bytes; a package may have at "
            "most 2,147,483,647 bytes."));
    QLocale::setDefault(before);
}

// The Unix mode sits in the upper 16 attribute bits, so bit 18 is mode bit 2, octal 004. In
// 0x00040020 the same bit is set for a Windows entry. Neither may turn a file into a link or a
// folder.
TEST(DecompressTest, EntryKindsByHostAndAttributes)
{
    TempFolder temp;
    const QString archive = temp.file(QStringLiteral("kinds.zip"));
    ASSERT_TRUE(writeZip(archive,
        {
            // Bit 18 is "readable by others" on Unix: an ordinary file.
            unixFile("plain.txt", "plain", 0644),
            // On Windows bit 18 means nothing to us either: a file.
            windowsFile("win.txt", "win", 0x00040020),
            // Stored, empty, bit 18 set: an empty file.
            windowsFile("empty.txt", {}, 0x00040020),
            // Backslash separators make the same folders as slashes.
            windowsFile("dir\\sub\\back.txt", "back"),
            // A trail byte 0x5C of a two-byte character is no separator.
            windowsFile("\x95\x5C.txt", "kanji"),
            unixFolder("folder/only/"),
            // UTF-8 without the archive saying so, as Info-ZIP writes it: the byte before the "/"
            // (0x9E) is a lead byte of the two-byte code page, yet this is a folder.
            unixFolder("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/"),
            unixFile("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/\xE8\xAA\x9E.txt", "utf8"),
        }));
    const Outcome outcome = unpack(archive);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    const QString japanese = QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
    EXPECT_EQ(readFile(outcome.target + japanese + u'/' + QString::fromUtf8("\xE8\xAA\x9E.txt")), "utf8");
    // The two-byte name is decoded once, not split at its trail byte: the file on the disk and
    // the one listed are the same, U+8868 ".txt".
    const QString kanji = QString::fromUtf8("\xE8\xA1\xA8.txt");
    EXPECT_EQ(readFile(outcome.target + kanji), "kanji");
    // "dir/" and "dir/sub/" have no entry of their own; they come from the name with backslashes.
    // The list is sorted afterwards to match the listing, where U+65E5 comes before U+8868.
    QStringList expected = { QStringLiteral("dir/"), QStringLiteral("dir/sub/"),
        QStringLiteral("dir/sub/back.txt"), QStringLiteral("empty.txt"), QStringLiteral("folder/"),
        QStringLiteral("folder/only/"), QStringLiteral("plain.txt"), QStringLiteral("win.txt"), kanji,
        japanese + u'/', japanese + QStringLiteral("/\u8a9e.txt") };
    expected.sort();
    EXPECT_EQ(listTree(outcome.target), expected);
    EXPECT_EQ(readFile(outcome.target + QStringLiteral("plain.txt")), "plain");
    EXPECT_EQ(readFile(outcome.target + QStringLiteral("dir/sub/back.txt")), "back");
    // Plain, win, empty, back and the two files with Japanese names; folders are not listed.
    EXPECT_EQ(outcome.files.size(), 6);
    for (const QString& file : outcome.files)
        EXPECT_TRUE(QFileInfo::exists(file)) << "listed but not there: " << file.toStdString();
}

TEST(DecompressTest, JapaneseCodePageNamesAreDecodedOnce)
{
    TempFolder temp;
    const QString archive = temp.file(QStringLiteral("names.zip"));
    // A folder and a launcher below it ("setting/setup.exe" in Japanese) in the code page. A byte the code
    // page leaves undefined (0xA0 after a lead byte) still names one file consistently.
    ASSERT_TRUE(writeZip(archive,
        { windowsFile("\x90\xDD\x92\xE8\\\x83\x5A\x83\x62\x83\x67\x83\x41\x83\x62\x83\x76.exe", "setup"),
            windowsFile("\x81\x7F\xFD.txt", "odd") }));
    const Outcome outcome = unpack(archive);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    const QString launcher = outcome.target
        + QString::fromUtf8("\xE8\xA8\xAD\xE5\xAE\x9A/"
                            "\xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88\xE3\x82\xA2\xE3\x83\x83\xE3\x83\x97.exe");
    // ASSERT, because the lines below index both elements. The files are listed in archive order,
    // the launcher first.
    ASSERT_EQ(outcome.files.size(), 2);
    EXPECT_EQ(outcome.files[0], launcher);
    EXPECT_EQ(readFile(launcher), "setup");
    // The spelling of the odd name is left open. Reading through the listed path proves only that
    // the list and the disk agree on it.
    EXPECT_EQ(readFile(outcome.files[1]), "odd");
}

TEST(DecompressTest, ArchiveOf65535EntriesUnpacks)
{
    // Exactly the count the old end record marks as "does not fit": the count is the real one.
    TempFolder temp;
    const QString archive = temp.file(QStringLiteral("many.zip"));
    // Folder entries of the target folder itself keep the disk out of it.
    std::vector<ZipEntry> entries(0xFFFF - 1, unixFolder("./"));
    // 65534 folder entries and this file make 65535, or 0xFFFF. Being last, the file turns up only
    // if the reader goes through the whole count.
    entries.push_back(unixFile("last.txt", "last"));
    ASSERT_TRUE(writeZip(archive, entries));
    const Outcome outcome = unpack(archive);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(outcome.files, QStringList { outcome.target + QStringLiteral("last.txt") });
}

TEST(DecompressTest, CancelStopsWithinAnEntryAndRemovesWhatItWrote)
{
    TempFolder temp;
    const QString archive = temp.file(QStringLiteral("big.zip"));
    // 64 MiB of zeros make a small archive but a long entry, which leaves the extractor work to
    // break off in the middle.
    ASSERT_TRUE(writeZip(archive,
        { unixFile("data/big.bin", QByteArray(64 << 20, '\0'), 0644, true),
            unixFile("after.txt", "after") }));
    DecompressThread thread(archive);
    // Filled on the extraction thread and read here only after the wait, so it needs no lock.
    QList<int> done;
    // On the extraction thread, with the big entry about to start: it must not run to its end.
    QObject::connect(
        &thread.extractor(), &Decompress::progress, &thread.extractor(),
        [&](int unzipped, int) {
            // The first report, with 0 entries done, comes before the first entry starts. Had the
            // big entry been finished, a report with 1 would follow it.
            done << unzipped;
            thread.extractor().cancel();
        },
        Qt::DirectConnection);
    thread.start();
    ASSERT_TRUE(thread.wait(QDeadlineTimer(60000)));
    EXPECT_EQ(done, QList<int> { 0 }) << "the big entry ran to its end after the cancel";
    // Tells a cancelled extraction from a failed one; both leave the file list empty.
    EXPECT_TRUE(thread.wasCancelled());
    EXPECT_TRUE(thread.files().isEmpty());
    // Nothing of it stays: not the entry it wrote before, not the one it was writing.
    EXPECT_FALSE(QFileInfo::exists(thread.targetFolder())) << listTree(temp.path()).join(u' ').toStdString();
}

// An empty file list is no sign of failure: only succeeded() tells. An archive without any
// entries, in contrast, is refused as corrupted.
TEST(DecompressTest, ArchiveOfFoldersAloneSucceedsWithoutFiles)
{
    TempFolder temp;
    const QString archive = temp.file(QStringLiteral("folders.zip"));
    ASSERT_TRUE(writeZip(archive, { unixFolder("a/"), unixFolder("a/b/") }));
    DecompressThread thread(archive);
    thread.start();
    ASSERT_TRUE(thread.wait(QDeadlineTimer(60000)));
    EXPECT_TRUE(thread.succeeded());
    EXPECT_TRUE(thread.files().isEmpty());
    EXPECT_EQ(
        listTree(thread.targetFolder()), (QStringList { QStringLiteral("a/"), QStringLiteral("a/b/") }));
}

TEST(DecompressTest, WriteAndFolderFailuresNameTheirCause)
{
    TempFolder temp;
    const QString folderThenFile = temp.file(QStringLiteral("a.zip"));
    ASSERT_TRUE(writeZip(folderThenFile, { unixFolder("x/"), unixFile("x", "over a folder") }));
    // "x" is a folder by the time the file is opened, and the system's own message is passed on
    // instead of the text about a corrupted file.
    EXPECT_EQ(unpack(folderThenFile).error, QString::fromLocal8Bit(std::strerror(EISDIR)));

    const QString fileThenFolder = temp.file(QStringLiteral("b.zip"));
    // The second entry needs a folder "f" where the first has put a file, so making the folder
    // fails, not the writing.
    ASSERT_TRUE(writeZip(fileThenFolder, { unixFile("f", "a file"), unixFile("f/g.txt", "below a file") }));
    const Outcome outcome = unpack(fileThenFolder);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, Decompress::folderErrorText());
    // The list is empty although b/f is on the disk, so it cannot be used to find what a failed
    // extraction left.
    EXPECT_TRUE(outcome.files.isEmpty());
    // What was unpacked before the failure stays, and so does its folder.
    EXPECT_EQ(readFile(temp.file(QStringLiteral("b/f"))), "a file");
}

TEST(DecompressTest, TargetFolderNumbering)
{
    TempFolder temp;
    ASSERT_TRUE(QDir().mkpath(temp.file(QStringLiteral("a"))));
    ASSERT_TRUE(QDir().mkpath(temp.file(QStringLiteral("a1"))));
    ASSERT_TRUE(writeFile(temp.file(QStringLiteral("b")), "a file, not a folder"));
    // "a" and "a1" are taken, so the next free number is 2.
    EXPECT_EQ(
        Decompress::claimTargetFolder(temp.file(QStringLiteral("a.zip"))), temp.file(QStringLiteral("a2/")));
    // Only the last suffix is cut off; the dot in the version number stays.
    EXPECT_EQ(Decompress::claimTargetFolder(temp.file(QStringLiteral("v1.0.zip"))),
        temp.file(QStringLiteral("v1.0/")));
    // A plain file occupies the name just as a folder would.
    EXPECT_EQ(
        Decompress::claimTargetFolder(temp.file(QStringLiteral("b.zip"))), temp.file(QStringLiteral("b1/")));
    // A claimed folder is never handed out again.
    EXPECT_EQ(
        Decompress::claimTargetFolder(temp.file(QStringLiteral("a.zip"))), temp.file(QStringLiteral("a3/")));
    // The folder above has to exist already; it is not created, and the empty string reports the
    // failure.
    EXPECT_EQ(Decompress::claimTargetFolder(temp.file(QStringLiteral("missing/c.zip"))), QString());
}

TEST(DecompressTest, ConcurrentArchivesOfOneBaseNameGetFoldersOfTheirOwn)
{
    TempFolder temp;
    // The eight ways to write "zip" in upper and lower case: eight separate archives on a
    // case-sensitive disk, and the same base name "setup" for each.
    const QStringList suffixes
        = { QStringLiteral("zip"), QStringLiteral("ZIP"), QStringLiteral("Zip"), QStringLiteral("zIp"),
              QStringLiteral("ziP"), QStringLiteral("ZIp"), QStringLiteral("zIP"), QStringLiteral("ZiP") };
    // Held by pointer because a QObject can be neither copied nor moved, which a vector of the
    // threads themselves would need.
    std::vector<std::unique_ptr<DecompressThread>> threads;
    for (qsizetype i = 0; i < suffixes.size(); ++i) {
        const QString archive = temp.file(QStringLiteral("setup.") + suffixes[i]);
        std::vector<ZipEntry> entries;
        // Each file holds the index of its archive, so a file that ended up in another archive's
        // folder shows by its content. Even and odd numbers alternate between the two ways of
        // storing an entry.
        for (int n = 0; n < 20; ++n)
            entries.push_back(unixFile("f" + std::to_string(n) + ".txt", QByteArray::number(i), 0644, n % 2));
        ASSERT_TRUE(writeZip(archive, entries));
        threads.push_back(std::make_unique<DecompressThread>(archive));
    }
    // The threads are started in a loop of their own, before the first wait, so that their claims
    // and writes can overlap.
    for (auto& thread : threads)
        thread->start();
    QStringList folders;
    for (qsizetype i = 0; i < suffixes.size(); ++i) {
        DecompressThread& thread = *threads[static_cast<std::size_t>(i)];
        ASSERT_TRUE(thread.wait(QDeadlineTimer(60000)));
        ASSERT_TRUE(thread.errorText().isEmpty()) << thread.errorText().toStdString();
        ASSERT_EQ(thread.files().size(), 20);
        for (const QString& file : thread.files())
            EXPECT_EQ(readFile(file), QByteArray::number(i)) << file.toStdString();
        folders << thread.targetFolder();
    }
    folders.removeDuplicates();
    // Still eight after removing duplicates, so no two archives shared a folder.
    EXPECT_EQ(folders.size(), suffixes.size());
}

// Archives whose first entry cannot be read: the count is reported once it is read, then the
// extraction fails. An archive without entries counts 0.
struct UnreadableCase {
    const char* name;
    // Called within the test, not while the table is set up, so a case may use temporary files and
    // EXPECT checks.
    QByteArray (*archive)();
    // The expected reports in order, each as entries done and total count.
    QList<QList<int>> progress;
};

// An end record without a comment is 22 bytes: the signature and 18 more, which hold the counts,
// all zero here. With a comment, the last two bytes give its length, low byte first: 3 for "abc".
// The byte arrays carry explicit lengths because of the zero bytes in them.
const UnreadableCase kUnreadableCases[] = {
    { "NoEntries", [] { return QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'); }, { { 0, 0 } } },
    { "NoEntriesWithComment",
        [] { return QByteArray("PK\x05\x06", 4) + QByteArray(16, '\0') + QByteArray("\x03\0abc", 5); },
        { { 0, 0 } } },
    { "NotAnArchive", [] { return QByteArray(64, 'x'); }, {} },
    { "FirstEntryDamaged",
        [] {
            TempFolder temp;
            const QString path = temp.file(QStringLiteral("one.zip"));
            EXPECT_TRUE(writeZip(path, { unixFile("a.txt", "a") }));
            QByteArray bytes = readFile(path);
            // The signature of the first header in the central directory. It lies behind the
            // entry's own header and data, so a position of 0 or -1 would mean that the archive is
            // not built as expected.
            const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
            EXPECT_GT(central, 0);
            // Spoils the last byte of that signature. The end record stays intact and still counts
            // one entry, hence the report of 0 out of 1 before the failure.
            bytes[central + 3] = '\x09';
            return bytes;
        },
        { { 0, 1 } } },
};

class UnreadableArchiveTest : public ::testing::TestWithParam<UnreadableCase> { };

TEST_P(UnreadableArchiveTest, ReportsWhatItCountedThenFails)
{
    TempFolder temp;
    const QString archive = temp.file(QStringLiteral("pkg.zip"));
    ASSERT_TRUE(writeFile(archive, GetParam().archive()));
    Decompress extractor;
    // Without a thread in between, extract emits on this thread and the spy has the reports as
    // soon as the call returns.
    QSignalSpy progress(&extractor, &Decompress::progress);
    const QString target = Decompress::claimTargetFolder(archive);
    ASSERT_FALSE(target.isEmpty());
    QStringList files;
    EXPECT_FALSE(extractor.extract(archive, target, files));
    QList<QList<int>> reports;
    for (const QList<QVariant>& r : progress)
        reports.append({ r.at(0).toInt(), r.at(1).toInt() });
    // Compares the whole sequence, so an extra report fails as well; bytes that are no archive at
    // all must yield none.
    EXPECT_EQ(reports, GetParam().progress);
    EXPECT_EQ(extractor.errorText(), Decompress::corruptedText(archive));
}

INSTANTIATE_TEST_SUITE_P(Archives, UnreadableArchiveTest, ::testing::ValuesIn(kUnreadableCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecompressTest, ProgressReachesTheOwnerThreadAndCancelStopsTheEntry)
{
    TempFolder temp;
    const QString archive = temp.file(QStringLiteral("three.zip"));
    ASSERT_TRUE(writeZip(archive, { unixFile("1", "a"), unixFile("2", "b"), unixFile("3", "c") }));

    DecompressThread thread(archive);
    QSignalSpy progress(&thread, &DecompressThread::progress);
    thread.start();
    ASSERT_TRUE(thread.wait(QDeadlineTimer(60000)));
    // wait() blocks this thread without running its event loop, so reports queued for it arrive
    // only while events are pumped. Three entries give four reports: one before the first entry
    // and one after each.
    ASSERT_TRUE(pumpUntil([&] { return progress.size() == 4; }));
    QList<QList<int>> reports;
    for (const QList<QVariant>& r : progress)
        reports.append({ r.at(0).toInt(), r.at(1).toInt() });
    EXPECT_EQ(reports, (QList<QList<int>> { { 0, 3 }, { 1, 3 }, { 2, 3 }, { 3, 3 } }));
    EXPECT_EQ(thread.files().size(), 3);

    // A cancel request stops the entry in hand, which goes; the extraction then fails.
    Decompress extractor;
    QSignalSpy direct(&extractor, &Decompress::progress);
    const QString target = Decompress::claimTargetFolder(archive);
    ASSERT_FALSE(target.isEmpty());
    QStringList files;
    // Cancelled before the start: extract must not clear an earlier request.
    extractor.cancel();
    EXPECT_FALSE(extractor.extract(archive, target, files));
    EXPECT_TRUE(files.isEmpty());
    // Only the report of the count, ahead of the first entry; no entry was finished after it.
    EXPECT_EQ(direct.size(), 1);
    EXPECT_EQ(listTree(target), QStringList());
}

} // namespace
} // namespace qb::test
