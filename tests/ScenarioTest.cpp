// The whole suite at once, each piece in a process of its own: the device simulator, the mixer
// application, and the test host as a DAW running the host extension with the installed effect
// modules, all on the real memory server. The DAW takes the device from the application, keeps
// running while the device is unplugged with an editor open and takes it again when it is back,
// edits it through the panes and the effects' editors (xdotool for the editors, as a person),
// stores it with a project, and gives it back; a second DAW start restores the project.
//
// With QB318_SCENARIO_PICTURES=DIR each step leaves a picture in DIR (scripts/scenario).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "memapi/model/ParamAddress.h"
#include "support/SuiteProcesses.h"
#include "testsupport/Wait.h"

namespace {

using namespace qb::test;
namespace mem = qb::mem;

constexpr int kSlowMs = kSuiteSlowMs;

class Scenario : public SuiteTest {
protected:
    Scenario()
        : SuiteTest("scenario")
    {
    }
    void SetUp() override
    {
        SuiteTest::SetUp();
        pictures = suiteEnv("QB318_SCENARIO_PICTURES");
        if (!pictures.empty())
            std::filesystem::create_directories(pictures);
    }
    void TearDown() override
    {
        // The application first: it lets the device go while the device is still there.
        app.stop();
        SuiteTest::TearDown();
    }

    void startApplication()
    {
        std::string error;
        // Its leak report at exit (the platform's session bus) is not what this test is about.
        std::vector<std::string> env = guiEnv();
        env.push_back("ASAN_OPTIONS=" + suiteEnv("ASAN_OPTIONS")
            + (suiteEnv("ASAN_OPTIONS").empty() ? "" : ":") + "detect_leaks=0");
        ASSERT_TRUE(app.start(suiteEnv("QB318_APP"), {}, env, error)) << error;
        ASSERT_TRUE(app.consoleComesTo("up")) << "the application took the device";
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
    // The box saying that another application has the port, due a few seconds after the DAW
    // took the device. Modal, it asks for the keyboard as it shows and, with no window manager
    // here, takes it from whatever field has it then. So keys meant for the DAW wait until it
    // shows, and it is given the keyboard first, as a person clicks a box: its own request,
    // stamped with an earlier time, then counts for nothing. It stays up until the DAW gives
    // the device back, and while it shows no other comes.
    void waitForPortBox(std::string& box)
    {
        ASSERT_TRUE(waitUntil(
            [&] {
                if (!app.ask("box", { "box", "error" }) || app.last().back() == "box none")
                    return false;
                box = app.last().back().substr(4);
                return true;
            },
            kSlowMs))
            << "the box saying that another application has the port";
        ASSERT_TRUE(waitUntil(
            [&] {
                const std::vector<std::string> shown = windowsNamed("^tarnQuil QB318$");
                return std::ranges::find(shown, box) != shown.end();
            },
            kSlowMs))
            << "the box shows";
        ASSERT_TRUE(xdotool({ "windowfocus", "--sync", box }, box));
    }
    // The application's boxes still over its window once it has the device again (and so
    // shows no box about the port), closed with Return as a person closes them: the one about
    // the lost device, when it came (the application may hear of the unplugging first).
    void closeAppBoxes(const std::string& portBox)
    {
        ASSERT_TRUE(app.ask("window", { "window", "error" }));
        const std::string main = app.last().back().substr(7);
        std::vector<std::string> boxes;
        const auto findBoxes = [&] {
            boxes = windowsNamed("^tarnQuil QB318$");
            std::erase(boxes, main);
            return !boxes.empty();
        };
        ASSERT_TRUE(
            waitUntil([&] { return findBoxes(), std::ranges::find(boxes, portBox) == boxes.end(); }, kSlowMs))
            << "the box about the port went with the DAW";
        for (int closed = 0; findBoxes(); ++closed) {
            ASSERT_LT(closed, 4) << "boxes keep coming";
            // The last one shown blocks the others: the highest window id.
            const std::string box = *std::ranges::max_element(boxes,
                [](const std::string& a, const std::string& b) { return std::stoul(a) < std::stoul(b); });
            ASSERT_TRUE(xdotool({ "windowfocus", "--sync", box, "key", "Return" }, box));
            EXPECT_TRUE(waitUntil(
                [&] { return findBoxes(), std::ranges::find(boxes, box) == boxes.end(); }, kSlowMs));
        }
    }

    LinePeer app;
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

    // The device unplugged while the DAW shows a channel strip's editor: the extension closes
    // the window and lets its effects go, and the DAW lives on; plugged in again, the device's
    // panes come back with the project's state (the strip still inserted), and the strip's
    // editor works on the device.
    ASSERT_TRUE(daw->ask("set 1 insertMode 1"));
    ASSERT_TRUE(deviceComesTo([&] { return deviceValue("ChFxInsPostPatch", 0) > 0; }));
    ASSERT_TRUE(daw->ask("set 1 editInsert 1"));
    openEditor(*daw, " 1");
    ASSERT_TRUE(control("unplug"));
    ASSERT_TRUE(daw->ask("wait-close")) << "the extension closed the editor's window";
    EXPECT_TRUE(app.consoleComesTo("covered")) << "the application lost the device too";
    ASSERT_TRUE(control("replug"));
    ASSERT_TRUE(daw->ask("panes")) << "the DAW lived on and shows the device again";

    // A pane edit reaches the device, a change at the device reaches the pane.
    ASSERT_TRUE(daw->ask("set 2 reverbSend 77"));
    EXPECT_TRUE(deviceHolds("ChSendFxBusLevel", 1, 77));
    ASSERT_TRUE(control("set ChPhaseOnf 2 1"));
    EXPECT_TRUE(daw->ask("wait 3 phaseInvert 1"));
    picture(*daw, "pane 2", "pane");

    // The channel strip in the first input's pane (the request changes nothing where the
    // project kept it); its editor, a knob turned in it.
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

    // The reverb's editor from the hardware-setup window; a diffusion typed into it, once the
    // application's box has taken the keyboard.
    std::string portBox;
    ASSERT_NO_FATAL_FAILURE(waitForPortBox(portBox));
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
    closeAppBoxes(portBox);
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
