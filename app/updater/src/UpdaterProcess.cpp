#include "updater/UpdaterProcess.h"

#include "updater/VerifiedPackage.h"

#include "UniqueFd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace qb::updater {

namespace {

// How often a process, or its log, is looked at where the system gives no descriptor to wait on.
constexpr int kExitPollMs = 200;

int openProcessFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    Q_UNUSED(pid);
    errno = ENOSYS;
    return -1;
#endif
}

// Starts program detached from this process's session, its output and error to output (else to
// /dev/null); 0 or the error number.
int spawnDetached(
    const QString& program, const QStringList& arguments, const QString& folder, int output, pid_t& pid)
{
    const QByteArray path = QFile::encodeName(program);
    const QByteArray where = QFile::encodeName(folder);
    std::vector<QByteArray> texts { path };
    for (const QString& argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Nothing to read from us, and no terminal. Its output never goes where ours goes: a reader of
    // ours that goes away (a pipe to a pager or to tee) would end it at its next line.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (output >= 0) {
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, where.constData());
    // Its own session: an interrupt or hang-up of our terminal or process group never reaches it.
    // Signals we block or ignore are its own again.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD })
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Fails with the reason when the program cannot be executed: nothing then runs.
    const int error = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

} // namespace

UpdaterProcess::UpdaterProcess(RunningUpdaters* owner, pid_t pid, const QString& removeWhenDone)
    : QObject(owner)
    , pid_(pid)
    , pidFd_(openProcessFd(pid))
    , removeWhenDone_(removeWhenDone)
{
    if (pidFd_ >= 0) {
        exitNotifier_ = new QSocketNotifier(pidFd_, QSocketNotifier::Read, this);
        connect(exitNotifier_, &QSocketNotifier::activated, this, &UpdaterProcess::reap);
    } else {
        exitPoll_ = new QTimer(this);
        connect(exitPoll_, &QTimer::timeout, this, &UpdaterProcess::reap);
        exitPoll_->start(kExitPollMs);
    }
    if (!removeWhenDone_.isEmpty())
        watchOutput();
}

UpdaterProcess::~UpdaterProcess()
{
    delete exitNotifier_;
    if (pidFd_ >= 0)
        ::close(pidFd_);
    stopWatchingOutput();
    // Our hold on its copy goes; the program's stays until it ends, and a later start removes it.
    if (!ended_)
        removeStagedPackage(removeWhenDone_);
}

// Each write to the log wakes us: a program that prints without end is cut back within a few
// of its writes, before it fills the private folder's file system.
void UpdaterProcess::watchOutput()
{
    outputWatch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (outputWatch_ >= 0
        && ::inotify_add_watch(outputWatch_, QFile::encodeName(stagedOutputPath(removeWhenDone_)).constData(),
               IN_MODIFY | IN_DONT_FOLLOW)
            >= 0) {
        outputNotifier_ = new QSocketNotifier(outputWatch_, QSocketNotifier::Read, this);
        connect(outputNotifier_, &QSocketNotifier::activated, this, &UpdaterProcess::boundOutput);
    } else {
        if (outputWatch_ >= 0)
            ::close(std::exchange(outputWatch_, -1));
        outputPoll_ = new QTimer(this);
        connect(outputPoll_, &QTimer::timeout, this, &UpdaterProcess::boundOutput);
        outputPoll_->start(kExitPollMs);
    }
    // What it wrote before the watch began.
    boundStagedOutput(removeWhenDone_);
}

void UpdaterProcess::stopWatchingOutput()
{
    delete std::exchange(outputNotifier_, nullptr);
    if (outputWatch_ >= 0)
        ::close(std::exchange(outputWatch_, -1));
    if (outputPoll_)
        outputPoll_->stop();
}

void UpdaterProcess::boundOutput()
{
    if (outputWatch_ >= 0) {
        // The events only wake us; the log's size says whether to cut.
        alignas(inotify_event) char events[4096];
        ssize_t n;
        do
            n = ::read(outputWatch_, events, sizeof events);
        while (n > 0 || (n < 0 && errno == EINTR));
    }
    boundStagedOutput(removeWhenDone_);
}

void UpdaterProcess::reap()
{
    if (ended_)
        return;
    int status = 0;
    pid_t r;
    do
        r = ::waitpid(pid_, &status, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0)
        return;
    ended_ = true;
    if (exitNotifier_)
        exitNotifier_->setEnabled(false);
    if (exitPoll_)
        exitPoll_->stop();
    stopWatchingOutput();
    // Its private copy is of no use once it has ended (unless something it started runs on).
    removeStagedPackage(removeWhenDone_);
    // The owner learns of the end first: a receiver of finished() may open a box (the next
    // launcher's question), whose loop runs until someone answers it, and a stop waiting for the
    // end must hear of it there.
    static_cast<RunningUpdaters*>(parent())->ended(this);
    // Not reaped by us (r < 0) means it is gone all the same; nothing tells how it ended.
    if (r > 0 && WIFEXITED(status))
        Q_EMIT finished(WEXITSTATUS(status), QProcess::NormalExit);
    else
        Q_EMIT finished(-1, QProcess::CrashExit);
    deleteLater();
}

RunningUpdaters& RunningUpdaters::instance()
{
    static QPointer<RunningUpdaters> instance;
    if (!instance)
        instance = new RunningUpdaters(QCoreApplication::instance());
    return *instance;
}

RunningUpdaters::RunningUpdaters(QObject* parent)
    : QObject(parent)
{
}

RunningUpdaters::~RunningUpdaters() = default;

UpdaterProcess* RunningUpdaters::start(const QString& program, const QStringList& arguments,
    const QString& workingFolder, const QString& removeWhenDone, QString* why)
{
    return launch(program, arguments, workingFolder, removeWhenDone, why, true);
}

UpdaterProcess* RunningUpdaters::startInstaller(const QString& program, const QStringList& arguments,
    const QString& workingFolder, const QString& removeWhenDone, QString* why)
{
    return launch(program, arguments, workingFolder, removeWhenDone, why, false);
}

UpdaterProcess* RunningUpdaters::launch(const QString& program, const QStringList& arguments,
    const QString& workingFolder, const QString& removeWhenDone, QString* why, bool waited)
{
    pid_t pid = 0;
    const detail::UniqueFd output(removeWhenDone.isEmpty() ? -1 : openStagedOutput(removeWhenDone));
    const int error = QDir::isAbsolutePath(program)
        ? spawnDetached(program, arguments, workingFolder, output.get(), pid)
        : ENOENT;
    if (error != 0) {
        if (why)
            *why = QString::fromLocal8Bit(std::strerror(error));
        return nullptr;
    }
    auto* process = new UpdaterProcess(this, pid, removeWhenDone);
    if (waited)
        running_.append(process);
    return process;
}

void RunningUpdaters::ended(UpdaterProcess* process)
{
    if (running_.removeOne(process) && running_.isEmpty())
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Another may have started meanwhile.
                if (running_.isEmpty())
                    Q_EMIT allFinished();
            },
            Qt::QueuedConnection);
}

} // namespace qb::updater
