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
    char* argv[] = { const_cast<char*>(OSAL_PEER_PATH), nullptr };
    if (posix_spawn(&pid_, OSAL_PEER_PATH, &actions, nullptr, argv, environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    toPeer_ = in[1];
    fromPeer_ = out[0];
}

PeerProcess::~PeerProcess()
{
    if (toPeer_ >= 0)
        close(toPeer_);
    if (pid_ > 0) {
        for (int i = 0; i < 200; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (pid_ > 0)
            kill();
    }
    if (fromPeer_ >= 0)
        close(fromPeer_);
}

void PeerProcess::send(const std::string& line)
{
    const std::string data = line + "\n";
    ssize_t written = 0;
    while (written < static_cast<ssize_t>(data.size())) {
        const ssize_t n = write(toPeer_, data.data() + written, data.size() - written);
        if (n <= 0)
            return;
        written += n;
    }
}

std::optional<std::string> PeerProcess::reply(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto end = buffer_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd p { fromPeer_, POLLIN, 0 };
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char chunk[256];
        const ssize_t n = read(fromPeer_, chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt; // the peer ended
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string PeerProcess::call(const std::string& line, int timeoutMs)
{
    send(line);
    return reply(timeoutMs).value_or("timeout");
}

void PeerProcess::kill()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}
