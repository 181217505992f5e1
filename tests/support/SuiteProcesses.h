#pragma once
// The suite's programs each in a process of its own, for the tests of the whole suite: a peer
// that answers line requests (the test host's session, the application), and a fixture with a
// private X server, the device simulator behind the real memory server and USB driver modules,
// the test host as a DAW with the host extension and every effect module, and xdotool on the
// DAW's editor windows, as a person's mouse and keyboard.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devsim/testsupport/DevsimProcess.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TempDir.h"
#include "testsupport/XvfbServer.h"

namespace qb::test {

inline constexpr int kSuiteSlowMs = 60000; // several processes and an X server share a loaded machine

std::string suiteEnv(const char* name);

// A program answering line requests: each answer ends with "ok" or "error: ...", or (the
// application) with a line of the request's own word.
class LinePeer {
public:
    bool start(const std::string& program, const std::vector<std::string>& args,
        const std::vector<std::string>& env, std::string& error);
    // Reads until a line starting with one of `ends`; the lines read, the last one included.
    std::optional<std::vector<std::string>> until(
        const std::vector<std::string>& ends, int timeoutMs = kSuiteSlowMs);
    // Sends a request and returns its answer's lines, or the whole exchange as a failure text.
    testing::AssertionResult ask(
        const std::string& request, const std::vector<std::string>& ends = { "ok", "error" });
    const std::vector<std::string>& last() const { return last_; }
    // Reads state lines until the console is in `state`.
    bool consoleComesTo(const std::string& state);
    int waitExit(int timeoutMs) { return process_.waitExit(timeoutMs); }
    int stop();
    bool running() const { return process_.running(); }

private:
    ChildProcess process_;
    std::string console_;
    std::vector<std::string> last_;
};

class SuiteTest : public testing::Test {
protected:
    explicit SuiteTest(const char* name)
        : dir(name)
    {
    }
    // The X server, the registered modules and the device simulator.
    void SetUp() override;
    void TearDown() override;

    std::vector<std::string> guiEnv() const;
    // The DAW with the extension and every effect module, on a new project or a saved one.
    void startDaw(LinePeer& daw, const std::vector<std::string>& options = {});
    void endDaw(LinePeer& daw);

    std::optional<int> deviceValue(const std::string& parameter, int unit);
    bool control(const std::string& line);
    bool deviceComesTo(const std::function<bool()>& holds);
    bool deviceHolds(const std::string& parameter, int unit, int value);
    // The device's value once it differs from `from` (the last one read otherwise).
    std::optional<int> deviceLeaves(const std::string& parameter, int unit, int from);
    std::string dump();

    // xdotool on the DAW's editor window (HOST in `script`), or on the window `onTop`, raised
    // first: another window may have come up over it meanwhile.
    testing::AssertionResult xdotool(std::vector<std::string> script, std::string onTop = {});
    // The visible windows whose name matches now, as xdotool finds them.
    std::vector<std::string> windowsNamed(const std::string& pattern);
    // Opens the editor of the effect window whose title ends in `suffix` and keeps its X
    // window for xdotool, moved clear of the application's window.
    void openEditor(LinePeer& daw, const std::string& suffix);
    // A double click on the value at (x, y) of the editor until its field holds the keyboard
    // (two presses too far apart on a loaded machine are two clicks, for a person too).
    bool openField(int x, int y);

    XvfbServer xvfb { 1280, 1024 };
    TempDir dir;
    std::unique_ptr<DevsimProcess> device;
    std::string editorWindow;
};

} // namespace qb::test
