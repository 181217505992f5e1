#include "app/shell/StartRoom.h"

#include "osal/StartThread.h"
#include "updater/QtThreadFailures.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace qb::app {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
// What the application maps beside its threads' stacks, as measured: about 100 MiB once its
// window is up, as much again with an effect window open, and room for its dialogs.
constexpr std::uint64_t kAddressSpaceBeside = 256 * kMiB;
// Threads started later beside those the start spares: a file dialog's, an update check's.
constexpr int kLaterThreads = 6;
// How long the system may take to count off threads that have ended.
constexpr auto kCountedOffWithin = std::chrono::seconds(2);

// The tasks (threads) of this process; -1 where /proc cannot say.
int taskCount()
{
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    ::closedir(dir);
    return count;
}

// A thread that has been joined still counts against the user's limit for a moment: the ones
// Qt starts next must find its room free.
void waitUntilCountedOff(int tasks)
{
    if (tasks < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + kCountedOffWithin;
    while (taskCount() > tasks && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string mib(std::uint64_t bytes)
{
    return std::to_string(bytes / kMiB) + " MiB";
}

// The limit that kept a thread from starting: an address space with no room for its stack, the
// user's process count, or else the system's own.
std::string limitReached()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const std::size_t size = qb::osal::threadStackSize();
        void* stack = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (stack == MAP_FAILED)
            return "the address-space limit (ulimit -v) of " + mib(limit.rlim_cur)
                + " leaves no room for one";
        ::munmap(stack, size);
    }
    if (::getrlimit(RLIMIT_NPROC, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && ::geteuid() != 0)
        return "the user's process limit (ulimit -u) of " + std::to_string(limit.rlim_cur)
            + " processes and threads is reached";
    return "the system's limit of threads is reached";
}

// How many of wanted threads can run at once (the first error number in *error when not all),
// their room free again on return.
int threadsThatStart(int wanted, int* error)
{
    const int tasks = taskCount();
    const int started = qb::osal::threadsStartTogether(wanted, error);
    waitUntilCountedOff(tasks);
    return started;
}

std::atomic<bool> gWatchingStart { false };
std::atomic<QtMessageHandler> gBefore { nullptr };

void endAtARefusedThread(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (const QtMessageHandler before = gBefore.load())
        before(type, context, message);
    if (!gWatchingStart.load())
        return;
    const QString why = qb::updater::QtThreadFailures::reasonOf(message);
    if (why.isEmpty())
        return;
    std::fprintf(stderr, "tarnQuil_QB318: cannot start: Qt could not start a thread of its own (%s): %s.\n",
        why.toLocal8Bit().constData(), limitReached().c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    // Nothing of the user's is open yet, and Qt's own end would wait for the thread.
    std::_Exit(1);
}

} // namespace

void watchQtThreadsAtStart()
{
    gWatchingStart = true;
    gBefore = qInstallMessageHandler(endAtARefusedThread);
}

void endStartWatch()
{
    gWatchingStart = false;
}

StartRoom checkStartRoom(int neededThreads, int spareThreads, int poolThreads)
{
    StartRoom room;
    const int all = neededThreads + spareThreads + poolThreads;
    rlimit space {};
    if (::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
        // Each thread's own arena would reserve 64 MiB: sixteen threads take a gigabyte that
        // stays all but unused. One arena for all keeps the space for what is used.
        ::mallopt(M_ARENA_MAX, 1);
        const std::uint64_t need
            = kAddressSpaceBeside + std::uint64_t(all + kLaterThreads) * qb::osal::threadStackSize();
        if (space.rlim_cur < need) {
            room.problem = "cannot start: the address-space limit (ulimit -v) of " + mib(space.rlim_cur)
                + " is below the " + mib(need) + " it needs";
            return room;
        }
    }
    int error = 0;
    const int started = threadsThatStart(all, &error);
    if (started < neededThreads + 1) {
        room.problem = "cannot start: " + std::to_string(started) + " of the "
            + std::to_string(neededThreads + 1) + " threads it needs could be started ("
            + std::strerror(error) + "): " + limitReached();
        return room;
    }
    room.poolThreads = std::clamp(started - neededThreads - spareThreads, 1, poolThreads);
    return room;
}

} // namespace qb::app
