// Test program for the saves that must run apart from the test: as an ordinary user where the
// tests run as root, or on a file system of its own that is full.
//   qb_save_probe [--full FREE] scene|settings FILE SCENES
// stores SCENES scenes (0 to 20) in a scene memory over the fake server and saves them as a
// scene file, or as the settings file, to FILE. With --full, FILE's folder is first a small
// file system of this process's own (a tmpfs in a mount namespace of its own, FILE copied into
// it) filled up to FREE bytes; where no file system can be mounted, files cannot grow beyond
// FREE bytes instead. Prints, one a line: "full: tmpfs" or "full: size limit" (with --full),
// "saved" or "not saved", each box as "box: TEXT" and the settings save's reason and note as
// "error: TEXT" and "note: TEXT" (line feeds as "\n"), "unchanged" or "changed" (FILE's bytes
// against before), and "entry: NAME" for each entry of FILE's folder afterwards.
#include "app/core/SettingsFile.h"
#include "app/testsupport/SceneFixture.h"
#include "app/testsupport/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr const char* kFiller = ".filler";

std::string readAll(const std::string& path, bool& exists)
{
    std::ifstream in(path, std::ios::binary);
    exists = in.good();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return out.good();
}

// FILE's folder as a tmpfs of this process's own holding FILE as it was, filled but for free
// bytes; false when none can be mounted.
bool mountFullFolder(const std::string& folder, const std::string& file, long free)
{
    bool existed = false;
    const std::string old = readAll(file, existed);
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=512k") != 0)
        return false;
    if (existed && !writeAll(file, old))
        return false;
    const std::string filler = folder + "/" + kFiller;
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::vector<char> block(4096, 'x');
    off_t size = 0;
    for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;)
        size += n;
    const bool full = errno == ENOSPC && ::ftruncate(fd, std::max<off_t>(size - free, 0)) == 0;
    ::close(fd);
    return full;
}

bool limitFileSize(long bytes)
{
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    const rlimit limit { rlim_t(bytes), rlim_t(bytes) };
    return ::sigaction(SIGXFSZ, &ignore, nullptr) == 0 && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

std::string oneLine(const QString& text)
{
    return QString(text).replace(QLatin1Char('\n'), QStringLiteral("\\n")).toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--help") {
        std::puts("usage: qb_save_probe [--full FREE] scene|settings FILE SCENES");
        return 0;
    }
    long free = -1;
    if (args.size() >= 2 && args[0] == "--full") {
        free = std::atol(args[1].c_str());
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 3 || (args[0] != "scene" && args[0] != "settings"))
        return 2;
    const std::string& file = args[1];
    const int scenes = std::clamp(std::atoi(args[2].c_str()), 0, 20);
    const std::string folder = file.substr(0, file.rfind('/'));
    // Before any thread: a mount namespace is had only by a process of one thread.
    if (free >= 0) {
        if (mountFullFolder(folder, file, free))
            std::puts("full: tmpfs");
        else if (limitFileSize(free))
            std::puts("full: size limit");
        else
            return 3;
    }
    bool existed = false;
    const std::string before = readAll(file, existed);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qb::test::ScriptedMessageBoxes boxes;
    qb::test::SceneFixture fixture;
    for (int slot = 1; slot <= scenes; ++slot)
        if (!fixture.scenes().storeScene(slot, QStringLiteral("Scene of the probe %1").arg(slot)))
            return 4;
    const QString path = QString::fromLocal8Bit(file.c_str());
    bool saved = false;
    QString error;
    QString note;
    if (args[0] == "scene") {
        saved = fixture.scenes().saveSceneFile(nullptr, path);
    } else {
        saved = qb::app::saveSettingsFile(
            path, [&](QXmlStreamWriter& writer) { qb::app::writeAreaSettings(writer, fixture.setup()); },
            &error, &note);
    }
    std::puts(saved ? "saved" : "not saved");
    for (const qb::test::ShownBox& box : boxes.shown())
        std::printf("box: %s\n", oneLine(box.text).c_str());
    if (!error.isEmpty())
        std::printf("error: %s\nnote: %s\n", oneLine(error).c_str(), oneLine(note).c_str());
    bool exists = false;
    const std::string after = readAll(file, exists);
    std::puts(exists == existed && after == before ? "unchanged" : "changed");
    if (DIR* entries = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(entries)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && name != kFiller)
                std::printf("entry: %s\n", name.c_str());
        }
        ::closedir(entries);
    }
    return 0;
}
