/*
 * Pairs each command with the next line the peer prints, so a reply left unread would be taken as
 * the answer to the following call.
 */
#include "PeerProcess.h"

#include <csignal>

PeerProcess::PeerProcess()
{
    std::string error;
    child_.start(OSAL_PEER_PATH, {}, {}, error);
}

PeerProcess::~PeerProcess()
{
    // End of input finishes the peer's getline loop.
    child_.closeInput();
    if (child_.waitExit(2000) == -1)
        kill();
}

std::optional<std::string> PeerProcess::reply(int timeoutMs)
{
    std::string line;
    if (!child_.readLine(line, timeoutMs))
        return std::nullopt;
    return line;
}

std::string PeerProcess::call(const std::string& line, int timeoutMs)
{
    send(line);
    return reply(timeoutMs).value_or("timeout");
}
