// qb318-install-record: the install's steps where it touches the prefix. Run by
// cmake/install_record.cmake as the install's first rule (check) and its last (write); not
// installed.
//
// Root may install into a prefix that others may write. CMake then copies by path, and whoever
// may write a folder on the way could swap it (for a link, or a folder of theirs) while it does:
// root would write wherever they chose. So before anything is installed, every folder from / to
// the prefix and every destination folder that already exists is held to the uninstall's rule
// (uninstall/Describe.h's distrust): no link, nobody but the installing user and root may have
// written it (above the prefix a sticky folder will do). Then nothing can be swapped while CMake
// copies: what is missing below is made by the install, in folders nobody else may write; the
// missing folders down to the prefix are made here at once, rwxr-xr-x, before anyone else could
// make them in a sticky folder above. The record's folder is reached from the prefix following no
// link and used only through the descriptor so opened; an earlier record is taken only when it is
// a regular file of the installing user's that nobody else may write, and the suite's own; the new
// one is written as a new file and renamed into place. Nothing is ever written through a link,
// into a file of another's, or read from a FIFO.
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
#include "text/Escape.h"
#include "uninstall/Describe.h"
#include "uninstall/Fd.h"
#include "uninstall/InstallRecord.h"
#include "uninstall/Walk.h"
#include "version/Version.h"

namespace {

using namespace qb::uninstall;
using qb::text::escapeControls;

constexpr char kUsage[]
    = "usage: qb318-install-record check ROOT RECORD [FOLDER]...\n"
      "       qb318-install-record write ROOT RECORD [--folder FOLDER]... -- LINE...\n"
      "The install's steps in the prefix (cmake/install_record.cmake runs them). ROOT is the prefix\n"
      "as the install writes it (DESTDIR before it), RECORD the record's path below it, FOLDER a\n"
      "folder below it.\n"
      "check: stops the install (status 1), naming each, when ROOT holds a ';', or when a folder\n"
      "from / to ROOT or a FOLDER that exists (the install's destinations and those on the way)\n"
      "is a link, belongs to another user than the one who runs it and root, or its group or others may\n"
      "write it (above ROOT a sticky folder will do). Otherwise it makes the missing folders down to\n"
      "ROOT rwxr-xr-x and prints the lines of the earlier record that are paths below the prefix, when\n"
      "that record is the suite's (it lists " QB_INSTALL_UNINSTALLER " and itself), a regular file of\n"
      "the user's who runs it that nobody else may write; otherwise it says on standard error that it\n"
      "is ignored, and prints nothing.\n"
      "write: makes each FOLDER rwxr-xr-x, then writes the LINEs as the record: a new file, renamed\n"
      "into place.\n"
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

// The path of the entry name in the folder at path (which may be "/").
std::string below(const std::string& path, const std::string& name)
{
    return path + (path.back() == '/' ? "" : "/") + name;
}

// Gives the folder its mode whole (mkdir gave it less the umask), through no link.
void giveFolderMode(int dir, const char* name)
{
    const Fd folder(::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.fd() >= 0)
        ::fchmod(folder.fd(), kFolderMode);
}

// The record's folder, reached from the prefix without following a link; with make, made where
// missing.
struct RecordFolder {
    Fd folder;
    bool missing = false;
    std::string path; // ROOT/share/qb318
};

RecordFolder openRecordFolder(
    const Fd& prefix, const std::string& root, const std::vector<std::string>& parts, bool make)
{
    RecordFolder result;
    result.path = root + "/" + joined(parts, parts.size() - 1);
    for (size_t count = 1; make && count < parts.size(); ++count) {
        Walk above = walk(prefix, parts, count - 1);
        if (above.folder.fd() >= 0
            && ::mkdirat(above.folder.fd(), parts[count - 1].c_str(), kFolderMode) == 0)
            giveFolderMode(above.folder.fd(), parts[count - 1].c_str());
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

// Prints the earlier record's lines that the install takes again; says why when it takes none.
int readEarlier(const Fd& prefix, const std::string& root, const std::string& record)
{
    const std::vector<std::string> parts = recordComponents(record);
    const RecordFolder folder = openRecordFolder(prefix, root, parts, false);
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
    // Its files would be recorded again as the suite's, and the uninstall would remove them.
    if (!parseInstallRecord(text, record, QB_INSTALL_UNINSTALLER).suitesOwn())
        return ignore(
            "it is no record of the suite's (it does not list both " QB_INSTALL_UNINSTALLER " and itself)");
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

// Notes why each destination folder that exists may hold what others wrote: a link, no folder, or
// one that distrust() refuses. A folder that is missing is the install's to make, in one that
// nobody else may write.
void checkDestinations(const Fd& prefix, const std::string& root, const std::vector<std::string>& folders,
    std::vector<std::string>* refused)
{
    const uid_t user = ::geteuid();
    const auto refuse = [&](const std::string& why) {
        if (std::find(refused->begin(), refused->end(), why) == refused->end())
            refused->push_back(why);
    };
    for (const std::string& folder : folders) {
        const std::vector<std::string> parts = recordComponents(folder);
        const Walk parent = walk(prefix, parts, parts.size() - 1);
        if (parent.folder.fd() < 0) {
            if (!parent.missing)
                refuse(root + "/" + parent.why);
            continue;
        }
        const std::string path = root + "/" + folder;
        struct stat st { };
        if (::fstatat(parent.folder.fd(), parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                refuse(path + ": " + std::strerror(errno));
        } else if (S_ISLNK(st.st_mode)) {
            refuse(obstacle(parent.folder.fd(), parts.back(), path, 0));
        } else if (!S_ISDIR(st.st_mode)) {
            refuse(path + " is not a folder");
        } else if (std::string why = distrust(st, path, user, false); !why.empty()) {
            refuse(why);
        }
    }
}

// Makes the folders from the deepest that exists down to the prefix, rwxr-xr-x (mkdir gives the
// mode less the umask): at once, so that nobody else can make one first in a sticky folder above.
// One that appeared meanwhile is taken only as distrust() would take it. False, having said why,
// when it cannot.
bool makeMissing(PathWalk* path)
{
    const uid_t user = ::geteuid();
    for (size_t i = 0; i < path->rest.size(); ++i) {
        const std::string& name = path->rest[i];
        const std::string at = below(path->reachedPath, name);
        const bool made = ::mkdirat(path->reached.fd(), name.c_str(), kFolderMode) == 0;
        if (!made && errno != EEXIST) {
            complain("stopped: cannot make " + at + ": " + std::strerror(errno) + "; nothing was installed");
            return false;
        }
        Fd folder(
            ::openat(path->reached.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st { };
        if (folder.fd() < 0 || (made && ::fchmod(folder.fd(), kFolderMode) != 0)
            || ::fstat(folder.fd(), &st) != 0) {
            complain("stopped: " + obstacle(path->reached.fd(), name, at, errno) + "; nothing was installed");
            return false;
        }
        if (std::string why = distrust(st, at, user, i + 1 < path->rest.size()); !why.empty()) {
            complain("stopped: " + why + "; nothing was installed");
            return false;
        }
        path->reached = std::move(folder);
        path->reachedPath = at;
    }
    path->rest.clear();
    return true;
}

// The prefix, reached from / through folders that nobody but the installing user and root may
// have written; refused gets why not, for each folder that fails, and each of the destination
// folders that exists.
PathWalk reachPrefix(
    const std::string& root, const std::vector<std::string>& folders, std::vector<std::string>* refused)
{
    PathWalk path = walkFromRoot(root, ::geteuid());
    *refused = std::move(path.distrusted);
    if (path.rest.empty() && path.reached.fd() >= 0)
        checkDestinations(path.reached, root, folders, refused);
    return path;
}

// The install's first step: the prefix and its folders checked, the prefix made, the earlier
// record read.
int check(const std::string& root, const std::string& record, const std::vector<std::string>& folders)
{
    std::vector<std::string> refused;
    PathWalk prefix = reachPrefix(root, folders, &refused);
    if (!refused.empty()) {
        for (const std::string& why : refused)
            complain("stopped: " + why);
        complain("nothing was installed: whoever else may write a folder named above could put a link or a "
                 "folder of theirs in place of what the install writes while it runs, and have it written "
                 "wherever they chose; deal with each as said, then install again");
        return 1;
    }
    if (!makeMissing(&prefix))
        return 1;
    return readEarlier(prefix.reached, root, record);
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

int writeRecord(const std::string& root, const std::string& record, const std::vector<std::string>& folders,
    const std::vector<std::string>& lines)
{
    // As the first step found it, or it changed while the install ran: then the record is not
    // written, and the install fails.
    std::vector<std::string> refused;
    const PathWalk prefix = reachPrefix(root, {}, &refused);
    if (refused.empty() && !prefix.rest.empty())
        refused.push_back(below(prefix.reachedPath, prefix.rest.front()) + " is missing");
    if (!refused.empty()) {
        for (const std::string& why : refused)
            complain("stopped: " + why);
        complain("the record was not written: the prefix changed while the install ran");
        return 1;
    }
    const std::vector<std::string> parts = recordComponents(record);
    // The record's folder first: the install may not have made it. Giving folders rwxr-xr-x below
    // lets nobody else write it.
    const RecordFolder recordFolder = openRecordFolder(prefix.reached, root, parts, true);
    if (recordFolder.folder.fd() < 0)
        return 1;
    for (const std::string& folder : folders) {
        const std::vector<std::string> folderParts = recordComponents(folder);
        const Walk parent = walk(prefix.reached, folderParts, folderParts.size() - 1);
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
    if (command != "check" && command != "write")
        return refuse(
            command.rfind("-", 0) == 0 ? "unknown option " + command : "unknown command " + command);
    if (root.empty() || root.front() != '/')
        return refuse("the prefix is no absolute path: " + root);
    if (recordComponents(record).size() < 2)
        return refuse("the record is no file in a folder below the prefix: " + record);
    std::vector<std::string> folders;
    size_t at = 3;
    for (; at < args.size() && args[at] != "--"; ++at) {
        if (command == "write") {
            if (args[at] != "--folder" || at + 1 == args.size())
                return refuse("unknown option " + args[at]);
            ++at;
        }
        if (recordComponents(args[at]).empty())
            return refuse("the folder is no path below the prefix: " + args[at]);
        folders.push_back(args[at]);
    }
    // The install's steps in CMake take a ';' for the end of one path and the start of another, in
    // the lists of the paths they install and the folders they make: all would go astray.
    if (command == "check" && root.find(';') != std::string::npos) {
        complain("stopped: " + root
            + " holds a ';', which the install's steps take for a list separator: install into a prefix (and "
              "DESTDIR) without one; nothing was installed");
        return 1;
    }
    if (command == "check")
        return at == args.size() ? check(root, record, folders) : refuse("check takes no -- and no LINE");
    if (at == args.size())
        return refuse("no -- before the record's lines");
    return writeRecord(
        root, record, folders, std::vector<std::string>(args.begin() + long(at) + 1, args.end()));
}
