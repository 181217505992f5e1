/*
 * Runs the application, its device simulator and helper commands under another uid when the tests
 * run as root, and under the current uid otherwise. prepare() comes first: it fills env_ and app_,
 * builds the user's folders, registers the server modules and leaves the simulator running.
 * start() then launches the program with that environment, and lowerLimit() acts on the process
 * that start() made. The commands meant for the user get their prefix from asUser(), so the change
 * of uid is decided in one place.
 */
#include "app/testsupport/ProgramAsUser.h"

#include "app/testsupport/SimulatedDevice.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qb::test {

namespace {

constexpr uid_t kNobody = 65534;

// Only root may take on another uid, so for any other caller the requested uid is ignored and the
// caller's own ids come back. As root the group number equals the uid: 65534 gives gid 65534.
OtherUser theUser(uid_t uid = kNobody)
{
    return ::geteuid() == 0 ? OtherUser { uid, gid_t(uid) } : OtherUser { ::geteuid(), ::getegid() };
}

// An unset and an empty variable count as the same failure. Success leaves error alone, so a
// caller can make several calls and test error once; it then names the last variable that was
// missing.
std::string fromEnv(const char* name, std::string& error)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        error = std::string(name) + " is not set";
    return value ? value : "";
}

} // namespace

// dir_ is built from user_, so user_ has to stay declared before dir_ in the class, whatever the
// order written here.
ProgramAsUser::ProgramAsUser(const std::string& prefix)
    : user_(theUser())
    , dir_(prefix, user_)
{
}

ProgramAsUser::ProgramAsUser(const std::string& prefix, uid_t uid)
    : user_(theUser(uid))
    , dir_(prefix, user_)
{
}

bool ProgramAsUser::giveToUser(const std::string& path, std::string& error) const
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> all { path };
    // The whole tree is listed before any owner changes. The forms taking ec report a failed
    // listing through the return value instead of throwing.
    for (auto it = fs::recursive_directory_iterator(path, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        all.push_back(it->path().string());
    // lchown changes a symbolic link itself, so a link that points out of the tree does not give
    // its target away.
    for (const std::string& entry : all)
        if (::lchown(entry.c_str(), user_.uid, user_.gid) != 0) {
            error = "cannot give " + entry + " to uid " + std::to_string(user_.uid) + ": "
                + std::strerror(errno);
            return false;
        }
    return !ec;
}

// As root, { "ls", "-l" } for uid 65534 becomes setpriv --reuid=65534 --regid=65534 --clear-groups
// -- ls -l; otherwise the command comes back unchanged. Clearing the groups drops root's
// supplementary ones, and "--" keeps setpriv from reading the command's own options.
std::vector<std::string> ProgramAsUser::asUser(const std::vector<std::string>& command) const
{
    std::vector<std::string> line;
    if (::geteuid() == 0)
        line = { "/usr/bin/setpriv", "--reuid=" + std::to_string(user_.uid),
            "--regid=" + std::to_string(user_.gid), "--clear-groups", "--" };
    line.insert(line.end(), command.begin(), command.end());
    return line;
}

// Returns the raw wait status, which callers decode with the W macros, or -1 with the reason in
// output if the command cannot start. The command must not be empty, since its first word is the
// program to run.
int ProgramAsUser::runAsUser(const std::vector<std::string>& command, std::string& output)
{
    const std::vector<std::string> line = asUser(command);
    ChildProcess child;
    std::string error;
    if (!child.start(line.front(), { line.begin() + 1, line.end() }, env_, error)) {
        output = error;
        return -1;
    }
    // A command that reads its input sees the end at once instead of waiting for text that never
    // comes.
    child.closeInput();
    for (std::string text; child.readLine(text, kSlowMs);)
        output += text + "\n";
    return child.waitExit(kSlowMs);
}

// Stops at the first stage that fails. Once the folders exist a second call on the same object
// fails too, because mkdir refuses a folder that is already there.
bool ProgramAsUser::prepare(std::string& error, const std::vector<std::string>& simulatorArgs)
{
    namespace fs = std::filesystem;
    if (dir_.path().empty()) {
        error = dir_.error();
        return false;
    }
    // error has to be empty on entry: the one check after these seven reads would take an older
    // message for a missing variable.
    const std::string app = fromEnv("QB318_APP", error);
    const std::string devsim = fromEnv("QB318_DEVSIM", error);
    const std::string regsvr = fromEnv("QB318_REGSVR", error);
    const std::string fx = fromEnv("QB318_FX_DIR", error);
    const std::string image = fromEnv("QB318_DEVSIM_IMAGE", error);
    const std::vector<std::string> modules { fromEnv("QB318_MEMAPI_MODULE", error),
        fromEnv("QB318_USBDRIVER_MODULE", error) };
    if (!error.empty())
        return false;

    // The user's own folders; runtime and kernel objects for the user alone, as a session has them.
    for (const char* sub : { "home", "home/.config", "home/.local", "home/.local/share", "home/.cache", "run",
             "run/kobj", "reg", "docs", "data" }) {
        // The list names each parent before its children, as mkdir makes a single level:
        // "home/.local" must exist before "home/.local/share".
        const std::string path = dir_.file(sub);
        const bool own = std::strcmp(sub, "run") == 0 || std::strcmp(sub, "run/kobj") == 0;
        if (::mkdir(path.c_str(), own ? 0700 : 0755) != 0
            || ::chown(path.c_str(), user_.uid, user_.gid) != 0) {
            error = "cannot make " + path + ": " + std::strerror(errno);
            return false;
        }
    }
    // Filled before the steps below because programForUser, runAsUser and the simulator all
    // receive it, as does start() later.
    env_ = { "HOME=" + home(), "XDG_CONFIG_HOME=" + configFolder(),
        "XDG_DATA_HOME=" + dir_.file("home/.local/share"), "XDG_CACHE_HOME=" + dir_.file("home/.cache"),
        "XDG_STATE_HOME=" + dir_.file("home/.local"), "XDG_RUNTIME_DIR=" + dir_.file("run"),
        "QB318_KOBJ_DIR=" + objectFolder(), "QB318_REGISTRY_DIR=" + registryFolder(),
        "QB318_DEVICE_SOCKET=" + deviceSocket(), "QB318_COMMON_DOCUMENTS=" + dir_.file("docs"),
        "QB318_COMMON_DATA=" + dir_.file("data"), "TMPDIR=" + dir_.file("run") };

    // The program beside its plug-ins (it loads them from its own folder), in a folder nobody
    // else may change, as an install leaves it; what the user cannot reach of the build is copied.
    const std::string bin = dir_.file("bin");
    std::error_code ec;
    fs::create_directories(bin + "/fx", ec);
    app_ = bin + "/" + fs::path(app).filename().string();
    fs::copy_file(app, app_, ec);
    // extension() is the last suffix alone, so "a.so" is copied while "a.so.1", whose extension is
    // ".1", is not.
    for (const auto& plugin : fs::directory_iterator(fx, ec))
        if (!ec && plugin.path().extension() == ".so")
            fs::copy_file(plugin.path(), bin + "/fx/" + plugin.path().filename().string(), ec);
    fs::copy_file(image, dir_.file("demo-image.hex"), ec);
    if (ec) {
        error = "cannot copy the program, its plug-ins and the memory into " + bin + ": " + ec.message();
        return false;
    }
    // Keeps the order of the list below: index 1 is the simulator and index 2 the registration
    // tool, and both are used by number further down.
    std::vector<std::string> reached;
    for (const std::string& program : { app_, devsim, regsvr })
        reached.push_back(programForUser(program, user_, bin, env_, error));
    for (const auto& plugin : fs::directory_iterator(bin + "/fx"))
        programForUser(plugin.path().string(), user_, bin, env_, error);
    std::vector<std::string> servers;
    for (const std::string& module : modules)
        servers.push_back(programForUser(module, user_, bin, env_, error));
    if (!error.empty())
        return false;

    // Registration runs as the user, with the user's registry folder in the environment. A raw
    // wait status is 0 only for a normal exit with code 0, so a signal, another code or a failed
    // start all end here.
    for (const std::string& server : servers) {
        std::string said;
        if (runAsUser({ reached[2], server }, said) != 0) {
            error = "qb318-regsvr " + server + " as uid " + std::to_string(user_.uid) + ": " + said;
            return false;
        }
    }
    std::vector<std::string> run { reached[1], "--socket", deviceSocket(), "--image",
        dir_.file("demo-image.hex") };
    run.insert(run.end(), simulatorArgs.begin(), simulatorArgs.end());
    const std::vector<std::string> simulator = asUser(run);
    if (!devsim_.start(simulator.front(), { simulator.begin() + 1, simulator.end() }, env_, error))
        return false;
    std::string line;
    // start() may follow as soon as this method returns, so the simulator has to announce itself
    // first.
    if (!devsim_.waitForLine("ready", line, kSlowMs)) {
        error = "the device simulator did not start";
        return false;
    }
    return true;
}

bool ProgramAsUser::start(const std::string& displayVariable, const std::vector<std::string>& command,
    const std::vector<std::string>& env, std::string& error)
{
    // The word after the script becomes $0 and the rest "$@". exec replaces the shell, so
    // program_.pid() belongs to the launched command and not to a shell around it, and 2>&1 puts
    // errors into the same stream as output.
    std::vector<std::string> line { "-c", "exec \"$@\" 2>&1", "sh" };
    // The given words go before the program's path, so they can wrap it; with none the program
    // runs directly.
    std::vector<std::string> run = command;
    run.push_back(app_);
    for (const std::string& word : asUser(run))
        line.push_back(word);
    // Options already set are kept and the new one goes last, where it wins over an earlier
    // setting: "halt_on_error=1" becomes "halt_on_error=1:detect_leaks=0".
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> all = env_;
    // Its leak report at exit (the platform's session bus) is not what these tests are about.
    for (const std::string& variable :
        { displayVariable, std::string("QT_QPA_PLATFORM=xcb"), std::string("QB318_REPORT=1"),
            std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : std::string())
                + "detect_leaks=0" })
        all.push_back(variable);
    all.insert(all.end(), env.begin(), env.end());
    return program_.start("/bin/sh", line, all, error);
}

// Needs a program begun by start(). option is one whole prlimit word such as "--nofile=64".
// prlimit runs under the program's own uid and gid, which the kernel asks for when an unprivileged
// process changes another's limits.
bool ProgramAsUser::lowerLimit(const std::string& option, std::string& error)
{
    std::string said;
    const int status
        = runAsUser({ "/usr/bin/prlimit", "--pid", std::to_string(program_.pid()), option }, said);
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    error = "prlimit " + option + ": " + said;
    return false;
}

// Passes only if the program handles the signal and exits by itself with 0. One that leaves
// SIGTERM at its default action is reported as ended by signal 15.
testing::AssertionResult endsWithStatusZeroAt(ChildProcess& program, int signal)
{
    if (::kill(program.pid(), signal) != 0)
        return testing::AssertionFailure() << "no signal reaches it: " << std::strerror(errno);
    const int status = program.waitExit(kSlowMs);
    if (status == -1)
        return testing::AssertionFailure() << "the program still runs";
    if (!WIFEXITED(status))
        return testing::AssertionFailure()
            << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WEXITSTATUS(status) != 0)
        return testing::AssertionFailure() << "ended with status " << WEXITSTATUS(status);
    return testing::AssertionSuccess();
}

} // namespace qb::test
