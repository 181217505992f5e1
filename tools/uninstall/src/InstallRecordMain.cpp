// qb318-install-record: the install's record step where it touches the prefix. Run by
// cmake/install_record.cmake as the install's first rule (read) and its last (write); not
// installed.
//
// Root may install into a prefix whose share/ others may write: they may leave a link, a FIFO or
// a record of theirs where the record lies, or put a link or a folder of theirs in place of the
// record's folder at any moment. So that folder is reached from the prefix following no link and
// used only through the descriptor so opened, and only while it is the installing user's and
// nobody else may write it. An earlier record is taken only when it is a regular file of that
// user's that nobody else may write; the new one is written as a new file and renamed into place.
// Nothing is ever written through a link, into a file of another's, or read from a FIFO.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "osal/FileSizeLimit.h"
#include "uninstall/Describe.h"
#include "uninstall/Escape.h"
#include "uninstall/Fd.h"
#include "uninstall/InstallRecord.h"
#include "uninstall/Walk.h"
#include "version/Version.h"

namespace {

using namespace qb::uninstall;

constexpr char kUsage[]
    = "usage: qb318-install-record read ROOT RECORD\n"
      "       qb318-install-record write ROOT RECORD [--made DIR]... [--folder FOLDER]... -- LINE...\n"
      "The install's record step (cmake/install_record.cmake runs it). ROOT is the prefix as the\n"
      "install writes it (DESTDIR before it), RECORD the record's path below it.\n"
      "read: prints the lines of the earlier record that are paths below the prefix, when it is a\n"
      "regular file of the user's who runs it that nobody else may write; otherwise says on standard\n"
      "error that it is ignored, and prints nothing.\n"
      "write: makes each folder DIR (a path of its own: the prefix, or a folder above it) and FOLDER\n"
      "(below ROOT) rwxr-xr-x, then writes the LINEs as the record: a new file, renamed into place.\n"
      "Neither follows a link to the record's folder, nor takes one that belongs to another user or\n"
      "that others may write: then it names it and ends with status 1, and the install stops.\n";

// The largest record taken: a real one lists a few hundred paths.
constexpr off_t kRecordLimit = 16 << 20;

constexpr mode_t kFolderMode = 0755;
constexpr mode_t kRecordMode = 0644;

void complain(const std::string& text)
{
    std::fprintf(stderr, "qb318-install-record: %s\n", escapeControls(text).c_str());
}

// The record's folder, reached from the prefix without following a link; with make, made where
// missing.
struct RecordFolder {
    Fd folder;
    bool missing = false;
    std::string path; // ROOT/share/qb318
};

RecordFolder openRecordFolder(const std::string& root, const std::vector<std::string>& parts, bool make)
{
    RecordFolder result;
    result.path = root + "/" + joined(parts, parts.size() - 1);
    const Fd prefix(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (prefix.fd() < 0) {
        result.missing = errno == ENOENT;
        if (!result.missing)
            complain("stopped: cannot open " + root + ": " + std::strerror(errno));
        return result;
    }
    for (size_t count = 1; make && count < parts.size(); ++count) {
        Walk above = walk(prefix, parts, count - 1);
        if (above.folder.fd() >= 0)
            ::mkdirat(above.folder.fd(), parts[count - 1].c_str(), kFolderMode);
    }
    Walk folder = walk(prefix, parts, parts.size() - 1);
    if (folder.folder.fd() < 0) {
        result.missing = folder.missing && !make;
        if (!result.missing)
            complain("stopped: " + root + "/" + folder.why
                + ": the install puts its record only in a folder reached through no link (make it one, then "
                  "install again)");
        return result;
    }
    struct stat st { };
    if (::fstat(folder.folder.fd(), &st) != 0) {
        complain("stopped: " + result.path + ": " + std::strerror(errno));
        return result;
    }
    const uid_t user = ::geteuid();
    std::string why;
    if (st.st_uid != user)
        why = " belongs to " + userName(st.st_uid) + ", not to " + userName(user);
    else if (st.st_mode & (S_IWGRP | S_IWOTH))
        why = " may be written by others than " + userName(user) + " (mode " + modeText(st.st_mode) + ")";
    if (!why.empty()) {
        complain("stopped: " + result.path + why
            + ": whoever may write it could choose what the record lists (make it " + userName(user)
            + "'s, writable by nobody else, or remove it; then install again)");
        return result;
    }
    result.folder = std::move(folder.folder);
    return result;
}

// A line the install can take again: a plain path below the prefix (a folder's with its "/"),
// holding nothing that a CMake list would split or join.
bool takenAgain(std::string_view line)
{
    if (line.find_first_of(";[]\\") != std::string_view::npos)
        return false;
    if (!line.empty() && line.back() == '/')
        line.remove_suffix(1);
    return !recordComponents(line).empty();
}

int readEarlier(const std::string& root, const std::string& record)
{
    const std::vector<std::string> parts = recordComponents(record);
    const RecordFolder folder = openRecordFolder(root, parts, false);
    if (folder.folder.fd() < 0)
        return folder.missing ? 0 : 1;
    const std::string path = root + "/" + record;
    const char* name = parts.back().c_str();
    const auto ignore = [&](const std::string& why) {
        complain("ignored the earlier record " + path + ": " + why
            + "; only what this install writes is recorded, in a new record in its place");
        return 0;
    };
    struct stat seen { };
    if (::fstatat(folder.folder.fd(), name, &seen, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : ignore(std::strerror(errno));
    if (S_ISLNK(seen.st_mode))
        return ignore(obstacle(folder.folder.fd(), name, "it", 0));
    // Neither opened nor read: a FIFO would wait for a writer, a device might act.
    if (!S_ISREG(seen.st_mode))
        return ignore("it is not a regular file");
    const uid_t user = ::geteuid();
    if (seen.st_uid != user)
        return ignore("it belongs to " + userName(seen.st_uid));
    if (seen.st_mode & (S_IWGRP | S_IWOTH))
        return ignore(
            "others than " + userName(user) + " may write it (mode " + modeText(seen.st_mode) + ")");
    if (seen.st_size > kRecordLimit)
        return ignore("it is larger than any record of the suite");
    const Fd file(
        ::openat(folder.folder.fd(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st { };
    if (file.fd() < 0 || ::fstat(file.fd(), &st) != 0)
        return ignore(std::strerror(errno));
    if (st.st_dev != seen.st_dev || st.st_ino != seen.st_ino)
        return ignore("it changed while it was read");
    std::string text;
    char buffer[65536];
    for (ssize_t got; (got = ::read(file.fd(), buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return ignore(std::strerror(errno));
        if (off_t(text.size()) + got > kRecordLimit)
            return ignore("it is larger than any record of the suite");
        text.append(buffer, size_t(got));
    }
    std::string taken;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = std::string_view(text).substr(at, end - at);
        if (takenAgain(line))
            taken.append(line).append("\n");
        at = end + 1;
    }
    std::fputs(taken.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Gives the folder its mode whole (mkdir gave it less the umask), through no link.
void giveFolderMode(int dir, const char* name)
{
    const Fd folder(::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.fd() >= 0)
        ::fchmod(folder.fd(), kFolderMode);
}

bool writeAll(int fd, const std::string& text)
{
    for (size_t done = 0; done < text.size();) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += size_t(put);
    }
    return true;
}

int writeRecord(const std::string& root, const std::string& record, const std::vector<std::string>& made,
    const std::vector<std::string>& folders, const std::vector<std::string>& lines)
{
    const std::vector<std::string> parts = recordComponents(record);
    // The record's folder first: the install may not have made it. Giving folders rwxr-xr-x below
    // lets nobody else write it.
    const RecordFolder recordFolder = openRecordFolder(root, parts, true);
    if (recordFolder.folder.fd() < 0)
        return 1;
    for (const std::string& dir : made)
        giveFolderMode(AT_FDCWD, dir.c_str());
    const Fd prefix(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (const std::string& folder : folders) {
        const std::vector<std::string> folderParts = recordComponents(folder);
        if (folderParts.empty() || prefix.fd() < 0)
            continue;
        const Walk parent = walk(prefix, folderParts, folderParts.size() - 1);
        if (parent.folder.fd() >= 0)
            giveFolderMode(parent.folder.fd(), folderParts.back().c_str());
    }
    const int dir = recordFolder.folder.fd();
    const std::string path = root + "/" + record;
    const std::string name = parts.back();
    const std::string fresh = "." + name + ".new";
    // Left by an install that was stopped: the folder is the user's alone, so it is theirs.
    ::unlinkat(dir, fresh.c_str(), 0);
    const Fd file(
        ::openat(dir, fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kRecordMode));
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    if (file.fd() < 0 || ::fchmod(file.fd(), kRecordMode) != 0 || !writeAll(file.fd(), text)
        || ::fsync(file.fd()) != 0) {
        complain("cannot write " + recordFolder.path + "/" + fresh + ": " + std::strerror(errno));
        ::unlinkat(dir, fresh.c_str(), 0);
        return 1;
    }
    if (::renameat(dir, fresh.c_str(), dir, name.c_str()) != 0) {
        complain("cannot put the record in place of " + path + ": " + std::strerror(errno));
        ::unlinkat(dir, fresh.c_str(), 0);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    // A write past the largest file size allowed fails and is reported, not the end of the program.
    qb::osal::failWritesPastSizeLimit();
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& arg : args) {
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    const auto refuse = [](const std::string& why) {
        std::fprintf(stderr, "qb318-install-record: %s\n%s", escapeControls(why).c_str(), kUsage);
        return 2;
    };
    if (args.size() < 3)
        return refuse(
            args.empty() || args[0].rfind("-", 0) != 0 ? "too few arguments" : "unknown option " + args[0]);
    const std::string& command = args[0];
    const std::string& root = args[1];
    const std::string& record = args[2];
    if (recordComponents(record).size() < 2)
        return refuse("the record is no file in a folder below the prefix: " + record);
    if (command == "read")
        return args.size() == 3 ? readEarlier(root, record) : refuse("read takes ROOT and RECORD alone");
    if (command != "write")
        return refuse(
            command.rfind("-", 0) == 0 ? "unknown option " + command : "unknown command " + command);
    std::vector<std::string> made;
    std::vector<std::string> folders;
    size_t at = 3;
    for (; at < args.size() && args[at] != "--"; at += 2) {
        if (at + 1 >= args.size() || (args[at] != "--made" && args[at] != "--folder"))
            return refuse("unknown option " + args[at]);
        (args[at] == "--made" ? made : folders).push_back(args[at + 1]);
    }
    if (at == args.size())
        return refuse("no -- before the record's lines");
    return writeRecord(
        root, record, made, folders, std::vector<std::string>(args.begin() + long(at) + 1, args.end()));
}
