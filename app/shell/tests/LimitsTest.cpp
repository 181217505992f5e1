// The program at the limits a system sets a user, run as an ordinary user runs it (ProgramAsUser):
// where a thread or a kernel object cannot be had, it says what could not be done and why, goes
// on, and ends with status 0 at a stop signal as it always does.
#include "app/core/SceneFileFormat.h"
#include "app/testsupport/ProgramAsUser.h"
#include "app/testsupport/SimulatedDevice.h"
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

namespace {

using namespace qb::test;

QByteArray fileBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct LimitRow {
    const char* name;
    // The program runs under this command (as its user), the limit set from its start.
    std::vector<std::string> command;
    // Else, once the console is up, this limit of the running program is lowered, and a person
    // clicks the "e" of the first strip, whose effect the demo memory has switched on.
    const char* lowered;
    // What the program says, on its output and in a box over its window.
    std::function<std::string(const ProgramAsUser&)> said;
    // The settings file is written at the close (a file of 140 bytes cannot hold it).
    bool settingsWritten;
};

void PrintTo(const LimitRow& row, std::ostream* out)
{
    *out << row.name;
}

class LimitsTest : public testing::TestWithParam<LimitRow> { };

TEST_P(LimitsTest, SaysWhatCouldNotBeDoneAndEndsAsItAlwaysDoes)
{
    const LimitRow& row = GetParam();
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
    if (*row.lowered) {
        ASSERT_TRUE(program.waitForLine("console up", line, kSlowMs))
            << "the program runs and took the device";
        ASSERT_TRUE(program.writeLine("window"));
        ASSERT_TRUE(program.waitForLine("window ", line, kSlowMs));
        main = line.substr(7);
        ASSERT_TRUE(user.lowerLimit(row.lowered, error)) << error;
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
        LimitRow { "ThreadsAtTheUsersLimit", {}, "--nproc=1",
            [](const ProgramAsUser&) {
                return std::string(
                    "The presets could not be listed: no thread could be started (Resource temporarily "
                    "unavailable).");
            },
            true },
        // Files of at most 140 bytes: the hand-over's kernel objects cannot be made, which keeps
        // the device away; the box says so, not that another application uses it.
        LimitRow { "FilesOf140Bytes",
            { "/usr/bin/env", "--default-signal=XFSZ", "/usr/bin/prlimit", "--fsize=140", "--" }, "",
            [](const ProgramAsUser& user) {
                return "Cannot use USB port: the kernel object " + user.objectFolder()
                    + "/com.orvane.qb318.async.kobj cannot be made: File too large.";
            },
            false }),
    [](const testing::TestParamInfo<LimitRow>& info) { return std::string(info.param.name); });

} // namespace
