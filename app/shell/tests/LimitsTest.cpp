// The program at the limits a system sets a user, run as an ordinary user runs it (ProgramAsUser):
// where a thread, memory or a kernel object cannot be had, it says what could not be done and
// why, goes on, and ends with status 0 at a stop signal as it always does.
#include "app/core/SceneFileFormat.h"
#include "app/testsupport/ProgramAsUser.h"
#include "app/testsupport/SimulatedDevice.h"
#include "testsupport/Sanitized.h"
#include "testsupport/Wait.h"
#include "testsupport/Xdotool.h"
#include "testsupport/XvfbServer.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/types.h>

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
        std::vector<std::string> box;
        ASSERT_TRUE(waitUntil(
            [&] {
                box = person.windowsNamed("^tarnQuil QB318$");
                std::erase(box, main);
                return !box.empty();
            },
            kSlowMs))
            << "the box over the window";
        ASSERT_TRUE(person.run({ "windowfocus", "--sync", box.front(), "key", "Return" }));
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

} // namespace
