// qb318-uninstall: takes the suite out of the prefix it lies in (bin/..), removing exactly what
// its install wrote there, as its record lists it, and no more.
//
// Whoever else may write a folder of the prefix (a group-writable shared prefix) must not be able
// to make it remove anything else. So it never follows a link: every recorded path is reached
// from the prefix one folder at a time, each opened without following a link, and removed by
// its name in the folder so opened, which no later rename or link can redirect; a path through a
// link is left alone and named. And it trusts the record only while it is the prefix owner's
// and nobody else may write it, before it changes anything.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "uninstall/InstallRecord.h"
#include "version/Version.h"

extern char** environ;

namespace {

using qb::uninstall::recordComponents;

constexpr char kUsage[]
    = "usage: qb318-uninstall\n"
      "Takes the QB318 suite out of the prefix this program lies in: unregisters its servers in the\n"
      "registry store of the user who runs it (a class that another install registered since stays),\n"
      "removes the installed versions from the machine's store (/etc/qb318: with sudo when not root)\n"
      "unless another install recorded them since, then removes every file the install wrote into\n"
      "the prefix (" QB_INSTALL_RECORD " lists them) and the folders it made there,\n"
      "once empty. Nothing else in the prefix is touched, and nothing is reached through a link:\n"
      "such a path is left alone and named. A record that is not the prefix owner's, or that others\n"
      "may write, is refused before anything is done. Each other user who registered the servers\n"
      "runs PREFIX/bin/qb318-regsvr -u on them before. Run it with sudo where the prefix is root's.\n";

// The largest record read: a real one lists a few hundred paths.
constexpr off_t kRecordLimit = 16 << 20;

void say(const std::string& text)
{
    std::printf("qb318-uninstall: %s\n", text.c_str());
    std::fflush(stdout);
}

void complain(const std::string& text)
{
    std::fflush(stdout);
    std::fprintf(stderr, "qb318-uninstall: %s\n", text.c_str());
}

std::string userName(uid_t uid)
{
    const passwd* entry = ::getpwuid(uid);
    return entry ? entry->pw_name : std::to_string(uid);
}

// An open file descriptor (of a folder, for the *at() calls, or of the record), closed with the
// object.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd)
        : fd_(fd)
    {
    }
    Fd(Fd&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    Fd& operator=(Fd&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

std::string joined(const std::vector<std::string>& parts, size_t count)
{
    std::string path;
    for (size_t i = 0; i < count; ++i)
        path += (i ? "/" : "") + parts[i];
    return path;
}

// Why the entry `name` of the folder dir, at path in the prefix, cannot be walked through or
// removed: a link (with where it points), else the error (none: it is not a file).
std::string obstacle(int dir, const std::string& name, const std::string& path, int error)
{
    struct stat st { };
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t length = ::readlinkat(dir, name.c_str(), target, sizeof target);
        return path + " is a link"
            + (length > 0 ? " to " + std::string(target, size_t(length)) : std::string());
    }
    return path + (error ? ": " + std::string(std::strerror(error)) : " is not a file");
}

// The names of a list separated by blanks.
std::vector<std::string> words(std::string_view text)
{
    std::vector<std::string> names;
    while (!text.empty()) {
        const size_t blank = text.find(' ');
        if (blank)
            names.emplace_back(text.substr(0, blank));
        text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
    }
    return names;
}

struct Walk {
    Fd folder; // open (O_PATH: searching it is all it needs, as for a path) when reached
    bool missing = false; // a component does not exist: nothing of it to remove
    std::string why; // otherwise, what stopped the walk
};

// The folder made of the first `count` parts, reached from the prefix without following a link.
Walk walk(const Fd& prefix, const std::vector<std::string>& parts, size_t count)
{
    Walk result;
    Fd current(::fcntl(prefix.fd(), F_DUPFD_CLOEXEC, 0));
    for (size_t i = 0; i < count; ++i) {
        const int fd
            = ::openat(current.fd(), parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            result.missing = error == ENOENT;
            result.why = obstacle(current.fd(), parts[i], joined(parts, i + 1), error);
            return result;
        }
        current = Fd(fd);
    }
    result.folder = std::move(current);
    return result;
}

// Runs a program of the suite (or sudo, found on PATH); what it prints goes to *output when
// given (standard output and error together), else to ours. Its exit status, or -1.
int spawn(const std::vector<std::string>& arguments, std::string* output)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2] = { -1, -1 };
    if (output && ::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (output) {
        ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    }
    std::fflush(nullptr);
    pid_t pid = -1;
    const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (output) {
        ::close(pipeFds[1]);
        char buffer[4096];
        for (ssize_t got; !failed && (got = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
            if (got > 0)
                output->append(buffer, size_t(got));
            else if (errno != EINTR)
                break;
        }
        ::close(pipeFds[0]);
    }
    if (failed)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether the program `name` of bin/ may run for this install: a file there, not a link, which
// would run another install's. Says so when it is not; a missing one is passed over quietly.
bool mayRun(const Fd& bin, const std::string& name)
{
    struct stat st { };
    if (::fstatat(bin.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (S_ISREG(st.st_mode))
        return true;
    complain("not run: " + obstacle(bin.fd(), name, QB_INSTALL_BINDIR "/" + name, 0));
    return false;
}

class Uninstall {
public:
    Uninstall(std::string prefix, Fd root, std::string self)
        : prefix_(std::move(prefix))
        , root_(std::move(root))
        , self_(std::move(self))
    {
    }

    int run();

private:
    bool readRecord(Fd* recordFolder, std::string* text);
    void unregisterServers(const Fd& bin);
    bool forgetVersions(const Fd& bin);
    void leaveAlone(const std::string& path, const std::string& why);
    // The files that can go (a file or a link, reached without a link); false, having said so,
    // when one of them needs a user who may write its folder.
    bool collectRemovable(std::vector<const std::vector<std::string>*>* removable);
    void remove(const std::vector<std::string>& parts, bool folder);

    const std::string prefix_;
    const Fd root_;
    const std::string self_; // the program's name in bin/
    qb::uninstall::InstallRecord record_;
    int leftAlone_ = 0;
};

void Uninstall::leaveAlone(const std::string& path, const std::string& why)
{
    complain("left " + prefix_ + "/" + path + " alone: " + why);
    ++leftAlone_;
}

// The record, read from the file it was checked on: the prefix owner's, regular, and writable by
// that owner alone.
bool Uninstall::readRecord(Fd* recordFolder, std::string* text)
{
    const std::vector<std::string> parts = recordComponents(QB_INSTALL_RECORD);
    const std::string path = prefix_ + "/" QB_INSTALL_RECORD;
    Walk folder = walk(root_, parts, parts.size() - 1);
    if (folder.folder.fd() < 0) {
        if (folder.missing)
            complain(prefix_ + " holds no install of the suite (no " + path + ")");
        else
            complain("refused: " + prefix_ + "/" + folder.why + "; nothing was removed");
        return false;
    }
    const int fd
        = ::openat(folder.folder.fd(), parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            complain(prefix_ + " holds no install of the suite (no " + path + ")");
        else
            complain("refused: " + prefix_ + "/"
                + obstacle(folder.folder.fd(), parts.back(), QB_INSTALL_RECORD, error)
                + "; nothing was removed");
        return false;
    }
    const Fd file(fd);
    struct stat owner { };
    struct stat st { };
    if (::fstat(root_.fd(), &owner) != 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        complain("refused: " + path + " is not a file; nothing was removed");
        return false;
    }
    if (st.st_uid != owner.st_uid) {
        complain("refused: " + path + " belongs to " + userName(st.st_uid) + ", and the prefix to "
            + userName(owner.st_uid) + "; nothing was removed");
        return false;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        complain("refused: " + path + " may be written by others than " + userName(st.st_uid) + " (mode "
            + mode + "); nothing was removed");
        return false;
    }
    if (st.st_size > kRecordLimit) {
        complain("refused: " + path + " is larger than any record of the suite; nothing was removed");
        return false;
    }
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || off_t(text->size()) + got > kRecordLimit) {
            complain("cannot read " + path + ": " + std::strerror(got < 0 ? errno : EFBIG));
            return false;
        }
        text->append(buffer, size_t(got));
    }
    *recordFolder = std::move(folder.folder);
    return true;
}

// The user's registrations of the servers (one that is not registered has nothing to remove).
void Uninstall::unregisterServers(const Fd& bin)
{
    if (!mayRun(bin, "qb318-regsvr"))
        return;
    const std::vector<std::string> libdir = recordComponents(QB_INSTALL_LIBDIR);
    const std::string user = userName(::geteuid());
    for (const std::string& module : words(QB_SERVERS)) {
        std::vector<std::string> parts = libdir;
        parts.push_back(module);
        const std::string path = joined(parts, parts.size());
        Walk folder = walk(root_, parts, libdir.size());
        if (folder.folder.fd() < 0) {
            if (!folder.missing)
                leaveAlone(path, folder.why + " (not unregistered)");
            continue;
        }
        struct stat st { };
        if (::fstatat(folder.folder.fd(), module.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISREG(st.st_mode)) {
            leaveAlone(path, obstacle(folder.folder.fd(), module, path, 0) + " (not unregistered)");
            continue;
        }
        std::string said;
        if (spawn({ prefix_ + "/" QB_INSTALL_BINDIR "/qb318-regsvr", "-u", prefix_ + "/" + path }, &said)
            == 0) {
            say(module + " unregistered");
            continue;
        }
        while (!said.empty() && said.back() == '\n')
            said.pop_back();
        std::replace(said.begin(), said.end(), '\n', ' ');
        say(module + " was not unregistered for " + user + " (" + said + ")");
    }
}

// The machine's records: what Check for Updates compares with. Those another install recorded
// stay (qb318-record-versions says which).
bool Uninstall::forgetVersions(const Fd& bin)
{
    if (!mayRun(bin, "qb318-record-versions"))
        return true;
    const std::string program = prefix_ + "/" QB_INSTALL_BINDIR "/qb318-record-versions";
    if (spawn({ program, "-u" }, nullptr) == 0)
        return true;
    if (::geteuid() != 0 && spawn({ "sudo", program, "-u" }, nullptr) == 0)
        return true;
    complain("the installed versions stay recorded; no file was removed");
    return false;
}

bool Uninstall::collectRemovable(std::vector<const std::vector<std::string>*>* removable)
{
    std::vector<std::string> unwritable;
    for (const std::vector<std::string>& parts : record_.files) {
        const std::string path = joined(parts, parts.size());
        Walk folder = walk(root_, parts, parts.size() - 1);
        if (folder.folder.fd() < 0) {
            if (!folder.missing)
                leaveAlone(path, folder.why);
            continue;
        }
        struct stat st { };
        if (::fstatat(folder.folder.fd(), parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            leaveAlone(path, "it is no longer a file");
            continue;
        }
        if (::faccessat(folder.folder.fd(), ".", W_OK, AT_EACCESS) != 0)
            unwritable.push_back(path);
        removable->push_back(&parts);
    }
    if (unwritable.empty())
        return true;
    complain("cannot remove " + unwritable.front() + " and " + std::to_string(unwritable.size() - 1)
        + " more: run it again with sudo");
    return false;
}

// Removes the entry by its name in its folder, reached again without a link: what was checked
// may have changed since.
void Uninstall::remove(const std::vector<std::string>& parts, bool folder)
{
    const std::string path = joined(parts, parts.size()) + (folder ? "/" : "");
    Walk parent = walk(root_, parts, parts.size() - 1);
    if (parent.folder.fd() < 0) {
        if (!parent.missing)
            leaveAlone(path, parent.why);
        return;
    }
    if (::unlinkat(parent.folder.fd(), parts.back().c_str(), folder ? AT_REMOVEDIR : 0) == 0)
        return;
    const int error = errno;
    // A folder that still holds something stays, quietly: someone else's files are in it.
    if (error == ENOENT || (folder && (error == ENOTEMPTY || error == EEXIST || error == EBUSY)))
        return;
    leaveAlone(path,
        error == EISDIR ? "it is no longer a file"
                        : obstacle(parent.folder.fd(), parts.back(), joined(parts, parts.size()), error));
}

int Uninstall::run()
{
    Fd recordFolder;
    std::string text;
    if (!readRecord(&recordFolder, &text))
        return 1;
    const std::string selfPath = QB_INSTALL_BINDIR "/" + self_;
    record_ = qb::uninstall::parseInstallRecord(text, QB_INSTALL_RECORD, selfPath);
    if (!record_.listsUninstaller) {
        complain(prefix_ + " holds no install of the suite (" + prefix_ + "/" QB_INSTALL_RECORD " lists no "
            + prefix_ + "/" + selfPath + ")");
        return 1;
    }
    const std::vector<std::string> binParts = recordComponents(QB_INSTALL_BINDIR);
    Walk bin = walk(root_, binParts, binParts.size());
    if (bin.folder.fd() < 0) {
        complain("refused: " + prefix_ + "/" + bin.why + "; nothing was removed");
        return 1;
    }

    unregisterServers(bin.folder);
    if (!forgetVersions(bin.folder))
        return 1;

    std::vector<const std::vector<std::string>*> removable;
    if (!collectRemovable(&removable))
        return 1;
    for (const std::string& stray : record_.strays) {
        complain("left the record's line \"" + stray + "\" alone: it names no path inside the prefix");
        ++leftAlone_;
    }
    for (const std::vector<std::string>* parts : removable)
        remove(*parts, false);
    // The record and this program last, so that a run that stopped can be repeated.
    const std::vector<std::string> recordParts = recordComponents(QB_INSTALL_RECORD);
    ::unlinkat(recordFolder.fd(), recordParts.back().c_str(), 0);
    ::unlinkat(bin.folder.fd(), self_.c_str(), 0);
    for (const std::vector<std::string>& folder : record_.folders)
        remove(folder, true);
    say("removed the suite from " + prefix_
        + (leftAlone_ ? "; " + std::to_string(leftAlone_) + " path(s) left alone, named above"
                      : std::string()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        std::fprintf(stderr, "qb318-uninstall: unknown argument %s\n%s", argv[i], kUsage);
        return 2;
    }
    std::error_code error;
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", error);
    if (error) {
        std::fprintf(stderr, "qb318-uninstall: cannot find where it lies: %s\n", error.message().c_str());
        return 1;
    }
    const std::string prefix = self.parent_path().parent_path().string();
    Fd root(::open(prefix.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (root.fd() < 0) {
        std::fprintf(stderr, "qb318-uninstall: cannot open %s: %s\n", prefix.c_str(), std::strerror(errno));
        return 1;
    }
    return Uninstall(prefix, std::move(root), self.filename().string()).run();
}
