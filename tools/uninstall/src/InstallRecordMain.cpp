// qb318-install-record: the install's steps where it touches the prefix. Run by
// cmake/install_record.cmake as the install's first rule (check) and its last (write); not
// installed.
//
// Root may install into a prefix that others may write. CMake then copies by path, and whoever
// may write a folder on the way could swap it (for a link, or a folder of theirs) while it does:
// root would write wherever they chose. So before anything is installed, every folder from / to
// the prefix and every destination folder that already exists is held to the uninstall's rule
// (uninstall/Describe.h's distrust): no link, nobody but the installing user and root may have
// written it (above the prefix a sticky folder will do). What others left while they could write
// there is held to it too: every entry below the suite's own folders (what its programs load, the
// plug-in bundles, its data) and every entry at a name the install writes into a shared folder;
// each that fails is named at once, with what makes it pass. Then nothing can be swapped while
// CMake copies: what is missing below is made by the install, in folders nobody else may write;
// the missing folders down to the prefix are made here at once, rwxr-xr-x, before anyone else
// could make them in a sticky folder above. The record's folder is reached from the prefix
// following no link and used only through the descriptor so opened; an earlier record is taken
// only when it is a regular file of the installing user's that nobody else may write, and the
// suite's own; a new one is written as a new file and renamed into place: at the first step
// already, listing what the install is about to write and the folders it is about to make, so
// that an install cut short leaves a record of them, and again at the last. Nothing is ever
// written through a link, into a file of another's, or read from a FIFO.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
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
    = "usage: qb318-install-record check ROOT RECORD [--folder FOLDER | --own FOLDER | --file FILE]...\n"
      "       qb318-install-record write ROOT RECORD [--folder FOLDER]... -- LINE...\n"
      "The install's steps in the prefix (cmake/install_record.cmake runs them). ROOT is the prefix\n"
      "as the install writes it (DESTDIR before it), RECORD the record's path below it, FOLDER and\n"
      "FILE paths below it.\n"
      "check: stops the install (status 1), naming each at once, when a folder from / to ROOT or a\n"
      "--folder that exists (the install's destinations and those on the way) is a link, belongs to\n"
      "another user than the one who runs it and root, or its group or others may write it (above\n"
      "ROOT a sticky folder will do); when an entry at any depth below an --own FOLDER (the suite's\n"
      "own), or one at the name of a --file or of a file of the earlier record that lies in no --own\n"
      "folder, is a link or fails that rule (or is no file where a file is written). Otherwise it\n"
      "makes the missing folders down to ROOT rwxr-xr-x, writes the record (as write does) listing\n"
      "the earlier record's lines, each --file and each --folder that was missing, and prints the lines\n"
      "of the earlier record that are paths below the prefix, when that record is the suite's (it\n"
      "lists " QB_INSTALL_UNINSTALLER " and itself), a regular file of the user's who runs it that\n"
      "nobody else may write; otherwise it says on standard error that it is ignored, and prints\n"
      "nothing.\n"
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
    bool missing = false; // (without make) it is not there, and nothing else stopped it
    std::string why; // otherwise, when it is not open: why it cannot serve
    std::string path; // ROOT/share/qb318
    std::vector<std::string> made; // the folders made on the way, the deepest last
};

RecordFolder openRecordFolder(
    const Fd& prefix, const std::string& root, const std::vector<std::string>& parts, bool make)
{
    RecordFolder result;
    result.path = below(root, joined(parts, parts.size() - 1));
    for (size_t count = 1; make && count < parts.size(); ++count) {
        Walk above = walk(prefix, parts, count - 1);
        if (above.folder.fd() < 0)
            break;
        if (::mkdirat(above.folder.fd(), parts[count - 1].c_str(), kFolderMode) == 0) {
            giveFolderMode(above.folder.fd(), parts[count - 1].c_str());
            result.made.push_back(joined(parts, count));
        } else if (errno != EEXIST) {
            result.why = "cannot make " + below(root, joined(parts, count)) + ": " + std::strerror(errno);
            return result;
        }
    }
    Walk folder = walk(prefix, parts, parts.size() - 1);
    if (folder.folder.fd() < 0) {
        result.missing = folder.missing && !make;
        if (!result.missing)
            result.why = below(root, folder.why);
        return result;
    }
    struct stat st { };
    if (::fstat(folder.folder.fd(), &st) != 0) {
        result.why = result.path + ": " + std::strerror(errno);
        return result;
    }
    // The rule of every folder, and then the record's own: whoever else may write it, root too for
    // another user's install, could choose what the record lists.
    const uid_t user = ::geteuid();
    result.why = distrust(st, result.path, user, false);
    if (result.why.empty() && st.st_uid != user)
        result.why = result.path + " belongs to " + userName(st.st_uid) + ", not to " + userName(user)
            + ": the record's folder must be " + userName(user) + "'s own (make it so, or remove it)";
    if (result.why.empty())
        result.folder = std::move(folder.folder);
    return result;
}

// The earlier record's lines that the install takes again, and why it takes none when it does not.
struct Earlier {
    std::vector<std::string> lines;
    std::string ignored;
};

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

// The earlier record in the record's folder (open), as the install takes it.
Earlier readEarlier(const RecordFolder& folder, const std::string& root, const std::string& record)
{
    Earlier earlier;
    const std::vector<std::string> parts = recordComponents(record);
    const std::string path = below(root, record);
    const char* name = parts.back().c_str();
    const auto ignore = [&](const std::string& why) {
        earlier.ignored = "ignored the earlier record " + path + ": " + why
            + "; only what this install writes is recorded, in a new record in its place";
        return earlier;
    };
    const int dir = folder.folder.fd();
    struct stat seen { };
    if (::fstatat(dir, name, &seen, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? earlier : ignore(std::strerror(errno));
    if (S_ISLNK(seen.st_mode))
        return ignore(obstacle(dir, name, "it", 0));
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
    const Fd file(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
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
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = std::string_view(text).substr(at, end - at);
        if (takenAgain(line))
            earlier.lines.emplace_back(line);
        at = end + 1;
    }
    return earlier;
}

// What the install is about to write, as the first step is told.
struct Plan {
    std::vector<std::string> folders; // it writes into, or lie on the way
    std::vector<std::string> own; // the suite's own: all they hold is its
    std::vector<std::string> files;
};

// Whether path lies below one of the folders.
bool inside(const std::string& path, const std::vector<std::string>& folders)
{
    return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
        return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
            && path[folder.size()] == '/';
    });
}

// What the check found that must change before anything is installed, each named once, in the
// order found.
class Refusals {
public:
    void add(std::string why)
    {
        if (!why.empty() && seen_.insert(why).second)
            whys_.push_back(std::move(why));
    }
    bool empty() const { return whys_.empty(); }
    const std::vector<std::string>& whys() const { return whys_; }

private:
    std::vector<std::string> whys_;
    std::set<std::string> seen_;
};

// Holds each folder that exists to distrust(): a link or no folder is refused too. A folder that
// is missing is the install's to make, in one that nobody else may write: it goes to *missing.
void checkFolders(const Fd& prefix, const std::string& root, const std::vector<std::string>& folders,
    Refusals* refused, std::vector<std::string>* missing)
{
    const uid_t user = ::geteuid();
    for (const std::string& folder : folders) {
        const std::vector<std::string> parts = recordComponents(folder);
        const Walk parent = walk(prefix, parts, parts.size() - 1);
        if (parent.folder.fd() < 0) {
            if (parent.missing)
                missing->push_back(folder);
            else
                refused->add(below(root, parent.why));
            continue;
        }
        const std::string path = below(root, folder);
        struct stat st { };
        if (::fstatat(parent.folder.fd(), parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                missing->push_back(folder);
            else
                refused->add(path + ": " + std::strerror(errno));
        } else if (S_ISLNK(st.st_mode)) {
            refused->add(obstacle(parent.folder.fd(), parts.back(), path, 0));
        } else if (!S_ISDIR(st.st_mode)) {
            refused->add(path + " is not a folder");
        } else {
            refused->add(distrust(st, path, user, false));
        }
    }
}

// Holds the entry at each file's name, where there is one, to the rule: what others may have
// written there may have been run or loaded as the suite's already, and a link or a folder would
// stop CMake or lead it elsewhere. Whatever it holds, its removal alone makes it pass.
void checkFiles(
    const Fd& prefix, const std::string& root, const std::vector<std::string>& files, Refusals* refused)
{
    const uid_t user = ::geteuid();
    for (const std::string& file : files) {
        const std::vector<std::string> parts = recordComponents(file);
        const Walk parent = walk(prefix, parts, parts.size() - 1);
        if (parent.folder.fd() < 0) {
            if (!parent.missing)
                refused->add(below(root, parent.why));
            continue;
        }
        const std::string path = below(root, file);
        struct stat st { };
        if (::fstatat(parent.folder.fd(), parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISDIR(st.st_mode))
            refused->add(path + " is not a file (remove it)");
        else
            refused->add(distrustEntry(parent.folder.fd(), parts.back(), path, user, Remedy::kRemove));
    }
}

// Everything below each of the suite's own folders that exists, at any depth.
void checkOwn(
    const Fd& prefix, const std::string& root, const std::vector<std::string>& own, Refusals* refused)
{
    for (const std::string& folder : own) {
        const std::vector<std::string> parts = recordComponents(folder);
        // A link or no folder is named by checkFolders.
        const Walk reached = walk(prefix, parts, parts.size());
        if (reached.folder.fd() < 0)
            continue;
        std::vector<std::string> whys;
        distrustTree(reached.folder.fd(), below(root, folder), ::geteuid(), Remedy::kRemove, &whys);
        for (std::string& why : whys)
            refused->add(std::move(why));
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

// Writes the lines, sorted and each once, as the record in its folder (open): a new file, renamed
// into place. False, having said why, when it cannot.
bool putRecord(const RecordFolder& folder, const std::string& root, const std::string& record,
    std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    const int dir = folder.folder.fd();
    const std::string path = below(root, record);
    const std::string name = recordComponents(record).back();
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
        complain("cannot write " + folder.path + "/" + fresh + ": " + std::strerror(errno));
        ::unlinkat(dir, fresh.c_str(), 0);
        return false;
    }
    if (::renameat(dir, fresh.c_str(), dir, name.c_str()) != 0) {
        complain("cannot put the record in place of " + path + ": " + std::strerror(errno));
        ::unlinkat(dir, fresh.c_str(), 0);
        return false;
    }
    return true;
}

// The install's first step: the prefix, its folders and what lies where the install writes
// checked; the prefix made; the earlier record read, and a record written of what the install is
// about to write and make, before it does.
int check(const std::string& root, const std::string& record, const Plan& plan)
{
    const std::vector<std::string> recordParts = recordComponents(record);
    Refusals refused;
    PathWalk prefix = walkFromRoot(root, ::geteuid());
    for (std::string& why : prefix.distrusted)
        refused.add(std::move(why));
    Earlier earlier;
    std::vector<std::string> missing = plan.folders;
    if (prefix.rest.empty() && prefix.reached.fd() >= 0) {
        missing.clear();
        checkFolders(prefix.reached, root, plan.folders, &refused, &missing);
        const RecordFolder folder = openRecordFolder(prefix.reached, root, recordParts, false);
        refused.add(folder.why);
        if (folder.folder.fd() >= 0)
            earlier = readEarlier(folder, root, record);
        // The names it writes in shared folders, and those an earlier install wrote there.
        std::vector<std::string> names;
        for (const std::string& file : plan.files)
            if (!inside(file, plan.own))
                names.push_back(file);
        for (const std::string& line : earlier.lines)
            if (line.back() != '/' && !inside(line, plan.own))
                names.push_back(line);
        checkFiles(prefix.reached, root, names, &refused);
        checkOwn(prefix.reached, root, plan.own, &refused);
    }
    if (!refused.empty()) {
        for (const std::string& why : refused.whys())
            complain("stopped: " + why);
        complain("nothing was installed: whoever else may write a folder named above could put a link or a "
                 "folder of theirs in place of what the install writes while it runs, and have it written "
                 "wherever they chose; and what others may have written where the install writes, or below "
                 "the suite's own folders, would be kept, run or loaded as the suite's; deal with each as "
                 "said, then install again");
        return 1;
    }
    if (!makeMissing(&prefix))
        return 1;
    if (!earlier.ignored.empty())
        complain(earlier.ignored);
    // Written before anything is installed: an install cut short leaves the folders it made
    // recorded, and a later install takes them for the suite's.
    const RecordFolder folder = openRecordFolder(prefix.reached, root, recordParts, true);
    std::vector<std::string> lines = earlier.lines;
    lines.insert(lines.end(), plan.files.begin(), plan.files.end());
    for (const std::string& made : missing)
        lines.push_back(made + "/");
    lines.push_back(record);
    if (folder.folder.fd() < 0 || !putRecord(folder, root, record, lines)) {
        if (!folder.why.empty())
            complain("stopped: " + folder.why);
        for (auto made = folder.made.rbegin(); made != folder.made.rend(); ++made) {
            const std::vector<std::string> parts = recordComponents(*made);
            const Walk parent = walk(prefix.reached, parts, parts.size() - 1);
            if (parent.folder.fd() >= 0)
                ::unlinkat(parent.folder.fd(), parts.back().c_str(), AT_REMOVEDIR);
        }
        complain("nothing was installed: the install records what it is about to write before it does");
        return 1;
    }
    std::string taken;
    for (const std::string& line : earlier.lines)
        taken += line + "\n";
    std::fputs(taken.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int writeRecord(const std::string& root, const std::string& record, const std::vector<std::string>& folders,
    const std::vector<std::string>& lines)
{
    // As the first step found it, or it changed while the install ran: then the record is not
    // written, and the install fails.
    std::vector<std::string> refused;
    const PathWalk prefix = walkFromRoot(root, ::geteuid());
    refused = prefix.distrusted;
    if (refused.empty() && !prefix.rest.empty())
        refused.push_back(below(prefix.reachedPath, prefix.rest.front()) + " is missing");
    if (!refused.empty()) {
        for (const std::string& why : refused)
            complain("stopped: " + why);
        complain("the record was not written: the prefix changed while the install ran");
        return 1;
    }
    // The record's folder first: the install may not have made it. Giving folders rwxr-xr-x below
    // lets nobody else write it.
    const RecordFolder recordFolder = openRecordFolder(prefix.reached, root, recordComponents(record), true);
    if (recordFolder.folder.fd() < 0) {
        complain("stopped: " + recordFolder.why);
        return 1;
    }
    for (const std::string& folder : folders) {
        const std::vector<std::string> folderParts = recordComponents(folder);
        const Walk parent = walk(prefix.reached, folderParts, folderParts.size() - 1);
        if (parent.folder.fd() >= 0)
            giveFolderMode(parent.folder.fd(), folderParts.back().c_str());
    }
    return putRecord(recordFolder, root, record, lines) ? 0 : 1;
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
    Plan plan;
    size_t at = 3;
    for (; at < args.size() && args[at] != "--"; ++at) {
        const std::string& option = args[at];
        std::vector<std::string>* into = option == "--folder" ? &plan.folders
            : command == "write"                              ? nullptr
            : option == "--own"                               ? &plan.own
            : option == "--file"                              ? &plan.files
                                                              : nullptr;
        if (!into)
            return refuse("unknown option " + option);
        if (at + 1 == args.size())
            return refuse(option + " takes a path");
        ++at;
        if (recordComponents(args[at]).empty())
            return refuse("the path is no path below the prefix: " + args[at]);
        into->push_back(args[at]);
    }
    if (command == "check")
        return at == args.size() ? check(root, record, plan) : refuse("check takes no -- and no LINE");
    if (at == args.size())
        return refuse("no -- before the record's lines");
    return writeRecord(
        root, record, plan.folders, std::vector<std::string>(args.begin() + long(at) + 1, args.end()));
}
