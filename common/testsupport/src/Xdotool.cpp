/*
 * Drives an X display through the xdotool program. The script builders return argument lists in
 * which a marker word stands for the host window; run() and output() replace it just before the
 * start. run() hands the caller's pump on and reports a test assertion, while output() collects
 * the printed lines.
 */
#include "testsupport/Xdotool.h"

#include <filesystem>

namespace qb::test {

bool Xdotool::installed()
{
    return std::filesystem::exists(kProgram);
}

Xdotool::Xdotool(std::string display, PumpUntil pump, int timeoutMs)
    : display_(std::move(display))
    , pump_(std::move(pump))
    , timeoutMs_(timeoutMs)
{
}

testing::AssertionResult Xdotool::run(Script script) const
{
    std::string shown;
    for (std::string& word : script) {
        if (word == kHost)
            word = host_;
        // Joined after the replacement, so a failure message shows the window really used.
        shown += " " + word;
    }
    std::string error;
    if (!runPumping(kProgram, script, { display_ }, pump_, timeoutMs_, error))
        return testing::AssertionFailure() << "xdotool" << shown << ": " << error;
    return testing::AssertionSuccess();
}

std::vector<std::string> Xdotool::output(Script script) const
{
    for (std::string& word : script)
        if (word == kHost)
            word = host_;
    ChildProcess query;
    std::string error;
    std::vector<std::string> lines;
    // A failed start gives an empty list, the same as a query that prints nothing.
    if (!query.start(kProgram, script, { display_ }, error))
        return lines;
    for (std::string line; query.readLine(line, timeoutMs_);)
        if (!line.empty())
            lines.push_back(line);
    query.waitExit(timeoutMs_);
    return lines;
}

std::vector<std::string> Xdotool::windowsNamed(const std::string& pattern) const
{
    return output({ "search", "--onlyvisible", "--name", pattern });
}

Xdotool::Script Xdotool::moveTo(int x, int y)
{
    // With --sync xdotool waits until the pointer has moved, so a button event later in the script
    // happens at the new place.
    return { "mousemove", "--sync", "--window", kHost, std::to_string(x), std::to_string(y) };
}

Xdotool::Script Xdotool::press(int x, int y)
{
    Script s = moveTo(x, y);
    // The button stays down at the end of the script; releasing it is left to the caller.
    s.insert(s.end(), { "mousedown", "1" });
    return s;
}

Xdotool::Script Xdotool::pressThrough(int x, int y, const std::vector<Point>& points)
{
    // Two points give a move, a mousedown and two more moves in one script: a drag with the button
    // still held.
    Script s = press(x, y);
    for (const Point& p : points) {
        const Script step = moveTo(p.x, p.y);
        s.insert(s.end(), step.begin(), step.end());
    }
    return s;
}

Xdotool::Script Xdotool::clickAt(int x, int y)
{
    Script s = moveTo(x, y);
    s.insert(s.end(), { "click", "1" });
    return s;
}

} // namespace qb::test
