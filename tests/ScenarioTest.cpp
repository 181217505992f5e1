// The whole suite at once, each piece in a process of its own: the device simulator, the mixer
// application, and the test host as a DAW running the host extension with the installed effect
// modules, all on the real memory server. The DAW takes the device from the application,
// edits it through the panes and the effects' editors (xdotool for the editors, as a person),
// stores it with a project, and gives it back; a second DAW start restores the project.
//
// With QB318_SCENARIO_PICTURES=DIR each step leaves a picture in DIR (scripts/scenario).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devsim/testsupport/DevsimProcess.h"
#include "memapi/model/ParamAddress.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"
#include "testsupport/XvfbServer.h"
#include "usbdriver/testsupport/DriverModule.h"

namespace {

using namespace qb::test;
namespace mem = qb::mem;

constexpr int kSlowMs = 60000; // four processes and an X server share a loaded machine
constexpr const char* kXdotool = "/usr/bin/xdotool";

std::string fromEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A program answering line requests: each answer ends with "ok" or "error: ...", or (the
// application) with a line of the request's own word.
class LinePeer {
public:
    bool start(const std::string& program, const std::vector<std::string>& args,
        const std::vector<std::string>& env, std::string& error)
    {
        return process_.start(program, args, env, error);
    }
    // Reads until a line starting with one of `ends`; the lines read, the last one included.
    std::optional<std::vector<std::string>> until(
        const std::vector<std::string>& ends, int timeoutMs = kSlowMs)
    {
        std::vector<std::string> lines;
        std::string line;
        while (process_.readLine(line, timeoutMs)) {
            lines.push_back(line);
            if (line.rfind("console ", 0) == 0)
                console_ = line.substr(8);
            for (const std::string& end : ends)
                if (line.rfind(end, 0) == 0)
                    return lines;
        }
        return std::nullopt;
    }
    // Sends a request and returns its answer's lines, or the whole exchange as a failure text.
    testing::AssertionResult ask(
        const std::string& request, const std::vector<std::string>& ends = { "ok", "error" })
    {
        if (!process_.writeLine(request))
            return testing::AssertionFailure() << "cannot send \"" << request << "\"";
        const auto lines = until(ends);
        if (!lines)
            return testing::AssertionFailure() << "no answer to \"" << request << "\"";
        last_ = *lines;
        if (lines->back().rfind("error", 0) == 0)
            return testing::AssertionFailure() << request << ": " << lines->back();
        return testing::AssertionSuccess();
    }
    const std::vector<std::string>& last() const { return last_; }
    // Reads state lines until the console is in `state`.
    bool consoleComesTo(const std::string& state)
    {
        if (console_ == state)
            return true;
        return until({ "console " + state }).has_value();
    }
    int waitExit(int timeoutMs) { return process_.waitExit(timeoutMs); }
    int stop() { return process_.stop(SIGTERM, kSlowMs); }
    bool running() const { return process_.running(); }

private:
    ChildProcess process_;
    std::string console_;
    std::vector<std::string> last_;
};

class Scenario : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(kXdotool)) << "install Debian's xdotool (scripts/setup-deps)";
        ASSERT_TRUE(xvfb.ok()) << xvfb.error();
        pictures = fromEnv("QB318_SCENARIO_PICTURES");
        if (!pictures.empty())
            std::filesystem::create_directories(pictures);
        std::string error;
        const std::string socket = dir.file("dev.sock");
        ASSERT_TRUE(prepareDriverModule(dir.file("registry"), socket, error)) << error;
        ASSERT_TRUE(registerModule(fromEnv("QB318_MEMAPI_MODULE"), error)) << error;
        device
            = std::make_unique<DevsimProcess>(socket, std::vector<std::string> { "--meter-interval", "20" });
        ASSERT_TRUE(device->start(error)) << error;
    }
    void TearDown() override
    {
        // The application first: it lets the device go while the device is still there.
        app.stop();
        if (device) {
            std::string error;
            EXPECT_TRUE(device->stop(error)) << error;
        }
    }

    std::vector<std::string> guiEnv() const
    {
        return { xvfb.displayVariable(), "QT_QPA_PLATFORM=xcb", "QB318_REPORT=1" };
    }
    void startApplication()
    {
        std::string error;
        // Its leak report at exit (the platform's session bus) is not what this test is about.
        std::vector<std::string> env = guiEnv();
        env.push_back("ASAN_OPTIONS=" + fromEnv("ASAN_OPTIONS") + (fromEnv("ASAN_OPTIONS").empty() ? "" : ":")
            + "detect_leaks=0");
        ASSERT_TRUE(app.start(fromEnv("QB318_APP"), {}, env, error)) << error;
        ASSERT_TRUE(app.consoleComesTo("up")) << "the application took the device";
    }
    // The DAW with the extension and every effect module, on a new project or a saved one.
    void startDaw(LinePeer& daw, const std::vector<std::string>& options = {})
    {
        std::vector<std::string> args { "extension", fromEnv("QB318_EXTENSION_MODULE"), "--idle-ms", "0" };
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("session");
        for (const char* b : { "ChStrip_s", "ChStrip_m", "LUM-Q_HALL", "LUM-Q_ROOM", "LUM-Q_PLATE",
                 "TK_Heritage_CLEAN", "TK_Heritage_CRUNCH", "TK_Heritage_LEAD", "TK_Heritage_DRIVE" })
            args.push_back(fromEnv("QB318_VST3_DIR") + "/QB318-" + b + ".vst3");
        std::string error;
        ASSERT_TRUE(daw.start(fromEnv("QB318_TESTHOST"), args, guiEnv(), error)) << error;
        const auto ready = daw.until({ "ready", "error" });
        ASSERT_TRUE(ready && ready->back() == "ready") << "the DAW's panes came up";
    }
    void endDaw(LinePeer& daw)
    {
        ASSERT_TRUE(daw.ask("quit"));
        const int status = daw.waitExit(kSlowMs);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the DAW ended: " << status;
    }

    std::optional<int> deviceValue(const std::string& parameter, int unit)
    {
        std::string error;
        const auto reply = device->control("get " + parameter + " " + std::to_string(unit), error);
        if (!reply || reply->size() != 1)
            return std::nullopt;
        return std::atoi(reply->front().c_str());
    }
    bool control(const std::string& line)
    {
        std::string error;
        return device->control(line, error).has_value();
    }
    bool deviceComesTo(const std::function<bool()>& holds) { return waitUntil(holds, kSlowMs); }
    bool deviceHolds(const std::string& parameter, int unit, int value)
    {
        return deviceComesTo([&] { return deviceValue(parameter, unit) == value; });
    }
    std::string dump()
    {
        std::string error;
        std::string all;
        for (const std::string& l : device->control("dump hex", error).value_or(std::vector<std::string> {}))
            all += l + "\n";
        return all;
    }
    // The console's value of a parameter, as the application holds it.
    std::optional<int> appValue(int address, int unit)
    {
        const std::string request = "value " + std::to_string(address) + " " + std::to_string(unit);
        if (!app.ask(request, { "value", "error" }))
            return std::nullopt;
        const std::string& answer = app.last().back();
        return std::atoi(answer.substr(answer.rfind(' ') + 1).c_str());
    }

    // xdotool on the DAW's editor window (HOST in `script`), or on the window `onTop`.
    bool xdotool(std::vector<std::string> script, std::string onTop = {})
    {
        for (std::string& arg : script)
            if (arg == "HOST")
                arg = editorWindow;
        if (onTop.empty())
            onTop = editorWindow;
        // On top first: the application's box may have come up over it meanwhile.
        if (!onTop.empty())
            script.insert(script.begin(), { "windowraise", onTop });
        ChildProcess run;
        std::string error;
        if (!run.start(kXdotool, script, { xvfb.displayVariable() }, error)) {
            ADD_FAILURE() << error;
            return false;
        }
        const int status = run.waitExit(kSlowMs);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // Opens the editor of the effect window whose title ends in `suffix` and keeps its X window
    // for xdotool.
    void openEditor(LinePeer& daw, const std::string& suffix)
    {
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

    // A picture of the step, when asked for.
    void picture(LinePeer& peer, const std::string& what, const std::string& name)
    {
        if (pictures.empty())
            return;
        ++step;
        const std::string file
            = pictures + "/" + std::to_string(step / 10) + std::to_string(step % 10) + "-" + name + ".png";
        EXPECT_TRUE(peer.ask(
            what.empty() ? "picture " + file : "picture " + what + " " + file, { "ok", "picture", "error" }));
    }
    void appPicture(const std::string& name) { picture(app, "", name); }

    XvfbServer xvfb { 1280, 1024 };
    TempDir dir { "scenario" };
    std::unique_ptr<DevsimProcess> device;
    LinePeer app;
    std::string editorWindow;
    std::string pictures;
    int step = 0;
};

TEST_F(Scenario, DawTakesTheDeviceEditsItThroughPanesAndEffectsKeepsItWithAProjectAndGivesItBack)
{
    startApplication();
    appPicture("application");

    // The DAW starts: the application's console dims while the DAW has the device.
    auto daw = std::make_unique<LinePeer>();
    startDaw(*daw);
    EXPECT_TRUE(app.consoleComesTo("dimmed")) << "the DAW took the device";
    appPicture("application-dimmed");

    // A pane edit reaches the device, a change at the device reaches the pane.
    ASSERT_TRUE(daw->ask("set 2 reverbSend 77"));
    EXPECT_TRUE(deviceHolds("ChSendFxBusLevel", 1, 77));
    ASSERT_TRUE(control("set ChPhaseOnf 2 1"));
    EXPECT_TRUE(daw->ask("wait 3 phaseInvert 1"));
    picture(*daw, "pane 2", "pane");

    // A channel strip inserted from the first input's pane; its editor, a knob turned in it.
    ASSERT_TRUE(daw->ask("set 1 insertMode 1"));
    ASSERT_TRUE(deviceComesTo([&] { return deviceValue("ChFxInsPostPatch", 0) > 0; }));
    picture(*daw, "pane 1", "pane-strip");
    ASSERT_TRUE(daw->ask("set 1 editInsert 1"));
    openEditor(*daw, " 1");
    EXPECT_TRUE(daw->ask("live")) << "the strip's meters follow the device";
    picture(*daw, "view", "strip-editor");
    // The Drive knob turned clockwise round its top (centre 202, 191): the drive of the strip's
    // DSP instance rises. (A knob with a guide dial would still be animating it away when the
    // picture is taken.)
    const std::optional<int> instance = deviceValue("ChFxInsPostPatch", 0);
    ASSERT_TRUE(instance && *instance > 0);
    const std::optional<int> drive = deviceValue("FxCompDrive", *instance - 1);
    ASSERT_TRUE(drive);
    std::vector<std::string> turn { "mousemove", "--sync", "--window", "HOST", "181", "188", "mousedown",
        "1" };
    for (auto [x, y] : { std::pair { 183, 180 }, { 188, 174 }, { 196, 170 }, { 202, 169 }, { 209, 170 },
             { 216, 175 }, { 221, 181 } })
        turn.insert(
            turn.end(), { "mousemove", "--sync", "--window", "HOST", std::to_string(x), std::to_string(y) });
    ASSERT_TRUE(xdotool(turn));
    EXPECT_TRUE(deviceComesTo([&] { return deviceValue("FxCompDrive", *instance - 1) > *drive + 40; }))
        << "the strip's Drive knob turned it up";
    ASSERT_TRUE(xdotool({ "mouseup", "1" }));
    picture(*daw, "view", "strip-editor-turned");
    ASSERT_TRUE(daw->ask("close-editor"));

    // An amp before the fader of the second input; its gain knob dragged up.
    ASSERT_TRUE(daw->ask("set 2 insertMode 2"));
    ASSERT_TRUE(deviceComesTo([&] { return deviceValue("ChFxInsPrePatch", 1) > 0; }));
    ASSERT_TRUE(daw->ask("set 2 effectType 1"));
    ASSERT_TRUE(deviceHolds("ChGtrFxInsPrePatch", 1, 1)) << "the CLEAN amp in the strip's place";
    ASSERT_TRUE(daw->ask("set 2 editInsert 1"));
    openEditor(*daw, " 2");
    const std::optional<int> gain = deviceValue("90", 0);
    ASSERT_TRUE(gain);
    ASSERT_TRUE(xdotool({ "mousemove", "--sync", "--window", "HOST", "83", "164", "mousedown", "1",
        "mousemove", "--sync", "--window", "HOST", "83", "144", "mousemove", "--sync", "--window", "HOST",
        "83", "124", "mousemove", "--sync", "--window", "HOST", "83", "104" }));
    EXPECT_TRUE(deviceComesTo([&] { return deviceValue("90", 0) > *gain; })) << "the amp's knob turned it up";
    ASSERT_TRUE(xdotool({ "mouseup", "1" }));
    picture(*daw, "view", "amp-editor");
    ASSERT_TRUE(daw->ask("close-editor"));

    // The reverb's editor from the hardware-setup window; a diffusion typed into it.
    picture(*daw, "hwsetup", "hardware-setup");
    ASSERT_TRUE(daw->ask("hwsetup eButton 1"));
    openEditor(*daw, "LUM-Q");
    const int diffusion = deviceValue("52", 0) == 5 ? 7 : 5;
    ASSERT_TRUE(xdotool({ "mousemove", "--sync", "--window", "HOST", "336", "96", "click", "--repeat", "2",
        "--delay", "0", "1", "search", "--sync", "--name", "^text field$" }));
    ASSERT_TRUE(xdotool({ "type", std::to_string(diffusion) }));
    ASSERT_TRUE(xdotool({ "key", "Return" }));
    EXPECT_TRUE(deviceHolds("52", 0, diffusion)) << "the reverb's typed value reached the device";
    // Its Reverb Time handle (the label at 227, 347 for the simulator's 2.51 s) dragged right.
    // The release is a run of its own once the device has the change: the turn is seen while
    // the handle is held.
    const std::optional<int> time = deviceValue("51", 0);
    ASSERT_TRUE(time);
    ASSERT_TRUE(xdotool(
        { "mousemove", "--sync", "--window", "HOST", "247", "352", "mousedown", "1", "mousemove", "--sync",
            "--window", "HOST", "261", "352", "mousemove", "--sync", "--window", "HOST", "275", "352" }));
    EXPECT_TRUE(deviceComesTo([&] { return deviceValue("51", 0) > *time; }))
        << "the reverb's handle turned it up";
    ASSERT_TRUE(xdotool({ "mouseup", "1" }));
    picture(*daw, "view", "reverb-editor");
    ASSERT_TRUE(daw->ask("close-editor"));

    // The project keeps the device's memory; the DAW ends and gives the device back.
    const std::string project = dir.file("song.qbproject");
    ASSERT_TRUE(daw->ask("save " + project));
    const std::string saved = dump();
    endDaw(*daw);
    ASSERT_TRUE(app.consoleComesTo("up")) << "the application took the device back";
    EXPECT_TRUE(waitUntil([&] { return appValue(mem::ChSendFxBusLevel, 1) == 77; }, kSlowMs))
        << "the console shows the DAW's edit";
    EXPECT_EQ(appValue(mem::ChPhaseOnf, 2), 1);
    appPicture("application-after-daw");
    // And the console works again: the first input's phase button clicked reaches the device.
    ASSERT_TRUE(app.ask("window", { "window", "error" }));
    const std::string appWindow = app.last().back().substr(7);
    ASSERT_EQ(deviceValue("ChPhaseOnf", 0), 0);
    ASSERT_TRUE(
        xdotool({ "mousemove", "--sync", "--window", appWindow, "38", "102", "click", "1" }, appWindow));
    EXPECT_TRUE(deviceHolds("ChPhaseOnf", 0, 1)) << "a click on the console changed the device";

    // Something else happens on the device; the project opened again restores it all.
    ASSERT_TRUE(control("set ChSendFxBusLevel 1 5"));
    ASSERT_TRUE(control("set 52 0 " + std::to_string(diffusion == 5 ? 9 : 5)));
    ASSERT_NE(dump(), saved);
    daw = std::make_unique<LinePeer>();
    startDaw(*daw, { "--project", project });
    EXPECT_TRUE(app.consoleComesTo("dimmed"));
    EXPECT_TRUE(deviceComesTo([&] { return dump() == saved; })) << "the device's memory, byte for byte";
    picture(*daw, "pane 2", "pane-reopened");
    endDaw(*daw);
    EXPECT_TRUE(app.consoleComesTo("up"));
    appPicture("application-at-the-end");
}

} // namespace
