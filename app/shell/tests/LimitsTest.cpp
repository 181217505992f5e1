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
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace qb::test;

QByteArray fileBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "--as=" what the process pid has mapped and mib MiB; empty when that cannot be read.
std::string addressSpaceInUseAnd(pid_t pid, int mib)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("VmSize:"))
            continue;
        bool ok = false;
        const qint64 kib = line.mid(7).trimmed().split(' ').front().toLongLong(&ok);
        return ok ? "--as=" + std::to_string((kib + mib * 1024) * 1024) : std::string();
    }
    return {};
}

std::string addressSpaceInUseAnd2MiB(pid_t pid)
{
    return addressSpaceInUseAnd(pid, 2);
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

// ---- The start under a limit, an effect window without memory, and a stop the window cannot
// answer.

// What the program said and how it ended.
struct Ending {
    std::vector<std::string> said;
    int status = -1; // the wait status; -1: it still runs
};

// How long a stopped program may take to end: its stop watch's 10 s and the time to end.
constexpr int kStopBoundMs = 15000;

// The tasks (processes and threads) that run as uid now, which its process limit counts.
int tasksRunningAs(uid_t uid)
{
    namespace fs = std::filesystem;
    int count = 0;
    std::error_code ec;
    for (const auto& process : fs::directory_iterator("/proc", ec)) {
        std::error_code gone;
        for (const auto& task : fs::directory_iterator(process.path() / "task", gone)) {
            QFile status(QString::fromStdString((task.path() / "status").string()));
            if (!status.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("Uid:")) {
                    count += line.mid(4).simplified().split(' ').front().toUInt() == uid;
                    break;
                }
        }
    }
    return count;
}

enum class Read {
    kLine, // a line that starts with the prefix
    kEnded, // the end of the program's output: it ends
    kSilent, // the time ran out
};

// Reads the program's lines into said until one starts with prefix or its output ends, for at
// most timeoutMs.
Read readUntil(
    ChildProcess& program, const std::string& prefix, std::vector<std::string>& said, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (std::string line;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return Read::kSilent;
        if (!program.readLine(line, int(left.count())))
            return std::chrono::steady_clock::now() < deadline ? Read::kEnded : Read::kSilent;
        said.push_back(line);
        if (line.starts_with(prefix))
            return Read::kLine;
    }
}

// The rest of what the program says up to its end, and how it ended, within timeoutMs.
Ending endOf(ChildProcess& program, std::vector<std::string> said, int timeoutMs)
{
    const auto started = std::chrono::steady_clock::now();
    readUntil(program, "\n", said, timeoutMs); // no line starts so: to the end of its output
    const auto spent
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    return { std::move(said), program.waitExit(std::max(0, timeoutMs - int(spent.count()))) };
}

bool saidLineStarting(const Ending& ending, const std::string& start)
{
    return std::any_of(ending.said.begin(), ending.said.end(),
        [&](const std::string& line) { return line.starts_with(start); });
}

std::string allSaid(const Ending& ending)
{
    std::string text;
    for (const std::string& line : ending.said)
        text += line + "\n";
    return text;
}

// Sent SIGTERM, the program ends within the bound, by itself: with status 0 and its settings
// written, or, where it could not answer, with status 1 and the stop watch's line, which says
// the settings are written once its window was up (windowUp), and before, that it ends.
testing::AssertionResult endsWithinTheBoundAtSigterm(
    ChildProcess& program, std::vector<std::string> said, const ProgramAsUser& user, bool windowUp = true)
{
    if (::kill(program.pid(), SIGTERM) != 0)
        return testing::AssertionFailure() << "no signal reaches it: " << std::strerror(errno);
    const Ending ending = endOf(program, std::move(said), kStopBoundMs);
    if (ending.status == -1)
        return testing::AssertionFailure() << "it still runs " << kStopBoundMs << " ms after SIGTERM";
    if (!WIFEXITED(ending.status))
        return testing::AssertionFailure()
            << "ended by signal " << (WIFSIGNALED(ending.status) ? WTERMSIG(ending.status) : 0) << ":\n"
            << allSaid(ending);
    const int status = WEXITSTATUS(ending.status);
    if (status == 1
        && !saidLineStarting(ending, "tarnQuil_QB318: the application did not answer the stop signal"))
        return testing::AssertionFailure() << "status 1 without the stop watch's line:\n" << allSaid(ending);
    if (status != 0 && status != 1)
        return testing::AssertionFailure() << "ended with status " << status;
    if (status == 1 && !windowUp) {
        if (!saidLineStarting(
                ending, "tarnQuil_QB318: the application did not answer the stop signal for 10 s and ends."))
            return testing::AssertionFailure() << "the line of a start that did not answer:\n"
                                               << allSaid(ending);
        return testing::AssertionSuccess();
    }
    if (!QFile::exists(QString::fromStdString(user.settingsFile())))
        return testing::AssertionFailure() << "status " << status << ", no settings file:\n"
                                           << allSaid(ending);
    QString why;
    if (!qb::app::parseSettingsFile(fileBytes(user.settingsFile()), &why))
        return testing::AssertionFailure()
            << "status " << status << ", the settings file: " << why.toStdString() << ":\n"
            << allSaid(ending);
    return testing::AssertionSuccess();
}

// The program as its user runs it, on an X server of its own.
struct UserSession {
    explicit UserSession(const char* prefix)
        : user(prefix)
    {
    }
    // As uid where the tests run as root.
    UserSession(const char* prefix, uid_t uid)
        : user(prefix, uid)
    {
    }

    // The user prepared, the program started under command (a limit first, say).
    testing::AssertionResult start(const std::vector<std::string>& command)
    {
        if (!Xdotool::installed())
            return testing::AssertionFailure() << Xdotool::missing();
        std::string error;
        if (!user.prepare(error) || !xvfb.ok() || !user.start(xvfb.displayVariable(), command, {}, error))
            return testing::AssertionFailure() << error << xvfb.error();
        return testing::AssertionSuccess();
    }
    // Then its console up, the X id of its window in main; what it said in said.
    testing::AssertionResult startUp(std::vector<std::string>& said)
    {
        if (testing::AssertionResult started = start({}); !started)
            return started;
        if (readUntil(program(), "console up", said, kSlowMs) != Read::kLine)
            return testing::AssertionFailure() << "the program runs and took the device:\n"
                                               << allSaid({ said, -1 });
        if (!program().writeLine("window") || readUntil(program(), "window ", said, kSlowMs) != Read::kLine)
            return testing::AssertionFailure() << "its window";
        main = said.back().substr(7);
        return testing::AssertionSuccess();
    }
    ChildProcess& program() { return user.program(); }

    ProgramAsUser user;
    const XvfbServer xvfb;
    std::string main;
};

struct StartRow {
    std::string name;
    // prlimit's option that sets the limit for the program, from the user's tasks now.
    std::function<std::string(int tasks)> limit;
    // Where it cannot start, its line names this.
    std::string limitNamed;
    // The limit leaves enough: it comes up.
    bool enough;
    // An address-space limit: a sanitizer's shadow memory cannot be had under one.
    bool addressSpace;
};

void PrintTo(const StartRow& row, std::ostream* out)
{
    *out << row.name;
}

class StartLimitTest : public testing::TestWithParam<StartRow> { };

constexpr uid_t kStartLimitsUid = 64128;

// Started under the limit, it either ends by itself at once with status 1 and a line naming the
// limit, or comes up and ends at a stop signal as it always does; never a signal, never a wait
// that a stop signal cannot end.
TEST_P(StartLimitTest, EndsWithALineNamingTheLimitOrComesUp)
{
    const StartRow& row = GetParam();
    if (kSanitized && row.addressSpace)
        GTEST_SKIP() << "the sanitizer's shadow memory cannot be had under an address-space limit";
    // A user of its own: the room is counted from its tasks, which no other test's programs change
    // meanwhile.
    UserSession session("start", kStartLimitsUid);
    const std::string limit = row.limit(tasksRunningAs(session.user.user().uid));
    ASSERT_TRUE(session.start({ "/usr/bin/prlimit", limit, "--" }));
    ChildProcess& program = session.program();

    std::vector<std::string> said;
    const Read read = readUntil(program, "console ", said, kSlowMs);
    const bool up = read == Read::kLine;
    if (read == Read::kEnded) {
        const Ending ending = endOf(program, said, kSlowMs);
        ASSERT_NE(ending.status, -1) << "its output ended, but it runs on";
        ASSERT_TRUE(WIFEXITED(ending.status))
            << "ended by signal " << (WIFSIGNALED(ending.status) ? WTERMSIG(ending.status) : 0) << " under "
            << limit << ":\n"
            << allSaid(ending);
        EXPECT_FALSE(row.enough) << "it did not start under " << limit << ":\n" << allSaid(ending);
        // An address space that the system cannot load the program into: its loader says so
        // and ends it before any of the program's code runs.
        if (row.addressSpace && WEXITSTATUS(ending.status) == 127) {
            EXPECT_TRUE(std::any_of(ending.said.begin(), ending.said.end(), [](const std::string& l) {
                return l.find("error while loading shared libraries") != std::string::npos;
            })) << allSaid(ending);
            return;
        }
        EXPECT_EQ(WEXITSTATUS(ending.status), 1);
        const auto line = std::find_if(ending.said.begin(), ending.said.end(),
            [](const std::string& l) { return l.starts_with("tarnQuil_QB318: cannot start: "); });
        ASSERT_NE(line, ending.said.end()) << "the line that says why, under " << limit << ":\n"
                                           << allSaid(ending);
        EXPECT_NE(line->find(row.limitNamed), std::string::npos) << *line;
        return;
    }
    EXPECT_TRUE(up || !row.enough) << "it did not come up under " << limit;
    EXPECT_TRUE(endsWithinTheBoundAtSigterm(program, said, session.user, up)) << "under " << limit;
}

std::vector<StartRow> startRows()
{
    std::vector<StartRow> rows;
    // Every count of threads beside those the user runs, from none to more than the program
    // has once its window is up.
    // (Enough leaves room for whatever the program and its simulator may start besides.)
    for (const int room :
        { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 24, 32, 256 })
        rows.push_back({ "ThreadsOfRoom" + std::to_string(room),
            [room](int tasks) { return "--nproc=" + std::to_string(tasks + room); }, "ulimit -u", room >= 256,
            false });
    // An address space from far too little to what it maps without the limit (over a gigabyte,
    // most of it reserved for the threads' memory arenas).
    for (const int mib : { 64, 128, 256, 320, 384, 448, 512, 640, 700, 750, 800, 900, 1024, 1536 })
        rows.push_back({ "AddressSpaceOf" + std::to_string(mib) + "MiB",
            [mib](int) { return "--as=" + std::to_string(std::int64_t(mib) * 1024 * 1024); }, "ulimit -v",
            mib >= 640, true });
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Limits, StartLimitTest, testing::ValuesIn(startRows()),
    [](const testing::TestParamInfo<StartRow>& info) { return info.param.name; });

class EffectWindowMemoryTest : public testing::TestWithParam<int> { };

// The address space lowered to what the program uses and a few MiB, a person clicks the first
// strip's "e": the window shows the editor, or says that memory was lacking for it; the program
// goes on and ends at a stop signal as it always does, its settings written.
TEST_P(EffectWindowMemoryTest, ShowsTheEditorOrSaysWhy)
{
    if (kSanitized)
        GTEST_SKIP() << "the sanitizer's allocator ends a program that cannot have memory";
    UserSession session("fxmemory");
    std::vector<std::string> said;
    ASSERT_TRUE(session.startUp(said));
    ChildProcess& program = session.program();
    ProgramAsUser& user = session.user;
    std::string error;
    const std::string option = addressSpaceInUseAnd(program.pid(), GetParam());
    ASSERT_FALSE(option.empty()) << "the program's address space is not to be read";
    ASSERT_TRUE(user.lowerLimit(option, error)) << error;
    Xdotool person(
        session.xvfb.displayVariable(),
        [](const std::function<bool()>& until, int ms) { return waitUntil(until, ms); }, kSlowMs);
    person.setHostWindow(session.main);
    ASSERT_TRUE(person.run(Xdotool::clickAt(43, 146)));
    ASSERT_TRUE(
        waitUntil([&] { return !person.windowsNamed("^Prime Zone Blending Ch.Strip$").empty(); }, kSlowMs))
        << "the effect window:\n"
        << allSaid(endOf(program, said, 1000));

    // The window's notice, if any, was said before the window showed, and so before this answer.
    said.clear();
    ASSERT_TRUE(program.writeLine("window"));
    ASSERT_EQ(readUntil(program, "window ", said, kSlowMs), Read::kLine)
        << "the program goes on: " << allSaid({ said, -1 });
    const auto notice
        = std::find(said.begin(), said.end(), "No editor for Prime Zone Blending Ch.Strip can be shown.");
    if (notice != said.end()) {
        EXPECT_TRUE(std::any_of(notice, said.end(),
            [](const std::string& line) {
                // The system's words, or its loader's for a library it could not map.
                return line.starts_with("- ")
                    && (line.find("Cannot allocate memory") != std::string::npos
                        || line.find("failed to map segment") != std::string::npos);
            }))
            << "the notice says why:\n"
            << allSaid({ said, -1 });
    }
    EXPECT_TRUE(endsWithinTheBoundAtSigterm(program, {}, user));
}

// From what leaves no plug-in file to be mapped up to what the editor needs.
INSTANTIATE_TEST_SUITE_P(Limits, EffectWindowMemoryTest,
    testing::Values(2, 4, 8, 16, 24, 32, 40, 48, 56, 64, 96, 128),
    [](const testing::TestParamInfo<int>& info) {
        return "AddressSpaceInUseAnd" + std::to_string(info.param) + "MiB";
    });

struct StopRow {
    const char* name;
    // More than 0: the descriptor limit is lowered to what the program has open and this many,
    // and a person asks for the Save dialog.
    int moreDescriptors;
    // The dialog shows; else a line (and a box, where one can show) says why it does not.
    bool dialogShows;
    // The X server stops answering (it is stopped) before the stop signal.
    bool windowSystemStops;
    // The X server goes (it is killed), and no stop signal comes: Qt ends the program.
    bool windowSystemGoes = false;
};

void PrintTo(const StopRow& row, std::ostream* out)
{
    *out << row.name;
}

class StopSignalLimitTest : public testing::TestWithParam<StopRow> { };

// Where the window waits for something the system does not give, a stop signal still ends the
// program within the bound, its settings written.
TEST_P(StopSignalLimitTest, EndsWithinTheBound)
{
    const StopRow& row = GetParam();
    if (kSanitized && row.moreDescriptors > 0)
        GTEST_SKIP() << kNoFreeDescriptorSkip;
    UserSession session("stop");
    std::vector<std::string> said;
    ASSERT_TRUE(session.startUp(said));
    ChildProcess& program = session.program();
    ProgramAsUser& user = session.user;
    const XvfbServer& xvfb = session.xvfb;
    std::string error;
    ASSERT_FALSE(QFile::exists(QString::fromStdString(user.settingsFile())))
        << "a first start writes none yet";
    if (row.moreDescriptors > 0) {
        std::error_code ec;
        const auto open = std::distance(
            std::filesystem::directory_iterator("/proc/" + std::to_string(program.pid()) + "/fd", ec),
            std::filesystem::directory_iterator());
        ASSERT_FALSE(ec) << ec.message();
        ASSERT_TRUE(user.lowerLimit("--nofile=" + std::to_string(open + row.moreDescriptors), error))
            << error;
        Xdotool person(
            xvfb.displayVariable(),
            [](const std::function<bool()>& until, int ms) { return waitUntil(until, ms); }, kSlowMs);
        ASSERT_TRUE(person.run({ "windowfocus", "--sync", session.main, "key", "ctrl+s" }));
        if (row.dialogShows) {
            EXPECT_TRUE(waitUntil([&] { return !person.windowsNamed("^Save Scene File$").empty(); }, kSlowMs))
                << "the Save dialog";
        } else {
            const std::string why = "Save Scene File cannot be shown: " + std::to_string(row.moreDescriptors)
                + " of the 8 file descriptors it needs are free (the limit of open files, ulimit -n, is "
                + std::to_string(open + row.moreDescriptors) + ").";
            ASSERT_EQ(readUntil(program, why, said, kSlowMs), Read::kLine) << allSaid({ said, -1 });
            // Where two are free, a box says it too; the stop answers it.
            if (row.moreDescriptors >= 2) {
                std::vector<std::string> box;
                EXPECT_TRUE(waitUntil(
                    [&] {
                        box = person.windowsNamed("^tarnQuil QB318$");
                        std::erase(box, session.main);
                        return !box.empty();
                    },
                    kSlowMs))
                    << "the box over the window";
            }
        }
    }
    if (row.windowSystemGoes) {
        ASSERT_EQ(::kill(xvfb.pid(), SIGKILL), 0) << std::strerror(errno);
        const Ending ending = endOf(program, said, kSlowMs);
        ASSERT_NE(ending.status, -1) << "it runs on without its X server";
        ASSERT_TRUE(WIFEXITED(ending.status)) << "ended by signal " << WTERMSIG(ending.status) << ":\n"
                                              << allSaid(ending);
        EXPECT_EQ(WEXITSTATUS(ending.status), 1);
        EXPECT_TRUE(saidLineStarting(ending,
            "tarnQuil_QB318: a library it uses ends the application (see above); its settings as of the last "
            "second it answered are saved to "
                + user.settingsFile() + "."))
            << allSaid(ending);
        QString why;
        EXPECT_TRUE(qb::app::parseSettingsFile(fileBytes(user.settingsFile()), &why)) << why.toStdString();
        return;
    }
    const bool stopped = row.windowSystemStops && ::kill(xvfb.pid(), SIGSTOP) == 0;
    ASSERT_EQ(stopped, row.windowSystemStops) << std::strerror(errno);
    EXPECT_TRUE(endsWithinTheBoundAtSigterm(program, said, user));
    if (stopped)
        ::kill(xvfb.pid(), SIGCONT);
}

INSTANTIATE_TEST_SUITE_P(Limits, StopSignalLimitTest,
    testing::Values(StopRow { "SaveDialogAtItsDescriptorsAndOne", 1, false, false },
        StopRow { "SaveDialogAtItsDescriptorsAndTwo", 2, false, false },
        StopRow { "SaveDialogAtItsDescriptorsAndThree", 3, false, false },
        StopRow { "SaveDialogAtItsDescriptorsAndSeven", 7, false, false },
        StopRow { "SaveDialogAtItsDescriptorsAndEight", 8, true, false },
        StopRow { "WindowSystemThatStopsAnswering", 0, false, true },
        StopRow { "WindowSystemThatGoesWithoutAStop", 0, false, false, true }),
    [](const testing::TestParamInfo<StopRow>& info) { return std::string(info.param.name); });

// --- The device link under a limit: it works, or the console says it cannot ---------------------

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
    std::string name;
    // The prlimit option the program starts under, given the user it runs as; none where empty.
    std::function<std::string(const ProgramAsUser&)> limit;
    // A sanitizer's shadow memory leaves nothing of an address-space limit to the program.
    bool runsUnderASanitizer = true;
    // The thread of Qt's (the Nth it starts) that the system refuses, as where another program of
    // the user's took the room the start found; 0 for none. A sanitizer's own pthread_create must
    // come first, so such a row runs without one.
    int refusedQtThread = 0;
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
    if (kSanitized && GetParam().refusedQtThread > 0)
        GTEST_SKIP() << "the sanitizer's pthread_create comes first";
    ASSERT_TRUE(Xdotool::installed()) << Xdotool::missing();
    // A user of its own: no other test's tasks count against its process limit.
    ProgramAsUser user("link-limits", kLinkLimitsUid);
    std::string error;
    ASSERT_TRUE(user.prepare(error)) << error;
    const XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    ChildProcess& program = user.program();
    std::vector<std::string> command;
    if (GetParam().limit)
        command = { "/usr/bin/prlimit", GetParam().limit(user), "--" };
    std::vector<std::string> env;
    if (const int refused = GetParam().refusedQtThread; refused > 0) {
        // Where the user can read it (the build's folder may be closed to them), the user's to read.
        const std::string refusal = user.home() + "/refuse-qt-thread.so";
        const char* built = std::getenv("QB318_REFUSE_QT_THREAD");
        ASSERT_NE(built, nullptr) << "QB318_REFUSE_QT_THREAD";
        std::filesystem::copy_file(built, refusal);
        std::filesystem::permissions(refusal, std::filesystem::perms(0644));
        env = { "LD_PRELOAD=" + refusal, "QB318_REFUSED_QT_THREAD=" + std::to_string(refused) };
    }
    ASSERT_TRUE(user.start(xvfb.displayVariable(), command, env, error)) << error;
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
            // Where the start found too little room for what it needs, it ends at once with a line
            // that names the limit.
            if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 1
                && output.find("tarnQuil_QB318: cannot start: ") != std::string::npos)
                return;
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
        // Dimmed, or covered where the hand-over is what failed (as when another application
        // holds the device): a console no click reaches.
        while (state != "console dimmed" && state != "console covered") {
            ASSERT_TRUE(program.waitForLine("console ", state, kSlowMs)) << said << "; it said:\n" << output;
            output += state + "\n";
        }
        ASSERT_TRUE(answerBoxWithReturn(person, main)) << "the box over the window: " << said;
    }
    ASSERT_TRUE(endsWithStatusZeroAt(program, SIGTERM));
}

// prlimit's process limit: the tasks the user has now and room more. The start holds at once
// what the program needs (its main thread's room, Qt's two, its stop watch's and one pool
// thread), the device link's six (the hand-over's, the memory server's four, the driver's) and a
// pool thread for each processor, and gives the pool only what is left beside the link's; other
// programs of the user may take room meanwhile.
std::function<std::string(const ProgramAsUser&)> threadsOfRoom(int room)
{
    return [room](const ProgramAsUser& user) {
        return "--nproc=" + std::to_string(tasksRunningAs(user.user().uid) + room);
    };
}

std::function<std::string(const ProgramAsUser&)> addressSpaceOf(long long mib)
{
    return [mib](const ProgramAsUser&) { return "--as=" + std::to_string(mib << 20); };
}

std::vector<LinkLimitRow> linkLimitRows()
{
    std::vector<LinkLimitRow> rows;
    // Every room from none to more than a machine of 8 processors needs for all.
    for (const int room : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 24 })
        rows.push_back({ "ThreadsOfRoom" + std::to_string(room), threadsOfRoom(room) });
    // Address spaces from below what the start asks for (440 MiB with 8 processors and 8 MiB
    // stacks, less with fewer) to where the threads' stacks and the memory server's buffers fit
    // without the limit's help.
    for (const int mib : { 384, 416, 448, 480, 512, 576, 640, 700, 750, 800, 868, 900, 1024 })
        rows.push_back({ "AddressSpaceOf" + std::to_string(mib) + "MiB", addressSpaceOf(mib), false });
    // Each thread Qt starts while the application comes up refused in turn: its X connection's
    // reader, the D-Bus connection's, the shared pool's, and those after.
    for (int nth = 1; nth <= 12; ++nth)
        rows.push_back({ "QtThread" + std::to_string(nth) + "Refused", {}, true, nth });
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Limits, LinkLimitTest, testing::ValuesIn(linkLimitRows()),
    [](const testing::TestParamInfo<LinkLimitRow>& info) { return info.param.name; });

} // namespace
