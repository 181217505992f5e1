#include "updater/Decompress.h"
#include "updater/DecompressThread.h"

#include "support/TestFiles.h"
#include "support/ZipWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    EXPECT_TRUE(thread.wait(QDeadlineTimer(60000)));
    return { thread.succeeded(), thread.targetFolder(), thread.files(), thread.errorText() };
}

// A source tree with every kind of entry packing tools make.
void makeSourceTree(const QString& root)
{
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("docs/deep/nested")));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("empty folder")));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/setup.exe"), "#!/bin/sh\necho setup\n", true));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/docs/readme.txt"), "read me\n"));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/docs/deep/nested/data.bin"), randomBytes(200000, 7)));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/docs/deep/text.txt"), QByteArray(50000, 'a')));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/empty.txt"), QByteArray()));
    ASSERT_TRUE(QFile::link(QStringLiteral("docs/deep"), root + QStringLiteral("/current")));
    ASSERT_TRUE(QFile::link(QStringLiteral("readme.txt"), root + QStringLiteral("/docs/readme-link")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../readme.txt"), root + QStringLiteral("/docs/deep/up-link")));
}

// Same entries, same links, same bytes; every unpacked file is executable.
void expectSameTree(const QString& source, const QString& unpacked)
{
    const QStringList entries = listTree(source);
    EXPECT_EQ(listTree(unpacked), entries);
    for (const QString& entry : entries) {
        if (entry.contains(QStringLiteral(" -> ")) || entry.endsWith(u'/'))
            continue;
        EXPECT_EQ(readFile(unpacked + u'/' + entry), readFile(source + u'/' + entry)) << entry.toStdString();
        EXPECT_TRUE(QFileInfo(unpacked + u'/' + entry).isExecutable()) << entry.toStdString();
    }
}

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

const QStringList kSourceFiles = { QStringLiteral("current"), QStringLiteral("docs/deep/nested/data.bin"),
    QStringLiteral("docs/deep/text.txt"), QStringLiteral("docs/deep/up-link"),
    QStringLiteral("docs/readme-link"), QStringLiteral("docs/readme.txt"), QStringLiteral("empty.txt"),
    QStringLiteral("setup.exe") };

class PackedArchiveTest : public ::testing::TestWithParam<const char*> { };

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
    EXPECT_EQ(outcome.target, temp.file(QStringLiteral("package/")));
    expectSameTree(source, outcome.target);
    EXPECT_EQ(relativeFiles(outcome), kSourceFiles);
}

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

INSTANTIATE_TEST_SUITE_P(Compression, PackedArchiveTest, ::testing::Values("-0", "-9"),
    [](const auto& info) { return std::string(info.param[1] == '0' ? "Stored" : "Deflated"); });

// Archives that must be refused, each with nothing written outside the target folder.
struct CraftedCase {
    const char* name;
    std::vector<ZipEntry> (*entries)(const QString& outside);
    enum { kNone, kFlipStored, kFlipDeflated } damage = kNone;
    bool corruptedText = true; // else the folder text
};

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
            return std::vector { unixFolder("d/"), unixLink("d/b", ".."), unixLink("a", "d/b/.."),
                unixFile("a/outside/x.txt", "x") };
        } },
    { "FileWrittenThroughLink",
        [](const QString&) {
            return std::vector { unixFolder("docs/"), unixLink("l", "docs"), unixFile("l/x.txt", "x") };
        } },
    { "FileReplacingLink",
        [](const QString&) {
            return std::vector { unixFile("docs/readme.txt", "r"), unixLink("docs/r", "readme.txt"),
                unixFile("docs/r", "through the link") };
        } },
    { "NameOf600Bytes", [](const QString&) { return std::vector { unixFile(std::string(600, 'n'), "x") }; } },
    { "FlippedStoredByte",
        [](const QString&) { return std::vector { unixFile("data.bin", randomBytes(4000, 3)) }; },
        CraftedCase::kFlipStored },
    { "FlippedDeflatedByte",
        [](const QString&) {
            return std::vector { unixFile(
                "data.txt", QByteArray(20000, 'z') + randomBytes(100, 4), 0644, true) };
        },
        CraftedCase::kFlipDeflated },
    { "EmptyArchive", [](const QString&) { return std::vector<ZipEntry> {}; } },
};

class CraftedArchiveTest : public ::testing::TestWithParam<CraftedCase> { };

TEST_P(CraftedArchiveTest, IsRefusedAndWritesNothingOutside)
{
    const CraftedCase& c = GetParam();
    TempFolder temp;
    const QString outside = temp.file(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    const QString downloads = temp.file(QStringLiteral("downloads"));
    ASSERT_TRUE(QDir().mkpath(downloads));
    const QString archive = downloads + QStringLiteral("/pkg.zip");
    ASSERT_TRUE(writeZip(archive, c.entries(outside)));
    if (c.damage != CraftedCase::kNone) {
        QByteArray bytes = readFile(archive);
        const qsizetype at = firstEntryDataOffset(bytes) + (c.damage == CraftedCase::kFlipStored ? 1000 : 20);
        ASSERT_LT(at, bytes.size());
        bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
        ASSERT_TRUE(writeFile(archive, bytes));
    }

    DecompressThread thread(archive);
    thread.start();
    ASSERT_TRUE(thread.wait(QDeadlineTimer(60000)));
    EXPECT_TRUE(thread.files().isEmpty());
    EXPECT_EQ(thread.errorText(), Decompress::corruptedText(archive));
    EXPECT_EQ(listTree(outside), QStringList());
    // Beside the archive there is at most its own folder.
    const QStringList besides = listTree(downloads).filter(QRegularExpression(QStringLiteral("^[^/]+/?$")));
    EXPECT_TRUE(besides == QStringList { QStringLiteral("pkg.zip") }
        || besides == (QStringList { QStringLiteral("pkg.zip"), QStringLiteral("pkg/") }))
        << besides.join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Archives, CraftedArchiveTest, ::testing::ValuesIn(kCraftedCases),
    [](const auto& info) { return std::string(info.param.name); });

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
    const QStringList expected = { QStringLiteral("dir/"), QStringLiteral("dir/sub/"),
        QStringLiteral("dir/sub/back.txt"), QStringLiteral("empty.txt"), QStringLiteral("folder/"),
        QStringLiteral("folder/only/"), QStringLiteral("plain.txt"), QStringLiteral("win.txt") };
    // The two-byte name is not valid UTF-8: look it up by its bytes, and leave it out of the tree.
    const QByteArray kanji = QFile::encodeName(outcome.target) + "\x95\x5C.txt";
    struct stat st { };
    EXPECT_EQ(::lstat(kanji.constData(), &st), 0) << "a two-byte name was split at its trail byte";
    EXPECT_TRUE(S_ISREG(st.st_mode));
    ::unlink(kanji.constData()); // a name Qt cannot give back to the system when it cleans up
    QStringList tree = listTree(outcome.target);
    tree.removeIf([](const QString& e) { return e.at(0).unicode() > 0x7F; });
    EXPECT_EQ(tree, expected);
    EXPECT_EQ(readFile(outcome.target + QStringLiteral("plain.txt")), "plain");
    EXPECT_EQ(readFile(outcome.target + QStringLiteral("dir/sub/back.txt")), "back");
    EXPECT_EQ(outcome.files.size(), 6);
}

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
    EXPECT_EQ(unpack(folderThenFile).error, QString::fromLocal8Bit(std::strerror(EISDIR)));

    const QString fileThenFolder = temp.file(QStringLiteral("b.zip"));
    ASSERT_TRUE(writeZip(fileThenFolder, { unixFile("f", "a file"), unixFile("f/g.txt", "below a file") }));
    const Outcome outcome = unpack(fileThenFolder);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, Decompress::folderErrorText());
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
    EXPECT_EQ(
        Decompress::claimTargetFolder(temp.file(QStringLiteral("a.zip"))), temp.file(QStringLiteral("a2/")));
    EXPECT_EQ(Decompress::claimTargetFolder(temp.file(QStringLiteral("v1.0.zip"))),
        temp.file(QStringLiteral("v1.0/")));
    EXPECT_EQ(
        Decompress::claimTargetFolder(temp.file(QStringLiteral("b.zip"))), temp.file(QStringLiteral("b1/")));
    // A claimed folder is never handed out again.
    EXPECT_EQ(
        Decompress::claimTargetFolder(temp.file(QStringLiteral("a.zip"))), temp.file(QStringLiteral("a3/")));
    EXPECT_EQ(Decompress::claimTargetFolder(temp.file(QStringLiteral("missing/c.zip"))), QString());
}

TEST(DecompressTest, ConcurrentArchivesOfOneBaseNameGetFoldersOfTheirOwn)
{
    TempFolder temp;
    const QStringList suffixes
        = { QStringLiteral("zip"), QStringLiteral("ZIP"), QStringLiteral("Zip"), QStringLiteral("zIp"),
              QStringLiteral("ziP"), QStringLiteral("ZIp"), QStringLiteral("zIP"), QStringLiteral("ZiP") };
    std::vector<std::unique_ptr<DecompressThread>> threads;
    for (qsizetype i = 0; i < suffixes.size(); ++i) {
        const QString archive = temp.file(QStringLiteral("setup.") + suffixes[i]);
        std::vector<ZipEntry> entries;
        for (int n = 0; n < 20; ++n)
            entries.push_back(unixFile("f" + std::to_string(n) + ".txt", QByteArray::number(i), 0644, n % 2));
        ASSERT_TRUE(writeZip(archive, entries));
        threads.push_back(std::make_unique<DecompressThread>(archive));
    }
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
    EXPECT_EQ(folders.size(), suffixes.size());
}

TEST(DecompressTest, ProgressReachesTheOwnerThreadAndCancelStopsAfterTheEntry)
{
    TempFolder temp;
    const QString archive = temp.file(QStringLiteral("three.zip"));
    ASSERT_TRUE(writeZip(archive, { unixFile("1", "a"), unixFile("2", "b"), unixFile("3", "c") }));

    DecompressThread thread(archive);
    QSignalSpy progress(&thread, &DecompressThread::progress);
    thread.start();
    ASSERT_TRUE(thread.wait(QDeadlineTimer(60000)));
    ASSERT_TRUE(pumpUntil([&] { return progress.size() == 4; }));
    QList<QList<int>> reports;
    for (const QList<QVariant>& r : progress)
        reports.append({ r.at(0).toInt(), r.at(1).toInt() });
    EXPECT_EQ(reports, (QList<QList<int>> { { 0, 3 }, { 1, 3 }, { 2, 3 }, { 3, 3 } }));
    EXPECT_EQ(thread.files().size(), 3);

    // A cancel request stops after the entry in hand; the extraction then fails.
    Decompress extractor;
    QSignalSpy direct(&extractor, &Decompress::progress);
    const QString target = Decompress::claimTargetFolder(archive);
    ASSERT_FALSE(target.isEmpty());
    QStringList files;
    extractor.cancel();
    EXPECT_FALSE(extractor.extract(archive, target, files));
    EXPECT_TRUE(files.isEmpty());
    EXPECT_EQ(direct.size(), 2);
    EXPECT_EQ(listTree(target), QStringList { QStringLiteral("1") });
}

} // namespace
} // namespace qb::test
