/*
 * Turns the raw bytes of an FTP server into replies, data ports and folder entries, and refuses
 * what does not have the expected form. FtpReplyReader keeps state between calls, because a line
 * or a multi-line reply may be spread over several reads; the other functions depend on their
 * arguments alone. parseListLine() cuts a line into tokens and tries the Unix form, then the DOS
 * form. Lengths and digits are checked before a number is converted, which keeps the arithmetic in
 * range.
 */
#include "updater/FtpParsers.h"

#include <QTime>

#include <array>
#include <cstring>

namespace qb::updater {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// An empty string gives false, so callers that convert afterwards have at least one digit.
bool allDigits(const QByteArray& s)
{
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (!isDigit(c))
            return false;
    return true;
}

// Codes of the first line: three digits, 100..599.
int replyCode(const QByteArray& line)
{
    if (line.size() < 3 || !isDigit(line[0]) || !isDigit(line[1]) || !isDigit(line[2]))
        return 0;
    const int code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    // 0 means "no code", and takeLine() relies on it being no valid one. "220" gives 2 * 100 + 2 *
    // 10 + 0 = 220, while "099" gives 0.
    return code >= 100 && code <= 599 ? code : 0;
}

// Sizes up to 18 digits, so they always fit.
std::optional<qint64> parseSize(const QByteArray& s)
{
    if (!allDigits(s) || s.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (char c : s)
        value = value * 10 + (c - '0');
    return value;
}

// A word of a listing line with its byte offset, by which a name that holds spaces can be cut from
// the line whole.
struct Token {
    QByteArray text;
    qsizetype start = 0;
};

// Runs of blanks separate words and give no empty tokens: "a  bc" gives "a" at 0 and "bc" at 3.
QList<Token> tokens(const QByteArray& line)
{
    QList<Token> out;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        const qsizetype start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        out.append({ line.mid(start, i - start), start });
    }
    return out;
}

// Gives 1 to 12 for an English month abbreviation in any case, and 0 for anything else.
int monthNumber(const QByteArray& s)
{
    static constexpr std::array<const char*, 12> kMonths
        = { "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec" };
    if (s.size() != 3)
        return 0;
    const QByteArray lower = s.toLower();
    for (std::size_t i = 0; i < kMonths.size(); ++i)
        if (std::strcmp(lower.constData(), kMonths[i]) == 0)
            return static_cast<int>(i) + 1;
    return 0;
}

// "HH:MM", with an optional "AM"/"PM" when allowHalf is set.
std::optional<QTime> parseTime(QByteArray s, bool allowHalf)
{
    int half = -1; // -1: 24-hour time, 0: AM, 1: PM
    // Only the seven-character form such as "01:30PM" has a suffix; five characters are read as
    // 24-hour time even with allowHalf set.
    if (allowHalf && s.size() == 7) {
        const QByteArray suffix = s.right(2).toUpper();
        if (suffix != "AM" && suffix != "PM")
            return std::nullopt;
        half = suffix == "PM" ? 1 : 0;
        s.chop(2);
    }
    if (s.size() != 5 || s[2] != ':' || !allDigits(s.left(2)) || !allDigits(s.mid(3)))
        return std::nullopt;
    int hour = s.left(2).toInt();
    const int minute = s.mid(3).toInt();
    if (half >= 0) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        // The remainder makes 12 the zeroth hour of its half: 12 AM gives 0, 12 PM gives 12 and 1
        // PM gives 13.
        hour = hour % 12 + 12 * half;
    }
    // Two digits may still be out of range, as in 24:00 or 10:75; QTime finds these invalid.
    const QTime time(hour, minute);
    return time.isValid() ? std::optional<QTime>(time) : std::nullopt;
}

// Looks for the month instead of counting columns, as the number of columns before it varies. In
// "-rw-r--r-- 1 ftp ftp 1024 Mar 5 12:30 a b.txt" the month is token 5, so the size is token 4,
// the day token 6, the time token 7, and the name runs from token 8 to the end of the line.
std::optional<FtpEntry> parseUnixLine(const QByteArray& line, const QList<Token>& t, const QDate& today)
{
    // The first token holds the type letter and nine permission characters, and may be longer.
    if (t.size() < 6 || t[0].text.size() < 10 || !QByteArray("-dlbcps").contains(t[0].text[0]))
        return std::nullopt;
    // Starts at 2 so that the token before the month is never the permissions, and stops where no
    // token would be left for the name.
    for (qsizetype m = 2; m + 3 < t.size(); ++m) {
        const int month = monthNumber(t[m].text);
        const std::optional<qint64> size = parseSize(t[m - 1].text);
        // An owner called "mar" is passed over unless a number stands before it and a day after
        // it.
        if (!month || !size || !allDigits(t[m + 1].text) || t[m + 1].text.size() > 2)
            continue;
        const int day = t[m + 1].text.toInt();
        const QByteArray& when = t[m + 2].text;
        QDateTime modified;
        if (when.size() == 4 && allDigits(when)) {
            modified = QDateTime(QDate(when.toInt(), month, day), QTime(0, 0));
        } else if (const std::optional<QTime> time = parseTime(when, false)) {
            // Dates without a year lie within the last twelve months.
            QDate date(today.year(), month, day);
            // With today at 10 January 2024, "Dec 30" first gives 30 December 2024, which is too
            // late, and so becomes 2023. A date of tomorrow is kept, as the server's time zone may
            // be ahead.
            if (date.isValid() && date > today.addDays(1))
                date = QDate(today.year() - 1, month, day);
            modified = QDateTime(date, *time);
        } else {
            continue;
        }
        if (!modified.date().isValid())
            continue;
        FtpEntry entry;
        // Cut from the line and not joined from tokens, so that runs of spaces inside the name
        // survive.
        QByteArray name = line.mid(t[m + 3].start);
        const char type = t[0].text[0];
        // Devices, pipes and sockets get none of the three flags.
        entry.isDir = type == 'd';
        entry.isSymLink = type == 'l';
        entry.isFile = type == '-';
        if (entry.isSymLink) {
            // In "a -> b" the arrow is found at 1, so the name is "a" and the target starts at 5.
            // An arrow at the very start would leave no name and is not split.
            if (const qsizetype arrow = name.indexOf(" -> "); arrow > 0) {
                entry.linkTarget = QString::fromUtf8(name.mid(arrow + 4));
                name.truncate(arrow);
            }
        }
        entry.name = QString::fromUtf8(name);
        entry.size = entry.isDir ? 0 : *size;
        entry.lastModified = modified;
        if (entry.name.isEmpty())
            return std::nullopt;
        return entry;
    }
    return std::nullopt;
}

// Reads lines such as "03-05-24 01:30PM <DIR> My Files", with the date as month, day, year.
std::optional<FtpEntry> parseDosLine(const QByteArray& line, const QList<Token>& t)
{
    if (t.size() < 4)
        return std::nullopt;
    const QByteArray& date = t[0].text;
    // The length is tested first, since positions 2 and 5 may only be read in a date long enough.
    if ((date.size() != 8 && date.size() != 10) || date[2] != '-' || date[5] != '-'
        || !allDigits(date.left(2)) || !allDigits(date.mid(3, 2)) || !allDigits(date.mid(6)))
        return std::nullopt;
    int year = date.mid(6).toInt();
    // Two-digit years run from 1970 to 2069: 69 gives 2069 and 70 gives 1970.
    if (date.size() == 8)
        year += year < 70 ? 2000 : 1900;
    const QDate day(year, date.left(2).toInt(), date.mid(3, 2).toInt());
    const std::optional<QTime> time = parseTime(t[1].text, true);
    if (!day.isValid() || !time)
        return std::nullopt;
    FtpEntry entry;
    if (t[2].text.toUpper() == "<DIR>") {
        entry.isDir = true;
    } else if (const std::optional<qint64> size = parseSize(t[2].text)) {
        entry.isFile = true;
        entry.size = *size;
    } else {
        return std::nullopt;
    }
    entry.name = QString::fromUtf8(line.mid(t[3].start));
    entry.lastModified = QDateTime(day, *time);
    return entry;
}

} // namespace

// Bytes may be cut anywhere between calls: an unfinished line waits in line_, an unfinished reply
// in pending_. A failure is lasting, so every later call returns false too and a new connection
// needs a new reader. Replies completed before the failure stay in out.
bool FtpReplyReader::feed(const char* data, qsizetype size, QList<FtpReply>& out)
{
    for (qsizetype i = 0; i < size && !failed_; ++i) {
        const char c = data[i];
        if (c == '\n') {
            if (line_.endsWith('\r'))
                line_.chop(1);
            const QByteArray line = line_;
            line_.clear();
            failed_ = !takeLine(line, out);
        } else if (line_.size() > kMaxLineLength) {
            // A server that never ends its line cannot make the buffer grow without bound.
            failed_ = true;
        } else {
            line_.append(c);
        }
    }
    return !failed_;
}

// Joins multi-line replies; pending_.code is 0 while none is open. "230-Hello", " 123 note" and
// "230 Done" become one reply with code 230 and the text "Hello", " 123 note" and "Done" on three
// lines.
bool FtpReplyReader::takeLine(const QByteArray& line, QList<FtpReply>& out)
{
    if (pending_.code == 0) {
        const int code = replyCode(line);
        // A bare code of three digits is a complete reply with empty text.
        if (!code || (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
            return false;
        const QByteArray text = line.size() > 4 ? line.mid(4) : QByteArray();
        if (line.size() > 3 && line[3] == '-') {
            pending_ = { code, text };
            lines_ = 1;
            return true;
        }
        out.append({ code, text });
        return true;
    }
    if (++lines_ > kMaxLines)
        return false;
    // Only the opening code followed by a blank, or by nothing, closes the reply; "230-More" or
    // another code in between is taken as text.
    if (replyCode(line) == pending_.code && (line.size() == 3 || line[3] == ' ')) {
        pending_.text += '\n' + (line.size() > 4 ? line.mid(4) : QByteArray());
        out.append(pending_);
        pending_ = {};
        lines_ = 0;
        return true;
    }
    pending_.text += '\n' + line;
    return true;
}

std::optional<quint16> parsePasvPort(const QByteArray& text)
{
    // The six numbers may stand in brackets or not; take the first run of six.
    for (qsizetype start = 0; start < text.size(); ++start) {
        // Starts only at the first digit of a number, so that the tail of a longer one is not
        // tried by itself.
        if (!isDigit(text[start]) || (start > 0 && isDigit(text[start - 1])))
            continue;
        std::array<int, 6> numbers {};
        qsizetype i = start;
        int n = 0;
        for (; n < 6; ++n) {
            qsizetype digits = 0;
            int value = 0;
            // Reading stops after four digits, enough to see that a number is too long while value
            // stays small.
            while (i < text.size() && isDigit(text[i]) && digits < 4) {
                value = value * 10 + (text[i] - '0');
                ++i;
                ++digits;
            }
            if (digits == 0 || digits > 3 || value > 255 || (i < text.size() && isDigit(text[i])))
                break;
            numbers[static_cast<std::size_t>(n)] = value;
            if (n < 5) {
                if (i >= text.size() || text[i] != ',')
                    break;
                ++i;
            }
        }
        if (n == 6) {
            // The first four numbers name a host and are not used. With 19 and 137 as the last
            // two, the port is 19 * 256 + 137 = 5001.
            const int port = numbers[4] * 256 + numbers[5];
            if (port == 0)
                return std::nullopt;
            return static_cast<quint16>(port);
        }
    }
    return std::nullopt;
}

std::optional<quint16> parseEpsvPort(const QByteArray& text)
{
    const qsizetype open = text.indexOf('(');
    // Makes sure that the four characters after the bracket exist before they are read.
    if (open < 0 || open + 5 > text.size())
        return std::nullopt;
    // "(" d d d port d ")" with any printable delimiter d that is not a digit.
    const char d = text[open + 1];
    if (d < 33 || d > 126 || isDigit(d) || text[open + 2] != d || text[open + 3] != d)
        return std::nullopt;
    // In "(|||5001|)" the closing delimiter is at 8, so the digits are the four characters from
    // position 4.
    const qsizetype end = text.indexOf(d, open + 4);
    if (end < 0 || end + 1 >= text.size() || text[end + 1] != ')')
        return std::nullopt;
    const QByteArray digits = text.mid(open + 4, end - open - 4);
    if (!allDigits(digits) || digits.size() > 5)
        return std::nullopt;
    const int port = digits.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return static_cast<quint16>(port);
}

// The date today serves only to settle the year of Unix lines that give none. A DOS line starts
// with a digit, which is no Unix type letter, so the two forms cannot be confused.
std::optional<FtpEntry> parseListLine(const QByteArray& rawLine, const QDate& today)
{
    QByteArray line = rawLine;
    while (line.endsWith('\r') || line.endsWith('\n'))
        line.chop(1);
    if (line.contains('\0'))
        return std::nullopt;
    const QList<Token> t = tokens(line);
    // Unix listings may begin with a line like "total 24", which is no entry.
    if (t.isEmpty() || (t[0].text.toLower() == "total" && t.size() == 2))
        return std::nullopt;
    if (std::optional<FtpEntry> entry = parseUnixLine(line, t, today))
        return entry;
    return parseDosLine(line, t);
}

} // namespace qb::updater
