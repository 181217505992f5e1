// The program at the limits a system sets a user, run as an ordinary user runs it (ProgramAsUser):
// where a thread, memory or a kernel object cannot be had, it says what could not be done and
// why, goes on, and ends with status 0 at a stop signal as it always does.
#include "app/core/SceneFileFormat.h"
#include "app/testsupport/ProgramAsUser.h"
#include "app/testsupport/SimulatedDevice.h"
#include "devsim/testsupport/DevsimProcess.h"
#include "testsupport/Sanitized.h"
#include "testsupport/Wait.h"
#include "testsupport/Xdotool.h"
#include "testsupport/XvfbServer.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/types.h>
#include <sys/wait.h>

namespace {

using namespace qb::test;

QByteArray fileBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "--as=" what the process pid has mapped and 2 MiB; empty when that cannot be read.
std::string addressSpaceInUseAnd2MiB(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("VmSize:"))
            continue;
        bool ok = false;
        const qint64 kib = line.mid(7).trimmed().split(' ').front().toLongLong(&ok);
        return ok ? "--as=" + std::to_string((kib + 2048) * 1024) : std::string();
    }
    return {};
}

// Waits for a box of the program over its window main, then presses Return in it.
testing::AssertionResult answerBoxWithReturn(const Xdotool& person, const std::string& main)
{
    std::vector<std::string> box;
    if (!waitUntil(
            [&] {
                box = person.windowsNamed("^tarnQuil QB318$");
                std::erase(box, main);
                return !box.empty();
            },
            kSlowMs))
        return testing::AssertionFailure() << "no box came";
    return person.run({ "windowfocus", "--sync", box.front(), "key", "Return" });
}

struct LimitRow {
    const char* name;
    // The program runs under this command (as its user), the limit set from its start.
    std::vector<std::string> command;
    // Else, once the console is up, this limit of the running program is lowered (the prlimit
    // option for the program's process), and a person clicks the "e" of the first strip, whose
    // effect the demo memory has switched on.
    std::function<std::string(pid_t)> lowered;
    // What the program says on its output, and in a box over its window when box is set (else
    // in the window asked for).
    std::function<std::string(const ProgramAsUser&)> said;
    bool box;
    // The settings file is written at the close (a file of 140 bytes cannot hold it).
    bool settingsWritten;
    // A sanitizer's allocator ends the program where memory cannot be had.
    bool runsUnderASanitizer = true;
};

void PrintTo(const LimitRow& row, std::ostream* out)
{
    *out << row.name;
}

class LimitsTest : public testing::TestWithParam<LimitRow> { };

TEST_P(LimitsTest, SaysWhatCouldNotBeDoneAndEndsAsItAlwaysDoes)
{
    const LimitRow& row = GetParam();
    if (kSanitized && !row.runsUnderASanitizer)
        GTEST_SKIP() << "the sanitizer's allocator ends a program that cannot have memory";
    ASSERT_TRUE(Xdotool::installed()) << Xdotool::missing();
    ProgramAsUser user("limits");
    std::string error;
    ASSERT_TRUE(user.prepare(error)) << error;
    const XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    ChildProcess& program = user.program();
    ASSERT_TRUE(user.start(xvfb.displayVariable(), row.command, {}, error)) << error;
    Xdotool person(
        xvfb.displayVariable(),
        [](const std::function<bool()>& until, int ms) { return waitUntil(until, ms); }, kSlowMs);
    std::string line;
    std::string main;
    if (row.lowered) {
        ASSERT_TRUE(program.waitForLine("console up", line, kSlowMs))
            << "the program runs and took the device";
        ASSERT_TRUE(program.writeLine("window"));
        ASSERT_TRUE(program.waitForLine("window ", line, kSlowMs));
        main = line.substr(7);
        const std::string option = row.lowered(program.pid());
        ASSERT_FALSE(option.empty()) << "the program's address space is not to be read";
        ASSERT_TRUE(user.lowerLimit(option, error)) << error;
        person.setHostWindow(main);
        // The first strip's "e", 43 and 146 pixels into the window.
        ASSERT_TRUE(person.run(Xdotool::clickAt(43, 146)));
    } else {
        ASSERT_TRUE(program.writeLine("window"));
        ASSERT_TRUE(program.waitForLine("window ", line, kSlowMs));
        main = line.substr(7);
    }

    ASSERT_TRUE(program.waitForLine(row.said(user), line, 3 * kSlowMs)) << "the line that says so";
    EXPECT_EQ(line, row.said(user));
    if (row.box) {
        ASSERT_TRUE(answerBoxWithReturn(person, main)) << "the box over the window";
    }

    ASSERT_TRUE(endsWithStatusZeroAt(program, SIGTERM));
    if (row.settingsWritten) {
        QString why;
        EXPECT_TRUE(qb::app::parseSettingsFile(fileBytes(user.settingsFile()), &why)) << why.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, LimitsTest,
    testing::Values(
        // At the user's process limit (here one: every thread the program asks for is refused) the
        // effect window opens without its preset list.
        LimitRow { "ThreadsAtTheUsersLimit", {}, [](pid_t) { return std::string("--nproc=1"); },
            [](const ProgramAsUser&) {
                return std::string(
                    "The presets could not be listed: no thread could be started (Resource temporarily "
                    "unavailable).");
            },
            true, true },
        // An address space of what the program has mapped once it is up, and 2 MiB: no plug-in
        // file can be mapped to be read, and the effect window says so, truly.
        LimitRow { "AddressSpaceOfWhatItUses", {}, addressSpaceInUseAnd2MiB,
            [](const ProgramAsUser&) {
                return std::string("- QB318FxChStrip.so cannot be loaded: Cannot allocate memory");
            },
            false, true, false },
        // Files of at most 140 bytes: the hand-over's kernel objects cannot be made, which keeps
        // the device away; the box says so, not that another application uses it.
        LimitRow { "FilesOf140Bytes",
            { "/usr/bin/env", "--default-signal=XFSZ", "/usr/bin/prlimit", "--fsize=140", "--" }, {},
            [](const ProgramAsUser& user) {
                return "Cannot use USB port: the kernel object " + user.objectFolder()
                    + "/com.orvane.qb318.async.kobj cannot be made: File too large.";
            },
            true, false }),
    [](const testing::TestParamInfo<LimitRow>& info) { return std::string(info.param.name); });

// --- The device link under a limit: it works, or the console says it cannot ---------------------

// Tasks (processes and threads) the system counts against uid's process limit now.
int tasksOf(uid_t uid)
{
    int tasks = 0;
    for (const auto& entry : std::filesystem::directory_iterator(
             "/proc", std::filesystem::directory_options::skip_permission_denied)) {
        QFile status(QString::fromStdString(entry.path().string() + "/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        bool ours = false;
        int threads = 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Uid:"))
                ours = line.mid(4).trimmed().split('\t').front().toLongLong() == qint64(uid);
            else if (line.startsWith("Threads:"))
                threads = line.mid(8).trimmed().toInt();
        }
        if (ours)
            tasks += threads;
    }
    return tasks;
}

// The mute of ANLG 1 as the simulator's memory listing has it; empty when it cannot be had.
std::string deviceMuteLine(const ProgramAsUser& user)
{
    DevsimControl control;
    std::string error;
    if (!control.connect(user.deviceSocket() + ".ctl", kSlowMs, error))
        return {};
    const auto listing = control.command("dump list", error, kSlowMs);
    if (!listing)
        return {};
    for (const std::string& line : *listing)
        if (line.find(" ChSendMixBus1Onf[0] =") != std::string::npos)
            return line;
    return {};
}

constexpr uid_t kLinkLimitsUid = 64127;

struct LinkLimitRow {
    const char* name;
    // The prlimit option the program starts under, given the user it runs as.
    std::function<std::string(const ProgramAsUser&)> limit;
    // A sanitizer's shadow memory leaves nothing of an address-space limit to the program.
    bool runsUnderASanitizer = true;
};

void PrintTo(const LinkLimitRow& row, std::ostream* out)
{
    *out << row.name;
}

// Started under a limit that leaves few threads or little memory, the console either works with
// the device, a click on ANLG 1's M reaching it, or says it cannot: the "Cannot use USB port" box
// names what could not be had, its line on the output, and the console is dimmed. Never a console
// that looks usable and reaches nothing. What else of the user runs meanwhile may take a thread
// the program would have had, so either outcome is taken, not the one the count alone would give.
class LinkLimitTest : public testing::TestWithParam<LinkLimitRow> { };

TEST_P(LinkLimitTest, AClickOnMReachesTheDeviceOrTheBoxSaysWhyNot)
{
    if (kSanitized && !GetParam().runsUnderASanitizer)
        GTEST_SKIP() << "the sanitizer's shadow memory takes the address space";
    ASSERT_TRUE(Xdotool::installed()) << Xdotool::missing();
    // A user of its own: no other test's tasks count against its process limit.
    ProgramAsUser user("link-limits", kLinkLimitsUid);
    std::string error;
    ASSERT_TRUE(user.prepare(error)) << error;
    const XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    ChildProcess& program = user.program();
    ASSERT_TRUE(
        user.start(xvfb.displayVariable(), { "/usr/bin/prlimit", GetParam().limit(user), "--" }, {}, error))
        << error;
    ASSERT_TRUE(program.writeLine("window"));

    // Until the window is known and the console is up, or the line says it cannot be.
    const std::string cannotUse = "Cannot use USB port: ";
    std::string main;
    std::string state;
    std::string said;
    std::string line;
    std::string output;
    while (main.empty() || (state != "console up" && said.empty())) {
        if (!program.readLine(line, 3 * kSlowMs)) {
            const int status = program.waitExit(kSlowMs);
            FAIL() << (status == -1 ? std::string("the program went silent")
                    : WIFSIGNALED(status)
                    ? "the program ended by signal " + std::to_string(WTERMSIG(status))
                    : "the program ended with status " + std::to_string(WEXITSTATUS(status)))
                   << "; it said:\n"
                   << output;
        }
        output += line + "\n";
        if (line.rfind("window ", 0) == 0)
            main = line.substr(7);
        else if (line.rfind("console ", 0) == 0)
            state = line;
        else if (line.rfind(cannotUse, 0) == 0)
            said = line;
    }
    Xdotool person(
        xvfb.displayVariable(),
        [](const std::function<bool()>& until, int ms) { return waitUntil(until, ms); }, kSlowMs);
    person.setHostWindow(main);

    if (said.empty()) {
        const std::string before = deviceMuteLine(user);
        ASSERT_FALSE(before.empty()) << "the simulator's listing";
        // ANLG 1's M, 16 and 309 pixels into the window.
        ASSERT_TRUE(person.run(Xdotool::clickAt(16, 309)));
        std::string after;
        EXPECT_TRUE(waitUntil(
            [&] {
                after = deviceMuteLine(user);
                return !after.empty() && after != before;
            },
            kSlowMs))
            << "a console that is up reaches the device: " << before;
    } else {
        EXPECT_GT(said.size(), cannotUse.size() + 1) << said;
        EXPECT_EQ(said.back(), '.') << said;
        if (state != "console dimmed") {
            ASSERT_TRUE(program.waitForLine("console dimmed", line, kSlowMs)) << said;
        }
        ASSERT_TRUE(answerBoxWithReturn(person, main)) << "the box over the window: " << said;
    }
    ASSERT_TRUE(endsWithStatusZeroAt(program, SIGTERM));
}

// prlimit's process limit: the tasks the user has now, one for each of Qt's pool threads (the
// program starts one per processor), and room more. Of that room the program's main thread,
// X's, the memory server's receive thread, the USB driver's and Qt's bus thread take five; the
// hand-over's thread, then the device link's write-completion, output and command threads come
// next.
std::function<std::string(const ProgramAsUser&)> threadsBeyondThePool(int room)
{
    return [room](const ProgramAsUser& user) {
        return "--nproc=" + std::to_string(tasksOf(user.user().uid) + QThread::idealThreadCount() + room);
    };
}

std::function<std::string(const ProgramAsUser&)> addressSpaceOf(long long mib)
{
    return [mib](const ProgramAsUser&) { return "--as=" + std::to_string(mib << 20); };
}

INSTANTIATE_TEST_SUITE_P(Limits, LinkLimitTest,
    testing::Values(
        // Room for the threads before the hand-over's and not one more: the hand-over's is refused
        // (its box names it); then one thread more a row, the link's refused in turn, until every
        // thread has room.
        LinkLimitRow { "NoRoomForTheHandOver", threadsBeyondThePool(5) },
        LinkLimitRow { "NoRoomForTheWriteCompletionThread", threadsBeyondThePool(6) },
        LinkLimitRow { "NoRoomForTheOutputThread", threadsBeyondThePool(7) },
        LinkLimitRow { "NoRoomForTheCommandThread", threadsBeyondThePool(8) },
        LinkLimitRow { "RoomForEveryThread", threadsBeyondThePool(9) },
        // An address space just above what the link's threads need for their stacks on a machine of
        // 8 processors (fewer processors leave more room).
        LinkLimitRow { "AddressSpaceOf868MiB", addressSpaceOf(868), false }),
    [](const testing::TestParamInfo<LinkLimitRow>& info) { return std::string(info.param.name); });

} // namespace
