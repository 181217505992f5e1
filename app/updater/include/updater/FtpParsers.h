// Parsers of what an FTP server sends: control replies, the data port of a passive-mode reply
// and the lines of a directory listing. Servers are not trusted: every parser bounds what it
// keeps and refuses what it cannot read without guessing.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace qb::updater {

struct FtpReply {
    int code = 0; // 100..599
    QByteArray text; // every line of the reply, joined by "\n", without line ends
};

// Splits the control connection's bytes into replies: lines end in CRLF (a bare LF is taken
// too); a reply is one line "ddd text", or lines from "ddd-text" to the first line that starts
// with the same code and a blank.
class FtpReplyReader {
public:
    static constexpr qsizetype kMaxLineLength = 4096; // bytes, without the line end
    static constexpr int kMaxLines = 256; // lines of one reply

    // Appends the replies completed by these bytes to out. false once the server broke the
    // protocol (a line too long, too many lines, a first line without a code); the reader then
    // takes nothing more.
    bool feed(const char* data, qsizetype size, QList<FtpReply>& out);
    bool failed() const { return failed_; }

private:
    bool takeLine(const QByteArray& line, QList<FtpReply>& out);

    QByteArray line_;
    FtpReply pending_; // code 0 while no multi-line reply is open
    int lines_ = 0;
    bool failed_ = false;
};

// The data port of a "227 ... (h1,h2,h3,h4,p1,p2)" reply (the address is not used: data goes to
// the control connection's peer); nullopt when the text holds no such group or the port is 0.
std::optional<quint16> parsePasvPort(const QByteArray& text);
// The data port of a "229 ... (|||port|)" reply; nullopt when there is none.
std::optional<quint16> parseEpsvPort(const QByteArray& text);

// One entry of a directory listing.
struct FtpEntry {
    QString name; // as the server spells it (UTF-8), never empty
    qint64 size = 0; // bytes, 0 for folders
    bool isDir = false;
    bool isFile = false;
    bool isSymLink = false;
    QString linkTarget; // links of Unix listings only
    QDateTime lastModified; // invalid when the line holds no date

    friend bool operator==(const FtpEntry&, const FtpEntry&) = default;
};

// One line of a LIST answer in the Unix "ls -l" form or the DOS form; nullopt for "total N",
// blank and unreadable lines. today decides the year of Unix dates given without one.
std::optional<FtpEntry> parseListLine(const QByteArray& line, const QDate& today = QDate::currentDate());

} // namespace qb::updater
