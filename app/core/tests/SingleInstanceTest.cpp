// The single instance: the lock that tells a second start from the first, and the scene-name
// exchange between a second instance in a process of its own and the running instance here.

#include "app/core/SingleInstance.h"

#include "app/core/RegularFile.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/QtWait.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocalSocket>
#include <QStringList>
#include <QTimer>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <execinfo.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qb::test {
namespace {

constexpr int kDeadlineMs = 30000;
const std::string kProbe = QB_INSTANCE_PROBE;
// The program whose instances the exchange tests play, and another install of it.
const QString kProgram = QStringLiteral("/opt/qb318/bin/tarnQuil_QB318");
const QString kOtherInstall = QStringLiteral("/opt/qb318-2/bin/tarnQuil_QB318");

// True when code of Qt's network module is among the callers: what runs there runs inside a
// socket's own event handling, and returns into it even when the socket was deleted meanwhile.
// (Those functions are internal to the module, so the module is what can be told apart.)
bool insideNetworkCode()
{
    Dl_info network {};
    if (!::dladdr(reinterpret_cast<const void*>(&QLocalSocket::staticMetaObject), &network))
        return false;
    void* frames[256];
    const int count = ::backtrace(frames, 256);
    for (int i = 0; i < count; ++i) {
        Dl_info frame {};
        if (::dladdr(frames[i], &frame) && frame.dli_fbase == network.dli_fbase)
            return true;
    }
    return false;
}

bool exitedWithZero(int status)
{
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Each test gets its own runtime and object folders, which its child processes inherit.
class InstanceFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.path().empty());
        ASSERT_EQ(::mkdir(dir_.file("run").c_str(), 0700), 0);
        env_.set("XDG_RUNTIME_DIR", dir_.file("run"));
        env_.set("QB318_KOBJ_DIR", dir_.file("kobj"));
    }

    TempDir dir_ { "inst-" };
    ScopedEnv env_;
};

// --- the lock's name --------------------------------------------------------------------

struct NameRow {
    const char* name;
    std::string path; // UTF-8
    std::string expected; // UTF-8
};

class InstanceLockNameTest : public ::testing::TestWithParam<NameRow> { };

TEST_P(InstanceLockNameTest, IgnoresCaseAndSlashes)
{
    EXPECT_EQ(app::InstanceLock::nameFor(QString::fromStdString(GetParam().path)).toStdString(),
        GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, InstanceLockNameTest,
    ::testing::Values(NameRow { "SlashesRemoved", "/usr/bin/qb318-app", "usrbinqb318-app" },
        NameRow { "LowerCased", "/Opt/Mixer/TarnQuil_QB318", "optmixertarnquil_qb318" },
        NameRow { "NonAsciiLowerCased", "/opt/\xc3\x84pp/M\xc3\x9c", "opt\xc3\xa4ppm\xc3\xbc" },
        NameRow { "TwoHundredBytesKept", "/" + std::string(100, 'A') + "/" + std::string(100, 'b'),
            std::string(100, 'a') + std::string(100, 'b') }),
    [](const ::testing::TestParamInfo<NameRow>& info) { return std::string(info.param.name); });

TEST_F(InstanceFolders, LongPathsAreHashedIntoAFileName)
{
    // Multi-byte letters: the limit is on the file name's bytes, not on its characters.
    const QString longPath = QStringLiteral("/opt/") + QString(150, QChar(0xC4)) + QStringLiteral("/app");
    const QString name = app::InstanceLock::nameFor(longPath);
    EXPECT_EQ(name.size(), 64);
    EXPECT_EQ(name.toStdString().find_first_not_of("0123456789abcdef"), std::string::npos)
        << name.toStdString();
    EXPECT_EQ(app::InstanceLock::nameFor(longPath.toLower()), name);
    EXPECT_NE(app::InstanceLock::nameFor(longPath + QStringLiteral("2")), name);

    // The hashed name is a lock like any other.
    const app::InstanceLock first(longPath);
    EXPECT_FALSE(first.isSecondInstance());
    EXPECT_TRUE(app::InstanceLock(longPath.toUpper()).isSecondInstance());
}

// --- the lock -------------------------------------------------------------------------

using InstanceLockTest = InstanceFolders;

TEST_F(InstanceLockTest, HolderInAnotherProcessMakesSecondUntilItEnds)
{
    const std::string path = "/opt/QB318/tarnQuil_QB318";
    ChildProcess holder;
    std::string error;
    ASSERT_TRUE(holder.start(kProbe, { "--hold-lock", path }, {}, error)) << error;
    std::string line;
    ASSERT_TRUE(holder.readLine(line, kDeadlineMs));
    EXPECT_EQ(line, "first");

    EXPECT_TRUE(app::InstanceLock(QString::fromStdString(path)).isSecondInstance());
    EXPECT_TRUE(app::InstanceLock(QStringLiteral("/OPT/qb318/TARNQUIL_QB318")).isSecondInstance());
    EXPECT_FALSE(app::InstanceLock(QStringLiteral("/opt/QB318-2/tarnQuil_QB318")).isSecondInstance());

    // Killed, as by a crash: the system drops the lock with the process.
    holder.stop(SIGKILL, kDeadlineMs);
    EXPECT_FALSE(app::InstanceLock(QString::fromStdString(path)).isSecondInstance());
}

TEST_F(InstanceLockTest, AnotherProcessSeesTheHolderHere)
{
    const app::InstanceLock held; // this test program itself
    ASSERT_FALSE(held.isSecondInstance());
    EXPECT_TRUE(app::InstanceLock().isSecondInstance());

    char exe[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    ChildProcess other;
    std::string error;
    ASSERT_TRUE(other.start(kProbe, { "--hold-lock", exe }, {}, error)) << error;
    std::string line;
    ASSERT_TRUE(other.readLine(line, kDeadlineMs));
    EXPECT_EQ(line, "second");
}

TEST_F(InstanceLockTest, ProgramsStartedByTheHolderDoNotKeepIt)
{
    const QString path = QStringLiteral("/opt/qb318/app");
    auto held = std::make_unique<app::InstanceLock>(path);
    ASSERT_FALSE(held->isSecondInstance());
    // Started while the lock is held, as the setup page's control-panel program may be.
    ChildProcess started;
    std::string error;
    ASSERT_TRUE(started.start(kProbe, { "--hold-lock", "/opt/elsewhere" }, {}, error)) << error;
    std::string line;
    ASSERT_TRUE(started.readLine(line, kDeadlineMs));

    held.reset();
    EXPECT_FALSE(app::InstanceLock(path).isSecondInstance());
}

TEST_F(InstanceLockTest, UnusableFolderMakesAFirstInstance)
{
    const std::string shared = dir_.file("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    for (const std::string& folder : { std::string("relative/kobj"), shared }) {
        SCOPED_TRACE(folder);
        ScopedEnv env("QB318_KOBJ_DIR", folder);
        const app::InstanceLock first(QStringLiteral("/opt/qb318/app"));
        const app::InstanceLock second(QStringLiteral("/opt/qb318/app"));
        EXPECT_FALSE(first.isSecondInstance());
        EXPECT_FALSE(second.isSecondInstance());
    }
}

// --- where the socket lives -------------------------------------------------------------

struct ServerRow {
    const char* name;
    std::optional<std::string> runtime; // below the test folder unless it is relative
    std::string objects; // likewise
    std::string expected; // below the test folder; empty: none
};

class SceneServerNameTest : public InstanceFolders, public ::testing::WithParamInterface<ServerRow> { };

TEST_P(SceneServerNameTest, PerUserFolder)
{
    const ServerRow& row = GetParam();
    const auto inTest
        = [&](const std::string& name) { return name.rfind("relative", 0) == 0 ? name : dir_.file(name); };
    env_.set(
        "XDG_RUNTIME_DIR", row.runtime ? std::optional<std::string>(inTest(*row.runtime)) : std::nullopt);
    env_.set("QB318_KOBJ_DIR", inTest(row.objects));
    const std::string name = app::sceneServerName(kProgram).toStdString();
    if (row.expected.empty()) {
        EXPECT_EQ(name, "");
        return;
    }
    EXPECT_EQ(name, dir_.file(row.expected));
    struct stat st { };
    ASSERT_EQ(::stat(name.substr(0, name.rfind('/')).c_str(), &st), 0) << "the folder exists";
    EXPECT_EQ(st.st_mode & 077, 0u);
}

// The digits: the hex SHA-256 of "optqb318bintarnquil_qb318", kProgram's lock name.
INSTANTIATE_TEST_SUITE_P(Folders, SceneServerNameTest,
    ::testing::Values(ServerRow { "RuntimeFolder", "run", "kobj", "run/tarnQuil_QB318-02af04aed4353f13" },
        ServerRow {
            "NoRuntimeFolderUsesObjectFolder", std::nullopt, "kobj", "kobj/tarnQuil_QB318-02af04aed4353f13" },
        ServerRow {
            "RelativeRuntimeFolderIgnored", "relative/run", "kobj", "kobj/tarnQuil_QB318-02af04aed4353f13" },
        ServerRow { "NoUsableFolder", std::nullopt, "relative/kobj", "" }),
    [](const ::testing::TestParamInfo<ServerRow>& info) { return std::string(info.param.name); });

TEST_F(InstanceFolders, EachProgramHasItsSocketAsItHasItsLock)
{
    const std::string name = app::sceneServerName(kProgram).toStdString();
    // The same program as the lock counts it: letter case does not tell two apart.
    EXPECT_EQ(app::sceneServerName(QStringLiteral("/OPT/QB318/bin/TARNQUIL_QB318")).toStdString(), name);
    EXPECT_NE(app::sceneServerName(kOtherInstall).toStdString(), name);
    // However long the path, the name fits a socket's address (107 bytes).
    const QString deep
        = QStringLiteral("/opt/") + QString(300, QLatin1Char('d')) + QStringLiteral("/tarnQuil_QB318");
    EXPECT_EQ(app::sceneServerName(deep).toStdString().size(), name.size());
}

// --- the exchange -----------------------------------------------------------------------

// Leaves a socket file behind with nobody listening, as a crashed instance does.
bool leaveStaleSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

class SceneExchangeTest : public InstanceFolders {
protected:
    void SetUp() override
    {
        InstanceFolders::SetUp();
        ASSERT_EQ(::mkdir(dir_.file("scenes").c_str(), 0700), 0);
    }

    void listen()
    {
        receiver_ = std::make_unique<app::SceneNameReceiver>(nullptr, kProgram);
        // As the system names the file, so that a name that is no UTF-8 is compared whole.
        QObject::connect(receiver_.get(), &app::SceneNameReceiver::loadScene, receiver_.get(),
            [this](const QString& path) { loaded_.push_back(app::encodeFileName(path).toStdString()); });
        QObject::connect(receiver_.get(), &app::SceneNameReceiver::activateRequested, receiver_.get(),
            [this] { ++activations_; });
    }

    // An empty file below the scenes folder, its folders made; the name of any bytes.
    std::string scene(const std::string& name)
    {
        const std::string path = dir_.file("scenes/" + name);
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        EXPECT_TRUE(std::ofstream(path).good()) << path;
        return path;
    }

    // Starts a second instance of program over args ("--chdir DIR" first, when given).
    static void startSender(ChildProcess& sender, std::vector<std::string> args,
        const std::vector<std::string>& env = {}, const QString& program = kProgram)
    {
        const auto at = args.begin() + (!args.empty() && args.front() == "--chdir" ? 2 : 0);
        args.insert(at, { "--program", program.toStdString() });
        std::string error;
        ASSERT_TRUE(sender.start(kProbe, args, env, error)) << error;
    }

    // Runs a second instance to its end while this side serves it; its wait status.
    int runSender(const std::vector<std::string>& args, const QString& program = kProgram)
    {
        ChildProcess sender;
        startSender(sender, args, {}, program);
        int status = -1;
        pumpUntil([&] {
            status = sender.waitExit(0);
            return status != -1;
        });
        return status;
    }

    std::unique_ptr<app::SceneNameReceiver> receiver_;
    std::vector<std::string> loaded_;
    int activations_ = 0;
};

struct HandOverRow {
    const char* name;
    std::vector<std::string> files; // made in the scenes folder
    std::vector<std::string> args; // "@" stands for the scenes folder
    const char* runIn; // the sender runs in this folder below the scenes folder; nullptr: elsewhere
    std::string expected; // below the scenes folder; empty: nothing loaded
};

class SceneHandOverTest : public SceneExchangeTest, public ::testing::WithParamInterface<HandOverRow> { };

TEST_P(SceneHandOverTest, RunningInstanceLoadsTheLastArgument)
{
    const HandOverRow& row = GetParam();
    for (const std::string& file : row.files)
        scene(file);
    std::vector<std::string> args;
    if (row.runIn)
        args = { "--chdir", dir_.file("scenes/" + std::string(row.runIn)) };
    for (std::string arg : row.args) {
        if (const auto at = arg.find('@'); at != std::string::npos)
            arg.replace(at, 1, dir_.file("scenes"));
        args.push_back(arg);
    }
    listen();
    ASSERT_TRUE(receiver_->isListening());

    EXPECT_TRUE(exitedWithZero(runSender(args)));
    // The sender ends on the reply, which goes out before the path is passed on.
    ASSERT_TRUE(pumpUntil([&] { return activations_ == 1; }));
    if (row.expected.empty())
        EXPECT_TRUE(loaded_.empty());
    else
        EXPECT_EQ(loaded_, std::vector<std::string> { dir_.file("scenes/" + row.expected) });
}

INSTANTIATE_TEST_SUITE_P(Args, SceneHandOverTest,
    ::testing::Values(HandOverRow { "PathWithSpaces", { "live set 2.QB318" }, { "@/live set 2.QB318" },
                          nullptr, "live set 2.QB318" },
        HandOverRow {
            "LastOfSeveral", { "a.QB318", "b.QB318" }, { "@/a.QB318", "@/b.QB318" }, nullptr, "b.QB318" },
        HandOverRow {
            "RelativeToTheSendersFolder", { "my show.QB318" }, { "my show.QB318" }, "", "my show.QB318" },
        // Qt's own options and their values are no paths.
        HandOverRow { "QtOptionsAroundThePaths", { "a.QB318", "b.QB318" },
            { "-platform", "offscreen", "@/a.QB318", "@/b.QB318", "-style", "fusion", "-reverse" }, nullptr,
            "b.QB318" },
        HandOverRow { "ValueOfAQtOptionLast", { "a.QB318", "title.QB318" },
            { "a.QB318", "--qwindowtitle", "title.QB318" }, "", "a.QB318" },
        // Names in Latin-1, as an older system or an unpacked archive gives them: the bytes go
        // over as they are, and name the same file on the other side.
        HandOverRow {
            "NameThatIsNoUtf8", { "Sc\xe8ne.QB318" }, { "@/Sc\xe8ne.QB318" }, nullptr, "Sc\xe8ne.QB318" },
        HandOverRow { "RelativeInAFolderThatIsNoUtf8", { "D\xe9mo/Sc\xe8ne.QB318" }, { "Sc\xe8ne.QB318" },
            "D\xe9mo", "D\xe9mo/Sc\xe8ne.QB318" },
        HandOverRow { "MissingFileNotPassedOn", {}, { "@/gone.QB318" }, nullptr, "" },
        HandOverRow { "FolderNotPassedOn", {}, { "@" }, nullptr, "" },
        HandOverRow { "NoArgumentOnlyActivates", {}, {}, nullptr, "" }),
    [](const ::testing::TestParamInfo<HandOverRow>& info) { return std::string(info.param.name); });

// The paths of a command line, in order: a first instance opens the first, a second instance
// hands over the last.
struct PathsRow {
    const char* name;
    QStringList arguments; // after the program name
    QStringList paths;
};

class CommandLinePathsTest : public ::testing::TestWithParam<PathsRow> { };

TEST_P(CommandLinePathsTest, LeaveQtsOptionsOut)
{
    EXPECT_EQ(app::commandLinePaths(QStringList { QStringLiteral("tarnQuil_QB318") } + GetParam().arguments),
        GetParam().paths);
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandLinePathsTest,
    ::testing::Values(PathsRow { "None", {}, {} },
        PathsRow { "Two", { QStringLiteral("a.QB318"), QStringLiteral("b.QB318") },
            { QStringLiteral("a.QB318"), QStringLiteral("b.QB318") } },
        PathsRow { "OptionsWithTheirValues",
            { QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("a.QB318"),
                QStringLiteral("--style"), QStringLiteral("fusion"), QStringLiteral("-display"),
                QStringLiteral(":1"), QStringLiteral("b.QB318") },
            { QStringLiteral("a.QB318"), QStringLiteral("b.QB318") } },
        PathsRow { "OptionsWithoutValues",
            { QStringLiteral("-reverse"), QStringLiteral("a.QB318"), QStringLiteral("-style=fusion"),
                QStringLiteral("b.QB318"), QStringLiteral("--unknown") },
            { QStringLiteral("a.QB318"), QStringLiteral("b.QB318") } },
        PathsRow { "OptionWithoutItsValueAtTheEnd",
            { QStringLiteral("a.QB318"), QStringLiteral("-platform") }, { QStringLiteral("a.QB318") } },
        PathsRow { "PathsWithSpacesAndDots",
            { QStringLiteral("my show.QB318"), QStringLiteral("./-odd.QB318") },
            { QStringLiteral("my show.QB318"), QStringLiteral("./-odd.QB318") } }),
    [](const ::testing::TestParamInfo<PathsRow>& info) { return std::string(info.param.name); });

// The second instance's half of the protocol, played by hand.
struct WireRow {
    const char* name;
    std::string sent; // "@" stands for the scenes folder
    bool closeAfterSending;
    bool replyExpected;
    std::string expected; // below the scenes folder; empty: nothing loaded
};

class SceneWireTest : public SceneExchangeTest, public ::testing::WithParamInterface<WireRow> { };

TEST_P(SceneWireTest, ReplyAndPath)
{
    const WireRow& row = GetParam();
    scene("x y.QB318");
    listen();
    std::string sent = row.sent;
    if (const auto at = sent.find('@'); at != std::string::npos)
        sent.replace(at, 1, dir_.file("scenes"));

    QLocalSocket client;
    client.connectToServer(app::sceneServerName(kProgram));
    ASSERT_TRUE(client.waitForConnected(kDeadlineMs));
    if (!sent.empty()) {
        client.write(QByteArray::fromStdString(sent));
        ASSERT_TRUE(client.waitForBytesWritten(kDeadlineMs));
    }
    if (row.closeAfterSending)
        client.disconnectFromServer();
    QByteArray reply;
    ASSERT_TRUE(pumpUntil([&] {
        reply += client.readAll();
        return client.state() == QLocalSocket::UnconnectedState;
    }));
    EXPECT_EQ(reply.toStdString(), row.replyExpected ? "tarnQuil_QB318" : "");
    ASSERT_TRUE(pumpUntil([&] { return activations_ == 1; }));
    // A reply goes out before the path is passed on; without one, the end of data is awaited.
    if (row.expected.empty()) {
        EXPECT_TRUE(loaded_.empty());
    } else {
        ASSERT_TRUE(pumpUntil([&] { return !loaded_.empty(); }));
        EXPECT_EQ(loaded_, std::vector<std::string> { dir_.file("scenes/" + row.expected) });
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, SceneWireTest,
    ::testing::Values(WireRow { "LineOfAnExistingFile", "@/x y.QB318\n", false, true, "x y.QB318" },
        WireRow { "SurroundingBlanksTrimmed", "  @/x y.QB318 \r\n", false, true, "x y.QB318" },
        WireRow { "LineOfAMissingFile", "@/x.QB318\n", false, true, "" },
        WireRow { "EndOfDataEndsThePath", "@/x y.QB318", true, false, "x y.QB318" },
        // No path is longer than 4096 bytes: a longer line is not read whole, blanks or not.
        WireRow { "LineLongerThanAnyPathDropped", std::string(8192, ' ') + "@/x y.QB318\n", false, true, "" },
        WireRow { "DataLongerThanAnyPathDropped", std::string(8192, ' ') + "@/x y.QB318", true, false, "" },
        WireRow { "NothingSentOnlyActivates", "", true, false, "" }),
    [](const ::testing::TestParamInfo<WireRow>& info) { return std::string(info.param.name); });

TEST_F(SceneExchangeTest, SilentPeerDoesNotHoldUpTheNext)
{
    const std::string path = scene("next.QB318");
    listen();
    QLocalSocket silent;
    silent.connectToServer(app::sceneServerName(kProgram));
    ASSERT_TRUE(silent.waitForConnected(kDeadlineMs));
    ASSERT_TRUE(pumpUntil([&] { return activations_ == 1; }));

    QLocalSocket next;
    next.connectToServer(app::sceneServerName(kProgram));
    ASSERT_TRUE(next.waitForConnected(kDeadlineMs));
    next.write(QByteArray::fromStdString(path + "\n"));
    ASSERT_TRUE(pumpUntil([&] { return !loaded_.empty(); }));
    EXPECT_EQ(loaded_, std::vector<std::string> { path });
    EXPECT_EQ(silent.bytesAvailable(), 0) << "the silent peer is still waited for";

    // Its wait ends with the reply and the connection closed.
    QByteArray reply;
    ASSERT_TRUE(pumpUntil([&] {
        reply += silent.readAll();
        return silent.state() == QLocalSocket::UnconnectedState;
    }));
    EXPECT_EQ(reply.toStdString(), "tarnQuil_QB318");
    EXPECT_EQ(loaded_.size(), 1u);
}

// The running instance answers a path it refuses with a modal "Invalid file." box; meanwhile
// the second instance reads its reply and ends, and the connection is released.
TEST_F(SceneExchangeTest, ADialogOverTheHandedOverPathOutlivesTheConnection)
{
    const std::string path = scene("notes.txt");
    listen();
    QLocalSocket client;
    bool peerGone = false;
    bool released = false;
    int dialogs = 0;
    bool openedInsideTheSocket = false;
    QObject::connect(
        receiver_.get(), &app::SceneNameReceiver::loadScene, receiver_.get(), [&](const QString&) {
            ++dialogs;
            openedInsideTheSocket = insideNetworkCode();
            QEventLoop dialog; // what a modal box runs
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
                peerGone = peerGone || client.state() == QLocalSocket::UnconnectedState;
                released = receiver_->findChildren<QLocalSocket*>().isEmpty();
                if (peerGone && released)
                    dialog.quit();
            });
            poll.start(1);
            QTimer::singleShot(kDeadlineMs, &dialog, &QEventLoop::quit);
            dialog.exec();
        });

    client.connectToServer(app::sceneServerName(kProgram));
    ASSERT_TRUE(client.waitForConnected(kDeadlineMs));
    client.write(QByteArray::fromStdString(path + "\n"));
    ASSERT_TRUE(pumpUntil([&] { return dialogs == 1; })); // and the box closed
    EXPECT_EQ(loaded_, std::vector<std::string> { path });
    // Returning from the box into the handler of a socket deleted meanwhile is the crash.
    EXPECT_FALSE(openedInsideTheSocket);
    EXPECT_TRUE(peerGone);
    EXPECT_TRUE(released) << "the connection is released while the box is open";

    // The receiver goes on serving.
    const std::string next = scene("next.QB318");
    EXPECT_TRUE(exitedWithZero(runSender({ next })));
    ASSERT_TRUE(pumpUntil([&] { return loaded_.size() == 2; }));
    EXPECT_EQ(loaded_.back(), next);
}

TEST_F(SceneExchangeTest, StaleSocketFileDoesNotStopListening)
{
    ASSERT_TRUE(leaveStaleSocket(app::sceneServerName(kProgram).toStdString()));
    listen();
    ASSERT_TRUE(receiver_->isListening());
    const std::string path = scene("after crash.QB318");
    EXPECT_TRUE(exitedWithZero(runSender({ path })));
    EXPECT_EQ(loaded_, std::vector<std::string> { path });
}

TEST_F(SceneExchangeTest, SocketIsForItsOwnerOnly)
{
    listen();
    ASSERT_TRUE(receiver_->isListening());
    struct stat st { };
    ASSERT_EQ(::stat(app::sceneServerName(kProgram).toStdString().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;
}

// A start made while the running instance holds its lock but does not listen yet (its window
// is still being built): the scene reaches it once it listens.
TEST_F(SceneExchangeTest, ASecondStartWaitsForTheFirstToListen)
{
    const std::string path = scene("opened while starting.QB318");
    ChildProcess sender;
    ASSERT_NO_FATAL_FAILURE(startSender(sender, { path }, { "QB318_TRACE=1" }));
    std::string line;
    ASSERT_TRUE(sender.waitForLine("tarnQuil_QB318: nothing listens on", line, kDeadlineMs))
        << "the second start found no listener and goes on trying";

    listen();
    ASSERT_TRUE(receiver_->isListening());
    int status = -1;
    ASSERT_TRUE(pumpUntil([&] {
        status = sender.waitExit(0);
        return status != -1 && !loaded_.empty();
    }));
    EXPECT_TRUE(exitedWithZero(status)) << status;
    EXPECT_EQ(loaded_, std::vector<std::string> { path });
}

// Two installs of the program running side by side each keep their own socket: a second start
// of either hands its scene to its own program's window.
TEST_F(SceneExchangeTest, TwoInstallsEachTakeTheirOwnScenes)
{
    listen();
    std::vector<std::string> otherLoaded;
    app::SceneNameReceiver other(nullptr, kOtherInstall);
    QObject::connect(&other, &app::SceneNameReceiver::loadScene, &other,
        [&](const QString& path) { otherLoaded.push_back(app::encodeFileName(path).toStdString()); });
    ASSERT_TRUE(receiver_->isListening());
    ASSERT_TRUE(other.isListening());

    const std::string mine = scene("mine.QB318");
    const std::string theirs = scene("theirs.QB318");
    EXPECT_TRUE(exitedWithZero(runSender({ mine })));
    EXPECT_TRUE(exitedWithZero(runSender({ theirs }, kOtherInstall)));
    ASSERT_TRUE(pumpUntil([&] { return !loaded_.empty() && !otherLoaded.empty(); }));
    EXPECT_EQ(loaded_, std::vector<std::string> { mine });
    EXPECT_EQ(otherLoaded, std::vector<std::string> { theirs });
}

// A start that listens where a running instance answers (one that could not tell it was not the
// first) leaves that instance its socket, and second starts still reach it.
TEST_F(SceneExchangeTest, ASocketThatAnswersIsNotTaken)
{
    listen();
    ASSERT_TRUE(receiver_->isListening());
    int otherLoads = 0;
    app::SceneNameReceiver late(nullptr, kProgram);
    QObject::connect(&late, &app::SceneNameReceiver::loadScene, &late, [&](const QString&) { ++otherLoads; });
    EXPECT_FALSE(late.isListening());

    const std::string path = scene("still mine.QB318");
    EXPECT_TRUE(exitedWithZero(runSender({ path })));
    ASSERT_TRUE(pumpUntil([&] { return !loaded_.empty(); }));
    EXPECT_EQ(loaded_, std::vector<std::string> { path });
    EXPECT_EQ(otherLoads, 0);
}

// No instance ever listens: after its wait the second start ends with status 1 and one line
// that names the scene (its control bytes escaped) and says it was not opened.
TEST_F(SceneExchangeTest, ASecondStartNobodyAnswersSaysTheSceneWasNotOpened)
{
    const std::string plain = scene("s.QB318");
    const std::string odd = scene("two\nlines.QB318");
    const std::string oddShown = dir_.file("scenes/two\\x0Alines.QB318");
    // Run at once, each for a program of its own: nothing there, and a socket file nobody
    // listens on (left by an instance that ended).
    const QString stale = QStringLiteral("/opt/stale/tarnQuil_QB318");
    ASSERT_TRUE(leaveStaleSocket(app::sceneServerName(stale).toStdString()));
    struct Start {
        std::vector<std::string> args;
        QString program;
        std::string said;
    };
    const std::string why = "no running tarnQuil_QB318 of this program answered within 10 seconds";
    const Start starts[] = {
        { { plain }, kProgram, "tarnQuil_QB318: the scene " + plain + " was not opened: " + why },
        { { odd }, stale, "tarnQuil_QB318: the scene " + oddShown + " was not opened: " + why },
        { {}, kOtherInstall, "tarnQuil_QB318: the running window was not raised: " + why },
    };
    std::vector<std::unique_ptr<ChildProcess>> senders;
    for (const Start& start : starts) {
        senders.push_back(std::make_unique<ChildProcess>());
        ASSERT_NO_FATAL_FAILURE(startSender(*senders.back(), start.args, {}, start.program));
    }
    for (std::size_t i = 0; i < senders.size(); ++i) {
        SCOPED_TRACE(starts[i].said);
        std::string line;
        ASSERT_TRUE(senders[i]->readLine(line, kDeadlineMs));
        EXPECT_EQ(line, starts[i].said);
        const int status = senders[i]->waitExit(kDeadlineMs);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
    }
}

} // namespace
} // namespace qb::test
