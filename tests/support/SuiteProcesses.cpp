/*
 * Runs the programs of a whole-suite test as child processes and checks the outcome on the
 * simulated device. SetUp readies the display and driver modules, then starts the simulator; a
 * test next calls startDaw, openEditor and the mouse helpers in that order, because the helpers
 * act on the window id that openEditor leaves in editorWindow. Requests to the DAW go through
 * LinePeer as lines of text, while effects on the device are polled from the simulator until they
 * hold or time out.
 */
#include "support/SuiteProcesses.h"

#include <csignal>
#include <cstdlib>

#include "testsupport/Wait.h"
#include "testsupport/Xdotool.h"
#include "usbdriver/testsupport/DriverModule.h"

namespace qb::test {

namespace {
// A double click the editor missed is tried again after this long.
constexpr int kFieldWaitMs = kSuiteSlowMs / 6;
} // namespace

std::string suiteEnv(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable becomes an empty string, since building a std::string from a null pointer
    // is undefined.
    return value ? value : "";
}

bool LinePeer::start(const std::string& program, const std::vector<std::string>& args,
    const std::vector<std::string>& env, std::string& error)
{
    return process_.start(program, args, env, error);
}

std::optional<std::vector<std::string>> LinePeer::until(const std::vector<std::string>& ends, int timeoutMs)
{
    std::vector<std::string> lines;
    std::string line;
    // The timeout is given afresh to each read, so it limits the wait for a line and not for the
    // whole answer.
    while (process_.readLine(line, timeoutMs)) {
        lines.push_back(line);
        // Console states are noted whatever the caller waits for, because a line read here cannot
        // be read again: "console ready" leaves "ready" in console_.
        if (line.rfind("console ", 0) == 0)
            console_ = line.substr(8);
        for (const std::string& end : ends)
            if (line.rfind(end, 0) == 0)
                return lines;
    }
    return std::nullopt;
}

testing::AssertionResult LinePeer::ask(const std::string& request, const std::vector<std::string>& ends)
{
    if (!process_.writeLine(request))
        return testing::AssertionFailure() << "cannot send \"" << request << "\"";
    const auto lines = until(ends);
    if (!lines)
        return testing::AssertionFailure() << "no answer to \"" << request << "\"";
    // Stored before the error check, so last() also shows a refused answer; with no answer it
    // keeps the previous one.
    last_ = *lines;
    if (lines->back().rfind("error", 0) == 0)
        return testing::AssertionFailure() << request << ": " << lines->back();
    return testing::AssertionSuccess();
}

bool LinePeer::consoleComesTo(const std::string& state)
{
    // An earlier ask may already have consumed the state line, and waiting for another could then
    // time out.
    if (console_ == state)
        return true;
    return until({ "console " + state }).has_value();
}

int LinePeer::stop()
{
    return process_.stop(SIGTERM, kSuiteSlowMs);
}

void SuiteTest::SetUp()
{
    ASSERT_TRUE(Xdotool::installed()) << Xdotool::missing();
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    std::string error;
    const std::string socket = dir.file("dev.sock");
    // The modules and the simulator must get the same socket path, or they would not meet.
    ASSERT_TRUE(prepareDriverModule(dir.file("registry"), socket, error)) << error;
    ASSERT_TRUE(registerModule(suiteEnv("QB318_MEMAPI_MODULE"), error)) << error;
    device = std::make_unique<DevsimProcess>(socket, std::vector<std::string> { "--meter-interval", "20" });
    ASSERT_TRUE(device->start(error)) << error;
}

void SuiteTest::TearDown()
{
    // GoogleTest calls TearDown even after a fatal failure in SetUp, when device may still be
    // null.
    if (device) {
        std::string error;
        EXPECT_TRUE(device->stop(error)) << error;
    }
}

std::vector<std::string> SuiteTest::guiEnv() const
{
    return { xvfb.displayVariable(), "QT_QPA_PLATFORM=xcb", "QB318_REPORT=1" };
}

// A failed ASSERT leaves only this function, so a caller that must not go on has to check for
// fatal failure itself.
void SuiteTest::startDaw(LinePeer& daw, const std::vector<std::string>& options)
{
    std::vector<std::string> args { "extension", suiteEnv("QB318_EXTENSION_MODULE"), "--idle-ms", "0" };
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("session");
    for (const char* b : { "ChStrip_s", "ChStrip_m", "LUM-Q_HALL", "LUM-Q_ROOM", "LUM-Q_PLATE",
             "TK_Heritage_CLEAN", "TK_Heritage_CRUNCH", "TK_Heritage_LEAD", "TK_Heritage_DRIVE" })
        args.push_back(suiteEnv("QB318_VST3_DIR") + "/QB318-" + b + ".vst3");
    std::string error;
    ASSERT_TRUE(daw.start(suiteEnv("QB318_TESTHOST"), args, guiEnv(), error)) << error;
    // Waiting for "error" too lets a failed start end the wait at once.
    const auto ready = daw.until({ "ready", "error" });
    ASSERT_TRUE(ready && ready->back() == "ready") << "the DAW's panes came up";
}

void SuiteTest::endDaw(LinePeer& daw)
{
    ASSERT_TRUE(daw.ask("quit"));
    const int status = daw.waitExit(kSuiteSlowMs);
    // Death by a signal fails here as well as a nonzero exit code.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the DAW ended: " << status;
}

std::optional<int> SuiteTest::deviceValue(const std::string& parameter, int unit)
{
    return device->value(parameter, unit);
}

bool SuiteTest::control(const std::string& line)
{
    std::string error;
    return device->control(line, error).has_value();
}

bool SuiteTest::deviceComesTo(const std::function<bool()>& holds)
{
    return waitUntil(holds, kSuiteSlowMs);
}

bool SuiteTest::deviceHolds(const std::string& parameter, int unit, int value)
{
    // A failed reading is an empty optional, which never equals a value, so polling goes on.
    return deviceComesTo([&] { return deviceValue(parameter, unit) == value; });
}

std::optional<int> SuiteTest::deviceLeaves(const std::string& parameter, int unit, int from)
{
    std::optional<int> now;
    // The assignment keeps the latest reading for the return: with from 0, readings 0, 0, 5 stop
    // at 5, and a timeout returns the last one, possibly empty.
    deviceComesTo([&] { return (now = deviceValue(parameter, unit)) && *now != from; });
    return now;
}

std::string SuiteTest::dump()
{
    std::string error;
    std::string all;
    for (const std::string& l : device->control("dump hex", error).value_or(std::vector<std::string> {}))
        all += l + "\n";
    return all;
}

testing::AssertionResult SuiteTest::xdotool(std::vector<std::string> script, std::string onTop)
{
    if (onTop.empty())
        onTop = editorWindow;
    if (!onTop.empty())
        script.insert(script.begin(), { "windowraise", onTop });
    // Nothing of the test's own to keep going: the DAW and its editors run in processes of
    // their own.
    Xdotool run(
        xvfb.displayVariable(),
        [](const std::function<bool()>& until, int ms) { return waitUntil(until, ms); }, kSuiteSlowMs);
    // HOST stays the editor even when another window was raised.
    run.setHostWindow(editorWindow);
    return run.run(std::move(script));
}

std::vector<std::string> SuiteTest::windowsNamed(const std::string& pattern)
{
    const Xdotool run(
        xvfb.displayVariable(),
        [](const std::function<bool()>& until, int ms) { return waitUntil(until, ms); }, kSuiteSlowMs);
    return run.windowsNamed(pattern);
}

void SuiteTest::openEditor(LinePeer& daw, const std::string& suffix)
{
    // Without this, an id from an earlier editor could pass the check below.
    editorWindow.clear();
    ASSERT_TRUE(daw.ask("editor " + suffix));
    for (const std::string& line : daw.last())
        if (line.rfind("editor ", 0) == 0)
            editorWindow = line.substr(7, line.find(' ', 7) - 7);
    ASSERT_FALSE(editorWindow.empty());
    // Clear of the application's window: its "cannot use" box comes 4 s after the DAW took
    // the device, and a window over the editor would change its picture (or blank part of
    // it) without the editor drawing anything.
    ASSERT_TRUE(xdotool({ "windowmove", "--sync", "HOST", "500", "0" }));
}

bool SuiteTest::openField(int x, int y)
{
    // Five tries of 10 s each; a failing xdotool run ends them early.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!xdotool({ "mousemove", "--sync", "--window", "HOST", std::to_string(x), std::to_string(y),
                "click", "--repeat", "2", "--delay", "80", "1" }))
            return false;
        if (waitUntil([&] { return !windowsNamed("^text field$").empty(); }, kFieldWaitMs))
            return true;
    }
    return false;
}

} // namespace qb::test
