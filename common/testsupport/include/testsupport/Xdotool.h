// xdotool (Debian's package) as a person's mouse and keyboard on a test's private X server:
// each script runs to its end while the caller's loop keeps going, so the window it drives
// sees the input as it comes. In a script, "HOST" stands for the window set with
// setHostWindow.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/ChildProcess.h"

namespace qb::test {

class Xdotool {
public:
    using Script = std::vector<std::string>;
    static constexpr const char* kProgram = "/usr/bin/xdotool";
    static constexpr const char* kHost = "HOST";

    // Whether the program is there: a test asserts it first, with missing() as its message.
    static bool installed();
    static const char* missing() { return "install Debian's xdotool (scripts/setup-deps)"; }

    // `display` is the "DISPLAY=:N" of the X server; each run may take up to timeoutMs.
    Xdotool(std::string display, PumpUntil pump, int timeoutMs);

    void setHostWindow(std::string window) { host_ = std::move(window); }
    void setHostWindow(unsigned long window) { host_ = std::to_string(window); }

    // Runs one script to its end, pumping meanwhile; fails naming the script and why.
    testing::AssertionResult run(Script script) const;
    // Runs one query (search, getwindowgeometry, ...) to its end: what it printed, a line each;
    // nothing when it failed or found nothing.
    std::vector<std::string> output(Script script) const;
    // The visible windows whose name matches the pattern now, as xdotool finds them.
    std::vector<std::string> windowsNamed(const std::string& pattern) const;

    // Script steps on the host window, at its (x, y).
    static Script moveTo(int x, int y);
    // Moves to (x, y) and presses the left button.
    static Script press(int x, int y);
    // Presses at (x, y) and moves through the points with the button held. The release is a
    // run of its own, once the window has followed: what a drag changes is seen while held.
    struct Point {
        int x, y;
    };
    static Script pressThrough(int x, int y, const std::vector<Point>& points);
    static Script release() { return { "mouseup", "1" }; }
    static Script clickAt(int x, int y);

private:
    std::string display_;
    PumpUntil pump_;
    int timeoutMs_;
    std::string host_;
};

} // namespace qb::test
