/*
 * Drives the peer process over its stdin and stdout, one command line for one reply line. After
 * start() has seen "ready", acquire(), release() and owned() go through call(), which gives
 * nothing when the write fails or no reply comes in time. quit() ends the peer in order, while
 * kill() gives it no chance to let the device go.
 */
#include "switchpeer/testsupport/SwitchPeer.h"

#include <csignal>
#include <cstdlib>
#include <sstream>
#include <sys/wait.h>

namespace qb::test {

SwitchPeer::~SwitchPeer()
{
    if (child_.running())
        quit();
}

bool SwitchPeer::start(std::string& error, int timeoutMs)
{
    const char* program = std::getenv("QB318_SWITCHPEER");
    if (!program || !*program) {
        error = "QB318_SWITCHPEER is not set";
        return false;
    }
    if (!child_.start(program, {}, {}, error))
        return false;
    std::string line;
    if (!child_.waitForLine("ready", line, timeoutMs)) {
        error = "the switch peer did not start";
        child_.stop(SIGKILL, 1000);
        return false;
    }
    return true;
}

std::optional<std::string> SwitchPeer::call(const std::string& line, int timeoutMs)
{
    std::string reply;
    if (!child_.writeLine(line) || !child_.readLine(reply, timeoutMs))
        return std::nullopt;
    return reply;
}

std::optional<SwitchPeer::Acquired> SwitchPeer::acquire(int waitMs, int replyMarginMs)
{
    // The peer replies only after its own wait, so the margin is added: 3000 ms gives a limit of
    // 33000 ms.
    const std::optional<std::string> reply
        = call("acquire " + std::to_string(waitMs), waitMs + replyMarginMs);
    if (!reply)
        return std::nullopt;
    std::istringstream in(*reply);
    std::string word;
    Acquired result {};
    // The code arrives in decimal: "refused 258 3001" gives code 0x102 and owned false.
    if (!(in >> word >> result.code >> result.elapsedMs) || (word != "acquired" && word != "refused"))
        return std::nullopt;
    result.owned = word == "acquired";
    return result;
}

bool SwitchPeer::release()
{
    return call("release", 10000) == std::optional<std::string>("released");
}

bool SwitchPeer::owned()
{
    return call("owned", 10000) == std::optional<std::string>("owned 1");
}

bool SwitchPeer::quit(int timeoutMs)
{
    child_.writeLine("quit");
    // End of input also ends the peer's command loop.
    child_.closeInput();
    const int status = child_.waitExit(timeoutMs);
    if (status == -1) {
        child_.stop(SIGKILL, 1000);
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SwitchPeer::kill()
{
    child_.stop(SIGKILL, 10000);
}

} // namespace qb::test
