#include "PeerProcess.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

PeerProcess::PeerProcess()
{
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    char* argv[] = {const_cast<char*>(OSAL_PEER_PATH), nullptr};
    if (posix_spawn(&m_pid, OSAL_PEER_PATH, &actions, nullptr, argv, environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    m_toPeer = in[1];
    m_fromPeer = out[0];
}

PeerProcess::~PeerProcess()
{
    if (m_toPeer >= 0)
        close(m_toPeer);
    if (m_pid > 0) {
        for (int i = 0; i < 200; ++i) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (m_pid > 0)
            kill();
    }
    if (m_fromPeer >= 0)
        close(m_fromPeer);
}

void PeerProcess::send(const std::string& line)
{
    const std::string data = line + "\n";
    ssize_t written = 0;
    while (written < static_cast<ssize_t>(data.size())) {
        const ssize_t n = write(m_toPeer, data.data() + written, data.size() - written);
        if (n <= 0)
            return;
        written += n;
    }
}

std::optional<std::string> PeerProcess::reply(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto end = m_buffer.find('\n');
        if (end != std::string::npos) {
            std::string line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd p{m_fromPeer, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char chunk[256];
        const ssize_t n = read(m_fromPeer, chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt; // the peer ended
        m_buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string PeerProcess::call(const std::string& line, int timeoutMs)
{
    send(line);
    return reply(timeoutMs).value_or("timeout");
}

void PeerProcess::kill()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}
