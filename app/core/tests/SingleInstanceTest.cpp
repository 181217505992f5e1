// The single instance: the lock that tells a second start from the first, and the scene-name
// exchange between a second instance in a process of its own and the running instance here.

#include "app/core/SingleInstance.h"

#include "app/core/RegularFile.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/QtWait.h"
#include "testsupport/Sanitized.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocalSocket>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/resource.h>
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
        // Each scene taken is opened at once, as a window with nothing open opens it, unless the
        // test holds them.
        QObject::connect(receiver_.get(), &app::SceneNameReceiver::sceneHandedOver, receiver_.get(),
            [this](app::SceneHandOver* handOver) {
                handedOver_.emplace_back(handOver);
                if (!hold_)
                    open(*handOver);
            });
        QObject::connect(receiver_.get(), &app::SceneNameReceiver::activateRequested, receiver_.get(),
            [this] { ++activations_; });
    }

    // Answers a scene taken, as the window does: opened only when the second start was told.
    void open(app::SceneHandOver& handOver)
    {
        opened_.push_back(handOver.open());
        // As the system names the file, so that a name that is no UTF-8 is compared whole.
        if (opened_.back())
            loaded_.push_back(app::encodeFileName(handOver.path()).toStdString());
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

    // Runs a second instance to its end while this side serves it; its wait status, and in *said
    // what it printed (its line, when it failed).
    int runSender(
        const std::vector<std::string>& args, const QString& program = kProgram, std::string* said = nullptr)
    {
        ChildProcess sender;
        startSender(sender, args, {}, program);
        return finishSender(sender, said);
    }

    // Serves a second instance started already until it ends; its wait status, and in *said
    // what it printed.
    int finishSender(ChildProcess& sender, std::string* said = nullptr)
    {
        // Ended, but not reaped yet: its output stays readable.
        pumpUntil([&] {
            siginfo_t info {};
            return ::waitid(P_PID, id_t(sender.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0
                && info.si_pid == sender.pid();
        });
        if (said) {
            said->clear();
            for (std::string line; sender.readLine(line, kDeadlineMs);)
                *said += line;
        }
        return sender.waitExit(kDeadlineMs);
    }

    // A connection made by hand, as a second instance makes it.
    std::unique_ptr<QLocalSocket> connectByHand()
    {
        auto client = std::make_unique<QLocalSocket>();
        client->connectToServer(app::sceneServerName(kProgram));
        EXPECT_TRUE(client->waitForConnected(kDeadlineMs));
        return client;
    }

    // The running instance's answer to what was sent, up to its NUL or the connection's end.
    static std::string replyTo(QLocalSocket& client)
    {
        QByteArray reply;
        pumpUntil([&] {
            reply += client.readAll();
            return reply.contains('\0') || client.state() == QLocalSocket::UnconnectedState;
        });
        return reply.toStdString();
    }

    // No connection is being served any more.
    bool released() const { return receiver_->findChildren<QLocalSocket*>().isEmpty(); }

    std::unique_ptr<app::SceneNameReceiver> receiver_;
    bool hold_ = false; // scenes taken are left waiting
    std::vector<QPointer<app::SceneHandOver>> handedOver_;
    std::vector<bool> opened_; // what each open() said
    std::vector<std::string> loaded_;
    int activations_ = 0;
};

struct HandOverRow {
    const char* name;
    std::vector<std::string> files; // made in the scenes folder
    std::vector<std::string> args; // "@" stands for the scenes folder
    const char* runIn; // the sender runs in this folder below the scenes folder; nullptr: elsewhere
    std::string expected; // below the scenes folder; empty: nothing loaded
    const char* refusal = nullptr; // the end of the sender's line when it is told no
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

    std::string said;
    const int status = runSender(args, kProgram, &said);
    ASSERT_TRUE(pumpUntil([&] { return activations_ == 1; }));
    if (row.refusal) {
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_TRUE(said.ends_with(row.refusal)) << said;
        // Refused before the sender was told: nothing of it can come later.
        EXPECT_TRUE(loaded_.empty());
        return;
    }
    EXPECT_TRUE(exitedWithZero(status)) << said;
    if (row.expected.empty()) {
        EXPECT_TRUE(loaded_.empty());
        return;
    }
    // The sender ends once it has confirmed; the path is passed on once that was read.
    ASSERT_TRUE(pumpUntil([&] { return !loaded_.empty(); }));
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
        // After "--" a name is a name, whatever it starts with; Qt is not given it either.
        HandOverRow { "NamesStartingWithADashAfterTheEndOfOptions", { "-x.QB318", "-platform" },
            { "-style", "fusion", "--", "-platform", "-x.QB318" }, "", "-x.QB318" },
        // Names in Latin-1, as an older system or an unpacked archive gives them: the bytes go
        // over as they are, and name the same file on the other side.
        HandOverRow {
            "NameThatIsNoUtf8", { "Sc\xe8ne.QB318" }, { "@/Sc\xe8ne.QB318" }, nullptr, "Sc\xe8ne.QB318" },
        HandOverRow { "RelativeInAFolderThatIsNoUtf8", { "D\xe9mo/Sc\xe8ne.QB318" }, { "Sc\xe8ne.QB318" },
            "D\xe9mo", "D\xe9mo/Sc\xe8ne.QB318" },
        // Every byte of a name is the name's: a line break, blanks at either end.
        HandOverRow { "LineBreakInTheName", { "two\nlines.QB318", "two" }, { "@/two\nlines.QB318" }, nullptr,
            "two\nlines.QB318" },
        HandOverRow { "TrailingBlanks", { "live.QB318", "live.QB318  " }, { "@/live.QB318  " }, nullptr,
            "live.QB318  " },
        HandOverRow { "TrailingLineBreak", { "end.QB318", "end.QB318\n" }, { "@/end.QB318\n" }, nullptr,
            "end.QB318\n" },
        HandOverRow {
            "LeadingBlankRelative", { "live.QB318", " live.QB318" }, { " live.QB318" }, "", " live.QB318" },
        HandOverRow { "TrailingBlankOfAFileThatIsNot", { "live.QB318" }, { "@/live.QB318 " }, nullptr, "",
            "the running tarnQuil_QB318 finds no file of that name" },
        HandOverRow { "MissingFileNotPassedOn", {}, { "@/gone.QB318" }, nullptr, "",
            "the running tarnQuil_QB318 finds no file of that name" },
        HandOverRow { "FolderNotPassedOn", {}, { "@" }, nullptr, "",
            "the running tarnQuil_QB318 finds no file of that name" },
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
            { QStringLiteral("my show.QB318"), QStringLiteral("./-odd.QB318") } },
        // After "--" every argument is a path, one that looks like an option or a second "--" too.
        PathsRow { "EverythingAfterTheEndOfOptions",
            { QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("a.QB318"),
                QStringLiteral("--"), QStringLiteral("-x.QB318"), QStringLiteral("-platform"),
                QStringLiteral("--"), QStringLiteral("b.QB318") },
            { QStringLiteral("a.QB318"), QStringLiteral("-x.QB318"), QStringLiteral("-platform"),
                QStringLiteral("--"), QStringLiteral("b.QB318") } }),
    [](const ::testing::TestParamInfo<PathsRow>& info) { return std::string(info.param.name); });

// The first argument that looks like an option and is none of Qt's: the program refuses it
// rather than passing over what may be a file's name.
struct OptionRow {
    const char* name;
    QStringList arguments; // after the program name
    QString unknown; // empty: none
};

class UnknownOptionTest : public ::testing::TestWithParam<OptionRow> { };

TEST_P(UnknownOptionTest, IsTheFirstThatQtDoesNotTake)
{
    EXPECT_EQ(app::unknownOption(QStringList { QStringLiteral("tarnQuil_QB318") } + GetParam().arguments),
        GetParam().unknown);
}

INSTANTIATE_TEST_SUITE_P(Lines, UnknownOptionTest,
    ::testing::Values(OptionRow { "None", { QStringLiteral("a.QB318") }, {} },
        // Qt's own, as Qt's widgets and its X11 platform take them: with their values (which may
        // start with '-'), with one or two dashes, with '=' where Qt takes that form.
        OptionRow { "QtsOwn",
            { QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--style"),
                QStringLiteral("fusion"), QStringLiteral("-style=fusion"), QStringLiteral("-qwindowgeometry"),
                QStringLiteral("640x480"), QStringLiteral("-qwindowtitle"), QStringLiteral("-x.QB318"),
                QStringLiteral("-reverse"), QStringLiteral("--nograb"), QStringLiteral("-display"),
                QStringLiteral(":1"), QStringLiteral("a.QB318") },
            {} },
        OptionRow { "ANameStartingWithADash", { QStringLiteral("-x.QB318") }, QStringLiteral("-x.QB318") },
        OptionRow { "TheFirstOfTwo",
            { QStringLiteral("a.QB318"), QStringLiteral("--bogus"), QStringLiteral("-y") },
            QStringLiteral("--bogus") },
        // Forms Qt does not take: a value after '=' where Qt wants it apart, a lone dash.
        OptionRow {
            "PlatformWithEquals", { QStringLiteral("-platform=xcb") }, QStringLiteral("-platform=xcb") },
        OptionRow { "ALoneDash", { QStringLiteral("-") }, QStringLiteral("-") },
        OptionRow { "AfterTheEndOfOptions", { QStringLiteral("--"), QStringLiteral("-x.QB318") }, {} }),
    [](const ::testing::TestParamInfo<OptionRow>& info) { return std::string(info.param.name); });

// The second instance's half of the protocol, played by hand.
struct WireRow {
    const char* name;
    std::string sent; // "@" stands for the scenes folder
    bool closeAfterSending;
    std::string reply; // the running instance's answer, NUL and all; empty: none
    std::string expected; // below the scenes folder; empty: nothing loaded
};

void PrintTo(const WireRow& row, std::ostream* os)
{
    *os << row.name;
}

class SceneWireTest : public SceneExchangeTest, public ::testing::WithParamInterface<WireRow> { };

TEST_P(SceneWireTest, AnswerAndPath)
{
    const WireRow& row = GetParam();
    scene("x y.QB318");
    scene("x");
    listen();
    std::string sent = row.sent;
    if (const auto at = sent.find('@'); at != std::string::npos)
        sent.replace(at, 1, dir_.file("scenes"));

    const std::unique_ptr<QLocalSocket> client = connectByHand();
    if (!sent.empty()) {
        client->write(QByteArray::fromStdString(sent));
        ASSERT_TRUE(client->waitForBytesWritten(kDeadlineMs));
    }
    if (row.closeAfterSending)
        client->disconnectFromServer();
    EXPECT_EQ(replyTo(*client), row.reply);
    client->disconnectFromServer();
    ASSERT_TRUE(pumpUntil([&] { return activations_ == 1 && released(); }));
    // The path is passed on from a queued call: one turn of the loop later.
    QCoreApplication::processEvents();
    if (row.expected.empty())
        EXPECT_TRUE(loaded_.empty());
    else
        EXPECT_EQ(loaded_, std::vector<std::string> { dir_.file("scenes/" + row.expected) });
}

const std::string kOpens("tarnQuil_QB318 opens\0", 21);
const std::string kNoFile("tarnQuil_QB318 no-file\0", 23);
const std::string kCut("tarnQuil_QB318 cut\0", 19);

INSTANTIATE_TEST_SUITE_P(Names, SceneWireTest,
    ::testing::Values(
        WireRow { "NameOfAnExistingFile", std::string("@/x y.QB318\0", 12), false, kOpens, "x y.QB318" },
        // Blanks and a line end are part of the name, which then names no file.
        WireRow { "BlanksAreTheName", std::string("  @/x y.QB318 \r\n\0", 17), false, kNoFile, "" },
        WireRow { "LineOfAnExistingFile", std::string("@/x y.QB318\n\0", 13), false, kNoFile, "" },
        WireRow { "MissingFile", std::string("@/x.QB318\0", 10), false, kNoFile, "" },
        WireRow { "EmptyName", std::string("\0", 1), false, kNoFile, "" },
        // Without its NUL a name may be cut short: it is no name, and none can be told so.
        WireRow { "EndOfDataWithoutTheNul", "@/x y.QB318", true, "", "" },
        WireRow { "CutShortByTheEndOfData", "@/x", true, "", "" },
        // No path is longer than 4096 bytes: a longer name is not read whole.
        WireRow { "NameLongerThanAnyPath", std::string(8192, '/') + std::string("@/x y.QB318\0", 12), false,
            kCut, "" },
        WireRow { "NothingSentOnlyActivates", "", true, "", "" }),
    [](const ::testing::TestParamInfo<WireRow>& info) { return std::string(info.param.name); });

TEST_F(SceneExchangeTest, SilentPeerDoesNotHoldUpTheNext)
{
    const std::string path = scene("next.QB318");
    listen();
    const std::unique_ptr<QLocalSocket> silent = connectByHand();
    ASSERT_TRUE(pumpUntil([&] { return activations_ == 1; }));

    const std::unique_ptr<QLocalSocket> next = connectByHand();
    next->write(QByteArray::fromStdString(path + std::string(1, '\0')));
    EXPECT_EQ(replyTo(*next), kOpens);
    ASSERT_TRUE(pumpUntil([&] { return !loaded_.empty(); }));
    EXPECT_EQ(loaded_, std::vector<std::string> { path });
    EXPECT_EQ(silent->bytesAvailable(), 0) << "the silent peer is still waited for";

    // Its wait ends with the answer that no name came, and the connection closed.
    EXPECT_EQ(replyTo(*silent), kCut);
    ASSERT_TRUE(pumpUntil([&] { return silent->state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(loaded_.size(), 1u);
}

// A scene taken while a box or dialog is open is answered once that has closed: the slot runs
// the box's loop, outside the socket's handlers, and meanwhile the second start is told that its
// scene waits, for longer than its own wait for an answer, and goes on waiting; it ends with 0
// once the scene opens.
TEST_F(SceneExchangeTest, ASceneHeldBehindADialogIsWaitedForUntilItOpens)
{
    const std::string path = scene("held.QB318");
    listen();
    hold_ = true;
    ChildProcess sender;
    int told = 0;
    int dialogs = 0;
    bool openedInsideTheSocket = false;
    QObject::connect(receiver_.get(), &app::SceneNameReceiver::sceneHandedOver, receiver_.get(),
        [&](app::SceneHandOver* handOver) {
            if (dialogs++ > 0) {
                open(*handOver);
                return;
            }
            openedInsideTheSocket = insideNetworkCode();
            QEventLoop dialog; // what a modal box runs
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
                // Six times, a second or more apart: longer than the second start's 5 seconds.
                for (std::string line; told < 6 && sender.readLine(line, 1);)
                    told += line.starts_with("tarnQuil_QB318: the running tarnQuil_QB318 holds the scene");
                if (told == 6)
                    dialog.quit();
            });
            poll.start(10);
            QTimer::singleShot(kDeadlineMs, &dialog, &QEventLoop::quit);
            dialog.exec();
            open(*handOver);
        });
    ASSERT_NO_FATAL_FAILURE(startSender(sender, { path }, { "QB318_TRACE=1" }));
    ASSERT_TRUE(pumpUntil([&] { return !opened_.empty(); }));
    EXPECT_EQ(told, 6);
    EXPECT_EQ(loaded_, std::vector<std::string> { path });
    // Returning from the box into the handler of a socket deleted meanwhile is the crash.
    EXPECT_FALSE(openedInsideTheSocket);
    EXPECT_TRUE(exitedWithZero(sender.waitExit(kDeadlineMs)));

    // The receiver goes on serving.
    const std::string next = scene("next.QB318");
    EXPECT_TRUE(exitedWithZero(runSender({ next })));
    ASSERT_TRUE(pumpUntil([&] { return loaded_.size() == 2; }));
    EXPECT_EQ(loaded_.back(), next);
}

// What the running instance says of a scene decides the second start's status and line: 0 only
// when it opens. A scene is refused at once (by the taker), or taken and refused by whoever
// opens it (a window that reads the file refuses it with its box's line, names it as the second
// start names names, and every byte of the line reaches the terminal as one line).
struct VerdictRow {
    const char* name;
    app::SceneVerdict verdict;
    const char* said; // "@" stands for the scene; nullptr: status 0
    bool later = false; // taken, then refused
    const char* line = ""; // kRefused: its line, "@" the scene
};

void PrintTo(const VerdictRow& row, std::ostream* os)
{
    *os << row.name;
}

class SceneVerdictTest : public SceneExchangeTest, public ::testing::WithParamInterface<VerdictRow> { };

TEST_P(SceneVerdictTest, StatusAndLineSayIt)
{
    const VerdictRow& row = GetParam();
    const std::string path = scene("asked.QB318");
    const auto withPath = [&](std::string text) {
        if (const auto at = text.find('@'); at != std::string::npos)
            text.replace(at, 1, path);
        return text;
    };
    listen();
    std::vector<std::string> asked;
    receiver_->setTaker([&](const QString& name) {
        asked.push_back(app::encodeFileName(name).toStdString());
        return row.later ? app::SceneVerdict::kOpens : row.verdict;
    });
    if (row.later) {
        hold_ = true;
        QObject::connect(receiver_.get(), &app::SceneNameReceiver::sceneHandedOver, receiver_.get(),
            [&](app::SceneHandOver* handOver) {
                handOver->refuse(row.verdict, QString::fromStdString(withPath(row.line)));
            });
    }

    std::string said;
    const int status = runSender({ path }, kProgram, &said);
    EXPECT_EQ(asked, std::vector<std::string> { path });
    if (!row.said) {
        EXPECT_TRUE(exitedWithZero(status)) << said;
        ASSERT_TRUE(pumpUntil([&] { return !loaded_.empty(); }));
        EXPECT_EQ(loaded_, std::vector<std::string> { path });
        return;
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(said, withPath(row.said));
    EXPECT_TRUE(loaded_.empty());
}

INSTANTIATE_TEST_SUITE_P(Verdicts, SceneVerdictTest,
    ::testing::Values(VerdictRow { "Opens", app::SceneVerdict::kOpens, nullptr },
        VerdictRow { "NoDevice", app::SceneVerdict::kNoDevice,
            "tarnQuil_QB318: the scene @ was not opened: the running tarnQuil_QB318 does not have the device "
            "now (another application uses it)" },
        VerdictRow { "Ending", app::SceneVerdict::kEnding,
            "tarnQuil_QB318: the scene @ was not opened: the running tarnQuil_QB318 is closing" },
        VerdictRow { "NoFile", app::SceneVerdict::kNoFile,
            "tarnQuil_QB318: the scene @ was not opened: the running tarnQuil_QB318 finds no file of that "
            "name" },
        VerdictRow { "EndingWhileItWaits", app::SceneVerdict::kEnding,
            "tarnQuil_QB318: the scene @ was not opened: the running tarnQuil_QB318 is closing", true },
        VerdictRow { "DeviceTakenWhileItWaits", app::SceneVerdict::kNoDevice,
            "tarnQuil_QB318: the scene @ was not opened: the running tarnQuil_QB318 does not have the device "
            "now (another application uses it)",
            true },
        VerdictRow { "RefusedWithTheBoxsLine", app::SceneVerdict::kRefused,
            "tarnQuil_QB318: @ is not a scene file (*.QB318).", true, "@ is not a scene file (*.QB318)." },
        VerdictRow { "ControlBytesOfTheLineEscaped", app::SceneVerdict::kRefused,
            "tarnQuil_QB318: @ could not be read: two\\x0Alines\\x1B[2J.", true,
            "@ could not be read: two\nlines\x1b[2J." }),
    [](const ::testing::TestParamInfo<VerdictRow>& info) { return std::string(info.param.name); });

// The running instance serves nothing while the second start waits (stopped, or too busy): the
// second start ends with status 1 and its line, and the scene it named is never opened, also
// once the running instance goes on; the next start's scene is.
TEST_F(SceneExchangeTest, AnUnansweredSceneIsNeverOpenedLater)
{
    const std::string late = scene("late.QB318");
    const std::string next = scene("next.QB318");
    listen();
    ChildProcess sender;
    ASSERT_NO_FATAL_FAILURE(startSender(sender, { late }));
    // No event of this process is handled meanwhile: its connection and name wait in the socket.
    std::string line;
    ASSERT_TRUE(sender.readLine(line, kDeadlineMs));
    EXPECT_EQ(line,
        "tarnQuil_QB318: the scene " + late
            + " was not opened: the running tarnQuil_QB318 did not answer within 5 seconds");
    const int status = sender.waitExit(kDeadlineMs);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);

    // Served after the first, the second's scene opening shows that the first was done with.
    EXPECT_TRUE(exitedWithZero(runSender({ next })));
    ASSERT_TRUE(pumpUntil([&] { return !loaded_.empty() && released(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(loaded_, std::vector<std::string> { next });
    EXPECT_EQ(activations_, 2);
}

// A second start that stops waiting shuts its reading first: an answer written from then on
// fails, and the scene is not opened. Shut before its scene is taken, "opens" is not written;
// shut while its scene waits, the next word that it waits is not, and the scene is given up.
TEST_F(SceneExchangeTest, ASecondStartThatGaveUpIsNeverOpened)
{
    const std::string path = scene("slow.QB318");
    listen();
    const auto connectRaw = [&] {
        // A plain socket, which this process's loop does not close when the other end does.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_GE(fd, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        app::sceneServerName(kProgram).toStdString().copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        const std::string name = path + std::string(1, '\0');
        EXPECT_EQ(::send(fd, name.data(), name.size(), MSG_NOSIGNAL), ssize_t(name.size()));
        return fd;
    };
    const int early = connectRaw();
    ASSERT_EQ(::shutdown(early, SHUT_RD), 0);
    ASSERT_TRUE(pumpUntil([&] { return !opened_.empty() && released(); }));
    EXPECT_EQ(opened_, std::vector<bool> { false });
    char byte = 0;
    EXPECT_EQ(::recv(early, &byte, 1, MSG_DONTWAIT), 0) << "an answer came through";
    ::close(early);

    hold_ = true;
    const int waiting = connectRaw();
    ASSERT_TRUE(pumpUntil([&] { return handedOver_.size() == 2; }));
    ASSERT_TRUE(handedOver_.back() && handedOver_.back()->isWaiting());
    ASSERT_EQ(::shutdown(waiting, SHUT_RD), 0);
    ASSERT_TRUE(pumpUntil([&] { return !handedOver_.back() || !handedOver_.back()->isWaiting(); }))
        << "still waited for";
    ::close(waiting);
    QCoreApplication::processEvents();
    EXPECT_TRUE(loaded_.empty());
}

// Closing, the running instance tells every second start whose scene waits that it is closing.
TEST_F(SceneExchangeTest, AClosingReceiverTellsTheScenesWaiting)
{
    const std::string path = scene("waits.QB318");
    listen();
    hold_ = true;
    ChildProcess sender;
    ASSERT_NO_FATAL_FAILURE(startSender(sender, { path }));
    ASSERT_TRUE(pumpUntil([&] { return handedOver_.size() == 1; }));
    receiver_.reset();
    std::string line;
    ASSERT_TRUE(sender.readLine(line, kDeadlineMs));
    EXPECT_EQ(
        line, "tarnQuil_QB318: the scene " + path + " was not opened: the running tarnQuil_QB318 is closing");
    const int status = sender.waitExit(kDeadlineMs);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// What this process writes on its standard error, meanwhile on a pipe read here.
class StderrCapture {
public:
    StderrCapture()
    {
        EXPECT_EQ(::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK), 0);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(pipe_[1], STDERR_FILENO);
    }
    ~StderrCapture()
    {
        ::dup2(saved_, STDERR_FILENO);
        for (int fd : { saved_, pipe_[0], pipe_[1] })
            ::close(fd);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // All of it so far.
    const std::string& text()
    {
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipe_[0], buffer, sizeof buffer)) > 0;)
            text_.append(buffer, std::size_t(n));
        return text_;
    }

private:
    int pipe_[2] = { -1, -1 };
    int saved_ = -1;
    std::string text_;
};

// With no descriptor left for a connection (the open-files limit reached), the running
// instance says so once, goes on listening on the very socket it made, and takes the connection
// once a descriptor is free: the second start waiting meanwhile is answered as its scene
// demands, and so is every later one.
TEST_F(SceneExchangeTest, ANoDescriptorLeftForAConnectionStopsNothing)
{
    if (kSanitized)
        GTEST_SKIP() << kNoFreeDescriptorSkip;
    const std::string first = scene("first.QB318");
    const std::string next = scene("next.QB318");
    listen();
    ASSERT_TRUE(receiver_->isListening());
    const std::string socketFile = app::sceneServerName(kProgram).toStdString();
    struct stat before { };
    ASSERT_EQ(::stat(socketFile.c_str(), &before), 0);
    ChildProcess sender;
    ASSERT_NO_FATAL_FAILURE(startSender(sender, { first }));

    std::optional<StderrCapture> stderrText(std::in_place);
    rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // The lowest descriptor free: below it every one is taken, so no new one can be had.
    const int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    rlimit full = limit;
    full.rlim_cur = rlim_t(lowest);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &full), 0);
    const bool said = pumpUntil([&] { return stderrText->text().find('\n') != std::string::npos; });
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    const std::string warning = stderrText->text();
    stderrText.reset();
    ASSERT_TRUE(said) << "no connection was refused a descriptor";
    EXPECT_EQ(warning,
        "tarnQuil_QB318: a second start waits: no descriptor is free for its connection (Too many open "
        "files)\n");

    // Served once a descriptor is free, unless its wait ended first: either way both sides agree.
    std::string line;
    const int status = finishSender(sender, &line);
    QCoreApplication::processEvents();
    if (exitedWithZero(status)) {
        ASSERT_TRUE(pumpUntil([&] { return !loaded_.empty(); }));
        EXPECT_EQ(loaded_, std::vector<std::string> { first });
    } else {
        EXPECT_EQ(line,
            "tarnQuil_QB318: the scene " + first
                + " was not opened: the running tarnQuil_QB318 did not answer within 5 seconds");
        loaded_.push_back(first); // for the comparison below
    }

    EXPECT_TRUE(exitedWithZero(runSender({ next })));
    ASSERT_TRUE(pumpUntil([&] { return loaded_.size() == 2; }));
    EXPECT_EQ(loaded_, (std::vector<std::string> { first, next }));
    struct stat after { };
    ASSERT_EQ(::stat(socketFile.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the socket was made anew";
    EXPECT_EQ(after.st_mode & 077, 0u) << std::oct << after.st_mode;
}

TEST_F(SceneExchangeTest, StaleSocketFileDoesNotStopListening)
{
    ASSERT_TRUE(leaveStaleSocket(app::sceneServerName(kProgram).toStdString()));
    listen();
    ASSERT_TRUE(receiver_->isListening());
    const std::string path = scene("after crash.QB318");
    EXPECT_TRUE(exitedWithZero(runSender({ path })));
    ASSERT_TRUE(pumpUntil([&] { return !loaded_.empty(); }));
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
        if (status == -1)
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
    QObject::connect(
        &other, &app::SceneNameReceiver::sceneHandedOver, &other, [&](app::SceneHandOver* handOver) {
            if (handOver->open())
                otherLoaded.push_back(app::encodeFileName(handOver->path()).toStdString());
        });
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
    QObject::connect(
        &late, &app::SceneNameReceiver::sceneHandedOver, &late, [&](app::SceneHandOver*) { ++otherLoads; });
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
    // C1 controls as a byte and encoded, and a byte that is no UTF-8: none reaches the terminal.
    const std::string c1 = scene("c1\x9b"
                                 "2J \xc2\x85 \xe3 \xe2\x82\xac.QB318");
    const std::string c1Shown = dir_.file("scenes/c1\\x9B2J \\xC2\\x85 \\xE3 \xe2\x82\xac.QB318");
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
        { { c1 }, QStringLiteral("/opt/c1/tarnQuil_QB318"),
            "tarnQuil_QB318: the scene " + c1Shown + " was not opened: " + why },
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
