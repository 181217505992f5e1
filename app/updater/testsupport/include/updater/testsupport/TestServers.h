// Real HTTP and FTP servers from Debian for the updater's tests: nginx, vsftpd and pyftpdlib,
// each started by the test on a free port of 127.0.0.1 with its own configuration, pid, log and
// content inside a temporary folder of its own, and stopped by its process id (and reaped) when
// the object goes away, also when the test failed. When the tests run as root the servers run
// as the unprivileged user "nobody"; they also die with the test process. Server ports lie below
// the kernel's ephemeral range and the FTP servers' passive ports inside it, so tests running
// side by side never meet on one port.
//
// The programs come from variables the build sets: QB318_NGINX, QB318_VSFTPD, QB318_PYTHON.
#pragma once

#include "testsupport/ChildProcess.h"
#include "testsupport/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace qb::test {

class TestServer {
public:
    virtual ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Starts the server and waits (with a generous deadline) until it accepts connections and
    // answers as itself. false with `error` when it would not come up.
    bool start(std::string& error);
    // Stops it by its process id and reaps it; the destructor does the same.
    void stop();

    unsigned short port() const { return port_; }
    // The folder the server serves; files written there are readable by the server.
    std::string contentRoot() const { return folder_->path() + "/content"; }
    // Writes a file below contentRoot(), making its folders.
    bool writeContent(const std::string& relativePath, const std::string& bytes) const;
    // The server's log so far ("" when it keeps none).
    std::string log() const;
    // A file of the server's own folder, as text ("" when missing).
    std::string folderFile(const std::string& name) const;

protected:
    TestServer();
    // The command line that starts the server in the foreground on port().
    virtual std::vector<std::string> commandLine() = 0;
    // True when what the server said on a fresh connection shows it is this server.
    virtual bool answersAsItself(int socket) = 0;
    std::string folder() const { return folder_->path(); }
    const std::string& token() const { return token_; }
    std::string logPath() const { return folder() + "/server.log"; }
    static bool writeText(const std::string& path, const std::string& text);

private:
    bool launchOnce(std::string& error);

    std::unique_ptr<TempDir> folder_;
    ChildProcess process_;
    unsigned short port_ = 0;
    std::string token_;
};

// nginx serving contentRoot() at http://127.0.0.1:port()/.
class HttpServer : public TestServer {
public:
    // extraConfig: further directives of the server block, e.g. "location = /r { return 302 /a; }".
    explicit HttpServer(std::string extraConfig = {});
    std::string url(const std::string& path) const;
    // The access log so far: one line per request served.
    std::string requests() const;

protected:
    std::vector<std::string> commandLine() override;
    bool answersAsItself(int socket) override;

private:
    std::string extraConfig_;
};

enum class FtpServerKind { Vsftpd, Pyftpdlib };

// An FTP server with contentRoot() as the anonymous user's root, read-only. With anonymous
// false the server refuses the anonymous login (530); bytesPerSecond > 0 slows every transfer
// down to about that rate. vsftpd runs unprivileged without a changed root: its clients name
// folders relative to the login folder. pyftpdlib takes absolute paths below contentRoot().
class FtpServer : public TestServer {
public:
    explicit FtpServer(FtpServerKind kind, bool anonymous = true, int bytesPerSecond = 0);
    std::string url(const std::string& path) const;
    FtpServerKind kind() const { return kind_; }

protected:
    std::vector<std::string> commandLine() override;
    bool answersAsItself(int socket) override;

private:
    FtpServerKind kind_;
    bool anonymous_;
    int bytesPerSecond_;
};

const char* toString(FtpServerKind kind);

} // namespace qb::test
