// Download costs against real servers on 127.0.0.1 (nginx, vsftpd). Counters: bytes per second
// through the FTP client alone (into a sink) and through the downloader over HTTP and FTP into a
// file, and how far the process's peak memory rose during one download (HTTP holds the whole
// body until the reply ends; FTP writes as it receives).
#include <benchmark/benchmark.h>

#include "updater/Downloader.h"
#include "updater/FtpClient.h"
#include "updater/testsupport/TestServers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QIODevice>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr qint64 kFileSize = 64 * 1024 * 1024;
constexpr int kDeadlineMs = 300000;

// Takes every byte and keeps none.
class Sink : public QIODevice {
public:
    Sink() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override { return size; }
};

std::string fileContent()
{
    std::string bytes(static_cast<std::size_t>(kFileSize), '\0');
    QRandomGenerator generator(318);
    for (char& c : bytes)
        c = static_cast<char>(generator.bounded(256));
    return bytes;
}

// The servers, started when a benchmark first needs them. vsftpd serves the client alone (its
// folders are relative to the login folder); pyftpdlib takes the downloader's absolute paths.
struct Servers {
    qb::test::HttpServer http;
    qb::test::FtpServer vsftpd { qb::test::FtpServerKind::Vsftpd };
    qb::test::FtpServer pyftpdlib { qb::test::FtpServerKind::Pyftpdlib };
};

std::unique_ptr<Servers> gServers;
bool gStartFailed = false;

Servers* servers()
{
    if (!gServers && !gStartFailed) {
        auto s = std::make_unique<Servers>();
        const std::string bytes = fileContent();
        std::string error = "cannot write the served file";
        bool up = true;
        for (qb::test::TestServer* server :
            std::initializer_list<qb::test::TestServer*> { &s->http, &s->vsftpd, &s->pyftpdlib })
            up = up && server->writeContent("files/big.bin", bytes) && server->start(error);
        if (up) {
            gServers = std::move(s);
        } else {
            std::fprintf(stderr, "bench_download: %s\n", error.c_str());
            gStartFailed = true;
        }
    }
    return gServers.get();
}

template <typename Done> bool runUntil(Done done)
{
    QDeadlineTimer deadline(kDeadlineMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

// Peak resident memory in KiB since the last reset.
long peakRssKib()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmHWM:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 10, '\n');
    }
    return 0;
}

void resetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_FtpClientRetr(benchmark::State& state)
{
    Servers* s = servers();
    if (!s) {
        state.SkipWithError("servers did not start");
        return;
    }
    for (auto _ : state) {
        qb::updater::FtpClient client;
        Sink sink;
        bool finished = false;
        bool failed = false;
        QObject::connect(&client, &qb::updater::FtpClient::done, [&](bool error) {
            finished = true;
            failed = error;
        });
        client.connectToHost(QStringLiteral("127.0.0.1"), s->vsftpd.port());
        client.login();
        client.cd(QStringLiteral("files"));
        client.get(QStringLiteral("big.bin"), &sink);
        client.close();
        if (!runUntil([&] { return finished; }) || failed || client.receivedSize() != kFileSize) {
            state.SkipWithError("transfer failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_FtpClientRetr)->Unit(benchmark::kMillisecond)->UseRealTime();

void downloadLoop(benchmark::State& state, bool overFtp)
{
    Servers* s = servers();
    if (!s) {
        state.SkipWithError("servers did not start");
        return;
    }
    const std::string address = overFtp ? s->pyftpdlib.url("/files/big.bin") : s->http.url("/files/big.bin");
    long rise = 0;
    for (auto _ : state) {
        QTemporaryDir folder;
        resetPeakRss();
        const long before = peakRssKib();
        qb::updater::Downloader downloader(nullptr, false, nullptr);
        QStringList result;
        bool finished = false;
        QObject::connect(&downloader, &qb::updater::Downloader::finished, [&](const QStringList& files) {
            finished = true;
            result = files;
        });
        downloader.startDownload(QString::fromStdString(address), folder.path());
        if (!runUntil([&] { return finished; }) || result.size() != 1
            || QFile(result[0]).size() != kFileSize) {
            state.SkipWithError("download failed");
            return;
        }
        rise = std::max(rise, peakRssKib() - before);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
    state.counters["peak_rss_rise_MiB"] = static_cast<double>(rise) / 1024.0;
}

void BM_DownloadHttp(benchmark::State& state)
{
    downloadLoop(state, false);
}
BENCHMARK(BM_DownloadHttp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownloadFtp(benchmark::State& state)
{
    downloadLoop(state, true);
}
BENCHMARK(BM_DownloadFtp)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Loopback only: no proxy from the environment.
    for (const char* proxy : { "http_proxy", "https_proxy", "ftp_proxy", "all_proxy" })
        qunsetenv(proxy);
    // The servers' programs as the build found them, unless the caller names others.
    const std::pair<const char*, const char*> programs[] = { { "QB318_NGINX", QB_NGINX_PROGRAM },
        { "QB318_VSFTPD", QB_VSFTPD_PROGRAM }, { "QB318_PYTHON", QB_PYTHON_PROGRAM } };
    for (const auto& [variable, program] : programs)
        if (qEnvironmentVariableIsEmpty(variable))
            qputenv(variable, program);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gServers.reset();
    return 0;
}
