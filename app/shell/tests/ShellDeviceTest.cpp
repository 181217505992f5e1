// The application's window as a user starts it: the real memory server created through COM,
// the USB driver stand-in and the device simulator in its own process, the switcher against
// the host side's peer in another process. Start-up, the hand-over, unplugging, the scene tools
// through the window's keys and the setup page reach the device; the program's scene paths,
// as a first and as a second start.
#include "app/areas/ImportSceneDlg.h"
#include "app/areas/MaskWidget.h"
#include "app/areas/SceneStoreDlg.h"
#include "app/areas/SetupView.h"
#include "app/areas/ToolArea.h"
#include "app/console/ComboBoxController.h"
#include "app/console/EffectEditorWindow.h"
#include "app/console/LabelController.h"
#include "app/console/ListBox.h"
#include "app/console/MasterEffectManager.h"
#include "app/console/ToggleButtonController.h"
#include "app/console/testsupport/WidgetKit.h"
#include "app/core/AppEvents.h"
#include "app/core/RegularFile.h"
#include "app/core/SceneFileFormat.h"
#include "app/core/SceneMemory.h"
#include "app/core/SettingsFile.h"
#include "app/core/SingleInstance.h"
#include "app/mixer/ChStrip.h"
#include "app/mixer/ChUnit.h"
#include "app/mixer/DawMasterArea.h"
#include "app/mixer/EffectManager.h"
#include "app/mixer/EffectModule.h"
#include "app/mixer/MasterUnit.h"
#include "app/mixer/MixerArea.h"
#include "app/resources/AppResources.h"
#include "app/shell/AreaManager.h"
#include "app/shell/MainWindow.h"
#include "app/testsupport/SceneFixture.h"
#include "app/testsupport/ScriptedFileDialogs.h"
#include "app/testsupport/ScriptedMessageBoxes.h"
#include "app/testsupport/SimulatedDevice.h"
#include "memapi/model/ParamAddress.h"
#include "memapi/server/testsupport/ServerModule.h"
#include "switchpeer/testsupport/SwitchPeer.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/RunProgram.h"
#include "testsupport/Sanitized.h"
#include "testsupport/Wait.h"
#include "testsupport/Xdotool.h"
#include "testsupport/XvfbServer.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace qb::app;
using namespace qb::test;
namespace mem = qb::mem;

#if defined(__SANITIZE_THREAD__)
// Painting the window converts its large background images on Qt's pooled threads, which hand
// the pieces back through a lock the sanitizer cannot see: the sanitizer build leaves the
// window unpainted, and what needs it shown (keys reach only the active window) runs in the
// other builds.
constexpr bool kPaint = false;
#else
constexpr bool kPaint = true;
#endif

const QString kCannotUse = QStringLiteral("Cannot use USB port; it is being used by another application.");

void setOffline(bool offline)
{
    QSettings(QSettings::UserScope, QStringLiteral("Orvane"), QStringLiteral("QB Editor"))
        .setValue(QStringLiteral("useDriver"), offline ? 0 : 1);
}

int boxesSaying(const QString& text)
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible() && box->text() == text)
            ++count;
    return count;
}

// Threads of this process that never named themselves, the main thread aside: the memory
// server's among them (Qt and the USB stand-in name theirs).
int unnamedThreads()
{
    auto nameOf = [](const std::string& task) {
        std::ifstream file("/proc/self/task/" + task + "/comm");
        std::string name;
        std::getline(file, name);
        return name;
    };
    const std::string self = std::to_string(::getpid());
    const std::string own = nameOf(self);
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d))
            n += e->d_name[0] != '.' && e->d_name != self && nameOf(e->d_name) == own;
        ::closedir(d);
    }
    return n;
}

// Records the types of the events a widget receives, and the enabled states a widget goes through.
class Recorder : public QObject {
public:
    std::vector<int> types;
    std::vector<bool> enabled;
    std::function<void(bool)> onEnabledChange;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() >= QEvent::User)
            types.push_back(event->type());
        if (event->type() == QEvent::EnabledChange) {
            const bool now = static_cast<QWidget*>(watched)->isEnabled();
            enabled.push_back(now);
            if (onEnabledChange)
                onEnabledChange(now);
        }
        return false;
    }
};

// Tells whether anyone opened a file since the watch began (reading it takes an open; looking
// at it, as a check whether it is there does, does not).
class OpenWatch {
public:
    explicit OpenWatch(const std::string& path)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(::inotify_add_watch(fd_, path.c_str(), IN_OPEN), 0) << path;
    }
    ~OpenWatch() { ::close(fd_); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool opened()
    {
        alignas(inotify_event) char events[4096];
        for (ssize_t n; (n = ::read(fd_, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                opened_ = opened_ || (event->mask & IN_OPEN);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        return opened_;
    }

private:
    int fd_;
    bool opened_ = false;
};

// What the system says of a process.
std::string procStatusField(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return line.substr(field.size() + 1);
    return {};
}

bool isStopped(pid_t pid)
{
    return procStatusField(pid, "State").find('T') != std::string::npos;
}

class ShellDeviceTest : public SimulatedDeviceTest {
protected:
    ShellDeviceTest()
        : SimulatedDeviceTest("shell")
    {
    }

    void SetUp() override
    {
        SimulatedDeviceTest::SetUp();
        resources::initResources();
        setOffline(false);
    }
    void TearDown() override
    {
        window.reset();
        setOffline(false);
        stopDevice();
    }

    // The window as the program builds it, initialised and shown.
    void start(const QString& scenePath = QString())
    {
        window = std::make_unique<MainWindow>();
        ASSERT_TRUE(window->hasServer());
        window->installEventFilter(&events);
        window->initialize(scenePath);
        if (kPaint) {
            window->show();
            QApplication::setActiveWindow(window.get());
        }
    }
    // Started, owning the device, the cover gone.
    void startUsable(const QString& scenePath = QString())
    {
        start(scenePath);
        ASSERT_TRUE(pumpUntil([&] { return !window->isBusy() && !areas().mask(); }));
    }
    AreaManager& areas() { return *window->areaManager(); }
    ToolArea& tools() { return *areas().toolArea(); }
    SceneMemory& scenes() { return *areas().setupData()->sceneMemory(); }
    IQBMemAPI* api() { return areas().setupData()->memApi(); }
    std::optional<int> serverValue(std::uint16_t address, std::uint16_t channel)
    {
        std::int32_t value = 0;
        if (FAILED(api()->getValue(address, channel, &value, 0)))
            return std::nullopt;
        return value;
    }
    bool deviceInfoHas(const std::string& text)
    {
        std::string error;
        const auto lines = device->control("info", error);
        return lines && !lines->empty() && lines->front().find(text) != std::string::npos;
    }
    void key(QKeyCombination combination) { QTest::keySequence(window.get(), QKeySequence(combination)); }
    // The window takes the keys again (a dialog had them).
    void activate()
    {
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // A file in the test's folder; its path as the system names it (the name: any bytes).
    std::string fileOfBytes(const std::string& name, const QByteArray& content)
    {
        const std::string path = dir.file(name);
        std::ofstream out(path, std::ios::binary);
        out.write(content.constData(), content.size());
        EXPECT_TRUE(out.good()) << path;
        return path;
    }
    QString file(const char* name, const QByteArray& content)
    {
        return QString::fromStdString(fileOfBytes(name, content));
    }
    // A scene file of these scenes whose current mix is the device's, with the master at level.
    std::string sceneWithMaster(
        const std::string& name, const QByteArray& scenes, int level, const char* currentScene = "1")
    {
        control("set MasterMixBus1Level 0 " + std::to_string(level));
        const std::vector<std::uint8_t> blob = deviceScene();
        EXPECT_FALSE(blob.empty());
        const QByteArray bytes = bytesOf(blob);
        return fileOfBytes(name,
            "<QB318File><SceneData>" + scenes + "</SceneData><CurrentScene>" + currentScene
                + "</CurrentScene><CurrentData sz=\"" + QByteArray::number(bytes.size()) + "\">"
                + bytes.toBase64() + "</CurrentData></QB318File>");
    }
    static QString program()
    {
        return QFileInfo(QString::fromLocal8Bit(std::getenv("QB318_APP"))).canonicalFilePath();
    }
    // The window takes the program's second starts, as the program's own window does.
    void listenAsTheProgram()
    {
        auto* receiver = window->findChild<SceneNameReceiver*>();
        ASSERT_TRUE(receiver);
        ASSERT_TRUE(receiver->listen(program()));
    }
    // Starts the program (reporting its console) with these arguments and waits until it has the
    // device and the mix of the scene file it opened, the master at 90, has reached the device.
    // With a limit (bytes), the program runs as a shell with `ulimit -f` starts it: no file it
    // writes may grow past the limit, SIGXFSZ is at its default whatever this process has. With
    // a limit or a command to run it through (each word before the program's path), its standard
    // error joins its output.
    void startProgramOpening(ChildProcess& app, const std::vector<std::string>& args,
        std::vector<std::string> env, long fileSizeLimit = 0, const std::vector<std::string>& through = {})
    {
        ASSERT_FALSE(program().isEmpty());
        env.push_back("QB318_REPORT=1");
        std::string error;
        if (fileSizeLimit > 0 || !through.empty()) {
            std::vector<std::string> command { "-c", "exec \"$@\" 2>&1", "sh" };
            if (fileSizeLimit > 0)
                command.insert(command.end(),
                    { "/usr/bin/env", "--default-signal=XFSZ", "/usr/bin/prlimit",
                        "--fsize=" + std::to_string(fileSizeLimit), "--" });
            command.insert(command.end(), through.begin(), through.end());
            command.push_back(program().toStdString());
            command.insert(command.end(), args.begin(), args.end());
            ASSERT_TRUE(app.start("/bin/sh", command, env, error)) << error;
        } else {
            ASSERT_TRUE(app.start(program().toStdString(), args, env, error)) << error;
        }
        std::string line;
        ASSERT_TRUE(app.waitForLine("console up", line, kSlowMs)) << "the program runs and took the device";
        ASSERT_TRUE(waitUntil([&] { return deviceValue("MasterMixBus1Level", 0) == 90; }, kSlowMs))
            << "the file's mix reached the device";
    }
    // The program on the private X server, as a person runs it, opening scene (see
    // startProgramOpening) with env added to its environment; mainWindow: its window's X id.
    void startProgramOnX(ChildProcess& app, const XvfbServer& xvfb, const std::string& scene,
        std::vector<std::string> env, std::string& mainWindow, long fileSizeLimit = 0,
        const std::vector<std::string>& through = {})
    {
        const char* asan = std::getenv("ASAN_OPTIONS");
        env.push_back(xvfb.displayVariable());
        env.push_back("QT_QPA_PLATFORM=xcb");
        // Its leak report at exit (the platform's session bus) is not what these tests are about.
        env.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : std::string())
            + "detect_leaks=0");
        ASSERT_NO_FATAL_FAILURE(startProgramOpening(app, { scene }, env, fileSizeLimit, through));
        std::string line;
        ASSERT_TRUE(app.writeLine("window"));
        ASSERT_TRUE(app.waitForLine("window ", line, kSlowMs));
        mainWindow = line.substr(7);
    }

    // A second start of the program over args, its standard error on the pipe the test reads.
    void startSecond(
        ChildProcess& second, const std::vector<std::string>& args, const std::vector<std::string>& env = {})
    {
        std::vector<std::string> line { "-c", "exec \"$0\" \"$@\" 2>&1", program().toStdString() };
        line.insert(line.end(), args.begin(), args.end());
        std::string error;
        ASSERT_TRUE(second.start("/bin/sh", line, env, error)) << error;
    }
    // Reads a second start's lines until it says that the running program holds its scene until
    // it can open it (QB318_TRACE=1 in its environment).
    static bool heldBack(ChildProcess& second)
    {
        std::string line;
        return second.waitForLine(
            "tarnQuil_QB318: the running tarnQuil_QB318 holds the scene", line, kSlowMs);
    }
    // Runs a second start to its end (in folder, when given); its status and what it said.
    int runSecond(const std::vector<std::string>& args, std::string& said, const std::string& folder = {})
    {
        ChildProcess second;
        second.setWorkingDirectory(folder);
        startSecond(second, args);
        said.clear();
        for (std::string line; second.readLine(line, kSlowMs);)
            said += line;
        return second.waitExit(kSlowMs);
    }
    // The program's windows over its main window: all of them, or those named as the pattern
    // says (the scene dialogs have no name).
    static std::vector<std::string> windowsOver(
        const Xdotool& person, const ChildProcess& app, const std::string& main, const std::string& pattern)
    {
        std::vector<std::string> windows = pattern.empty()
            ? person.output({ "search", "--onlyvisible", "--pid", std::to_string(app.pid()) })
            : person.windowsNamed(pattern);
        std::erase(windows, main);
        return windows;
    }
    // A window's place and size on the screen; nothing when it cannot be had.
    static std::optional<QRect> geometryOf(const Xdotool& person, const std::string& window)
    {
        std::map<std::string, int> fields;
        for (const std::string& field : person.output({ "getwindowgeometry", "--shell", window }))
            if (const auto equals = field.find('='); equals != std::string::npos)
                fields[field.substr(0, equals)] = std::atoi(field.c_str() + equals + 1);
        if (!fields.count("X") || !fields.count("Y") || !fields.count("WIDTH") || !fields.count("HEIGHT"))
            return std::nullopt;
        return QRect(fields["X"], fields["Y"], fields["WIDTH"], fields["HEIGHT"]);
    }
    // The window a person sees at a point of the screen: the one the pointer is over there.
    static std::string windowAt(const Xdotool& person, const QPoint& point)
    {
        for (const std::string& field : person.output({ "mousemove", std::to_string(point.x()),
                 std::to_string(point.y()), "getmouselocation", "--shell" }))
            if (field.rfind("WINDOW=", 0) == 0)
                return field.substr(7);
        return {};
    }
    // A person's mouse and keyboard on the private X server.
    static Xdotool personOn(const XvfbServer& xvfb)
    {
        return Xdotool(
            xvfb.displayVariable(),
            [](const std::function<bool()>& until, int ms) { return waitUntil(until, ms); }, kSlowMs);
    }
    // Presses key on the main window until a window named as pattern shows over it (the scene
    // keys wait for the device to confirm a recall or a store); that window, or empty.
    static std::string pressUntilShown(const Xdotool& person, const ChildProcess& app,
        const std::string& main, const std::string& key, const std::string& pattern)
    {
        std::vector<std::string> shown;
        waitUntil(
            [&] {
                if (!(shown = windowsOver(person, app, main, pattern)).empty())
                    return true;
                EXPECT_TRUE(person.run({ "windowfocus", "--sync", main, "key", key }));
                return false;
            },
            kSlowMs);
        return shown.empty() ? std::string() : shown.front();
    }
    // As a person does it on the program's window: stores the console's mix as the scene "Live
    // A" (Ctrl+T, the name, Return twice) and saves the scenes over the file it opened (Ctrl+S,
    // Return on the name the save dialog proposes, Return on the question whether to overwrite).
    void storeAndSaveOverTheOpenedFile(
        const Xdotool& person, const ChildProcess& app, const std::string& main)
    {
        const auto over = [&](const std::string& pattern) { return windowsOver(person, app, main, pattern); };
        ASSERT_TRUE(person.run({ "windowfocus", "--sync", main, "key", "ctrl+t" }));
        std::vector<std::string> store;
        ASSERT_TRUE(waitUntil([&] { return !(store = over("")).empty(); }, kSlowMs)) << "the store dialog";
        ASSERT_TRUE(person.run({ "windowfocus", "--sync", store.front(), "type", "Live A" }));
        ASSERT_TRUE(person.run({ "key", "Return", "Return" }));
        ASSERT_TRUE(waitUntil([&] { return over("").empty(); }, kSlowMs)) << "stored and closed";
        const std::string save = pressUntilShown(person, app, main, "ctrl+s", "^Save Scene File$");
        ASSERT_FALSE(save.empty()) << "the save dialog";
        ASSERT_TRUE(person.run({ "windowfocus", "--sync", save, "key", "Return" }));
        std::vector<std::string> question;
        ASSERT_TRUE(waitUntil([&] { return !(question = over("^tarnQuil QB318$")).empty(); }, kSlowMs))
            << "the question whether to overwrite the opened file";
        ASSERT_TRUE(person.run({ "windowfocus", "--sync", question.front(), "key", "Return" }));
    }

    // The program on the private X server, as a person runs it, with the scene file first.QB318
    // (the master at 90) opened and its Open dialog up, the device's master at 60 before; the
    // dialog's X id (empty when it did not show). through: as startProgramOnX takes it.
    std::string startWithTheOpenDialogUp(ChildProcess& app, const XvfbServer& xvfb, std::string& main,
        const std::vector<std::string>& through = {})
    {
        const std::string first = sceneWithMaster("first.QB318", sceneElement(1, "Mine"), 90);
        control("set MasterMixBus1Level 0 60");
        startProgramOnX(app, xvfb, first, {}, main, 0, through);
        return main.empty() ? std::string()
                            : pressUntilShown(personOn(xvfb), app, main, "ctrl+o", "^Open Scene File$");
    }

    Recorder events;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<MainWindow> window;
};

bool exitedWith(int status, int code)
{
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == code;
}

TEST_F(ShellDeviceTest, StartUpDisablesThenTakesTheDeviceAndLoadsItsMemory)
{
    control("set ChSendMixBus1Level 2 77");
    const QString scene = file("start scene.QB318", sceneFileOf(sceneElement(1, "Verse")));

    startUsable(scene);

    const std::vector<int> expected { kStartupDisableEvent, kDeviceAcquiredEvent };
    EXPECT_EQ(events.types, expected);
    EXPECT_TRUE(pumpUntil([&] { return serverValue(mem::ChSendMixBus1Level, 2) == 77; })) << "the dump";
    EXPECT_TRUE(pumpUntil([&] { return deviceInfoHas("meters 1"); }));
    EXPECT_TRUE(pumpUntil([&] { return scenes().sceneName(1) == QStringLiteral("Verse"); }))
        << "the command-line scene, once the versions came";
    EXPECT_EQ(boxesSaying(kCannotUse), 0);
}

TEST_F(ShellDeviceTest, PeerTakesTheDeviceAndGivesItBack)
{
    startUsable();
    SwitchPeer peer;
    std::string error;
    ASSERT_TRUE(peer.start(error)) << error;
    const auto acquired = peer.acquire(3000);
    ASSERT_TRUE(acquired && acquired->owned);

    ASSERT_TRUE(pumpUntil([&] { return window->isBusy() && areas().mask(); }));
    EXPECT_FALSE(areas().isMaskShown()) << "dimmed, not the no-device cover";
    EXPECT_TRUE(areas().setupData()->blindState());
    ASSERT_TRUE(pumpUntil([&] { return boxesSaying(kCannotUse) == 1; }, 4 * kSlowMs));

    ASSERT_TRUE(peer.release());
    ASSERT_TRUE(
        pumpUntil([&] { return boxesSaying(kCannotUse) == 0 && !window->isBusy() && !areas().mask(); }));
    EXPECT_FALSE(areas().setupData()->blindState());
    ASSERT_EQ(api()->setValue(mem::ChSendMixBus1Level, 1, 55, 0, 0, true), S_OK);
    EXPECT_TRUE(pumpUntil([&] { return deviceValue("ChSendMixBus1Level", 1) == 55; }));
}

TEST_F(ShellDeviceTest, UnpluggedDeviceIsCoveredAndReconnectsWhenPluggedIn)
{
    startUsable();
    control("unplug");
    ASSERT_TRUE(pumpUntil([&] { return areas().isMaskShown(); }));
    EXPECT_EQ(areas().mask()->text(), QStringLiteral("No device found."));

    control("replug");
    ASSERT_TRUE(pumpUntil([&] { return !areas().mask() && api()->isDeviceOpen() == S_OK; }));
    ASSERT_EQ(api()->setValue(mem::ChSendMixBus1Level, 0, 33, 0, 0, true), S_OK);
    EXPECT_TRUE(pumpUntil([&] { return deviceValue("ChSendMixBus1Level", 0) == 33; }));
}

TEST_F(ShellDeviceTest, SceneToolsThroughTheWindowWaitForTheDevice)
{
    if (!kPaint)
        GTEST_SKIP() << "the keys need the window shown";
    ScriptedFileDialogs files;
    startUsable();
    activate();
    // Only the device's answer may end a lock here.
    tools().storeLockTimer()->setInterval(3600 * 1000);
    Recorder lock;
    tools().sceneList()->installEventFilter(&lock);
    // While locked, Ctrl+S must not reach the save dialog.
    std::size_t savesWhileLocked = 0;
    lock.onEnabledChange = [&](bool enabled) {
        if (enabled)
            return;
        const std::size_t before = files.shown().size();
        key(Qt::CTRL | Qt::Key_S);
        savesWhileLocked += files.shown().size() - before;
    };

    // Ctrl+T: "Live A" into slot 3.
    bool stored = false;
    QTimer::singleShot(0, window.get(), [&] {
        SceneStoreDlg* dialog = tools().storeDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(pumpUntil(
            [&] { return dialog->nameLabel()->editor() && dialog->nameLabel()->editor()->hasFocus(); }));
        QTest::keyClicks(dialog->nameLabel()->editor(), QStringLiteral("Live A"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(pumpUntil([&] { return dialog->sceneList()->hasFocus(); }));
        dialog->sceneList()->selectItem(2);
        stored = true;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    key(Qt::CTRL | Qt::Key_T);
    ASSERT_TRUE(stored);
    EXPECT_EQ(scenes().sceneName(3), QStringLiteral("Live A"));
    ASSERT_TRUE(pumpUntil([&] { return lock.enabled.size() >= 2; }));
    EXPECT_EQ(lock.enabled, (std::vector<bool> { false, true })) << "locked until the device answered";

    // A recall locks again.
    activate();
    tools().sceneList()->slotItemSelected(3);
    ASSERT_TRUE(pumpUntil([&] { return lock.enabled.size() >= 4; }));
    EXPECT_EQ(lock.enabled, (std::vector<bool> { false, true, false, true }));
    EXPECT_EQ(savesWhileLocked, 0u);

    // Scenes 1 and 2 of another file into slots 7 and 8.
    files.answer(file("fixture.QB318", sceneFileOf(sceneElement(1, "Verse") + sceneElement(2, "Chorus", 1))));
    bool imported = false;
    QTimer::singleShot(0, window.get(), [&] {
        ImportSceneDlg* dialog = tools().importDialog();
        ASSERT_NE(dialog, nullptr);
        for (int scene = 1; scene <= 2; ++scene) {
            dialog->sourceList()->selectItem(scene - 1);
            dialog->targetList()->selectItem(scene + 5);
            dialog->slotImportButtonClicked();
        }
        imported = true;
        dialog->slotOkButtonClicked();
    });
    activate();
    key(Qt::CTRL | Qt::Key_I);
    ASSERT_TRUE(imported);
    EXPECT_EQ(scenes().sceneName(7), QStringLiteral("Verse"));
    EXPECT_EQ(scenes().sceneName(8), QStringLiteral("Chorus"));

    // Ctrl+S, then the saved file read back gives the same slots.
    const QString saved = QString::fromStdString(dir.file("saved.QB318"));
    files.answer(saved);
    activate();
    key(Qt::CTRL | Qt::Key_S);
    ASSERT_TRUE(QFile::exists(saved));
    std::vector<SceneRecord> before;
    for (int slot = 1; slot <= 20; ++slot)
        before.push_back(*scenes().scene(slot));
    scenes().setSceneName(3, QStringLiteral("Changed"));
    areas().openSceneFile(saved);
    for (int slot = 1; slot <= 20; ++slot) {
        EXPECT_EQ(scenes().scene(slot)->name, before[std::size_t(slot - 1)].name) << slot;
        EXPECT_EQ(scenes().scene(slot)->blob, before[std::size_t(slot - 1)].blob) << slot;
    }
}

TEST_F(ShellDeviceTest, SetupPageSelectionsReachTheDevice)
{
    startUsable();
    tools().slotSetupViewSelected();
    ASSERT_NE(areas().setupView(), nullptr);
    const int inputLevelBefore = deviceValue("HaInputGain", 0).value_or(-1);

    areas().setupView()->comboBoxes().at(0)->slotItemSelected(3); // "100Hz"
    areas().setupView()->comboBoxes().at(3)->slotItemSelected(1); // "-10dBV"

    for (int channel = 0; channel < 4; ++channel)
        EXPECT_TRUE(pumpUntil([&] { return deviceValue("ChHpfFreq", channel) == 3; })) << channel;
    EXPECT_TRUE(pumpUntil([&] { return deviceValue("HaInputGain", 1) == 1; }));
    EXPECT_EQ(deviceValue("HaInputGain", 0), inputLevelBefore);
}

TEST_F(ShellDeviceTest, OfflineModeShowsNoCoverAndNeverOpensTheDevice)
{
    setOffline(true);
    start();
    ASSERT_TRUE(pumpUntil([&] { return !window->isBusy(); })) << "the switcher took the device";
    EXPECT_EQ(areas().mask(), nullptr);
    EXPECT_NE(api()->isDeviceOpen(), S_OK);
    EXPECT_TRUE(deviceInfoHas("meters 0"));
}

// A second start hands the last of its paths to the running window and ends; Qt's own options
// are no paths.
struct SecondStartRow {
    const char* name;
    std::vector<std::string> args; // "@" stands for the scene handed over, "%" for another one
};

class SecondStartTest : public ShellDeviceTest, public ::testing::WithParamInterface<SecondStartRow> { };

TEST_P(SecondStartTest, HandsTheLastSceneToTheRunningWindowAndEnds)
{
    startUsable();
    ASSERT_NO_FATAL_FAILURE(listenAsTheProgram());
    const QString scene = file("handed over scene.QB318", sceneFileOf(sceneElement(1, "Chorus")));
    const QString other = file("other scene.QB318", sceneFileOf(sceneElement(1, "Verse")));
    // This process holds the program's instance lock, as a running tarnQuil_QB318 would.
    ASSERT_FALSE(program().isEmpty());
    const InstanceLock running(program());
    ASSERT_FALSE(running.isSecondInstance());
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args)
        args.push_back(arg == "@" ? scene.toStdString() : arg == "%" ? other.toStdString() : arg);

    ChildProcess second;
    std::string error;
    ASSERT_TRUE(second.start(program().toStdString(), args, {}, error)) << error;
    int status = -1;
    ASSERT_TRUE(pumpUntil([&] {
        if (second.running())
            status = second.waitExit(0);
        return !second.running() && scenes().sceneName(1) == QStringLiteral("Chorus");
    })) << "the second start ended and this window read its scene";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(boxes.shown().empty());
}

// A scene opened from a file manager while the application starts: the second start finds the
// first holding its lock but not listening yet and waits for it; its window takes the scene
// before it owns the device (another program keeps it) and opens it once it does, and only then
// does the second start end, with status 0.
TEST_F(ShellDeviceTest, ASceneHandedOverWhileTheWindowStartsOpensOnceItHasTheDevice)
{
    const QString scene = file("opened while starting.QB318", sceneFileOf(sceneElement(1, "Chorus")));
    SwitchPeer peer;
    std::string error;
    ASSERT_TRUE(peer.start(error)) << error;
    const auto acquired = peer.acquire(3000);
    ASSERT_TRUE(acquired && acquired->owned);
    ASSERT_FALSE(program().isEmpty());
    const InstanceLock running(program());
    ASSERT_FALSE(running.isSecondInstance());

    // Its standard error on the pipe the test reads.
    ChildProcess second;
    ASSERT_TRUE(second.start("/bin/sh",
        { "-c", "exec \"$0\" \"$@\" 2>&1", program().toStdString(), scene.toStdString() },
        { "QB318_TRACE=1" }, error))
        << error;
    std::string line;
    ASSERT_TRUE(second.waitForLine("tarnQuil_QB318: nothing listens on", line, kSlowMs))
        << "the second start found no listener and goes on trying";

    start();
    ASSERT_NO_FATAL_FAILURE(listenAsTheProgram());
    const auto* receiver = window->findChild<SceneNameReceiver*>();
    ASSERT_TRUE(pumpUntil([&] {
        const QList<SceneHandOver*> taken = receiver->findChildren<SceneHandOver*>();
        return !taken.isEmpty() && taken.front()->isWaiting();
    })) << "the window took the scene";
    EXPECT_TRUE(window->isBusy());
    EXPECT_TRUE(second.running() && second.waitExit(0) == -1)
        << "the second start ended before its scene opened";

    ASSERT_TRUE(peer.release());
    EXPECT_TRUE(pumpUntil([&] { return scenes().sceneName(1) == QStringLiteral("Chorus"); }))
        << "the scene handed over, once the window has the device";
    int status = -1;
    ASSERT_TRUE(pumpUntil([&] { return (status = second.waitExit(0)) != -1; }));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(boxes.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Args, SecondStartTest,
    ::testing::Values(SecondStartRow { "OnePath", { "@" } },
        SecondStartRow {
            "TwoPathsAndQtOptions", { "-platform", "offscreen", "%", "@", "-style", "fusion" } }),
    [](const ::testing::TestParamInfo<SecondStartRow>& info) { return std::string(info.param.name); });

// A scene file whose current scene number is outside 0 to 20, opened through Open or handed
// over by a second start: every scene is read and its mix reaches the device, and the box names
// the number that was not read.
struct CurrentSceneRow {
    const char* name;
    bool secondStart;
    const char* number;
};

class OutOfRangeCurrentSceneTest : public ShellDeviceTest,
                                   public ::testing::WithParamInterface<CurrentSceneRow> { };

TEST_P(OutOfRangeCurrentSceneTest, EveryScenesIsReadAndTheNumberNamed)
{
    const CurrentSceneRow& row = GetParam();
    const QString scene = QString::fromStdString(sceneWithMaster("current scene out of range.QB318",
        sceneElement(1, "Verse") + sceneElement(2, "Chorus", 1), 90, row.number));
    control("set MasterMixBus1Level 0 60");
    startUsable();
    ASSERT_TRUE(pumpUntil([&] { return serverValue(mem::MasterMixBus1Level, 0) == 60; }));
    // Nothing to save first: Open goes straight to its dialog.
    api()->clearModified();
    ASSERT_FALSE(scenes().isModified());
    ScriptedFileDialogs files;
    ChildProcess second;
    ASSERT_FALSE(program().isEmpty());
    // This process holds the program's instance lock, as a running tarnQuil_QB318 would.
    const InstanceLock running(program());
    ASSERT_FALSE(running.isSecondInstance());
    ASSERT_NO_FATAL_FAILURE(listenAsTheProgram());
    if (row.secondStart) {
        std::string error;
        ASSERT_TRUE(second.start(program().toStdString(), { scene.toStdString() }, {}, error)) << error;
    } else {
        files.answer(scene);
        tools().slotFileOpen();
    }

    ASSERT_TRUE(pumpUntil([&] { return !boxes.shown().empty(); })) << "the box about the file";
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
        QStringLiteral("Some scenes of %1 could not be read as they were:\nThe current scene number %2 is "
                       "outside 0 to 20 and was not read.")
            .arg(scene, QLatin1String(row.number)));
    EXPECT_EQ(scenes().sceneName(1), QStringLiteral("Verse"));
    EXPECT_EQ(scenes().sceneName(2), QStringLiteral("Chorus"));
    EXPECT_TRUE(pumpUntil([&] { return deviceValue("MasterMixBus1Level", 0) == 90; })) << "the file's mix";
    if (row.secondStart) {
        const int status = second.waitExit(kSlowMs);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, OutOfRangeCurrentSceneTest,
    ::testing::Values(CurrentSceneRow { "OpenTwentyOne", false, "21" },
        CurrentSceneRow { "OpenThirty", false, "30" }, CurrentSceneRow { "OpenMinusOne", false, "-1" },
        CurrentSceneRow { "SecondStartTwentyOne", true, "21" },
        CurrentSceneRow { "SecondStartThirty", true, "30" },
        CurrentSceneRow { "SecondStartMinusOne", true, "-1" }),
    [](const ::testing::TestParamInfo<CurrentSceneRow>& info) { return std::string(info.param.name); });

// The program started with two scene files and Qt's own options, as a file manager or a
// person may start it: it runs, and once the device is ready it opens the first file, whose
// current mix reaches the device.
TEST_F(ShellDeviceTest, AFirstStartWithTwoScenesOpensTheFirst)
{
    if (!kPaint)
        GTEST_SKIP() << "the program paints its window, which the sanitizer cannot follow (see kPaint)";
    const std::string first = sceneWithMaster("first.QB318", {}, 90);
    const std::string second = sceneWithMaster("second.QB318", {}, 30);
    control("set MasterMixBus1Level 0 60");

    ChildProcess app;
    ASSERT_NO_FATAL_FAILURE(startProgramOpening(app, { "-platform", "offscreen", first, second }, {}));
    app.stop(SIGTERM, kSlowMs);
}

// A scene file whose name is no UTF-8 (Latin-1, as an older system or an unpacked archive names
// it) on the command line of a first start, and of a second start that hands it over to the
// running window: the file opens and its mix reaches the device.
struct ByteNameRow {
    const char* name;
    bool secondStart;
};

class SceneNameOfAnyBytesTest : public ShellDeviceTest, public ::testing::WithParamInterface<ByteNameRow> { };

TEST_P(SceneNameOfAnyBytesTest, OpensFromTheCommandLine)
{
    if (!GetParam().secondStart && !kPaint)
        GTEST_SKIP() << "the program paints its window, which the sanitizer cannot follow (see kPaint)";
    const std::string scene = sceneWithMaster("Sc\xe8ne.QB318", sceneElement(1, "Verse"), 90);
    control("set MasterMixBus1Level 0 60");
    ChildProcess app;
    if (!GetParam().secondStart) {
        ASSERT_NO_FATAL_FAILURE(startProgramOpening(app, { "-platform", "offscreen", scene }, {}));
        app.stop(SIGTERM, kSlowMs);
        return;
    }
    startUsable();
    ASSERT_NO_FATAL_FAILURE(listenAsTheProgram());
    // This process holds the program's instance lock, as a running tarnQuil_QB318 would.
    ASSERT_FALSE(program().isEmpty());
    const InstanceLock running(program());
    ASSERT_FALSE(running.isSecondInstance());
    std::string error;
    ASSERT_TRUE(app.start(program().toStdString(), { scene }, {}, error)) << error;
    EXPECT_TRUE(pumpUntil([&] { return scenes().sceneName(1) == QStringLiteral("Verse"); }))
        << "this window read the scene handed over";
    EXPECT_TRUE(pumpUntil([&] { return deviceValue("MasterMixBus1Level", 0) == 90; })) << "the file's mix";
    const int status = app.waitExit(kSlowMs);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Starts, SceneNameOfAnyBytesTest,
    ::testing::Values(ByteNameRow { "FirstStart", false }, ByteNameRow { "SecondStart", true }),
    [](const ::testing::TestParamInfo<ByteNameRow>& info) { return std::string(info.param.name); });

// A person opens a scene file whose name is no UTF-8 from the command line, in a folder of such a
// name too, stores a scene (Ctrl+T, a name, Return twice) and saves it (Ctrl+S, Return on the
// name the file dialog proposes, Return on the question whether to overwrite): the opened file
// holds the scene stored, and beside it no file is added and a look-alike (the name as the dialog
// shows it, really holding U+FFFD) keeps what it held.
struct SaveByteNameRow {
    const char* name;
    const char* folder; // below the test's folder
    const char* file = "Sc\xe8ne.QB318"; // opened there
    const char* lookAlike = "Sc\xef\xbf\xbdne.QB318"; // beside it
};

class SaveOpenedByteNameTest : public ShellDeviceTest,
                               public ::testing::WithParamInterface<SaveByteNameRow> { };

TEST_P(SaveOpenedByteNameTest, ReplacesTheOpenedFile)
{
    if (!kPaint)
        GTEST_SKIP() << "the program paints its window, which the sanitizer cannot follow (see kPaint)";
    ASSERT_TRUE(Xdotool::installed()) << Xdotool::missing();
    const XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    const std::string folder = GetParam().folder;
    ASSERT_TRUE(std::filesystem::create_directories(dir.file(folder)));
    const QString opened = decodeFileName(QByteArray::fromStdString(
        sceneWithMaster(folder + "/" + GetParam().file, sceneElement(1, "Verse"), 90)));
    fileOfBytes(folder + "/" + GetParam().lookAlike, sceneFileOf(sceneElement(1, "Look-alike")));
    const std::map<QByteArray, QByteArray> before = filesBelow(QByteArray::fromStdString(dir.file(folder)));
    control("set MasterMixBus1Level 0 60");
    ChildProcess app;
    std::string main;
    ASSERT_NO_FATAL_FAILURE(startProgramOnX(app, xvfb, encodeFileName(opened).toStdString(), {}, main));
    Xdotool person(
        xvfb.displayVariable(),
        [](const std::function<bool()>& until, int ms) { return waitUntil(until, ms); }, kSlowMs);
    const std::vector<std::uint8_t> stored = deviceScene();
    ASSERT_FALSE(stored.empty());
    ASSERT_NO_FATAL_FAILURE(storeAndSaveOverTheOpenedFile(person, app, main));
    ASSERT_TRUE(waitUntil([&] { return readFileBytes(opened).contains("\"Live A\""); }, kSlowMs))
        << "the opened file holds the scene stored";

    QString why;
    const std::optional<SceneFileContent> saved = parseSceneFile(readFileBytes(opened), false, &why);
    ASSERT_TRUE(saved) << why.toStdString();
    ASSERT_TRUE(saved->scenes[1]);
    EXPECT_EQ(saved->scenes[1]->name, QStringLiteral("Live A"));
    EXPECT_EQ(saved->scenes[1]->blob, bytesOf(stored)) << "the mix stored";
    std::map<QByteArray, QByteArray> after = filesBelow(QByteArray::fromStdString(dir.file(folder)));
    ASSERT_EQ(after.count(encodeFileName(opened)), 1u);
    after[encodeFileName(opened)] = before.at(encodeFileName(opened));
    EXPECT_EQ(after, before) << "no file added, the look-alike as it was";
    app.stop(SIGTERM, kSlowMs);
}

INSTANTIATE_TEST_SUITE_P(Folders, SaveOpenedByteNameTest,
    ::testing::Values(SaveByteNameRow { "Latin1Name", "scenes" },
        SaveByteNameRow { "Latin1NameInALatin1Folder", "D\xe9mo" },
        // Its ending in small letters, the capitals' spelling beside it: another file here.
        SaveByteNameRow { "EndingInSmallLetters", "scenes", "lower.qb318", "lower.QB318" }),
    [](const ::testing::TestParamInfo<SaveByteNameRow>& info) { return std::string(info.param.name); });

// The program on a private X server as a person runs it, with a scene file opened from its
// command line ("Verse" in slot 1) and the box of the "?" button open (no program here opens
// the manual): a stop signal (Ctrl+C, a closed terminal, a logout) answers the box as Escape
// does and ends the program as its close button does, with status 0 and the settings file
// holding what the user had.
struct ProgramStopRow {
    const char* name;
    int signal;
};

class ProgramStopTest : public ShellDeviceTest, public ::testing::WithParamInterface<ProgramStopRow> { };

TEST_P(ProgramStopTest, EndsWithItsSettingsWhileTheHelpBoxIsOpen)
{
    if (!kPaint)
        GTEST_SKIP() << "the program paints its window, which the sanitizer cannot follow (see kPaint)";
    ASSERT_TRUE(Xdotool::installed()) << Xdotool::missing();
    const XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    const std::string scene = sceneWithMaster("opened.QB318", sceneElement(1, "Verse"), 90);
    control("set MasterMixBus1Level 0 60");
    const QString settings = settingsFilePath();
    QFile::remove(settings);
    const std::string noPrograms = dir.file("no-programs");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(noPrograms)));
    ChildProcess app;
    std::string main;
    ASSERT_NO_FATAL_FAILURE(startProgramOnX(app, xvfb, scene, { "PATH=" + noPrograms }, main));
    ASSERT_FALSE(QFile::exists(settings)) << "written before the stop";

    Xdotool person(
        xvfb.displayVariable(),
        [](const std::function<bool()>& until, int ms) { return waitUntil(until, ms); }, kSlowMs);
    person.setHostWindow(main);
    // The "?" button sits 26 pixels from the window's right edge.
    int width = 0;
    for (const std::string& field : person.output({ "getwindowgeometry", "--shell", main }))
        if (field.rfind("WIDTH=", 0) == 0)
            width = std::atoi(field.c_str() + 6);
    ASSERT_GT(width, 40);
    ASSERT_TRUE(person.run(Xdotool::clickAt(width - 27 + 10, 3 + 10)));
    ASSERT_TRUE(waitUntil(
        [&] {
            std::vector<std::string> boxes = person.windowsNamed("^tarnQuil QB318$");
            std::erase(boxes, main);
            return !boxes.empty();
        },
        kSlowMs))
        << "the box of the \"?\" button";

    ASSERT_EQ(::kill(app.pid(), GetParam().signal), 0);
    const int status = app.waitExit(kSlowMs);
    ASSERT_NE(status, -1) << "the program still runs";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    QString why;
    const std::optional<DevSettingsContent> saved = parseSettingsFile(readFileBytes(settings), &why);
    ASSERT_TRUE(saved) << why.toStdString();
    ASSERT_TRUE(saved->scenes.scenes[1]);
    EXPECT_EQ(saved->scenes.scenes[1]->name, QStringLiteral("Verse"));
    ASSERT_TRUE(saved->scenes.currentData);
    EXPECT_EQ(saved->scenes.currentData->blob, bytesOf(deviceScene())) << "the mix at the stop";
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramStopTest,
    ::testing::Values(ProgramStopRow { "Interrupt", SIGINT }, ProgramStopRow { "Terminate", SIGTERM },
        ProgramStopRow { "HangUp", SIGHUP }),
    [](const ::testing::TestParamInfo<ProgramStopRow>& info) { return std::string(info.param.name); });

// The program under a limit on the size of the files it writes (`ulimit -f`, here prlimit
// --fsize below the size of what it writes, SIGXFSZ at its default as a user's shell leaves it):
// a write past the limit fails and the program says so and goes on, the old file byte for byte
// and nothing left beside it, where the signal's default would end it at once (status 153,
// without a word). At the close, a stop signal: the settings file is kept, the line says why,
// and the program ends as the README says, with status 0.
TEST_F(ShellDeviceTest, UnderAFileSizeLimitTheCloseKeepsTheSettingsFile)
{
    if (!kPaint)
        GTEST_SKIP() << "the program paints its window, which the sanitizer cannot follow (see kPaint)";
    const XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    const std::string scene = sceneWithMaster("opened.QB318", sceneElement(1, "Verse"), 90);
    control("set MasterMixBus1Level 0 60");
    // The settings file a run before this one left.
    startUsable();
    ASSERT_TRUE(window->close());
    window.reset();
    const QString settings = settingsFilePath();
    const QByteArray folder = encodeFileName(QFileInfo(settings).path());
    const std::map<QByteArray, QByteArray> before = filesBelow(folder);
    const QByteArray old = readFileBytes(settings);
    // Half the old file: the new one, as large, cannot be written whole.
    const long limit = long(old.size() / 2);
    ASSERT_GT(limit, 1024);

    ChildProcess app;
    std::string main;
    ASSERT_NO_FATAL_FAILURE(startProgramOnX(app, xvfb, scene, {}, main, limit));
    ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
    std::vector<std::string> said;
    for (std::string line; app.readLine(line, kSlowMs);)
        said.push_back(line);
    const int status = app.waitExit(kSlowMs);
    ASSERT_NE(status, -1) << "the program still runs";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string first
        = "The settings could not be saved to " + settings.toStdString() + " (File too large).";
    const auto at = std::find(said.begin(), said.end(), first);
    ASSERT_NE(at, said.end()) << "the line that says so";
    ASSERT_NE(at + 1, said.end());
    EXPECT_EQ(at[1], "The file was not changed.");
    EXPECT_EQ(readFileBytes(settings), old) << "the settings file byte for byte";
    EXPECT_EQ(filesBelow(folder), before) << "nothing left beside it";
}

// At a scene Save under the limit: a scene stored, Save over the opened file answered as a person
// answers it; the box says that the file was not written, why, and that it was not changed, its
// text on stderr too; the program goes on, and ends with status 0 at a stop signal.
TEST_F(ShellDeviceTest, UnderAFileSizeLimitASaveKeepsTheSceneFile)
{
    if (!kPaint)
        GTEST_SKIP() << "the program paints its window, which the sanitizer cannot follow (see kPaint)";
    ASSERT_TRUE(Xdotool::installed()) << Xdotool::missing();
    const XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    ASSERT_TRUE(std::filesystem::create_directories(dir.file("scenes")));
    const std::string scene = sceneWithMaster("scenes/show.QB318", sceneElement(1, "Verse"), 90);
    const QByteArray folder = QByteArray::fromStdString(dir.file("scenes"));
    const std::map<QByteArray, QByteArray> before = filesBelow(folder);
    const QByteArray old = before.at(QByteArray::fromStdString(scene));
    control("set MasterMixBus1Level 0 60");
    ChildProcess app;
    std::string main;
    // The new file holds one scene more than the old: it cannot be written whole.
    ASSERT_NO_FATAL_FAILURE(startProgramOnX(app, xvfb, scene, {}, main, long(old.size())));
    Xdotool person(
        xvfb.displayVariable(),
        [](const std::function<bool()>& until, int ms) { return waitUntil(until, ms); }, kSlowMs);
    const auto over = [&](const std::string& pattern) { return windowsOver(person, app, main, pattern); };
    ASSERT_NO_FATAL_FAILURE(storeAndSaveOverTheOpenedFile(person, app, main));

    std::string line;
    ASSERT_TRUE(app.waitForLine("Failed to write file (" + scene + ").", line, kSlowMs)) << "the box's text";
    std::vector<std::string> said;
    for (int i = 0; i < 2 && app.readLine(line, kSlowMs); ++i)
        said.push_back(line);
    EXPECT_EQ(said, (std::vector<std::string> { "File too large.", "The file was not changed." }));
    std::vector<std::string> box;
    ASSERT_TRUE(waitUntil([&] { return !(box = over("^tarnQuil QB318$")).empty(); }, kSlowMs)) << "the box";
    EXPECT_EQ(filesBelow(folder), before) << "the scene file byte for byte, nothing beside it";
    ASSERT_TRUE(person.run({ "windowfocus", "--sync", box.front(), "key", "Return" }));
    ASSERT_TRUE(waitUntil([&] { return over("^tarnQuil QB318$").empty(); }, kSlowMs)) << "the box answered";

    ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
    const int status = app.waitExit(kSlowMs);
    ASSERT_NE(status, -1) << "the program still runs";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(filesBelow(folder), before);
}

// The program started where no memory server can be created (none is registered): its box says
// so, and a stop signal while it shows ends the start as the box's button does, with status 1,
// not by the signal.
struct StartUpBoxRow {
    const char* name;
    int signal; // 0: the button, pressed with Return
    // Meanwhile a second start with a scene, which is told that the start is ending: status 1
    // rather than 0 for a scene that would never open.
    bool secondStart = false;
};

class StartUpBoxTest : public ShellDeviceTest, public ::testing::WithParamInterface<StartUpBoxRow> { };

TEST_P(StartUpBoxTest, EndsAsTheBoxsButtonDoes)
{
    // The box is the program's first shown window: Qt starts its session-bus thread for it,
    // which hands events back through a lock the sanitizer cannot see either.
    if (!kPaint)
        GTEST_SKIP() << "the box is shown on Qt's threads, which the sanitizer cannot follow (see kPaint)";
    ASSERT_TRUE(Xdotool::installed()) << Xdotool::missing();
    const XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    const std::string noServer = dir.file("no-server");
    ASSERT_TRUE(std::filesystem::create_directories(noServer));
    const char* asan = std::getenv("ASAN_OPTIONS");
    ChildProcess app;
    std::string error;
    ASSERT_TRUE(app.start(program().toStdString(), {},
        { xvfb.displayVariable(), "QT_QPA_PLATFORM=xcb", "QB318_REGISTRY_DIR=" + noServer,
            std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : std::string())
                + "detect_leaks=0" },
        error))
        << error;
    Xdotool person(
        xvfb.displayVariable(),
        [](const std::function<bool()>& until, int ms) { return waitUntil(until, ms); }, kSlowMs);
    std::vector<std::string> box;
    ASSERT_TRUE(waitUntil(
        [&] {
            box = person.output({ "search", "--onlyvisible", "--pid", std::to_string(app.pid()), "--name",
                "^tarnQuil QB318$" });
            return !box.empty();
        },
        kSlowMs))
        << "the box saying that no memory server could be created";

    if (GetParam().secondStart) {
        const std::string scene = fileOfBytes("handed over.QB318", sceneFileOf(sceneElement(1, "Verse")));
        std::string said;
        EXPECT_TRUE(exitedWith(runSecond({ scene }, said), 1)) << said;
        EXPECT_EQ(said,
            "tarnQuil_QB318: the scene " + scene + " was not opened: the running tarnQuil_QB318 is closing");
    }
    if (GetParam().signal == 0)
        ASSERT_TRUE(person.run({ "windowfocus", "--sync", box.front(), "key", "Return" }));
    else
        ASSERT_EQ(::kill(app.pid(), GetParam().signal), 0);
    const int status = app.waitExit(kSlowMs);
    ASSERT_NE(status, -1) << "the program still runs";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

INSTANTIATE_TEST_SUITE_P(Ends, StartUpBoxTest,
    ::testing::Values(StartUpBoxRow { "Button", 0 }, StartUpBoxRow { "Interrupt", SIGINT },
        StartUpBoxRow { "Terminate", SIGTERM }, StartUpBoxRow { "HangUp", SIGHUP },
        StartUpBoxRow { "ButtonAfterASecondStart", 0, true }),
    [](const ::testing::TestParamInfo<StartUpBoxRow>& info) { return std::string(info.param.name); });

// A first start stopped (SIGSTOP; a swapping or busy machine does the same) while a second start
// waits for its answer: the second ends with status 1 and its line, and once the first goes on
// it never opens that scene; the next start's scene it opens.
TEST_F(ShellDeviceTest, AStoppedFirstNeverOpensTheSceneOfASecondStartThatGaveUp)
{
    if (!kPaint)
        GTEST_SKIP() << "the program paints its window, which the sanitizer cannot follow (see kPaint)";
    const std::string first = sceneWithMaster("first.QB318", sceneElement(11, "Mine"), 90);
    const std::string late = sceneWithMaster("late.QB318", sceneElement(1, "Late"), 30);
    const std::string next = sceneWithMaster("next.QB318", sceneElement(1, "Next"), 70);
    control("set MasterMixBus1Level 0 60");
    ChildProcess app;
    app.useOwnProcessGroup();
    ASSERT_NO_FATAL_FAILURE(startProgramOpening(app, { "-platform", "offscreen", first }, {}));
    OpenWatch lateRead(late);

    ASSERT_EQ(::kill(app.pid(), SIGSTOP), 0);
    ASSERT_TRUE(waitUntil([&] { return isStopped(app.pid()); }, kSlowMs));
    std::string said;
    EXPECT_TRUE(exitedWith(runSecond({ late }, said), 1)) << said;
    EXPECT_EQ(said,
        "tarnQuil_QB318: the scene " + late
            + " was not opened: the running tarnQuil_QB318 did not answer within 5 seconds");
    ASSERT_EQ(::kill(app.pid(), SIGCONT), 0);

    // The first serves the late start's connection before this one's.
    EXPECT_TRUE(exitedWith(runSecond({ next }, said), 0)) << said;
    EXPECT_TRUE(waitUntil([&] { return deviceValue("MasterMixBus1Level", 0) == 70; }, kSlowMs))
        << "the next scene's mix";
    EXPECT_FALSE(lateRead.opened()) << "the scene of the start that gave up was read";
    EXPECT_TRUE(exitedWith(app.stop(SIGTERM, kSlowMs), 0));
}

// The program on a private X server with its Open dialog up: a second start's scene is taken and
// waits for the dialog, and so does the second start; once the dialog is closed, the scene opens
// and the second start ends with status 0.
TEST_F(ShellDeviceTest, ASceneHandedOverWhileTheOpenDialogIsUpOpensOnceItCloses)
{
    if (!kPaint)
        GTEST_SKIP() << "the program paints its window, which the sanitizer cannot follow (see kPaint)";
    ASSERT_TRUE(Xdotool::installed()) << Xdotool::missing();
    const XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    const std::string handed = sceneWithMaster("handed over.QB318", sceneElement(1, "Handed"), 30);
    ChildProcess app;
    std::string main;
    const std::string dialog = startWithTheOpenDialogUp(app, xvfb, main);
    ASSERT_FALSE(dialog.empty()) << "the Open dialog";
    const Xdotool person = personOn(xvfb);
    OpenWatch handedRead(handed);

    ChildProcess second;
    ASSERT_NO_FATAL_FAILURE(startSecond(second, { handed }, { "QB318_TRACE=1" }));
    ASSERT_TRUE(heldBack(second)) << "the second start was not told that its scene waits";
    // The dialog still up and seen over the window that the second start raised.
    EXPECT_FALSE(windowsOver(person, app, main, "^Open Scene File$").empty());
    const std::optional<QRect> dialogPlace = geometryOf(person, dialog);
    const std::optional<QRect> mainPlace = geometryOf(person, main);
    ASSERT_TRUE(dialogPlace && mainPlace && dialogPlace->intersects(*mainPlace));
    EXPECT_EQ(windowAt(person, dialogPlace->intersected(*mainPlace).center()), dialog);
    EXPECT_FALSE(handedRead.opened()) << "read while the dialog was up";
    EXPECT_EQ(deviceValue("MasterMixBus1Level", 0), 90);

    ASSERT_TRUE(person.run({ "windowfocus", "--sync", dialog, "key", "Escape" }));
    EXPECT_TRUE(waitUntil([&] { return deviceValue("MasterMixBus1Level", 0) == 30; }, kSlowMs))
        << "the scene handed over, once the dialog closed";
    EXPECT_TRUE(handedRead.opened());
    EXPECT_TRUE(windowsOver(person, app, main, "^Open Scene File$").empty());
    std::vector<std::string> said;
    for (std::string line; second.readLine(line, kSlowMs);)
        if (!line.starts_with("tarnQuil_QB318: the running tarnQuil_QB318 holds the scene"))
            said.push_back(line);
    EXPECT_TRUE(exitedWith(second.waitExit(kSlowMs), 0));
    EXPECT_TRUE(said.empty()) << said.front();
    EXPECT_TRUE(exitedWith(app.stop(SIGTERM, kSlowMs), 0));
}

// The program on a private X server with its Open dialog up, two second starts' scenes waiting
// for it, and then a stop signal (a logout, say): the program ends, and each second start ends
// with status 1 and the line that the running program is closing; neither scene was read.
TEST_F(ShellDeviceTest, ScenesWaitingWhenTheFirstEndsAreToldItIsClosing)
{
    if (!kPaint)
        GTEST_SKIP() << "the program paints its window, which the sanitizer cannot follow (see kPaint)";
    ASSERT_TRUE(Xdotool::installed()) << Xdotool::missing();
    const XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    const std::string handed[] = { sceneWithMaster("one.QB318", sceneElement(1, "One"), 30),
        sceneWithMaster("two.QB318", sceneElement(1, "Two"), 70) };
    ChildProcess app;
    std::string main;
    ASSERT_FALSE(startWithTheOpenDialogUp(app, xvfb, main).empty()) << "the Open dialog";
    OpenWatch oneRead(handed[0]);
    OpenWatch twoRead(handed[1]);
    ChildProcess seconds[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_NO_FATAL_FAILURE(startSecond(seconds[i], { handed[i] }, { "QB318_TRACE=1" }));
        ASSERT_TRUE(heldBack(seconds[i])) << "the second start was not told that its scene waits";
    }

    ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
    EXPECT_TRUE(exitedWith(app.waitExit(kSlowMs), 0));
    for (int i = 0; i < 2; ++i) {
        std::string line;
        EXPECT_TRUE(seconds[i].waitForLine("tarnQuil_QB318: the scene ", line, kSlowMs));
        EXPECT_EQ(line,
            "tarnQuil_QB318: the scene " + handed[i]
                + " was not opened: the running tarnQuil_QB318 is closing");
        EXPECT_TRUE(exitedWith(seconds[i].waitExit(kSlowMs), 1));
    }
    EXPECT_FALSE(oneRead.opened());
    EXPECT_FALSE(twoRead.opened());
    EXPECT_EQ(deviceValue("MasterMixBus1Level", 0), 90);
}

// A second start whose scene the running program does not take, run without the right to read a
// file it does not own, as a program of an ordinary user runs (setpriv drops the capabilities
// that let root read any file; its own files stay its own): another user's file it may not
// read, a name without the ending .QB318 (a blank at its end is part of the name, which names
// that very file and not the one without the blank), a .QB318 file that holds no scene, a name
// holding bytes that would act on a terminal (ESC and BEL: one that retitles it). The second
// start ends with status 1 and the line of the first's box, which says the same on the first's
// stderr (the name's control bytes as \xNN on both), and the first keeps its scene; the next
// second start's scene opens.
struct RefusedSceneRow {
    const char* name;
    const char* file; // in the test's folder
    bool scene; // a scene file inside, else a document of another kind
    uid_t owner;
    mode_t mode;
    const char* line; // the box's, "@" the file
};

class RefusedSceneTest : public ShellDeviceTest, public ::testing::WithParamInterface<RefusedSceneRow> { };

TEST_P(RefusedSceneTest, TheSecondStartSaysWhatTheFirstsBoxSays)
{
    if (!kPaint)
        GTEST_SKIP() << "the program paints its window, which the sanitizer cannot follow (see kPaint)";
    ASSERT_TRUE(Xdotool::installed()) << Xdotool::missing();
    const RefusedSceneRow& row = GetParam();
    const XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    const std::string refused = row.scene ? sceneWithMaster(row.file, sceneElement(1, "Refused"), 30)
                                          : fileOfBytes(row.file, "<notes>shopping list</notes>");
    ASSERT_EQ(::chown(refused.c_str(), row.owner, row.owner), 0);
    ASSERT_EQ(::chmod(refused.c_str(), row.mode), 0);
    // The name without its trailing blank names another scene file, which stays unread.
    const std::string trimmed = sceneWithMaster("trail.QB318", sceneElement(1, "Trimmed"), 40);
    const std::string first = sceneWithMaster("first.QB318", sceneElement(1, "Mine"), 90);
    const std::string next = sceneWithMaster("next.QB318", sceneElement(1, "Next"), 70);
    control("set MasterMixBus1Level 0 60");
    ChildProcess app;
    std::string main;
    ASSERT_NO_FATAL_FAILURE(startProgramOnX(app, xvfb, first, {}, main, 0,
        { "/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--inh-caps=-all" }));
    const Xdotool person = personOn(xvfb);
    OpenWatch trimmedRead(trimmed);

    std::string said;
    EXPECT_TRUE(exitedWith(runSecond({ refused }, said), 1)) << said;
    std::string expected = row.line;
    expected.replace(expected.find('@'), 1,
        escapedFileName(decodeFileName(QByteArray::fromStdString(refused))).toStdString());
    std::string shown;
    ASSERT_TRUE(app.waitForLine("Invalid file.", shown, kSlowMs)) << "the first's box on its stderr";
    ASSERT_TRUE(app.readLine(shown, kSlowMs));
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(std::ranges::none_of(shown, [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
        << "a control byte on the first's stderr";
    EXPECT_EQ(said, "tarnQuil_QB318: " + expected);
    std::vector<std::string> box;
    ASSERT_TRUE(waitUntil(
        [&] { return !(box = windowsOver(person, app, main, "^tarnQuil QB318$")).empty(); }, kSlowMs))
        << "the box";
    EXPECT_EQ(deviceValue("MasterMixBus1Level", 0), 90) << "the first's scene";
    ASSERT_TRUE(person.run({ "windowfocus", "--sync", box.front(), "key", "Return" }));

    EXPECT_TRUE(exitedWith(runSecond({ next }, said), 0)) << said;
    EXPECT_TRUE(waitUntil([&] { return deviceValue("MasterMixBus1Level", 0) == 70; }, kSlowMs))
        << "the next scene's mix";
    EXPECT_FALSE(trimmedRead.opened()) << "the name without its blank was read";
    EXPECT_TRUE(exitedWith(app.stop(SIGTERM, kSlowMs), 0));
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedSceneTest,
    ::testing::Values(RefusedSceneRow { "AnotherUsersFile", "theirs.QB318", true, 65534, 0600,
                          "@ could not be read: Permission denied." },
        RefusedSceneRow { "NotesTxt", "notes.txt", true, 0, 0644, "@ is not a scene file (*.QB318)." },
        RefusedSceneRow {
            "TrailingBlank", "trail.QB318 ", true, 0, 0644, "@ is not a scene file (*.QB318)." },
        RefusedSceneRow {
            "NoSceneInside", "notes.QB318", false, 0, 0644, "@ could not be read: it is not a scene file." },
        RefusedSceneRow { "EscapeAndBellInTheName", "no\x1b]0;pwned\x07te.txt", true, 0, 0644,
            "@ is not a scene file (*.QB318)." }),
    [](const ::testing::TestParamInfo<RefusedSceneRow>& info) { return std::string(info.param.name); });

// The running program at its open-files limit: its limit set a little above the descriptors it
// holds (prlimit), then connections to its scene socket that send nothing, as leaked ones, until
// one more finds no descriptor. The program says so and goes on listening; two of those
// connections end, and of three waiting now two are taken and the third finds none again: it is
// not said again, in the whole run. A second start made meanwhile waits, and once those
// connections have ended and freed their descriptors, it is served (unless its wait ended first:
// then its scene is not opened, and it says so), and so is the next one.
TEST_F(ShellDeviceTest, AFirstWithoutAFreeDescriptorServesSecondStartsOnceItHasOne)
{
    if (!kPaint)
        GTEST_SKIP() << "the program paints its window, which the sanitizer cannot follow (see kPaint)";
    if (kSanitized)
        GTEST_SKIP() << kNoFreeDescriptorSkip;
    const std::string late = sceneWithMaster("late.QB318", sceneElement(1, "Late"), 30);
    const std::string next = sceneWithMaster("next.QB318", sceneElement(1, "Next"), 70);
    const std::string first = sceneWithMaster("first.QB318", sceneElement(1, "Mine"), 90);
    control("set MasterMixBus1Level 0 60");
    ChildProcess app;
    // Through env, so that its standard error is read too.
    ASSERT_NO_FATAL_FAILURE(
        startProgramOpening(app, { "-platform", "offscreen", first }, {}, 0, { "/usr/bin/env" }));
    const std::string pid = std::to_string(app.pid());
    const std::filesystem::path fds = "/proc/" + pid + "/fd";
    const auto held = std::distance(std::filesystem::directory_iterator(fds), {});
    int status = -1;
    runProgram({ "/usr/bin/prlimit", "--pid", pid, "--nofile=" + std::to_string(held + 16) + ":" }, status);
    ASSERT_EQ(status, 0);

    const std::string socketFile = sceneServerName(program()).toStdString();
    std::vector<int> silent;
    const auto closeSilent = [&] {
        for (const int fd : std::exchange(silent, {}))
            ::close(fd);
    };
    std::string line;
    bool said = false;
    while (!said && silent.size() < 4096) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        silent.push_back(fd);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        socketFile.copy(address.sun_path, sizeof address.sun_path - 1);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        while (!said && app.readLine(line, 10))
            said = line.starts_with("tarnQuil_QB318: a second start waits");
    }
    ASSERT_TRUE(said) << "no connection found its descriptors taken";
    EXPECT_EQ(line,
        "tarnQuil_QB318: a second start waits: no descriptor is free for its connection (Too many open "
        "files)");
    // Two more wait behind the one that found none, each with the name of no file, which the
    // program answers as soon as it takes it; two taken ones end. The program takes the first
    // two waiting and finds none for the third before it answers the second.
    int behind[2];
    const std::string name = dir.file("none.QB318") + '\0';
    for (int& fd : behind) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        socketFile.copy(address.sun_path, sizeof address.sun_path - 1);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::send(fd, name.data(), name.size(), MSG_NOSIGNAL), ssize_t(name.size()));
    }
    for (int i = 0; i < 2; ++i) {
        ::close(silent.front());
        silent.erase(silent.begin());
    }
    std::string answer;
    EXPECT_TRUE(waitUntil(
        [&] {
            char buffer[256];
            const ssize_t n = ::recv(behind[0], buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0)
                answer.append(buffer, std::size_t(n));
            return answer.find('\0') != std::string::npos;
        },
        kSlowMs))
        << "the connection behind was not answered";
    EXPECT_EQ(answer, std::string("tarnQuil_QB318 no-file", 23));
    for (const int fd : behind)
        ::close(fd);
    ChildProcess second;
    OpenWatch lateRead(late);
    ASSERT_NO_FATAL_FAILURE(startSecond(second, { late }));
    closeSilent();

    std::string lateSaid;
    for (std::string part; second.readLine(part, kSlowMs);)
        lateSaid += part;
    const int lateStatus = second.waitExit(kSlowMs);
    if (exitedWith(lateStatus, 0)) {
        EXPECT_EQ(lateSaid, "");
        EXPECT_TRUE(waitUntil([&] { return deviceValue("MasterMixBus1Level", 0) == 30; }, kSlowMs))
            << "the late scene's mix";
    } else {
        EXPECT_TRUE(exitedWith(lateStatus, 1));
        EXPECT_EQ(lateSaid,
            "tarnQuil_QB318: the scene " + late
                + " was not opened: the running tarnQuil_QB318 did not answer within 5 seconds");
    }
    std::string nextSaid;
    EXPECT_TRUE(exitedWith(runSecond({ next }, nextSaid), 0)) << nextSaid;
    EXPECT_TRUE(waitUntil([&] { return deviceValue("MasterMixBus1Level", 0) == 70; }, kSlowMs))
        << "the next scene's mix";
    // The late start's connection was served before the next one's: a scene given up on is not
    // even read.
    if (!exitedWith(lateStatus, 0)) {
        EXPECT_FALSE(lateRead.opened()) << "the scene of the start that gave up was read";
    }
    // All it said comes before its answer to a request made now.
    ASSERT_TRUE(app.writeLine("window"));
    int saidAgain = 0;
    bool answered = false;
    for (std::string rest; !answered && app.readLine(rest, kSlowMs);) {
        saidAgain += rest.starts_with("tarnQuil_QB318: a second start waits");
        answered = rest.starts_with("window ");
    }
    EXPECT_TRUE(answered) << "the program did not answer";
    EXPECT_EQ(saidAgain, 0) << "the lack of a descriptor was said more than once";
    EXPECT_TRUE(exitedWith(app.stop(SIGTERM, kSlowMs), 0));
}

// A scene name handed over by a second start is the file it names, every byte of it: one with a
// line break opens, not the file named by its part before the break. (A name ending in blanks
// names its own file too: see RefusedSceneTest.)
TEST_F(ShellDeviceTest, ANameWithALineBreakNamesItsOwnFile)
{
    if (!kPaint)
        GTEST_SKIP() << "the program paints its window, which the sanitizer cannot follow (see kPaint)";
    ASSERT_TRUE(Xdotool::installed()) << Xdotool::missing();
    const XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    const std::string first = sceneWithMaster("first.QB318", sceneElement(1, "Mine"), 90);
    const std::string broken = sceneWithMaster("two\nlines.QB318", sceneElement(1, "Two lines"), 30);
    const std::string before = fileOfBytes("two", "what the name up to its line break names");
    control("set MasterMixBus1Level 0 60");
    ChildProcess app;
    std::string main;
    ASSERT_NO_FATAL_FAILURE(startProgramOnX(app, xvfb, first, {}, main));
    const Xdotool person = personOn(xvfb);
    OpenWatch beforeRead(before);

    std::string said;
    EXPECT_TRUE(exitedWith(runSecond({ broken }, said), 0)) << said;
    EXPECT_TRUE(waitUntil([&] { return deviceValue("MasterMixBus1Level", 0) == 30; }, kSlowMs))
        << "the scene whose name holds a line break";
    EXPECT_TRUE(windowsOver(person, app, main, "").empty()) << "a box over the window";
    EXPECT_FALSE(beforeRead.opened()) << "the name up to its line break was read";
    EXPECT_TRUE(exitedWith(app.stop(SIGTERM, kSlowMs), 0));
}

// Save, an existing "other.qb318" typed in the dialog (which lists it as a scene file): after
// the question whether to overwrite it, that file holds the scenes, and no "other.QB318" is made
// beside it.
TEST_F(ShellDeviceTest, SaveToAnExistingSceneFileEndingInSmallLettersRewritesIt)
{
    if (!kPaint)
        GTEST_SKIP() << "the program paints its window, which the sanitizer cannot follow (see kPaint)";
    ASSERT_TRUE(Xdotool::installed()) << Xdotool::missing();
    const XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    ASSERT_TRUE(std::filesystem::create_directories(dir.file("scenes")));
    const std::string opened = sceneWithMaster("scenes/opened.QB318", sceneElement(1, "Verse"), 90);
    const QByteArray otherBefore = sceneFileOf(sceneElement(1, "Other"));
    const std::string other = fileOfBytes("scenes/other.qb318", otherBefore);
    const std::map<QByteArray, QByteArray> before = filesBelow(QByteArray::fromStdString(dir.file("scenes")));
    control("set MasterMixBus1Level 0 60");
    ChildProcess app;
    std::string main;
    ASSERT_NO_FATAL_FAILURE(startProgramOnX(app, xvfb, opened, {}, main));
    const Xdotool person = personOn(xvfb);

    const std::string save = pressUntilShown(person, app, main, "ctrl+s", "^Save Scene File$");
    ASSERT_FALSE(save.empty()) << "the save dialog";
    ASSERT_TRUE(person.run({ "windowfocus", "--sync", save, "key", "ctrl+a" }));
    ASSERT_TRUE(person.run({ "type", "other.qb318" }));
    ASSERT_TRUE(person.run({ "key", "Return" }));
    std::vector<std::string> question;
    ASSERT_TRUE(waitUntil(
        [&] { return !(question = windowsOver(person, app, main, "^tarnQuil QB318$")).empty(); }, kSlowMs))
        << "the question whether to overwrite other.qb318";
    ASSERT_TRUE(person.run({ "windowfocus", "--sync", question.front(), "key", "Return" }));
    ASSERT_TRUE(waitUntil(
        [&] { return readFileBytes(QString::fromStdString(other)).contains("\"Verse\""); }, kSlowMs))
        << "other.qb318 holds the scenes";

    std::map<QByteArray, QByteArray> after = filesBelow(QByteArray::fromStdString(dir.file("scenes")));
    ASSERT_EQ(after.count(QByteArray::fromStdString(other)), 1u);
    after[QByteArray::fromStdString(other)] = otherBefore;
    EXPECT_EQ(after, before) << "no other.QB318 made, opened.QB318 as it was";
    EXPECT_TRUE(exitedWith(app.stop(SIGTERM, kSlowMs), 0));
}

// A stop signal that comes while the program starts, before its window shows, ends it as its
// close button does, with status 0 and the settings file written, as one that comes later does.
// The signal is sent once the program runs its own code (it has made its instance lock, which
// it does first; a signal that comes while the system still loads the program ends it as it
// ends any program), at or after the time given; where in the start it lands does not change
// what must come of it.
struct EarlyStopRow {
    const char* name;
    int signal;
    int afterMs; // after the start
};

class EarlyStopTest : public ShellDeviceTest, public ::testing::WithParamInterface<EarlyStopRow> { };

TEST_P(EarlyStopTest, EndsAsTheCloseButtonDoes)
{
    if (!kPaint)
        GTEST_SKIP() << "the program paints its window, which the sanitizer cannot follow (see kPaint)";
    const EarlyStopRow& row = GetParam();
    const QString settings = settingsFilePath();
    QFile::remove(settings);
    // Kernel objects of its own, so that its lock is made by this start.
    const std::string objects = dir.file("objects");
    ASSERT_EQ(::mkdir(objects.c_str(), 0700), 0);
    const std::string lock
        = objects + "/instance-" + InstanceLock::nameFor(program()).toStdString() + ".lock";
    ChildProcess app;
    std::string error;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(app.start(
        program().toStdString(), { "-platform", "offscreen" }, { "QB318_KOBJ_DIR=" + objects }, error))
        << error;
    ASSERT_TRUE(waitUntil([&] { return ::access(lock.c_str(), F_OK) == 0; }, kSlowMs))
        << "the program never made its lock";
    std::this_thread::sleep_until(started + std::chrono::milliseconds(row.afterMs));

    ASSERT_EQ(::kill(app.pid(), row.signal), 0);
    const int status = app.waitExit(kSlowMs);
    ASSERT_NE(status, -1) << "the program still runs";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    QString why;
    EXPECT_TRUE(parseSettingsFile(readFileBytes(settings), &why))
        << "the settings file: " << why.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Moments, EarlyStopTest,
    ::testing::Values(EarlyStopRow { "TerminateAt50ms", SIGTERM, 50 },
        EarlyStopRow { "TerminateAt200ms", SIGTERM, 200 }, EarlyStopRow { "TerminateAt500ms", SIGTERM, 500 },
        EarlyStopRow { "InterruptAt50ms", SIGINT, 50 }, EarlyStopRow { "HangUpAt200ms", SIGHUP, 200 }),
    [](const ::testing::TestParamInfo<EarlyStopRow>& info) { return std::string(info.param.name); });

// While another application has the device, a second start's scene is refused: status 1 and its
// line, and it does not open when the device comes back.
TEST_F(ShellDeviceTest, ASceneHandedOverWhileAnotherApplicationHasTheDeviceIsRefused)
{
    startUsable();
    ASSERT_NO_FATAL_FAILURE(listenAsTheProgram());
    const InstanceLock running(program());
    ASSERT_FALSE(running.isSecondInstance());
    const std::string refused = fileOfBytes("refused.QB318", sceneFileOf(sceneElement(1, "Refused")));
    const std::string next = fileOfBytes("next.QB318", sceneFileOf(sceneElement(1, "Next")));
    SwitchPeer peer;
    std::string error;
    ASSERT_TRUE(peer.start(error)) << error;
    const auto acquired = peer.acquire(3000);
    ASSERT_TRUE(acquired && acquired->owned);
    ASSERT_TRUE(pumpUntil([&] { return window->isBusy(); }));
    OpenWatch refusedRead(refused);

    ChildProcess second;
    ASSERT_NO_FATAL_FAILURE(startSecond(second, { refused }));
    std::string said;
    ASSERT_TRUE(pumpUntil([&] { return second.readLine(said, 1); }));
    EXPECT_EQ(said,
        "tarnQuil_QB318: the scene " + refused
            + " was not opened: the running tarnQuil_QB318 does not have the device now (another "
              "application uses it)");
    EXPECT_TRUE(exitedWith(second.waitExit(kSlowMs), 1));

    ASSERT_TRUE(peer.release());
    ASSERT_TRUE(pumpUntil([&] { return !window->isBusy() && !areas().mask(); }));
    ChildProcess later;
    ASSERT_NO_FATAL_FAILURE(startSecond(later, { next }));
    ASSERT_TRUE(pumpUntil([&] { return scenes().sceneName(1) == QStringLiteral("Next"); }));
    EXPECT_FALSE(refusedRead.opened());
    EXPECT_TRUE(exitedWith(later.waitExit(kSlowMs), 0));
}

// A scene waiting behind a dialog when another application takes the device: its second start
// ends with status 1 and the line that says so, and the scene is not read, also once the device
// is back and the dialog closed.
TEST_F(ShellDeviceTest, AWaitingSceneIsRefusedWhenAnotherApplicationTakesTheDevice)
{
    if (!kPaint)
        GTEST_SKIP() << "the dialog is shown, which the sanitizer cannot follow (see kPaint)";
    startUsable();
    ASSERT_NO_FATAL_FAILURE(listenAsTheProgram());
    const InstanceLock running(program());
    ASSERT_FALSE(running.isSecondInstance());
    const std::string waiting = fileOfBytes("waiting.QB318", sceneFileOf(sceneElement(1, "Waiting")));
    // A dialog open over the window, as a person leaves one open.
    QDialog dialog(window.get());
    dialog.setModal(true);
    dialog.show();
    ASSERT_TRUE(pumpUntil([&] { return QApplication::activeModalWidget() == &dialog; }));
    OpenWatch waitingRead(waiting);
    ChildProcess second;
    ASSERT_NO_FATAL_FAILURE(startSecond(second, { waiting }));
    const auto* receiver = window->findChild<SceneNameReceiver*>();
    ASSERT_TRUE(pumpUntil([&] {
        const QList<SceneHandOver*> taken = receiver->findChildren<SceneHandOver*>();
        return !taken.isEmpty() && taken.front()->isWaiting();
    })) << "the window took the scene";

    SwitchPeer peer;
    std::string error;
    ASSERT_TRUE(peer.start(error)) << error;
    const auto acquired = peer.acquire(3000);
    ASSERT_TRUE(acquired && acquired->owned);
    std::string said;
    ASSERT_TRUE(pumpUntil([&] { return second.readLine(said, 1); }));
    EXPECT_EQ(said,
        "tarnQuil_QB318: the scene " + waiting
            + " was not opened: the running tarnQuil_QB318 does not have the device now (another "
              "application uses it)");
    EXPECT_TRUE(exitedWith(second.waitExit(kSlowMs), 1));

    ASSERT_TRUE(peer.release());
    dialog.close();
    ASSERT_TRUE(pumpUntil([&] { return !window->isBusy() && !areas().mask(); }));
    // A scene handed over now opens: the waiting one would have opened before it.
    const std::string next = fileOfBytes("next.QB318", sceneFileOf(sceneElement(1, "Next")));
    ChildProcess later;
    ASSERT_NO_FATAL_FAILURE(startSecond(later, { next }));
    ASSERT_TRUE(pumpUntil([&] { return scenes().sceneName(1) == QStringLiteral("Next"); }));
    EXPECT_TRUE(exitedWith(later.waitExit(kSlowMs), 0));
    EXPECT_FALSE(waitingRead.opened());
}

// --- What the program says names what happened -------------------------------------------------

// A scene handed over while the Open dialog is up waits for the dialog; meanwhile its file goes,
// or something that is no file takes its name. Once the dialog is closed, the second start ends
// with status 1 and the line that says so (the first's box's, on its stderr too), not that the
// file is no scene file; the first keeps its scene.
struct QueuedSceneRow {
    const char* name;
    std::function<int(const std::string&)> replace; // 0 once done
    const char* why;
};

void PrintTo(const QueuedSceneRow& row, std::ostream* os)
{
    *os << row.name;
}

class QueuedSceneGoneTest : public ShellDeviceTest, public ::testing::WithParamInterface<QueuedSceneRow> { };

TEST_P(QueuedSceneGoneTest, TheLineSaysWhatIsAtTheNameNow)
{
    if (!kPaint)
        GTEST_SKIP() << "the program paints its window, which the sanitizer cannot follow (see kPaint)";
    ASSERT_TRUE(Xdotool::installed()) << Xdotool::missing();
    const XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    const std::string handed = sceneWithMaster("handed over.QB318", sceneElement(1, "Handed"), 30);
    ChildProcess app;
    std::string main;
    // Through env, so that its standard error is read too.
    const std::string dialog = startWithTheOpenDialogUp(app, xvfb, main, { "/usr/bin/env" });
    ASSERT_FALSE(dialog.empty()) << "the Open dialog";
    const Xdotool person = personOn(xvfb);

    ChildProcess second;
    ASSERT_NO_FATAL_FAILURE(startSecond(second, { handed }, { "QB318_TRACE=1" }));
    ASSERT_TRUE(heldBack(second)) << "the second start was not told that its scene waits";
    ASSERT_EQ(GetParam().replace(handed), 0) << std::strerror(errno);
    ASSERT_TRUE(person.run({ "windowfocus", "--sync", dialog, "key", "Escape" }));

    const std::string expected = handed + " could not be read: " + GetParam().why;
    std::vector<std::string> said;
    for (std::string line; second.readLine(line, kSlowMs);)
        if (!line.starts_with("tarnQuil_QB318: the running tarnQuil_QB318 holds the scene"))
            said.push_back(line);
    EXPECT_TRUE(exitedWith(second.waitExit(kSlowMs), 1));
    EXPECT_EQ(said, std::vector<std::string> { "tarnQuil_QB318: " + expected });
    std::string line;
    ASSERT_TRUE(app.waitForLine("Invalid file.", line, kSlowMs)) << "the first's box on its stderr";
    ASSERT_TRUE(app.readLine(line, kSlowMs));
    EXPECT_EQ(line, expected);
    std::vector<std::string> box;
    ASSERT_TRUE(waitUntil(
        [&] { return !(box = windowsOver(person, app, main, "^tarnQuil QB318$")).empty(); }, kSlowMs))
        << "the box";
    ASSERT_TRUE(person.run({ "windowfocus", "--sync", box.front(), "key", "Return" }));
    EXPECT_EQ(deviceValue("MasterMixBus1Level", 0), 90) << "the first's scene";
    EXPECT_TRUE(exitedWith(app.stop(SIGTERM, kSlowMs), 0));
}

INSTANTIATE_TEST_SUITE_P(Replacements, QueuedSceneGoneTest,
    ::testing::Values(
        QueuedSceneRow { "Removed", [](const std::string& path) { return ::unlink(path.c_str()); },
            "No such file or directory." },
        QueuedSceneRow { "ReplacedByAFifo",
            [](const std::string& path) {
                return ::unlink(path.c_str()) == 0 ? ::mkfifo(path.c_str(), 0600) : -1;
            },
            "it is not a regular file." },
        QueuedSceneRow { "ReplacedByAFolder",
            [](const std::string& path) {
                return ::unlink(path.c_str()) == 0 ? ::mkdir(path.c_str(), 0700) : -1;
            },
            "it is not a regular file." }),
    [](const ::testing::TestParamInfo<QueuedSceneRow>& info) { return std::string(info.param.name); });

// Scene files whose names start with '-', from their folder, as a person types them: after "--"
// the first start opens one, and a second start hands one over; without "--" a second start ends
// at once with status 2 and the line that says why, and the running program neither reads the
// file nor changes its scene.
TEST_F(ShellDeviceTest, ANameStartingWithADashIsAFileOnlyAfterTheEndOfOptions)
{
    if (!kPaint)
        GTEST_SKIP() << "the program paints its window, which the sanitizer cannot follow (see kPaint)";
    const std::string opened = sceneWithMaster("-x.QB318", sceneElement(1, "Dashed"), 90);
    const std::string handed = sceneWithMaster("-y.QB318", sceneElement(1, "Handed"), 30);
    control("set MasterMixBus1Level 0 60");
    const std::string folder = std::filesystem::path(opened).parent_path().string();
    ChildProcess app;
    app.setWorkingDirectory(folder);
    ASSERT_NO_FATAL_FAILURE(startProgramOpening(app, { "-platform", "offscreen", "--", "-x.QB318" }, {}));
    OpenWatch handedRead(handed);

    std::string said;
    EXPECT_TRUE(exitedWith(runSecond({ "-y.QB318" }, said, folder), 2)) << said;
    EXPECT_EQ(said,
        "tarnQuil_QB318: unknown option -y.QB318 (a scene file whose name starts with '-' is named after "
        "--: tarnQuil_QB318 -- -y.QB318)");
    EXPECT_FALSE(handedRead.opened()) << "the file was read";
    EXPECT_EQ(deviceValue("MasterMixBus1Level", 0), 90);

    EXPECT_TRUE(exitedWith(runSecond({ "--", "-y.QB318" }, said, folder), 0)) << said;
    EXPECT_TRUE(waitUntil([&] { return deviceValue("MasterMixBus1Level", 0) == 30; }, kSlowMs))
        << "the scene handed over";
    // A path that does not start with '-' names it as well.
    EXPECT_TRUE(exitedWith(runSecond({ "./-x.QB318" }, said, folder), 0)) << said;
    EXPECT_TRUE(waitUntil([&] { return deviceValue("MasterMixBus1Level", 0) == 90; }, kSlowMs))
        << "the scene handed over by its path";
    EXPECT_TRUE(exitedWith(app.stop(SIGTERM, kSlowMs), 0));
}

// Quitting with an effect window open: the program deletes its window (which deletes the
// effect windows) and then leaves main; nothing of the memory server may outlive that, since
// the plug-ins' roots would release it only while the process unloads them, after the
// server's own module is gone.
struct QuitCase {
    const char* name;
    int strip; // -1: the master's reverb window
    int type; // the strip's effect type, or the reverb type
};

class QuitWithEffectWindow : public ShellDeviceTest, public testing::WithParamInterface<QuitCase> { };

TEST_P(QuitWithEffectWindow, NothingOfTheServerOutlivesTheWindow)
{
    const QuitCase& c = GetParam();
    const int threadsBefore = unnamedThreads();
    control("set ChSendMixBus1Level 3 77");
    startUsable();
    // The device's memory has come: it would switch an effect switched on before it off again.
    ASSERT_TRUE(pumpUntil([&] { return serverValue(mem::ChSendMixBus1Level, 3) == 77; }));
    SetupData* setup = areas().setupData();
    if (c.strip < 0) {
        control("set FxRevType 0 " + std::to_string(c.type));
        ASSERT_TRUE(pumpUntil([&] { return serverValue(mem::FxRevType, 0) == c.type; }));
        clickMiddle(areas().dawMasterArea()->masterUnit()->editorButton());
        auto* reverb = dynamic_cast<MasterEffectManager*>(setup->masterEffectManager());
        ASSERT_TRUE(pumpUntil([&] { return reverb->window() && reverb->window()->currentEditor(); }));
    } else {
        setup->setChFxType(c.strip, c.type);
        ChUnit* unit = areas().mixerArea()->unit(c.strip / 2);
        EffectModule* module = (c.strip % 2 == 0 ? unit->firstStrip() : unit->secondStrip())->effectModule();
        clickMiddle(module->onOffButton());
        ASSERT_TRUE(pumpUntil([&] { return module->editButton()->isEnabled(); }));
        clickMiddle(module->editButton());
        auto* effects = dynamic_cast<EffectManager*>(setup->effectManager());
        ASSERT_TRUE(pumpUntil([&] {
            auto* w = qobject_cast<EffectEditorWindow*>(effects->effectWindow(c.strip));
            return w && w->currentEditor();
        }));
    }

    window.reset();

    ServerModule server;
    ASSERT_TRUE(server.loaded());
    EXPECT_EQ(server.canUnloadNow(), S_OK) << "a server object outlives the application's release of it";
    EXPECT_TRUE(waitUntil([&] { return unnamedThreads() <= threadsBefore; }, kSlowMs))
        << unnamedThreads() << " threads of the server, " << threadsBefore << " before";
    EXPECT_TRUE(waitUntil([&] { return deviceInfoHas(" ports 0 "); }, kSlowMs)) << "the device connection";
}

INSTANTIATE_TEST_SUITE_P(Windows, QuitWithEffectWindow,
    testing::Values(
        QuitCase { "ChannelStrip", 0, 0 }, QuitCase { "CrunchAmp", 1, 2 }, QuitCase { "PlateReverb", -1, 2 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
