/*
 * Runs a child program with its standard input and output on pipes, while its standard error stays
 * the caller's. start() fills pid_, in_ and out_; readLine() and waitForLine() take output through
 * the buffer pending_, and writeLine() feeds the input. waitExit() is where the child is reaped
 * and both pipes are closed, and stop() and the destructor go through it. runPumping() wraps one
 * whole run for callers that must keep their own loop turning.
 */
#include "testsupport/ChildProcess.h"

#include <chrono>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qb::test {
namespace {

const char* const kSetpriv = "/usr/bin/setpriv";

std::int64_t monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

ChildProcess::~ChildProcess()
{
    stop(SIGKILL, 5000);
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& args,
    const std::vector<std::string>& env, std::string& error)
{
    int inPipe[2] = { -1, -1 };
    int outPipe[2] = { -1, -1 };
    if (::pipe2(inPipe, O_CLOEXEC) != 0 || ::pipe2(outPipe, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // Keyed by variable name, so an entry of env replaces the inherited one instead of standing
    // beside it: DISPLAY=:5 overrides DISPLAY=:0.
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        vars[entry.substr(0, entry.find('='))] = entry;
    }
    for (const std::string& entry : env)
        vars[entry.substr(0, entry.find('='))] = entry;
    std::vector<std::string> envStrings;
    for (auto& [name, entry] : vars)
        envStrings.push_back(entry);
    std::vector<char*> envp;
    for (std::string& s : envStrings)
        envp.push_back(s.data());
    // The pointers refer into envStrings, which must not change from here until the spawn.
    envp.push_back(nullptr);
    // A test that dies without its destructors (a sanitizer's report, a crash) must not leave
    // its children behind holding the test runner's output open: they go with it. The kernel
    // ties that to the starting thread, so only children of the main thread are tied.
    std::string launcher = program;
    std::vector<std::string> argStrings { program };
    if (::gettid() == ::getpid() && ::access(kSetpriv, X_OK) == 0 && ::access(program.c_str(), X_OK) == 0) {
        launcher = kSetpriv;
        // setpriv sets the death signal and then becomes the program by exec, so the pid stays the
        // child's own. The check that program is executable leaves a missing one to posix_spawn,
        // whose error start() can report; setpriv would start well and fail later.
        argStrings = { kSetpriv, "--pdeathsig", "KILL", "--", program };
    }
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 lose close-on-exec, while the pipe ends themselves keep it. The
    // child therefore holds no write end of its own input and sees its end once closeInput() runs.
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    if (!workingDirectory_.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory_.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup_) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group whose id is the child's pid.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = -1;
    // posix_spawn returns the error number, so rc and not errno goes to strerror.
    const int rc = ::posix_spawn(&pid, launcher.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    if (rc != 0) {
        error = "cannot start " + program + ": " + std::strerror(rc);
        ::close(inPipe[1]);
        ::close(outPipe[0]);
        return false;
    }
    pid_ = pid;
    in_ = inPipe[1];
    out_ = outPipe[0];
    return true;
}

// Lines already in pending_ are returned even with a timeout of 0 or after the output has closed.
// A last piece without a newline is never returned.
bool ChildProcess::readLine(std::string& line, int timeoutMs)
{
    const std::int64_t deadline = monotonicMs() + timeoutMs;
    for (;;) {
        if (const auto nl = pending_.find('\n'); nl != std::string::npos) {
            line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            return true;
        }
        if (out_ < 0)
            return false;
        const std::int64_t left = deadline - monotonicMs();
        if (left <= 0)
            return false;
        pollfd p { out_, POLLIN, 0 };
        // A timeout and an interrupted poll both go back to the top, where the deadline decides.
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        // At end of file or on an error the descriptor is closed, and the next round returns false
        // through the check of out_.
        if (n <= 0) {
            ::close(out_);
            out_ = -1;
            continue;
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

// Lines that do not match are consumed and lost. The deadline covers them all: with timeoutMs 1000
// and a first line after 300 ms, the next readLine() gets 700.
bool ChildProcess::waitForLine(const std::string& prefix, std::string& line, int timeoutMs)
{
    const std::int64_t deadline = monotonicMs() + timeoutMs;
    for (;;) {
        const std::int64_t left = deadline - monotonicMs();
        if (left <= 0 || !readLine(line, static_cast<int>(left)))
            return false;
        if (line.rfind(prefix, 0) == 0)
            return true;
    }
}

bool ChildProcess::writeLine(const std::string& line)
{
    if (in_ < 0)
        return false;
    const std::string text = line + "\n";
    std::size_t done = 0;
    // A pipe may take only part of the text at once, so the rest is sent in further writes.
    while (done < text.size()) {
        const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void ChildProcess::closeInput()
{
    if (in_ >= 0)
        ::close(in_);
    in_ = -1;
}

// Returns the raw wait status, not the exit code: exit(3) gives 768. The result -1 also stands for
// a timeout, which leaves pid_ set so that the caller can wait again. A timeout of 0 checks once
// without sleeping.
int ChildProcess::waitExit(int timeoutMs)
{
    if (pid_ <= 0)
        return -1;
    const std::int64_t deadline = monotonicMs() + timeoutMs;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        // An error other than EINTR, such as ECHILD, counts as ended too, since there is nothing
        // left to wait for. Output still in the pipe is dropped here, so read it before waiting.
        if (r == pid_ || (r < 0 && errno != EINTR)) {
            pid_ = -1;
            closeInput();
            if (out_ >= 0)
                ::close(out_);
            out_ = -1;
            return r == -1 ? -1 : status;
        }
        if (monotonicMs() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int ChildProcess::stop(int signal, int timeoutMs)
{
    if (pid_ <= 0)
        return -1;
    ::kill(pid_, signal);
    const int status = waitExit(timeoutMs);
    // pid_ is still set only if the wait timed out. The child is then killed and reaped, and -1
    // tells the caller that it did not end by itself.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        waitExit(60000);
        return -1;
    }
    return status;
}

bool runPumping(const std::string& program, const std::vector<std::string>& args,
    const std::vector<std::string>& env, const PumpUntil& pump, int timeoutMs, std::string& error)
{
    ChildProcess child;
    if (!child.start(program, args, env, error))
        return false;
    int status = -1;
    const bool ended = pump(
        [&] {
            // waitExit(0) may reap the child only once, so its status is kept outside the lambda.
            // If pump gives up, the destructor of child kills the program.
            if (child.running())
                status = child.waitExit(0);
            return !child.running();
        },
        timeoutMs);
    if (!ended)
        error = program + " did not end";
    else if (status != 0)
        error = program + " ended with status " + std::to_string(status);
    return ended && status == 0;
}

} // namespace qb::test
