/*
 * Runs real web and FTP servers as child processes, each in a temporary folder that holds its
 * configuration, log and content. The base class picks a port, asks the subclass for a command
 * line, which also writes the configuration for that port, and starts the program through setpriv.
 * It then connects until the server sends back the object's random token, which proves that the
 * port belongs to this server and not to a stranger. The order is fixed: port first, then
 * configuration, then the change of owner, then the start. A failed launch is stopped and repeated
 * with a new port.
 */
#include "updater/testsupport/TestServers.h"

#include "testsupport/Wait.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace qb::test {

namespace {

namespace fs = std::filesystem;

// The unprivileged user the servers run as when the tests run as root.
constexpr unsigned kNobody = 65534;
// Applies to one launch, not to start() as a whole: five launches that all run into it take about
// five minutes.
constexpr int kStartDeadlineMs = 60000;
constexpr int kAttempts = 5;

// An unset variable gives "", which launchOnce() reports as a missing program.
std::string programFromEnvironment(const char* variable)
{
    const char* value = std::getenv(variable);
    return value ? value : "";
}

// Hex digits behind a fixed prefix: the token is pasted into configuration files and an FTP
// banner, so it must hold no spaces, quotes or line breaks.
std::string randomToken()
{
    std::random_device device;
    std::ostringstream out;
    out << "qb318-" << std::hex << device() << device();
    return out.str();
}

// The lowest port the kernel hands out by itself (for bind to port 0 and outgoing connections).
unsigned ephemeralLow()
{
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    unsigned low = 0;
    range >> low;
    // low is still 0 when the file cannot be opened or holds no number; 32768 is the usual Linux
    // default.
    return low ? low : 32768;
}

// A port of 127.0.0.1 that nothing is bound to now, below the kernel's own range: the passive
// data ports of the FTP servers under test come from that range, so a server being started, or
// the probe that waits for it, can never take the data connection another test is waiting for.
unsigned short freePort()
{
    const unsigned high = ephemeralLow();
    constexpr unsigned kLow = 10000;
    // Keeps at least a thousand ports to pick from and the bounds of pick in order. With high at
    // 32768 the picks run from 10000 to 32767; with 11000 or less there is no port at all.
    if (high <= kLow + 1000)
        return 0;
    std::random_device device;
    std::uniform_int_distribution<unsigned> pick(kLow, high - 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return 0;
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const auto port = static_cast<unsigned short>(pick(device));
        address.sin_port = htons(port);
        // Binding is the whole test. The socket never listens or connects, so closing it leaves
        // nothing behind that would block the server's own bind.
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (free)
            return port;
    }
    return 0;
}

// A connected socket to 127.0.0.1:port, or -1.
int connectTo(unsigned short port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What the peer sends within timeoutMs, until it has sent `enough` or closed.
std::string readSome(int fd, const std::string& enough, int timeoutMs)
{
    std::string text;
    // Only polls that bring nothing count towards timeoutMs, 100 at a time: 10000 allows a hundred
    // of them, while a peer that keeps sending is not cut off. The search covers all text so far,
    // so a token split over two reads is still found.
    for (int waited = 0; waited < timeoutMs && text.find(enough) == std::string::npos;) {
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, 100) <= 0) {
            waited += 100;
            continue;
        }
        char buffer[1024];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // End of stream and read errors both end the loop; the caller gets what had arrived by
        // then.
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// lchown changes a symbolic link itself and not its target, so a link in the content does not give
// away a file outside the folder. The first failure ends the walk without a report.
void chownTree(const std::string& root)
{
    if (::lchown(root.c_str(), kNobody, kNobody) != 0)
        return;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0)
            return;
    }
}

// Who the servers run as.
OtherUser serverUser()
{
    if (::geteuid() == 0)
        return { kNobody, kNobody };
    return { ::geteuid(), ::getegid() };
}

} // namespace

// A folder that could not be made is not reported here; launchOnce() finds the empty path and
// passes on the folder's error.
TestServer::TestServer()
    : folder_(std::make_unique<TempDir>("srv-", serverUser()))
    , token_(randomToken())
{
    // The folder and the content readable by the server's user; what the server writes stays
    // inside.
    if (folder_->path().empty())
        return;
    fs::create_directories(contentRoot());
    // Set explicitly because the umask may have taken bits away when the folder was created.
    fs::permissions(contentRoot(), fs::perms(0755));
}

TestServer::~TestServer()
{
    // Must happen while folder_ still exists, since the server works and logs in there.
    stop();
}

void TestServer::stop()
{
    if (process_.running())
        process_.stop(SIGTERM, 10000);
}

bool TestServer::writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a full disk shows in the stream's state only after this.
    out.close();
    return static_cast<bool>(out);
}

bool TestServer::writeContent(const std::string& relativePath, const std::string& bytes) const
{
    const fs::path path = fs::path(contentRoot()) / relativePath;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    // Climbs from the file's folder to just below contentRoot(), which the length comparison
    // detects: for "a/b/c.txt" it opens a/b, then a. Files added after the start are not given to
    // the server's user, so these mode bits are what lets it read them.
    for (fs::path p = path.parent_path(); p.string().size() > contentRoot().size(); p = p.parent_path())
        fs::permissions(p, fs::perms(0755), ec);
    if (!writeText(path.string(), bytes))
        return false;
    fs::permissions(path, fs::perms(0644), ec);
    return true;
}

std::string TestServer::log() const
{
    return folderFile("server.log");
}

std::string TestServer::folderFile(const std::string& name) const
{
    std::ifstream in(folder() + "/" + name, std::ios::binary);
    std::ostringstream text;
    // For a missing file nothing is inserted and the text stays empty.
    text << in.rdbuf();
    return text.str();
}

bool TestServer::start(std::string& error)
{
    // The port is free when picked but may be taken before the server binds it: try another.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Each failure is retried, whatever its cause, and error keeps the message of the last
        // attempt.
        if (launchOnce(error))
            return true;
    }
    return false;
}

bool TestServer::launchOnce(std::string& error)
{
    // Lets start() be called again on a running server, which then comes back on a newly picked
    // port.
    stop();
    if (folder().empty()) {
        error = folder_->error();
        return false;
    }
    // Has to precede commandLine(), which writes port() into the configuration.
    port_ = freePort();
    if (port_ == 0) {
        error = "no free port";
        return false;
    }
    std::vector<std::string> command = commandLine();
    if (command.empty() || command[0].empty() || !fs::exists(command[0])) {
        error = "server program missing (scripts/setup-deps installs it): "
            + (command.empty() ? "" : command[0]);
        return false;
    }
    // The change of owner comes after commandLine() because the files that call has just written
    // belong to root, and the server must be able to write its log beside them.
    const bool root = ::geteuid() == 0;
    if (root)
        chownTree(folder());
    // Through setpriv: the server dies with the test process, and drops root when the tests have it.
    std::vector<std::string> args { "--pdeathsig=KILL" };
    if (root) {
        args.insert(args.end(),
            { "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody), "--clear-groups" });
    }
    // Ends setpriv's own options, so that nginx's -e and -p reach nginx. setpriv then replaces
    // itself with the server, so the process id held here is the server's.
    args.push_back("--");
    args.insert(args.end(), command.begin(), command.end());
    // In its own folder: the test's may be closed to the server's user.
    process_.setWorkingDirectory(folder());
    if (!process_.start("/usr/bin/setpriv", args, {}, error))
        return false;

    // The wait below also ends when the process has exited or something else answered; this flag
    // tells those cases from success.
    bool itself = false;
    const bool up = waitUntil(
        [&] {
            if (process_.waitExit(0) != -1 || !process_.running())
                return true;
            // A refused connection means not listening yet, so the wait goes on. The first
            // accepted one decides the attempt, whatever it answers.
            const int fd = connectTo(port_);
            if (fd < 0)
                return false;
            itself = answersAsItself(fd);
            ::close(fd);
            return true;
        },
        kStartDeadlineMs);
    if (up && itself && process_.running())
        return true;
    // Built before stop(), so "(it exited)" is added only when the server ended by itself.
    error = std::string(command[0]) + " did not come up on port " + std::to_string(port_)
        + (process_.running() ? "" : " (it exited)") + "; log: " + log();
    stop();
    return false;
}

HttpServer::HttpServer(std::string extraConfig)
    : extraConfig_(std::move(extraConfig))
{
}

std::string HttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port()) + path;
}

std::vector<std::string> HttpServer::commandLine()
{
    const std::string dir = folder();
    fs::create_directories(dir + "/temp");
    std::ostringstream conf;
    // Without daemon and master process the one process started here does the serving, so stopping
    // it by its id leaves no workers behind.
    conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
         << "pid " << dir << "/nginx.pid;\nerror_log " << logPath() << " info;\n"
         << "events { worker_connections 256; }\n"
         << "http {\n  access_log " << dir << "/access.log;\n  default_type application/octet-stream;\n";
    // nginx's built-in temp paths may lie in system folders that an unprivileged user cannot
    // write.
    for (const char* temp : { "client_body", "proxy", "fastcgi", "uwsgi", "scgi" })
        conf << "  " << temp << "_temp_path " << dir << "/temp/" << temp << ";\n";
    // The probe is an exact-match location, which nginx prefers to prefix and regex ones, so a
    // catch-all in extraConfig_ does not hide it.
    conf << "  server {\n    listen 127.0.0.1:" << port() << ";\n    root " << contentRoot() << ";\n"
         << "    location = /qb318-probe { return 200 \"" << token() << "\"; }\n"
         << "    " << extraConfig_ << "\n  }\n}\n";
    writeText(dir + "/nginx.conf", conf.str());
    // -e names the log before the configuration is read, so a mistake in extraConfig_ shows up in
    // log() and in start()'s error.
    return { programFromEnvironment("QB318_NGINX"), "-e", logPath(), "-p", dir, "-c", dir + "/nginx.conf" };
}

// The start-up probe is an ordinary request to nginx and is logged here too, so a test that counts
// lines must allow for /qb318-probe.
std::string HttpServer::requests() const
{
    return folderFile("access.log");
}

bool HttpServer::answersAsItself(int socket)
{
    const std::string request = "GET /qb318-probe HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (::write(socket, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
        return false;
    return readSome(socket, token(), 10000).find(token()) != std::string::npos;
}

FtpServer::FtpServer(FtpServerKind kind, bool anonymous, int bytesPerSecond)
    : kind_(kind)
    , anonymous_(anonymous)
    , bytesPerSecond_(bytesPerSecond)
{
}

std::string FtpServer::url(const std::string& path) const
{
    return "ftp://127.0.0.1:" + std::to_string(port()) + path;
}

std::vector<std::string> FtpServer::commandLine()
{
    const std::string dir = folder();
    if (kind_ == FtpServerKind::Vsftpd) {
        fs::create_directories(dir + "/empty");
        std::ostringstream conf;
        // The passive range begins at ephemeralLow(), exactly where freePort() stops picking, so
        // the two cannot overlap.
        conf << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << port() << "\n"
             << "background=NO\nrun_as_launching_user=YES\n"
             << "anonymous_enable=YES\nanon_root=" << contentRoot() << "\n"
             << "local_enable=NO\nwrite_enable=NO\npasv_enable=YES\n"
             << "pasv_min_port=" << ephemeralLow() << "\npasv_max_port=65535\n"
             << "seccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\nsecure_chroot_dir=" << dir << "/empty\n"
             << "syslog_enable=NO\nxferlog_enable=YES\nlog_ftp_protocol=YES\nvsftpd_log_file=" << logPath()
             << "\n"
             << "ftpd_banner=" << token() << "\n";
        if (bytesPerSecond_ > 0)
            conf << "anon_max_rate=" << bytesPerSecond_ << "\n";
        if (anonymous_) {
            conf << "no_anon_password=YES\n";
        } else {
            // The client's anonymous password is refused: the login ends with 530.
            writeText(dir + "/banned", "anonymous@\n");
            // Anonymous login stays enabled and is refused by password, so vsftpd has to ask for
            // one. Only the exact text in the banned file is turned away.
            conf << "no_anon_password=NO\ndeny_email_enable=YES\nbanned_email_file=" << dir << "/banned\n";
        }
        writeText(dir + "/vsftpd.conf", conf.str());
        return { programFromEnvironment("QB318_VSFTPD"), dir + "/vsftpd.conf" };
    }
    const std::string script = dir + "/ftpd.py";
    // The script's text is constant and takes its values as arguments. If the module is missing it
    // writes the reason to the log and exits, and launchOnce() quotes that log in its error.
    writeText(script,
        "import logging, sys\n"
        "root, port, banner, log = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[5]\n"
        "try:\n"
        "    import pyftpdlib\n"
        "except ImportError:\n"
        "    open(log, 'w').write('python3-pyftpdlib is not installed (scripts/setup-deps installs it)\\n')\n"
        "    sys.exit(2)\n"
        "from pyftpdlib.authorizers import DummyAuthorizer\n"
        "from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler\n"
        "from pyftpdlib.servers import FTPServer\n"
        "anonymous, rate = sys.argv[4] == '1', int(sys.argv[6])\n"
        "logging.basicConfig(filename=log, level=logging.DEBUG)\n"
        "authorizer = DummyAuthorizer()\n"
        "if anonymous:\n"
        "    authorizer.add_anonymous(root)\n"
        "else:\n"
        "    authorizer.add_user('owner', banner, root)\n"
        "class Handler(FTPHandler):\n"
        "    pass\n"
        "Handler.authorizer = authorizer\n"
        "Handler.banner = banner\n"
        "if rate > 0:\n"
        "    ThrottledDTPHandler.read_limit = rate\n"
        "    ThrottledDTPHandler.write_limit = rate\n"
        "    Handler.dtp_handler = ThrottledDTPHandler\n"
        "FTPServer(('127.0.0.1', port), Handler).serve_forever()\n");
    // The order must match the script's sys.argv indexes: 1 root, 2 port, 3 banner, 4 anonymous, 5
    // log, 6 rate, where 0 leaves transfers unthrottled.
    return { programFromEnvironment("QB318_PYTHON"), script, contentRoot(), std::to_string(port()), token(),
        anonymous_ ? "1" : "0", logPath(), std::to_string(bytesPerSecond_) };
}

// An FTP server speaks first, so nothing is sent; both kinds are configured with the token as
// their greeting.
bool FtpServer::answersAsItself(int socket)
{
    return readSome(socket, token(), 10000).find(token()) != std::string::npos;
}

const char* toString(FtpServerKind kind)
{
    return kind == FtpServerKind::Vsftpd ? "vsftpd" : "pyftpdlib";
}

} // namespace qb::test
