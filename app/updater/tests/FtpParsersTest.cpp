/*
 * Table-driven checks of three FTP text parsers: the control connection's replies, the data port
 * in a passive-mode reply, and single lines of a directory listing. Reply bytes go through readAll
 * into a fresh reader, whole and in pieces, so a row has to give the same result however it is
 * cut. The port and listing parsers take one complete text per call and answer with an optional,
 * where nullopt means the text was refused. Listing lines are read against a fixed date, which
 * keeps the expected years independent of the clock.
 */
#include "updater/FtpParsers.h"

#include <gtest/gtest.h>

namespace qb::updater {
namespace {

// A piece of 0 or less feeds everything in one call. ok becomes true only if every feed succeeded;
// the replies collected before a failure are returned either way.
QList<FtpReply> readAll(const QByteArray& bytes, bool* ok = nullptr, qsizetype piece = 0)
{
    FtpReplyReader reader;
    QList<FtpReply> replies;
    bool good = true;
    if (piece <= 0)
        piece = bytes.size();
    // feed stands left of &&, so the remaining pieces still reach the reader after a failure. A
    // reader that has failed must therefore add nothing more: in "220 ready, bad, 331 never" the
    // last reply must not appear, even when its bytes come in later calls. Empty input makes piece
    // 0, but then the loop body does not run.
    for (qsizetype i = 0; i < bytes.size(); i += piece)
        good = reader.feed(bytes.constData() + i, qMin(piece, bytes.size() - i), replies) && good;
    if (ok)
        *ok = good;
    return replies;
}

struct ReplyRow {
    const char* name;
    QByteArray bytes;
    bool ok;
    // May be filled although ok is false: these are the replies completed before the fault.
    QList<FtpReply> replies;
};

class FtpReplyReaderTest : public ::testing::TestWithParam<ReplyRow> { };

// Each row is also fed one byte at a time: a socket may split the stream anywhere.
TEST_P(FtpReplyReaderTest, SplitsRepliesWhereverTheBytesBreak)
{
    const ReplyRow& row = GetParam();
    for (qsizetype piece : { qsizetype(0), qsizetype(1), qsizetype(3) }) {
        SCOPED_TRACE(piece);
        bool ok = false;
        const QList<FtpReply> replies = readAll(row.bytes, &ok, piece);
        EXPECT_EQ(ok, row.ok);
        // Has to be fatal, since the loop below indexes the expected list by the size of the
        // actual one.
        ASSERT_EQ(replies.size(), row.replies.size());
        for (qsizetype i = 0; i < replies.size(); ++i) {
            EXPECT_EQ(replies[i].code, row.replies[i].code);
            EXPECT_EQ(replies[i].text.toStdString(), row.replies[i].text.toStdString());
        }
    }
}

// An unfinished line is no fault: it gives no reply yet and ok stays true. A multi-line reply ends
// at the line with its own code and a blank, so "221 other code inside" is plain text. The code is
// cut from the first and last lines, inner lines keep their leading blank, and "\n" joins them.
const ReplyRow kReplyRows[] = {
    { "single", "220 ready\r\n", true, { { 220, "ready" } } },
    { "bare_lf", "331 password\n230 in\n", true, { { 331, "password" }, { 230, "in" } } },
    { "code_alone", "550\r\n", true, { { 550, "" } } },
    { "incomplete_line_waits", "220 rea", true, {} },
    { "multi_line", "220-Welcome\r\n to the\r\n221 other code inside\r\n220 ready\r\n", true,
        { { 220, "Welcome\n to the\n221 other code inside\nready" } } },
    { "multi_line_then_single", "230-a\r\n230 b\r\n200 ok\r\n", true, { { 230, "a\nb" }, { 200, "ok" } } },
    { "no_code", "hello\r\n", false, {} },
    { "code_out_of_range", "999 what\r\n", false, {} },
    { "code_glued_to_text", "220ready\r\n", false, {} },
    { "line_too_long", "220 " + QByteArray(5000, 'x') + "\r\n", false, {} },
    { "too_many_lines", "220-a\r\n" + QByteArray("x\r\n").repeated(300) + "220 b\r\n", false, {} },
    { "replies_before_the_fault_count", "220 ready\r\nbad\r\n331 never\r\n", false, { { 220, "ready" } } },
};

// The row names become test names, where GoogleTest accepts only letters, digits and underscores,
// without duplicates.
INSTANTIATE_TEST_SUITE_P(Rows, FtpReplyReaderTest, ::testing::ValuesIn(kReplyRows),
    [](const auto& info) { return std::string(info.param.name); });

struct PassiveRow {
    const char* name;
    QByteArray text;
    // Both parsers get the same text, so a reply in one form must also yield nothing from the
    // other.
    std::optional<quint16> pasv;
    std::optional<quint16> epsv;
};

TEST(FtpPassiveTest, PortsComeOnlyFromWellFormedReplies)
{
    // A PASV port is the fifth number times 256 plus the sixth: 150,3 gives 38403. EPSV takes
    // another delimiter than "|" if it is the same in all four places. 65536 is one more than a
    // 16-bit port can hold.
    const PassiveRow rows[] = {
        { "pasv", "Entering Passive Mode (127,0,0,1,150,3).", 150 * 256 + 3, std::nullopt },
        { "pasv_without_brackets", "=10,1,2,3,4,1", 4 * 256 + 1, std::nullopt },
        { "pasv_number_too_big", "(127,0,0,1,256,3)", std::nullopt, std::nullopt },
        { "pasv_port_zero", "(127,0,0,1,0,0)", std::nullopt, std::nullopt },
        { "pasv_five_numbers", "(127,0,0,1,150)", std::nullopt, std::nullopt },
        { "pasv_four_digits", "(127,0,0,1,1500,3)", std::nullopt, std::nullopt },
        { "epsv", "Entering Extended Passive Mode (|||50123|)", std::nullopt, 50123 },
        { "epsv_other_delimiter", "Extended (!!!21!)", std::nullopt, 21 },
        { "epsv_mixed_delimiters", "(||!21|)", std::nullopt, std::nullopt },
        { "epsv_port_too_big", "(|||65536|)", std::nullopt, std::nullopt },
        { "epsv_no_port", "(||||)", std::nullopt, std::nullopt },
        { "empty", "", std::nullopt, std::nullopt },
    };
    for (const PassiveRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parsePasvPort(row.text), row.pasv);
        EXPECT_EQ(parseEpsvPort(row.text), row.epsv);
    }
}

struct ListRow {
    const char* name;
    QByteArray line;
    std::optional<FtpEntry> entry;
};

// type is the first character of a Unix mode string and sets one of the three flags. Times are
// local, the default of QDateTime.
FtpEntry entry(const char* name, qint64 size, char type, QDateTime modified, const char* target = "")
{
    FtpEntry e;
    e.name = QString::fromUtf8(name);
    e.size = size;
    e.isDir = type == 'd';
    e.isFile = type == '-';
    e.isSymLink = type == 'l';
    e.linkTarget = QString::fromUtf8(target);
    e.lastModified = modified;
    return e;
}

TEST(FtpListTest, ReadsUnixAndDosLines)
{
    // Lines without a year take it from this date: Dec 13 and Mar 1 fall in 2026, but Dec 20 would
    // be a week ahead and so means 2025.
    const QDate today(2026, 12, 13);
    // Folders are expected with size 0, whatever the line says (4096 for pub). Two-digit DOS years
    // fall in both centuries: 26 is 2026, 99 is 1999. 12345678901234567890 exceeds a signed 64-bit
    // size. The NUL row passes its length, 35, because QByteArray would otherwise stop at the NUL
    // and leave a valid line for a file "a".
    const ListRow rows[] = {
        { "unix_file", "-rw-r--r--    1 0        0         5242880 Dec 13 13:52 payload.bin",
            entry("payload.bin", 5242880, '-', QDateTime(QDate(2026, 12, 13), QTime(13, 52))) },
        { "unix_last_year", "-rw-r--r--   1 ftp      ftp             6 Dec 20 08:00 old.txt",
            entry("old.txt", 6, '-', QDateTime(QDate(2025, 12, 20), QTime(8, 0))) },
        { "unix_year", "drwxr-xr-x    2 0        0            4096 Jan 02  2024 pub",
            entry("pub", 0, 'd', QDateTime(QDate(2024, 1, 2), QTime(0, 0))) },
        { "unix_blanks_in_name", "-rw-r--r-- 1 user group 12 Mar  1 10:00 my  file.zip",
            entry("my  file.zip", 12, '-', QDateTime(QDate(2026, 3, 1), QTime(10, 0))) },
        { "unix_link", "lrwxrwxrwx 1 owner group 9 Mar 01 10:00 latest.zip -> v1.zip",
            entry("latest.zip", 9, 'l', QDateTime(QDate(2026, 3, 1), QTime(10, 0)), "v1.zip") },
        { "unix_no_group", "-rw-r--r-- 1 owner 77 Mar 01 10:00 a.bin",
            entry("a.bin", 77, '-', QDateTime(QDate(2026, 3, 1), QTime(10, 0))) },
        { "unix_owner_named_like_a_month", "-rw-r--r-- 1 Dec Jan 77 Mar 01 10:00 a.bin",
            entry("a.bin", 77, '-', QDateTime(QDate(2026, 3, 1), QTime(10, 0))) },
        { "unix_crlf", "-rw-r--r-- 1 0 0 5 Dec 13 13:52 a.bin\r",
            entry("a.bin", 5, '-', QDateTime(QDate(2026, 12, 13), QTime(13, 52))) },
        { "utf8_name", "-rw-r--r-- 1 0 0 5 Dec 13 13:52 \xc3\xa4nderung.zip",
            entry("\xc3\xa4nderung.zip", 5, '-', QDateTime(QDate(2026, 12, 13), QTime(13, 52))) },
        { "dos_file", "12-13-26  01:52PM             5242880 payload.bin",
            entry("payload.bin", 5242880, '-', QDateTime(QDate(2026, 12, 13), QTime(13, 52))) },
        { "dos_dir_midnight", "01-02-99  12:05AM       <DIR>          pub",
            entry("pub", 0, 'd', QDateTime(QDate(1999, 1, 2), QTime(0, 5))) },
        { "total", "total 42", std::nullopt },
        { "blank", "   ", std::nullopt },
        { "garbage", "this is not a listing line at all", std::nullopt },
        { "size_not_a_number", "-rw-r--r-- 1 0 0 5x Dec 13 13:52 a.bin", std::nullopt },
        { "size_too_long", "-rw-r--r-- 1 0 0 12345678901234567890 Dec 13 13:52 a.bin", std::nullopt },
        { "bad_day", "-rw-r--r-- 1 0 0 5 Feb 31 13:52 a.bin", std::nullopt },
        { "no_name", "-rw-r--r-- 1 0 0 5 Dec 13 13:52", std::nullopt },
        { "dos_bad_time", "12-13-26  13:52PM  5 a.bin", std::nullopt },
        { "nul_in_line", QByteArray("-rw-r--r-- 1 0 0 5 Dec 13 13:52 a\0b", 35), std::nullopt },
    };
    for (const ListRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<FtpEntry> got = parseListLine(row.line, today);
        // Fatal, because row.entry is dereferenced below whenever got holds a value. It also ends
        // the test, so later rows are not tried.
        ASSERT_EQ(got.has_value(), row.entry.has_value());
        if (got) {
            EXPECT_EQ(got->name.toStdString(), row.entry->name.toStdString());
            EXPECT_EQ(got->size, row.entry->size);
            EXPECT_EQ(got->isDir, row.entry->isDir);
            EXPECT_EQ(got->isFile, row.entry->isFile);
            EXPECT_EQ(got->isSymLink, row.entry->isSymLink);
            EXPECT_EQ(got->linkTarget, row.entry->linkTarget);
            EXPECT_EQ(got->lastModified, row.entry->lastModified);
        }
    }
}

} // namespace
} // namespace qb::updater
