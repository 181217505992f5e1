// qb318-install-record: the install's steps where it touches the prefix. Run by
// cmake/install_record.cmake as the install's first rule (check, then stage) and its last
// (deploy, then write); not installed.
//
// Root may install into a prefix that others may write. CMake then copies by path, and whoever
// may write a folder on the way could swap it (for a link, or a folder of theirs) while it does:
// root would write wherever they chose. So before anything is installed, every folder from / to
// the prefix and every destination folder that already exists is held to the uninstall's rule
// (uninstall/Describe.h's distrust): no link, nobody but the installing user and root may have
// written it (above the prefix a sticky folder will do). What others left while they could write
// there is held to it too: every entry below the suite's own folders (what its programs load, the
// plug-in bundles, its data) and every entry at a name the install writes into a shared folder;
// so is every folder beside a Qt application, where Qt looks for its plug-ins; each that fails is
// named at once, with what makes it pass. The missing folders down to the prefix are made here at
// once, rwxr-xr-x, before anyone else could make them in a sticky folder above.
//
// CMake makes each file open to whoever a folder's default ACL, or the umask with a setgid
// folder's group, lets write a new file, until it sets the file's mode at the end: others could
// open it for writing meanwhile and keep it. So CMake copies into a folder of the installing
// user's alone that this program makes in the prefix (stage), with no ACL to pass on; then each
// file is renamed from there into place, its mode already its own (deploy), and each folder the
// install makes is made here, nobody else's to enter until it is rwxr-xr-x with no ACL. The
// record's folder is reached from the prefix following no link and used only through the
// descriptor so opened; an earlier record is taken only when it is a regular file of the
// installing user's that nobody else may write, and the suite's own; a new one is written as a
// new file that only its owner may open and renamed into place: at the first step already, listing
// what the install is about to write and the folders it is about to make, so that an install cut
// short leaves a record of them, and again at the last. Nothing is ever written through a link,
// into a file of another's, or read from a FIFO.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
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
    = "usage: qb318-install-record check ROOT RECORD [--folder FOLDER | --own FOLDER | --file FILE |\n"
      "                                                --qt-program FILE]...\n"
      "       qb318-install-record stage ROOT\n"
      "       qb318-install-record deploy ROOT STAGE PREFIX\n"
      "       qb318-install-record write ROOT RECORD -- LINE...\n"
      "The install's steps in the prefix (cmake/install_record.cmake runs them). ROOT is the prefix\n"
      "as the install writes it (DESTDIR before it), RECORD the record's path below it, FOLDER and\n"
      "FILE paths below it.\n"
      "check: stops the install (status 1), naming each at once, when a folder from / to ROOT or a\n"
      "--folder that exists (the install's destinations and those on the way) is a link, belongs to\n"
      "another user than the one who runs it and root, or its group or others may write it (above\n"
      "ROOT a sticky folder will do); when an entry at any depth below an --own FOLDER (the suite's\n"
      "own), or one at the name of a --file or of a file of the earlier record that lies in no --own\n"
      "folder, is a link or fails that rule (or is no file where a file is written); when a folder,\n"
      "or a link to one, lies beside a --qt-program (a Qt application, which looks for plug-ins in\n"
      "the folders beside it) and is no --folder. Otherwise it makes the missing folders down to ROOT\n"
      "rwxr-xr-x, writes the record (as write does) listing the earlier record's lines, each --file\n"
      "and each --folder that was missing, and prints the lines of the earlier record that are paths\n"
      "below the prefix, when that record is the suite's (it lists " QB_INSTALL_UNINSTALLER " and\n"
      "itself), a regular file of the user's who runs it that nobody else may write; otherwise it\n"
      "says on standard error that it is ignored, and prints nothing.\n"
      "stage: removes what an install cut short left in ROOT to be put in place (.qb318-install.*),\n"
      "then makes a new such folder there that only the user who runs it may enter, and prints its\n"
      "name: the install copies into it, with PREFIX (the prefix without DESTDIR) below it.\n"
      "deploy: puts everything below STAGE/PREFIX in its place below ROOT, each file renamed there\n"
      "with its mode (less the group's and others' write), each missing folder made rwxr-xr-x; then\n"
      "removes STAGE. It says which file it installs, and stops (status 1) at the first it cannot.\n"
      "write: writes the LINEs as the record: a new file, renamed into place.\n"
      "None follows a link to the record's folder, nor takes one that belongs to another user or\n"
      "that others may write: then it names it and ends with status 1, and the install stops. What\n"
      "it makes carries no ACL.\n";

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

// Drops the ACLs that what the install made took from its folder's default ACL, which may let
// others write whatever the mode says: the mode alone then says who may do what. False, with
// errno, when it cannot (a file system without ACLs has none to drop).
bool dropAcls(int fd, bool folder)
{
    for (const char* acl : { "system.posix_acl_access", "system.posix_acl_default" }) {
        if (!folder && std::strcmp(acl, "system.posix_acl_default") == 0)
            break;
        if (::fremovexattr(fd, acl) != 0 && errno != ENODATA && errno != EOPNOTSUPP)
            return false;
    }
    return true;
}

// Makes the folder `name` in dir: nobody else's to enter until it is rwxr-xr-x with no ACL, its
// mode whole (mkdir gives it less the umask), without the setgid bit a folder above may pass on.
// Open, or -1 with errno (EEXIST when something is there).
Fd makeFolder(int dir, const char* name)
{
    if (::mkdirat(dir, name, 0700) != 0)
        return Fd();
    Fd folder(::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.fd() >= 0 && dropAcls(folder.fd(), true) && ::fchmod(folder.fd(), kFolderMode) == 0)
        return folder;
    const int error = errno;
    folder = Fd();
    errno = error;
    return folder;
}

// The names in the folder (an O_PATH descriptor will do), sorted; false, with errno, when it cannot
// be read.
bool listFolder(int folder, std::vector<std::string>* names)
{
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!entries) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        errno = error;
        return false;
    }
    while (const dirent* entry = ::readdir(entries))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names->emplace_back(entry->d_name);
    ::closedir(entries);
    std::sort(names->begin(), names->end());
    return true;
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
        if (makeFolder(above.folder.fd(), parts[count - 1].c_str()).fd() >= 0) {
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
    std::vector<std::string> qtPrograms; // Qt applications: Qt looks for plug-ins beside them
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

// Qt looks for an application's plug-ins in the folders beside it (imageformats/, platforms/, or
// any other kind's name): each folder there that the install does not write into, and each link
// that leads to one, whoever's it is.
void checkBesideQtPrograms(const Fd& prefix, const std::string& root, const Plan& plan, Refusals* refused)
{
    for (const std::string& program : plan.qtPrograms) {
        const std::vector<std::string> parts = recordComponents(program);
        const std::string folder = joined(parts, parts.size() - 1);
        // A link or no folder is named by checkFolders.
        const Walk reached = walk(prefix, parts, parts.size() - 1);
        if (reached.folder.fd() < 0)
            continue;
        std::vector<std::string> names;
        if (!listFolder(reached.folder.fd(), &names)) {
            refused->add(below(root, folder) + " cannot be read: " + std::strerror(errno));
            continue;
        }
        const std::string where
            = "beside " + below(root, program) + ", where Qt looks for its plug-ins (remove it)";
        for (const std::string& name : names) {
            const std::string rel = folder.empty() ? name : folder + "/" + name;
            struct stat st { };
            if (std::find(plan.folders.begin(), plan.folders.end(), rel) != plan.folders.end()
                || ::fstatat(reached.folder.fd(), name.c_str(), &st, 0) != 0 || !S_ISDIR(st.st_mode))
                continue;
            const std::string path = below(root, rel);
            if (::fstatat(reached.folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISLNK(st.st_mode))
                refused->add(obstacle(reached.folder.fd(), name, path, 0) + ": a folder " + where);
            else
                refused->add(path + " is a folder " + where);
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
        Fd folder = makeFolder(path->reached.fd(), name.c_str());
        if (folder.fd() < 0 && errno != EEXIST) {
            complain("stopped: cannot make " + at + ": " + std::strerror(errno) + "; nothing was installed");
            return false;
        }
        if (folder.fd() < 0)
            folder = Fd(
                ::openat(path->reached.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st { };
        if (folder.fd() < 0 || ::fstat(folder.fd(), &st) != 0) {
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
    // Its owner's alone until it is whole and in place: its folder's default ACL may let others write.
    const Fd file(::openat(dir, fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    if (file.fd() < 0 || !dropAcls(file.fd(), false) || !writeAll(file.fd(), text)
        || ::fchmod(file.fd(), kRecordMode) != 0 || ::fsync(file.fd()) != 0) {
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
        checkBesideQtPrograms(prefix.reached, root, plan, &refused);
    }
    if (!refused.empty()) {
        for (const std::string& why : refused.whys())
            complain("stopped: " + why);
        complain("nothing was installed: whoever else may write a folder named above could put a link or a "
                 "folder of theirs in place of what the install writes while it runs, and have it written "
                 "wherever they chose; and what others may have written where the install writes, or below "
                 "the suite's own folders or beside a Qt application, would be kept, run or loaded as the "
                 "suite's; deal with each as said, then install again");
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

// The prefix reached again, as the first step found it; or, having said what changed and what was
// not done (notDone), none.
PathWalk prefixAsChecked(const std::string& root, const std::string& notDone)
{
    PathWalk prefix = walkFromRoot(root, ::geteuid());
    std::vector<std::string> refused = prefix.distrusted;
    if (refused.empty() && !prefix.rest.empty())
        refused.push_back(below(prefix.reachedPath, prefix.rest.front()) + " is missing");
    if (refused.empty())
        return prefix;
    for (const std::string& why : refused)
        complain("stopped: " + why);
    complain(notDone + ": the prefix changed while the install ran");
    prefix.reached = Fd();
    return prefix;
}

int writeRecord(const std::string& root, const std::string& record, const std::vector<std::string>& lines)
{
    // As the first step found it, or it changed while the install ran: then the record is not
    // written, and the install fails.
    const PathWalk prefix = prefixAsChecked(root, "the record was not written");
    if (prefix.reached.fd() < 0)
        return 1;
    // Made again when it went meanwhile.
    const RecordFolder recordFolder = openRecordFolder(prefix.reached, root, recordComponents(record), true);
    if (recordFolder.folder.fd() < 0) {
        complain("stopped: " + recordFolder.why);
        return 1;
    }
    return putRecord(recordFolder, root, record, lines) ? 0 : 1;
}

// The folder in the prefix that CMake copies into, named so that a later install finds what one cut
// short left.
constexpr char kStagePrefix[] = ".qb318-install.";
constexpr int kStageNameTries = 100;

// Removes the entry `name` of dir and, for a folder, all it holds, following no link. False, with
// errno, at the first entry it cannot remove.
bool removeTree(int dir, const char* name)
{
    struct stat st { };
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(dir, name, 0) == 0 || errno == ENOENT;
    const Fd folder(::openat(dir, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    std::vector<std::string> names;
    if (folder.fd() < 0 || !listFolder(folder.fd(), &names))
        return false;
    for (const std::string& entry : names)
        if (!removeTree(folder.fd(), entry.c_str()))
            return false;
    return ::unlinkat(dir, name, AT_REMOVEDIR) == 0;
}

// The install's folder to copy into: what an install cut short left removed, then a new one, the
// installing user's alone, with no ACL that what CMake makes in it would take. Its name on
// standard output.
int stage(const std::string& root)
{
    const PathWalk prefix = prefixAsChecked(root, "nothing was installed");
    if (prefix.reached.fd() < 0)
        return 1;
    const int dir = prefix.reached.fd();
    std::vector<std::string> names;
    if (!listFolder(dir, &names)) {
        complain("stopped: " + root + " cannot be read: " + std::strerror(errno) + "; nothing was installed");
        return 1;
    }
    for (const std::string& name : names) {
        if (name.rfind(kStagePrefix, 0) == 0 && !removeTree(dir, name.c_str())) {
            complain("stopped: cannot remove " + below(root, name)
                + ", which an install cut short left: " + std::strerror(errno) + "; nothing was installed");
            return 1;
        }
    }
    std::string name;
    for (int attempt = 0; attempt < kStageNameTries; ++attempt) {
        unsigned char random[6] = {};
        if (::getentropy(random, sizeof random) != 0)
            random[0] = static_cast<unsigned char>(attempt);
        name = kStagePrefix;
        for (unsigned char byte : random)
            name += "abcdefghijklmnopqrstuvwxyz0123456789"[byte % 36];
        if (::mkdirat(dir, name.c_str(), 0700) == 0)
            break;
        if (errno != EEXIST || attempt + 1 == kStageNameTries) {
            complain("stopped: cannot make a folder in " + root + ": " + std::strerror(errno)
                + "; nothing was installed");
            return 1;
        }
    }
    const Fd folder(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.fd() < 0 || !dropAcls(folder.fd(), true) || ::fchmod(folder.fd(), 0700) != 0) {
        complain("stopped: cannot make " + below(root, name)
            + " the installing user's alone: " + std::strerror(errno) + "; nothing was installed");
        removeTree(dir, name.c_str());
        return 1;
    }
    std::printf("%s\n", name.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Across file systems: a copy, made where it goes under a name of its own that only its owner may
// open, then renamed into place with its mode.
bool copyInto(int source, mode_t mode, int to, const std::string& name, const std::string& at)
{
    const std::string fresh = "." + name + ".qb318-new";
    // Left by an install cut short: the folder is nobody else's to write.
    ::unlinkat(to, fresh.c_str(), 0);
    const Fd copy(::openat(to, fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    bool copied = copy.fd() >= 0 && dropAcls(copy.fd(), false);
    char buffer[65536];
    for (ssize_t got; copied && (got = ::read(source, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        copied = got > 0 && writeAll(copy.fd(), std::string(buffer, size_t(got)));
    }
    if (copied && ::fchmod(copy.fd(), mode) == 0 && ::renameat(to, fresh.c_str(), to, name.c_str()) == 0)
        return true;
    const int error = errno;
    ::unlinkat(to, fresh.c_str(), 0);
    complain("stopped: cannot write " + at + ": " + std::strerror(error));
    return false;
}

// Puts the file `name` of the copy folder from in its place in to.
bool deployFile(int from, int to, const std::string& name, const std::string& at)
{
    const Fd file(::openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat st { };
    if (file.fd() < 0 || ::fstat(file.fd(), &st) != 0) {
        complain("stopped: cannot read the install's copy of " + at + ": " + std::strerror(errno));
        return false;
    }
    // CMake gave it its mode; nobody but its owner may write what the install wrote.
    const mode_t mode = st.st_mode & 07755;
    if ((st.st_mode & 07777) != mode && ::fchmod(file.fd(), mode) != 0) {
        complain("stopped: cannot give the install's copy of " + at + " its mode: " + std::strerror(errno));
        return false;
    }
    std::printf("-- Installing: %s\n", escapeControls(at).c_str());
    std::fflush(stdout);
    if (::renameat(from, name.c_str(), to, name.c_str()) == 0)
        return true;
    if (errno == EXDEV)
        return copyInto(file.fd(), mode, to, name, at);
    complain("stopped: cannot put " + at + " in place: " + std::strerror(errno));
    return false;
}

// Puts what the copy folder from holds in its place in to (at path below the prefix root), the
// folders first made where missing.
bool deployFolder(int from, int to, const std::string& root, const std::string& path)
{
    std::vector<std::string> names;
    if (!listFolder(from, &names)) {
        complain("stopped: the install's copy of " + below(root, path)
            + " cannot be read: " + std::strerror(errno));
        return false;
    }
    for (const std::string& name : names) {
        const std::string rel = path.empty() ? name : path + "/" + name;
        const std::string at = below(root, rel);
        struct stat st { };
        if (::fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            complain("stopped: the install's copy of " + at + ": " + std::strerror(errno));
            return false;
        }
        if (S_ISREG(st.st_mode)) {
            if (!deployFile(from, to, name, at))
                return false;
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            complain("stopped: the install's copy of " + at + " is neither a file nor a folder");
            return false;
        }
        Fd folder = makeFolder(to, name.c_str());
        if (folder.fd() < 0 && errno == EEXIST)
            folder = Fd(::openat(to, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const Fd inner(::openat(from, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.fd() < 0) {
            complain("stopped: " + obstacle(to, name, at, errno));
            return false;
        }
        if (inner.fd() < 0 || !deployFolder(inner.fd(), folder.fd(), root, rel))
            return false;
    }
    return true;
}

// Puts what CMake copied into the stage folder (PREFIX below it) in its place in the prefix, then
// removes the stage folder.
int deploy(const std::string& root, const std::string& stageName, const std::string& prefixPath)
{
    const PathWalk prefix = prefixAsChecked(root, "nothing more was installed");
    if (prefix.reached.fd() < 0)
        return 1;
    const std::string stagePath = below(root, stageName);
    const Fd stage(
        ::openat(prefix.reached.fd(), stageName.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st { };
    if (stage.fd() < 0 || ::fstat(stage.fd(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077)) {
        complain("stopped: " + stagePath + " is no folder of the install's own; nothing more was installed");
        return 1;
    }
    const std::vector<std::string> parts
        = prefixPath == "/" ? std::vector<std::string>() : recordComponents(prefixPath.substr(1));
    const Walk staged = walk(stage, parts, parts.size());
    bool deployed = false;
    if (staged.folder.fd() < 0)
        complain("stopped: the install wrote nothing into " + stagePath + ": " + staged.why);
    else
        deployed = deployFolder(staged.folder.fd(), prefix.reached.fd(), root, "");
    if (!removeTree(prefix.reached.fd(), stageName.c_str()))
        complain(
            "cannot remove " + stagePath + ": " + std::strerror(errno) + " (the next install removes it)");
    return deployed ? 0 : 1;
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
    if (args.size() < 2)
        return refuse(
            args.empty() || args[0].rfind("-", 0) != 0 ? "too few arguments" : "unknown option " + args[0]);
    const std::string& command = args[0];
    const std::string& root = args[1];
    if (command != "check" && command != "write" && command != "stage" && command != "deploy")
        return refuse(
            command.rfind("-", 0) == 0 ? "unknown option " + command : "unknown command " + command);
    if (root.empty() || root.front() != '/')
        return refuse("the prefix is no absolute path: " + root);
    if (command == "stage")
        return args.size() == 2 ? stage(root) : refuse("stage takes ROOT alone");
    if (command == "deploy") {
        if (args.size() != 4)
            return refuse("deploy takes ROOT, STAGE and PREFIX");
        const std::string& prefix = args[3];
        if (recordComponents(args[2]).size() != 1 || args[2].rfind(kStagePrefix, 0) != 0)
            return refuse("the stage is no folder of the install's in ROOT: " + args[2]);
        if (prefix != "/" && (prefix.front() != '/' || recordComponents(prefix.substr(1)).empty()))
            return refuse("the prefix is no plain absolute path: " + prefix);
        return deploy(root, args[2], prefix);
    }
    if (args.size() < 3)
        return refuse("too few arguments");
    const std::string& record = args[2];
    if (recordComponents(record).size() < 2)
        return refuse("the record is no file in a folder below the prefix: " + record);
    Plan plan;
    size_t at = 3;
    for (; command == "check" && at < args.size(); ++at) {
        const std::string& option = args[at];
        std::vector<std::string>* into = option == "--folder" ? &plan.folders
            : option == "--own"                               ? &plan.own
            : option == "--file"                              ? &plan.files
            : option == "--qt-program"                        ? &plan.qtPrograms
                                                              : nullptr;
        if (!into)
            return refuse(option == "--" ? "check takes no -- and no LINE" : "unknown option " + option);
        if (at + 1 == args.size())
            return refuse(option + " takes a path");
        ++at;
        if (recordComponents(args[at]).empty())
            return refuse("the path is no path below the prefix: " + args[at]);
        into->push_back(args[at]);
    }
    if (command == "check")
        return check(root, record, plan);
    if (at == args.size() || args[at] != "--")
        return refuse(at == args.size() ? "no -- before the record's lines" : "unknown option " + args[at]);
    return writeRecord(root, record, std::vector<std::string>(args.begin() + long(at) + 1, args.end()));
}
