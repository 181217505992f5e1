// qb318-uninstall: takes the suite out of the prefix it lies in (bin/..), removing exactly what
// its install wrote there, as its record lists it, and no more.
//
// Whoever else may write a folder of the prefix (a group-writable shared prefix) must not be able
// to make it remove anything else, nor run anything of theirs. So it never follows a link: every
// recorded path is reached from the prefix one folder at a time, each opened without following a
// link, and removed by its name in the folder so opened, which no later rename or link can
// redirect; a path through a link is left alone and named. It trusts the record only while it is
// the prefix owner's and nobody else may write it, and runs the suite's programs only while
// nobody but the prefix owner and root could have written them, what they load or a folder on
// their way. Their run paths lead to lib/qb318 alone (the loader looks in its sub-folders too),
// so that is all it checks of what they load. All of that, every folder it must change and every
// entry that is immutable or append-only is checked before it changes anything: a run refused
// leaves the install as it was. What it still cannot finish (a class that stays registered, a
// path left alone) keeps the record, this program and what it runs, so that it can run again.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <map>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "com/RegsvrStatus.h"
#include "osal/FileSizeLimit.h"
#include "osal/WaitLimit.h"
#include "registry/Registry.h"
#include "text/Escape.h"
#include "text/Utf.h"
#include "uninstall/Describe.h"
#include "uninstall/Fd.h"
#include "uninstall/InstallRecord.h"
#include "uninstall/Walk.h"
#include "version/Version.h"

extern char** environ;

namespace {

using qb::text::escapeControls;
using qb::uninstall::distrust;
using qb::uninstall::Fd;
using qb::uninstall::joined;
using qb::uninstall::modeText;
using qb::uninstall::obstacle;
using qb::uninstall::PathWalk;
using qb::uninstall::recordComponents;
using qb::uninstall::userName;
using qb::uninstall::walk;
using qb::uninstall::Walk;
using qb::uninstall::walkFromRoot;

constexpr char kUsage[]
    = "usage: qb318-uninstall\n"
      "Takes the QB318 suite out of the prefix this program lies in: removes the installed versions\n"
      "from the machine's store (/etc/qb318: with sudo when not root) unless another install\n"
      "recorded them since, unregisters its servers in the registry store of the user who runs it\n"
      "(a class that another install registered since stays), then removes every file the install\n"
      "wrote into the prefix (" QB_INSTALL_RECORD " lists them) and the folders it\n"
      "made there, once empty. Nothing else in the prefix is touched, and nothing is reached\n"
      "through a link: such a path is left alone and named. Nothing at all is done when the record\n"
      "is not the suite's (it lists this program and itself) or not the prefix owner's, or others may\n"
      "write it; when a program it runs or a server module is missing; when the record's folder, a\n"
      "program it runs, a module or library that program loads, or a folder on their way, may have\n"
      "been written by others than the prefix owner and root (chmod go-w FOLDER, as it says); or\n"
      "when a folder it must change cannot be written or an entry it must remove is immutable or\n"
      "append-only. When a class may stay registered (qb318-regsvr -u failed otherwise than for a\n"
      "class not registered or registered to another module, or the user's registry store still\n"
      "names a module in the prefix afterwards) or a path is left alone, it ends with status 1 and\n"
      "keeps the record, itself and the programs it runs: run it again once that is dealt with. A\n"
      "program it runs that has not ended after $QB318_UNINSTALL_TIMEOUT seconds (300 when unset)\n"
      "is ended, with what it started, and counts as failed. SIGINT, SIGTERM or SIGHUP end the\n"
      "program it runs the same way, then the uninstall, which says so. Each other user who\n"
      "registered the servers runs PREFIX/bin/qb318-regsvr -u on them before. Run it with sudo\n"
      "where the prefix is root's.\n";

// The largest record read: a real one lists a few hundred paths.
constexpr off_t kRecordLimit = 16 << 20;

constexpr char kRegsvr[] = "qb318-regsvr";
constexpr char kRecordVersions[] = "qb318-record-versions";

// A message: its text and then each of its further lines, indented. Every line is escaped whole:
// a line break in a name (the prefix's, an entry's, a link's) is shown, not made, so that no
// name can add a line of its own to what the program says.
std::string message(const std::string& text, const std::vector<std::string>& lines)
{
    std::string shown = "qb318-uninstall: " + escapeControls(text);
    for (const std::string& line : lines)
        shown += "\n  " + escapeControls(line);
    return shown + "\n";
}

void say(const std::string& text, const std::vector<std::string>& lines = {})
{
    std::fputs(message(text, lines).c_str(), stdout);
    std::fflush(stdout);
}

void complain(const std::string& text, const std::vector<std::string>& lines = {})
{
    std::fflush(stdout);
    std::fputs(message(text, lines).c_str(), stderr);
}

// A line of the record as a message may show it: a control byte as \xNN, so that a NUL does not
// cut the message short, and a backslash too, so that the line reads back as it stands.
std::string printable(std::string_view text)
{
    return escapeControls(text, true);
}

// Whether the inode at dir/name (dir itself when name is "") is immutable or append-only: then
// not even root may remove it, nor, for a folder, remove what it holds. The write permission a
// folder's mode gives says nothing of either.
bool pinned(int dir, const char* name)
{
    const int follow = AT_SYMLINK_NOFOLLOW | (*name ? 0 : AT_EMPTY_PATH);
    struct statx st { };
    if (::statx(dir, name, follow, STATX_TYPE, &st) != 0)
        return false;
    constexpr auto kBoth = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    if ((st.stx_attributes_mask & kBoth) == kBoth)
        return st.stx_attributes & kBoth;
    // A file system that does not report them through statx: the inode's own flags. Opening
    // anything but a file or a folder (a device) might do something.
    if (!S_ISREG(st.stx_mode) && !S_ISDIR(st.stx_mode))
        return false;
    const int fd
        = ::openat(dir, *name ? name : ".", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool read = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    return read && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL));
}

// The pieces of a text between separators, but for empty ones: the names of a list separated
// by blanks, the folders of an absolute path.
std::vector<std::string> pieces(std::string_view text, char separator)
{
    std::vector<std::string> names;
    while (!text.empty()) {
        const size_t at = text.find(separator);
        if (at)
            names.emplace_back(text.substr(0, at));
        text.remove_prefix(at == std::string_view::npos ? text.size() : at + 1);
    }
    return names;
}

// How long the uninstall waits for a program it runs, unless QB318_UNINSTALL_TIMEOUT says
// otherwise. A program of the suite ends within a second or two: its registry calls give up on a
// lock after QB318_LOCK_TIMEOUT (30 s) and say so. sudo may first ask for a password. A program
// still running after this is stuck, stopped, or waits for what will not come.
constexpr int kProgramWaitSeconds = 300;
// How long a program that was ended is given to go.
constexpr auto kEndWait = std::chrono::seconds(10);

// Whether the child has ended, without reaping it: until it is reaped, its process id and the
// number of its process group stay its own, so that no signal meant for it reaches another.
bool ended(pid_t pid)
{
    siginfo_t info {};
    return ::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// The signals that end the uninstall (a terminal's Ctrl-C and hang-up, a polite kill), but for any
// it was started with ignored (nohup, a background job): those it keeps ignoring.
class EndingSignals {
public:
    EndingSignals()
    {
        ::sigemptyset(&set_);
        for (const int signal : { SIGINT, SIGTERM, SIGHUP }) {
            struct sigaction now { };
            if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler != SIG_IGN)
                ::sigaddset(&set_, signal);
        }
    }
    const sigset_t& set() const { return set_; }

private:
    sigset_t set_;
};

// While it lives, the ending signals wait, readable from fd(), rather than end the program: one
// that comes while a program it runs is being started or waited for is seen once that program's
// process id is known, so that the program can be ended first. The previous signal mask is
// restored at the end; a signal still waiting then is the caller's to handle (caught()).
class HeldSignals {
public:
    explicit HeldSignals(const sigset_t& signals)
    {
        ::sigprocmask(SIG_BLOCK, &signals, &previous_);
        fd_ = Fd(::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK));
    }
    ~HeldSignals() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

    // The mask a program started now gets: the one this program had.
    const sigset_t& previous() const { return previous_; }
    // -1 when no descriptor could be made: a signal is then seen only once the program ended.
    int fd() const { return fd_.fd(); }
    // The first ending signal that came, taken; 0 when none did.
    int caught()
    {
        signalfd_siginfo info {};
        if (fd_.fd() >= 0 && ::read(fd_.fd(), &info, sizeof info) == ssize_t(sizeof info))
            return int(info.ssi_signo);
        // Without a descriptor: from the pending signals.
        sigset_t pending;
        ::sigemptyset(&pending);
        ::sigpending(&pending);
        for (const int signal : { SIGINT, SIGTERM, SIGHUP }) {
            const timespec now {};
            sigset_t one;
            ::sigemptyset(&one);
            ::sigaddset(&one, signal);
            if (::sigismember(&pending, signal) && ::sigtimedwait(&one, nullptr, &now) == signal)
                return signal;
        }
        return 0;
    }

private:
    sigset_t previous_ {};
    Fd fd_;
};

// A child's end and its output (standard output and error together, to *output), waited for by a
// deadline, and for as long as no ending signal comes (when signals is a descriptor of them).
class Awaited {
public:
    enum class Outcome { kEnded, kTimedOut, kSignalled };

    Awaited(pid_t pid, int output)
        : pid_(pid)
        , output_(output)
        , pidfd_(int(::syscall(SYS_pidfd_open, pid, 0)))
    {
    }

    // kEnded once the child ended and, with withOutput, its output too, before the deadline;
    // kSignalled as soon as signals is readable.
    Outcome by(std::chrono::steady_clock::time_point deadline, bool withOutput, std::string* output,
        int signals = -1)
    {
        for (;;) {
            exited_ = exited_ || ended(pid_);
            if (exited_ && (closed_ || !withOutput))
                return Outcome::kEnded;
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero())
                return Outcome::kTimedOut;
            pollfd fds[3] {};
            nfds_t count = 0;
            if (signals >= 0)
                fds[count++] = { signals, POLLIN, 0 };
            const nfds_t outputAt = count;
            if (!closed_)
                fds[count++] = { output_.fd(), POLLIN, 0 };
            if (!exited_ && pidfd_.fd() >= 0)
                fds[count++] = { pidfd_.fd(), POLLIN, 0 };
            auto wait = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            // Without a descriptor of the process (a kernel before 5.3), its end is looked for now
            // and then.
            if (!exited_ && pidfd_.fd() < 0)
                wait = std::min<decltype(wait)>(wait, 100);
            if (::poll(fds, count, int(std::min<decltype(wait)>(wait, 60000))) <= 0)
                continue;
            if (signals >= 0 && fds[0].revents != 0)
                return Outcome::kSignalled;
            if (closed_ || fds[outputAt].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(output_.fd(), buffer, sizeof buffer);
            if (got > 0)
                output->append(buffer, size_t(got));
            else if (got == 0 || errno != EINTR)
                closed_ = true;
        }
    }

private:
    const pid_t pid_;
    const Fd output_;
    const Fd pidfd_;
    bool exited_ = false;
    bool closed_ = false;
};

// Ends a child that has not ended and what it started, and reaps it; false when it was still there
// kEndWait after the last signal it was sent.
bool endChild(pid_t pid, bool sudo, Awaited& child, std::string* output)
{
    if (sudo) {
        // sudo's command is root's: sudo hands the signal on to it.
        ::kill(pid, SIGTERM);
        if (child.by(std::chrono::steady_clock::now() + kEndWait, false, output) != Awaited::Outcome::kEnded)
            ::kill(pid, SIGKILL);
    } else {
        // Stopped or not, the program and what it started go.
        ::kill(-pid, SIGKILL);
    }
    if (child.by(std::chrono::steady_clock::now() + kEndWait, false, output) != Awaited::Outcome::kEnded)
        return false;
    ::waitpid(pid, nullptr, 0);
    return true;
}

const char* signalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

// What a program printed, on one line.
std::string oneLine(std::string text)
{
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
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
    // A folder the removal must change but cannot, with the first path it holds and how many.
    struct Unwritable {
        int error = 0;
        uid_t owner = 0;
        mode_t mode = 0;
        std::string first;
        size_t count = 0;
    };

    // Runs a program of the suite (or sudo, found on PATH); what it prints (standard output and
    // error together) goes to *output. Its exit status, or -1. It waits for it at most
    // QB318_UNINSTALL_TIMEOUT seconds (kProgramWaitSeconds by default); then it ends the program
    // and what it started, adds a line that says so to *output, and gives -1. An ending signal
    // that comes meanwhile ends the program the same way, then this one (interrupted()).
    int spawn(const std::vector<std::string>& arguments, std::string* output);
    // Says that the signal ends the run, what became of the program it ran (ran, may be empty)
    // and what is left, and ends it by that signal.
    [[noreturn]] void interrupted(int signal, const std::string& ran);
    bool readRecord(Fd* recordFolder, std::string* text);
    // True when the suite's programs that the uninstall runs are there, and each of them, every
    // entry below lib/qb318 (what they load) and every folder from / to them passes distrust();
    // otherwise false, having named each that did not.
    bool checkProgramsToRun(const Fd& bin);
    void checkFolderOnTheWay(int fd, const std::string& path, bool aboveThePrefix);
    void checkPathToPrefix();
    void checkLibraries();
    bool forgetVersions();
    // False when a class of its own may stay registered (one another install registered since,
    // or none, is not its own).
    bool unregisterServers();
    // After unregistering, from the user's registry store itself: true when no class's server is
    // a module below the prefix; else false, having said which are, or that the store cannot be
    // read. A module may say it unregistered its class and not have done it: another module in
    // its place, or one whose unregistering does nothing.
    bool storeNamesNoModule();
    bool belowPrefix(const std::string& path) const;
    void leaveAlone(const std::string& path, const std::string& why);
    void needWritable(int folder, const std::string& folderPath, const std::string& entry);
    // Notes an entry that cannot be removed, immutable or append-only.
    void needRemovable(int folder, const std::string& name, const std::string& path);
    // The files that can go (a file or a link, reached without a link); false, having said so,
    // when a folder it must change cannot be written or an entry cannot be removed.
    bool collectRemovable(const Fd& recordFolder, const Fd& bin);
    void refuseUnwritable();
    void remove(const std::vector<std::string>& parts, bool folder);
    // Removes the entry of a folder already reached; a failure is a path left alone.
    void removeLast(const Fd& folder, const std::string& name, const std::string& path);
    void adviseOtherInstalls();

    const std::string prefix_;
    const Fd root_;
    const std::string self_; // the program's name in bin/
    uid_t owner_ = 0; // the prefix's
    qb::uninstall::InstallRecord record_;
    std::vector<std::string> untrusted_; // what may be others', and why
    std::vector<const std::vector<std::string>*> removable_;
    // What a repeated run needs (the programs it runs and what they load): removed last, and
    // only when nothing else was left.
    std::vector<const std::vector<std::string>*> keptForAgain_;
    std::vector<std::pair<std::string, std::string>> leftAlone_; // path, why
    std::map<std::string, Unwritable> unwritable_; // by the folder's path in the prefix
    std::vector<std::string> pinned_; // entries that cannot be removed, by their path in the prefix
    std::vector<std::string> unregistered_; // the modules whose classes went
    std::vector<std::string> stillRegistered_; // the modules whose classes may stay
    bool forgotVersions_ = false;
    int leftAloneCount_ = 0;
};

int Uninstall::spawn(const std::vector<std::string>& arguments, std::string* output)
{
    // sudo asks for the password on the terminal, which a process of a background group may not
    // read: it stays in the uninstall's group, and hands a signal on to the command it runs. A
    // program of the suite gets a group of its own, which one signal ends whole.
    const bool sudo = arguments.front() == "sudo";
    const std::string name = sudo ? arguments.front() + " " + arguments.at(1) : arguments.front();
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    static const EndingSignals ending;
    HeldSignals held(ending.set());
    int pipeFds[2] = { -1, -1 };
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    short flags = POSIX_SPAWN_SETSIGMASK;
    ::posix_spawnattr_setsigmask(&attributes, &held.previous());
    if (!sudo) {
        ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
        ::posix_spawnattr_setpgroup(&attributes, 0);
    }
    ::posix_spawnattr_setflags(&attributes, flags);
    std::fflush(nullptr);
    pid_t pid = -1;
    const int failed = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (failed) {
        ::close(pipeFds[0]);
        if (const int signal = held.caught())
            interrupted(signal, "");
        *output += arguments.front() + ": " + std::strerror(failed) + "\n";
        return -1;
    }
    Awaited child(pid, pipeFds[0]);
    const int seconds = qb::osal::waitLimitSeconds("QB318_UNINSTALL_TIMEOUT", kProgramWaitSeconds);
    const Awaited::Outcome outcome
        = child.by(std::chrono::steady_clock::now() + std::chrono::seconds(seconds), true, output, held.fd());
    const auto endedFirst = [&](bool gone) {
        return name
            + (gone ? ", which it ran, was ended first, with what it started"
                    : ", which it ran, could not be ended and may still be running");
    };
    if (outcome == Awaited::Outcome::kSignalled) {
        const int signal = held.caught();
        interrupted(signal, endedFirst(endChild(pid, sudo, child, output)));
    }
    if (outcome == Awaited::Outcome::kTimedOut) {
        *output += name + " did not end within " + std::to_string(seconds)
            + " s (QB318_UNINSTALL_TIMEOUT sets how long)";
        const bool gone = endChild(pid, sudo, child, output);
        if (const int signal = held.caught())
            interrupted(signal, endedFirst(gone));
        *output += gone ? ": it was ended\n" : ", and could not be ended\n";
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // It ended on its own as the signal came.
    if (const int signal = held.caught())
        interrupted(signal, "");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Uninstall::interrupted(int signal, const std::string& ran)
{
    adviseOtherInstalls();
    complain(std::string("ended by ") + signalName(signal) + (ran.empty() ? "" : ": " + ran)
        + "; nothing was removed from " + prefix_ + ": run it again to finish");
    // Ended by the signal itself, as the shell that started it expects of an interrupted program.
    ::signal(signal, SIG_DFL);
    sigset_t one;
    ::sigemptyset(&one);
    ::sigaddset(&one, signal);
    ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signal);
    std::_Exit(128 + signal);
}

void Uninstall::leaveAlone(const std::string& path, const std::string& why)
{
    complain("left " + prefix_ + "/" + path + " alone: " + why);
    ++leftAloneCount_;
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
            complain("refused: " + prefix_ + "/" + folder.why + "; nothing was done");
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
                + "; nothing was done");
        return false;
    }
    const Fd file(fd);
    struct stat owner { };
    struct stat st { };
    if (::fstat(root_.fd(), &owner) != 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        complain("refused: " + path + " is not a file; nothing was done");
        return false;
    }
    owner_ = owner.st_uid;
    // Its folder too, as lib/qb318: another user who may write it may put a record of theirs there
    // at any time.
    struct stat folderSt { };
    const std::string folderPath = prefix_ + "/" + joined(parts, parts.size() - 1);
    if (::fstat(folder.folder.fd(), &folderSt) != 0) {
        complain("refused: " + folderPath + ": " + std::strerror(errno) + "; nothing was done");
        return false;
    }
    if (const std::string why = distrust(folderSt, folderPath, owner_, false); !why.empty()) {
        complain("refused: " + why + "; nothing was done");
        return false;
    }
    if (st.st_uid != owner.st_uid) {
        complain("refused: " + path + " belongs to " + userName(st.st_uid) + ", and the prefix to "
            + userName(owner.st_uid) + "; nothing was done");
        return false;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        complain("refused: " + path + " may be written by others than " + userName(st.st_uid) + " (mode "
            + modeText(st.st_mode) + "); nothing was done");
        return false;
    }
    if (st.st_size > kRecordLimit) {
        complain("refused: " + path + " is larger than any record of the suite; nothing was done");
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

void Uninstall::checkFolderOnTheWay(int fd, const std::string& path, bool aboveThePrefix)
{
    struct stat st { };
    if (::fstat(fd, &st) != 0) {
        untrusted_.push_back(path + ": " + std::strerror(errno));
        return;
    }
    std::string why = distrust(st, path, owner_, aboveThePrefix);
    if (!why.empty())
        untrusted_.push_back(std::move(why));
}

// The programs are run by their path, and find their libraries by it: every folder from / to the
// prefix must stay as checked.
void Uninstall::checkPathToPrefix()
{
    PathWalk path = walkFromRoot(prefix_, owner_);
    untrusted_.insert(untrusted_.end(), path.distrusted.begin(), path.distrusted.end());
    struct stat reached { };
    struct stat started { };
    if (!path.rest.empty() || ::fstat(path.reached.fd(), &reached) != 0 || ::fstat(root_.fd(), &started) != 0
        || reached.st_dev != started.st_dev || reached.st_ino != started.st_ino)
        untrusted_.push_back(prefix_ + " is no longer the folder this program lies in");
}

// What the programs load from lib/qb318 (the servers, the suite's libraries; the dynamic linker
// looks there, and in its sub-folders, first for any library): all of it the prefix owner's.
void Uninstall::checkLibraries()
{
    const std::vector<std::string> libdir = recordComponents(QB_INSTALL_LIBDIR);
    for (size_t count = 1; count <= libdir.size(); ++count) {
        Walk folder = walk(root_, libdir, count);
        if (folder.folder.fd() < 0) {
            if (!folder.missing)
                untrusted_.push_back(prefix_ + "/" + folder.why);
            return;
        }
        checkFolderOnTheWay(folder.folder.fd(), prefix_ + "/" + joined(libdir, count), false);
        if (count == libdir.size())
            // A file someone else could write is removed, never made the owner's: its contents
            // would then be loaded as the owner's.
            qb::uninstall::distrustTree(folder.folder.fd(), prefix_ + "/" QB_INSTALL_LIBDIR, owner_,
                qb::uninstall::Remedy::kRemove, &untrusted_);
    }
}

bool Uninstall::checkProgramsToRun(const Fd& bin)
{
    std::vector<std::string> missing;
    for (const char* name : { kRecordVersions, kRegsvr }) {
        const std::string path = prefix_ + "/" QB_INSTALL_BINDIR "/" + name;
        struct stat st { };
        if (::fstatat(bin.fd(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            missing.push_back(path);
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            // A link would run another install's (or anyone's) program.
            untrusted_.push_back(obstacle(bin.fd(), name, path, 0));
            continue;
        }
        // Made the owner's, it would be run as the owner with what someone else wrote into it.
        std::string why = distrust(st, path, owner_, false, qb::uninstall::Remedy::kRemove);
        if (!why.empty())
            untrusted_.push_back(std::move(why));
    }
    // A class is unregistered through its own module: without it the class would stay registered
    // to a module that is gone.
    const std::vector<std::string> libdir = recordComponents(QB_INSTALL_LIBDIR);
    const Walk modules = walk(root_, libdir, libdir.size());
    for (const std::string& module : pieces(QB_SERVERS, ' ')) {
        struct stat st { };
        if (modules.folder.fd() < 0
            || ::fstatat(modules.folder.fd(), module.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            missing.push_back(prefix_ + "/" QB_INSTALL_LIBDIR "/" + module);
    }
    // Without them the versions and classes this install recorded and registered would stay,
    // naming a prefix that is gone.
    if (!missing.empty()) {
        for (const std::string& path : missing)
            complain("refused: " + path + " is missing");
        complain("nothing was done: the uninstall removes the installed versions and the servers' classes "
                 "with " QB_INSTALL_BINDIR "/"
                + std::string(kRecordVersions) + " and " QB_INSTALL_BINDIR "/" + kRegsvr
                + ", through the modules in " QB_INSTALL_LIBDIR "; install the suite into " + prefix_
                + " again from its build (BUILD), then run it again:",
            { "cmake --install BUILD --prefix " + prefix_, prefix_ + "/" QB_INSTALL_BINDIR "/" + self_ });
        return false;
    }
    checkPathToPrefix();
    checkFolderOnTheWay(bin.fd(), prefix_ + "/" QB_INSTALL_BINDIR, false);
    checkLibraries();
    if (untrusted_.empty())
        return true;
    for (const std::string& what : untrusted_)
        complain("refused: " + what);
    complain("nothing was done: the uninstall runs " QB_INSTALL_BINDIR "/" + std::string(kRegsvr)
        + " and " QB_INSTALL_BINDIR "/" + kRecordVersions + ", which load the modules in " QB_INSTALL_LIBDIR
        + ", only while nobody but " + userName(owner_) + (owner_ ? " and root" : "")
        + " could have written them or a folder on their way");
    return false;
}

// The machine's records: what Check for Updates compares with. Those another install recorded
// stay (qb318-record-versions says which). Before anything else, as the only step that may
// fail for want of a right (sudo's).
bool Uninstall::forgetVersions()
{
    const std::string program = prefix_ + "/" QB_INSTALL_BINDIR "/" + kRecordVersions;
    std::string said;
    int status = spawn({ program, "-u" }, &said);
    if (status != 0 && ::geteuid() != 0) {
        std::string again;
        status = spawn({ "sudo", program, "-u" }, &again);
        said = status == 0 ? again : said + again;
    }
    // Its own lines, each escaped: a name in them may hold a line break.
    for (const std::string& line : pieces(said, '\n'))
        std::printf("%s\n", escapeControls(line).c_str());
    std::fflush(stdout);
    if (status != 0) {
        complain("the installed versions stay recorded; nothing was done");
        return false;
    }
    // Its own words for versions that were this install's, not another's.
    forgotVersions_ = said.find("removed the installed versions") != std::string::npos;
    return true;
}

// The user's registrations of the servers (one that is not registered has nothing to remove). A
// module that went since it was checked cannot unregister its class: that class may stay. Only
// qb318-regsvr's exit status tells which: its words name the module's path, which anyone may
// choose.
bool Uninstall::unregisterServers()
{
    const std::string user = userName(::geteuid());
    for (const std::string& module : pieces(QB_SERVERS, ' ')) {
        std::string said;
        const int status = spawn({ prefix_ + "/" QB_INSTALL_BINDIR "/" + kRegsvr, "-u",
                                     prefix_ + "/" QB_INSTALL_LIBDIR "/" + module },
            &said);
        if (status == qb::com::kRegsvrDone) {
            say(module + " unregistered");
            unregistered_.push_back(module);
            continue;
        }
        say(module + " was not unregistered for " + user + " (" + oneLine(said) + ")");
        // A class that is not this install's to remove: none, or another install's.
        if (status != qb::com::kRegsvrNotRegistered && status != qb::com::kRegsvrRegisteredElsewhere)
            stillRegistered_.push_back(module);
    }
    return stillRegistered_.empty();
}

bool Uninstall::belowPrefix(const std::string& path) const
{
    const std::string normal = std::filesystem::path(path).lexically_normal().string();
    const std::string base = prefix_ == "/" ? prefix_ : prefix_ + "/";
    return normal.size() > base.size() && normal.compare(0, base.size(), base) == 0;
}

bool Uninstall::storeNamesNoModule()
{
    const std::string user = userName(::geteuid());
    std::vector<std::string> named;
    HKEY classes = nullptr;
    LSTATUS status = RegOpenKeyEx(HKEY_CLASSES_ROOT, u"CLSID", 0, KEY_READ, &classes);
    for (DWORD index = 0; status == ERROR_SUCCESS; ++index) {
        char16_t name[256];
        DWORD length = 256;
        status = RegEnumKeyEx(classes, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS)
            break;
        std::u16string server;
        const LSTATUS read
            = RegGetString(classes, (std::u16string(name) + u"\\InprocServer32").c_str(), nullptr, server);
        const std::string path = qb::text::utf16ToUtf8(server);
        if (read == ERROR_SUCCESS && belowPrefix(path)) {
            named.push_back(path + " as the server of " + qb::text::utf16ToUtf8(name));
            // Not gone, whatever its module said.
            std::erase_if(unregistered_, [&](const std::string& module) {
                return path == prefix_ + "/" QB_INSTALL_LIBDIR "/" + module;
            });
        } else if (read != ERROR_SUCCESS && read != ERROR_FILE_NOT_FOUND && read != ERROR_UNSUPPORTED_TYPE)
            status = read;
    }
    RegCloseKey(classes);
    const std::string removed = forgotVersions_ ? "; the installed versions were removed" : "";
    if (status != ERROR_FILE_NOT_FOUND && status != ERROR_NO_MORE_ITEMS) {
        const std::string detail = RegLastErrorDetail();
        adviseOtherInstalls();
        complain("not finished: the registry store of " + user + " (" + RegHiveFilePath(HKEY_CLASSES_ROOT)
            + ") cannot be read to see that no class names a module in " + prefix_ + " any more (error "
            + std::to_string(status) + (detail.empty() ? "" : ": " + detail) + ")" + removed
            + "; nothing was removed from " + prefix_ + ": run it again once that is dealt with");
        return false;
    }
    if (named.empty())
        return true;
    std::string modules;
    for (size_t i = 0; i < named.size(); ++i)
        modules += (i ? " and " : "") + named[i];
    adviseOtherInstalls();
    complain("not finished: after unregistering, the registry store of " + user + " still names " + modules
        + removed + "; nothing was removed from " + prefix_
        + ": install the suite there again (cmake --install BUILD --prefix " + prefix_
        + "), whose modules unregister their classes, then run it again");
    return false;
}

// Notes that the folder of `entry` must be writable for the removal.
void Uninstall::needWritable(int folder, const std::string& folderPath, const std::string& entry)
{
    const bool fixed = pinned(folder, "");
    if (!fixed && ::faccessat(folder, ".", W_OK, AT_EACCESS) == 0)
        return;
    const int error = fixed ? EPERM : errno;
    Unwritable& note = unwritable_[folderPath];
    if (note.count++ == 0) {
        note.error = error;
        note.first = entry;
        struct stat st { };
        if (::fstat(folder, &st) == 0) {
            note.owner = st.st_uid;
            note.mode = st.st_mode;
        }
    }
}

void Uninstall::needRemovable(int folder, const std::string& name, const std::string& path)
{
    if (pinned(folder, name.c_str()))
        pinned_.push_back(path);
}

bool Uninstall::collectRemovable(const Fd& recordFolder, const Fd& bin)
{
    const std::vector<std::string> libdir = recordComponents(QB_INSTALL_LIBDIR);
    const std::vector<std::string> binParts = recordComponents(QB_INSTALL_BINDIR);
    const auto neededAgain = [&](const std::vector<std::string>& parts) {
        if (parts.size() == libdir.size() + 1 && std::equal(libdir.begin(), libdir.end(), parts.begin()))
            return true;
        return parts.size() == binParts.size() + 1
            && std::equal(binParts.begin(), binParts.end(), parts.begin())
            && (parts.back() == kRegsvr || parts.back() == kRecordVersions);
    };
    for (const std::vector<std::string>& parts : record_.files) {
        const std::string path = joined(parts, parts.size());
        Walk folder = walk(root_, parts, parts.size() - 1);
        if (folder.folder.fd() < 0) {
            if (!folder.missing)
                leftAlone_.emplace_back(path, folder.why);
            continue;
        }
        struct stat st { };
        if (::fstatat(folder.folder.fd(), parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            leftAlone_.emplace_back(path, "it is no longer a file");
            continue;
        }
        needWritable(folder.folder.fd(), joined(parts, parts.size() - 1), path);
        needRemovable(folder.folder.fd(), parts.back(), path);
        (neededAgain(parts) ? keptForAgain_ : removable_).push_back(&parts);
    }
    // A folder the install made goes once empty, from the folder it lies in.
    for (const std::vector<std::string>& parts : record_.folders) {
        Walk parent = walk(root_, parts, parts.size() - 1);
        struct stat st { };
        if (parent.folder.fd() >= 0
            && ::fstatat(parent.folder.fd(), parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISDIR(st.st_mode)) {
            const std::string path = joined(parts, parts.size()) + "/";
            needWritable(parent.folder.fd(), joined(parts, parts.size() - 1), path);
            needRemovable(parent.folder.fd(), parts.back(), path);
        }
    }
    const std::vector<std::string> recordParts = recordComponents(QB_INSTALL_RECORD);
    needWritable(recordFolder.fd(), joined(recordParts, recordParts.size() - 1), QB_INSTALL_RECORD);
    needRemovable(recordFolder.fd(), recordParts.back(), QB_INSTALL_RECORD);
    needWritable(bin.fd(), QB_INSTALL_BINDIR, QB_INSTALL_BINDIR "/" + self_);
    needRemovable(bin.fd(), self_, QB_INSTALL_BINDIR "/" + self_);
    if (unwritable_.empty() && pinned_.empty())
        return true;
    refuseUnwritable();
    return false;
}

// Names each folder it cannot change and why, with advice for the user who runs it: root is
// stopped only by what a right does not change (a read-only file system, an immutable folder).
void Uninstall::refuseUnwritable()
{
    const uid_t user = ::geteuid();
    // Another user's folders, as one line: an install of root's has dozens.
    std::string othersFirst;
    const Unwritable* othersNote = nullptr;
    size_t othersFolders = 0;
    size_t othersEntries = 0;
    bool unchangeable = !pinned_.empty();
    for (const std::string& path : pinned_)
        complain("refused: cannot remove " + prefix_ + "/" + path
            + ": it is immutable or append-only (lsattr -d " + prefix_ + "/" + path + ")");
    for (const auto& [folder, note] : unwritable_) {
        const std::string folderPath = folder.empty() ? prefix_ : prefix_ + "/" + folder;
        if (note.error == EACCES && user != 0 && note.owner != user) {
            if (othersFolders++ == 0) {
                othersFirst = folderPath;
                othersNote = &note;
            }
            othersEntries += note.count;
            continue;
        }
        unchangeable = true;
        std::string why;
        if (note.error == EROFS)
            why = "lies on a read-only file system";
        else if (note.error == EPERM)
            why = "may not be changed: it is immutable or append-only (lsattr -d " + folderPath + ")";
        else if (note.error == EACCES && user != 0)
            why = "is not writable (mode " + modeText(note.mode) + ")";
        else
            why = "cannot be written: " + std::string(std::strerror(note.error));
        complain("refused: cannot remove " + prefix_ + "/" + note.first
            + (note.count > 1 ? " and " + std::to_string(note.count - 1) + " more" : std::string()) + ": "
            + folderPath + " " + why);
    }
    if (othersNote)
        complain("refused: cannot remove " + prefix_ + "/" + othersNote->first
            + (othersEntries > 1 ? " and " + std::to_string(othersEntries - 1) + " more" : std::string())
            + ": " + othersFirst
            + (othersFolders > 1 ? " and " + std::to_string(othersFolders - 1) + " more folders belong"
                                 : std::string(" belongs"))
            + " to " + userName(othersNote->owner));
    if (unchangeable)
        complain(
            "nothing was done: make the folders named above writable and the entries removable, then run it "
            "again");
    if (!othersNote)
        return;
    std::vector<std::string> commands;
    for (const std::string& module : pieces(QB_SERVERS, ' '))
        commands.push_back(prefix_ + "/" QB_INSTALL_BINDIR "/" + kRegsvr + " -u " + prefix_
            + "/" QB_INSTALL_LIBDIR "/" + module);
    complain("nothing was done: run it as root (sudo " + prefix_ + "/" QB_INSTALL_BINDIR "/" + self_
            + ") once the servers registered for " + userName(user) + " are unregistered:",
        commands);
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

void Uninstall::removeLast(const Fd& folder, const std::string& name, const std::string& path)
{
    if (::unlinkat(folder.fd(), name.c_str(), 0) != 0 && errno != ENOENT)
        leaveAlone(path, obstacle(folder.fd(), name, path, errno));
}

// The classes and versions are one for every install: the one that registered or recorded last
// owns them, and any other install that is to go on working registers and records again. This
// one cannot know the others; it names the commands.
void Uninstall::adviseOtherInstalls()
{
    if (unregistered_.empty() && !forgotVersions_)
        return;
    std::string text = "the ";
    if (!unregistered_.empty()) {
        text += "classes of";
        for (size_t i = 0; i < unregistered_.size(); ++i)
            text += (i ? " and " : " ") + unregistered_[i];
        text += forgotVersions_ ? " and the " : "";
    }
    text += forgotVersions_ ? "installed versions" : "";
    const std::string again = unregistered_.empty() ? "record"
        : forgotVersions_                           ? "register and record"
                                                    : "register";
    text += " were this install's and are gone: another install of the suite that is to go on working must "
        + again + " them again, from the folder it lies in (OTHER):";
    std::vector<std::string> commands;
    for (const std::string& module : unregistered_)
        commands.push_back(
            "OTHER/" QB_INSTALL_BINDIR "/" + std::string(kRegsvr) + " OTHER/" QB_INSTALL_LIBDIR "/" + module);
    if (forgotVersions_)
        commands.push_back(
            std::string(::geteuid() == 0 ? "" : "sudo ") + "OTHER/" QB_INSTALL_BINDIR "/" + kRecordVersions);
    say(text, commands);
}

int Uninstall::run()
{
    Fd recordFolder;
    std::string text;
    if (!readRecord(&recordFolder, &text))
        return 1;
    const std::string selfPath = QB_INSTALL_BINDIR "/" + self_;
    record_ = qb::uninstall::parseInstallRecord(text, QB_INSTALL_RECORD, selfPath);
    if (!record_.suitesOwn()) {
        complain(prefix_ + " holds no install of the suite (" + prefix_ + "/" QB_INSTALL_RECORD
            + " does not list both " + prefix_ + "/" + selfPath + " and itself)");
        return 1;
    }
    const std::vector<std::string> binParts = recordComponents(QB_INSTALL_BINDIR);
    Walk bin = walk(root_, binParts, binParts.size());
    if (bin.folder.fd() < 0) {
        complain("refused: " + prefix_ + "/" + bin.why + "; nothing was done");
        return 1;
    }

    // Everything that could stop it, before anything changes.
    if (!checkProgramsToRun(bin.folder) || !collectRemovable(recordFolder, bin.folder) || !forgetVersions())
        return 1;
    if (!unregisterServers()) {
        // Its modules stay, so that the classes name no module that is gone and a repeated run can
        // remove them.
        adviseOtherInstalls();
        std::string modules;
        for (size_t i = 0; i < stillRegistered_.size(); ++i)
            modules += (i ? " and " : "") + stillRegistered_[i];
        complain("not finished: the class" + std::string(stillRegistered_.size() > 1 ? "es" : "") + " of "
            + modules + " may stay registered for " + userName(::geteuid())
            + (forgotVersions_ ? "; the installed versions were removed" : "") + "; nothing was removed from "
            + prefix_ + ": run it again once the problem named above is solved");
        return 1;
    }
    if (!storeNamesNoModule())
        return 1;

    for (const auto& [path, why] : leftAlone_)
        leaveAlone(path, why);
    for (const std::string& stray : record_.strays)
        complain(
            "left the record's line \"" + printable(stray) + "\" alone: it names no path inside the prefix");
    for (const std::vector<std::string>* parts : removable_)
        remove(*parts, false);
    // What a repeated run needs stays while anything is left; the record and this program last.
    if (leftAloneCount_ == 0) {
        for (const std::vector<std::string>* parts : keptForAgain_)
            remove(*parts, false);
        const std::vector<std::string> recordParts = recordComponents(QB_INSTALL_RECORD);
        if (leftAloneCount_ == 0)
            removeLast(recordFolder, recordParts.back(), QB_INSTALL_RECORD);
        if (leftAloneCount_ == 0)
            removeLast(bin.folder, self_, selfPath);
    }
    for (const std::vector<std::string>& folder : record_.folders)
        remove(folder, true);
    adviseOtherInstalls();
    if (leftAloneCount_) {
        complain("not finished: " + std::to_string(leftAloneCount_)
            + " path(s) of the suite's were left alone in " + prefix_ + ", named above; " + prefix_
            + "/" QB_INSTALL_RECORD + ", " + prefix_ + "/" + selfPath
            + " and what it runs stay: run it again once they are dealt with");
        return 1;
    }
    say("removed the suite from " + prefix_
        + (record_.strays.empty() ? std::string()
                                  : "; " + std::to_string(record_.strays.size())
                    + " line(s) of its record named no path inside it (above)"));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    // A write past the largest file size allowed fails and is reported, not the end of the program.
    qb::osal::failWritesPastSizeLimit();
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        std::fprintf(
            stderr, "qb318-uninstall: unknown argument %s\n%s", escapeControls(argv[i]).c_str(), kUsage);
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
        std::fprintf(stderr, "qb318-uninstall: cannot open %s: %s\n", escapeControls(prefix).c_str(),
            std::strerror(errno));
        return 1;
    }
    return Uninstall(prefix, std::move(root), self.filename().string()).run();
}
