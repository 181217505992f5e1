#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "registry/Registry.h"
#include "testsupport/AppendOnlyFolder.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempRegistry.h"
#include "testsupport/Wait.h"

namespace {

using qb::test::TempRegistry;

std::u16string u16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

LSTATUS setText(HKEY key, const char16_t* name, const std::u16string& value)
{
    return RegSetValueEx(
        key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD((value.size() + 1) * 2));
}

LSTATUS setDword(HKEY key, const char16_t* name, DWORD value)
{
    return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
}

HKEY create(HKEY root, const char16_t* path, DWORD* disposition = nullptr)
{
    HKEY key = nullptr;
    EXPECT_EQ(
        RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, disposition), ERROR_SUCCESS);
    return key;
}

std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Registry : public testing::Test {
protected:
    TempRegistry registry;
};

TEST_F(Registry, CreateOpenAndQueryFollowTheWin32Protocol)
{
    DWORD disposition = 0;
    HKEY key = create(HKEY_CLASSES_ROOT, u"CLSID\\{ABC}\\InprocServer32", &disposition);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    ASSERT_EQ(setText(key, nullptr, u"/opt/lib/x.so"), ERROR_SUCCESS);
    ASSERT_EQ(setText(key, u"ThreadingModel", u"Both"), ERROR_SUCCESS);
    ASSERT_EQ(setDword(key, u"Count", 7), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // Names match without regard to case; the trailing separator is ignored.
    HKEY again = create(HKEY_CLASSES_ROOT, u"clsid\\{abc}\\", &disposition);
    EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
    RegCloseKey(again);

    HKEY opened = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, u"CLSID\\{ABC}\\INPROCSERVER32", 0, KEY_READ, &opened),
        ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueEx(opened, u"threadingmodel", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(size, 10u); // "Both" and its terminator
    char16_t small[2];
    DWORD smallSize = sizeof small;
    EXPECT_EQ(RegQueryValueEx(
                  opened, u"ThreadingModel", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &smallSize),
        ERROR_MORE_DATA);
    EXPECT_EQ(smallSize, 10u);
    char16_t buffer[16];
    size = sizeof buffer;
    ASSERT_EQ(RegQueryValueEx(opened, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(buffer), u"/opt/lib/x.so");
    DWORD count = 0;
    size = 4;
    ASSERT_EQ(RegQueryValueEx(opened, u"Count", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(RegQueryValueEx(opened, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(opened);

    std::u16string path;
    EXPECT_EQ(RegGetString(HKEY_CLASSES_ROOT, u"CLSID\\{ABC}\\InprocServer32", nullptr, path), ERROR_SUCCESS);
    EXPECT_EQ(path, u"/opt/lib/x.so");
    EXPECT_EQ(RegGetDword(HKEY_CLASSES_ROOT, u"CLSID\\{ABC}\\InprocServer32", u"ThreadingModel", count),
        ERROR_UNSUPPORTED_TYPE);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, u"CLSID\\{DEF}", 0, KEY_READ, &opened), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(opened, nullptr);
    // Each root has its own hive.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"CLSID", 0, KEY_READ, &opened), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, TextsKeepEverythingUpToTheFirstZero)
{
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\QB318");
    const char16_t withZero[] = u"ab\0cd";
    ASSERT_EQ(RegSetValueEx(key, u"z", 0, REG_SZ, reinterpret_cast<const BYTE*>(withZero), sizeof withZero),
        ERROR_SUCCESS);
    // Without a terminator, and with an odd byte count.
    ASSERT_EQ(RegSetValueEx(key, u"n", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"xyz"), 5), ERROR_SUCCESS);
    const std::u16string odd = u"\u00E9\U0001F3B5\"\\\n";
    ASSERT_EQ(setText(key, u"odd", odd), ERROR_SUCCESS);
    std::u16string out;
    EXPECT_EQ(RegGetString(key, nullptr, u"z", out), ERROR_SUCCESS);
    EXPECT_EQ(out, u"ab");
    EXPECT_EQ(RegGetString(key, nullptr, u"n", out), ERROR_SUCCESS);
    EXPECT_EQ(out, u"xy");
    EXPECT_EQ(RegGetString(key, nullptr, u"odd", out), ERROR_SUCCESS);
    EXPECT_EQ(out, odd);
    EXPECT_EQ(RegSetValueEx(key, u"d", 0, REG_DWORD, reinterpret_cast<const BYTE*>(u"ab"), 2),
        ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueEx(key, u"b", 0, 3 /* binary */, reinterpret_cast<const BYTE*>(u"ab"), 4),
        ERROR_NOT_SUPPORTED);
    RegCloseKey(key);
}

struct BadPath {
    const char* name;
    std::u16string path;
    LSTATUS status;
};
void PrintTo(const BadPath& c, std::ostream* os)
{
    *os << c.name;
}

const BadPath kBadPaths[] = {
    { "leadingSeparator", u"\\CLSID", ERROR_BAD_PATHNAME },
    { "emptyComponent", u"CLSID\\\\x", ERROR_BAD_PATHNAME },
    { "longComponent", u"CLSID\\" + std::u16string(256, u'a'), ERROR_INVALID_PARAMETER },
};

class RegistryBadPath : public Registry, public testing::WithParamInterface<BadPath> { };

TEST_P(RegistryBadPath, IsRefusedAndCreatesNothing)
{
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, GetParam().path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                  nullptr, &key, nullptr),
        GetParam().status);
    EXPECT_EQ(key, nullptr);
    EXPECT_FALSE(std::filesystem::exists(registry.dir() / "user.hive"));
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryBadPath, testing::ValuesIn(kBadPaths),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Registry, EnumerationAndDeletion)
{
    HKEY base = create(HKEY_CLASSES_ROOT, u"CLSID\\{P}");
    for (const char16_t* sub : { u"b", u"C", u"a\\deep" })
        RegCloseKey(create(base, sub));
    ASSERT_EQ(setText(base, u"v2", u"2"), ERROR_SUCCESS);
    ASSERT_EQ(setText(base, u"V1", u"1"), ERROR_SUCCESS);

    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        DWORD length = 255;
        const LSTATUS s = RegEnumKeyEx(base, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (s == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(s, ERROR_SUCCESS);
        EXPECT_EQ(length, std::char_traits<char16_t>::length(name));
        names.emplace_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::u16string> { u"a", u"b", u"C" }));
    char16_t tiny[1];
    DWORD tinyLength = 1;
    EXPECT_EQ(RegEnumKeyEx(base, 0, tiny, &tinyLength, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    char16_t valueName[16];
    DWORD valueLength = 16, type = 0;
    ASSERT_EQ(
        RegEnumValue(base, 0, valueName, &valueLength, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(valueName), u"V1");
    valueLength = 16;
    EXPECT_EQ(RegEnumValue(base, 2, valueName, &valueLength, nullptr, nullptr, nullptr, nullptr),
        ERROR_NO_MORE_ITEMS);

    EXPECT_EQ(RegDeleteKey(base, u"a"), ERROR_ACCESS_DENIED); // still has "deep"
    EXPECT_EQ(RegDeleteKey(base, u"a\\deep"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(base, u"a"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(base, u"a"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(base, u"v1"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(base, u"v1"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, u""), ERROR_ACCESS_DENIED);

    // Emptying keeps the key; deleting the tree takes the key with it, and a handle on
    // a deleted key says so.
    EXPECT_EQ(RegDeleteTree(base, nullptr), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(base, u"v2", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, u"CLSID"), ERROR_SUCCESS);
    EXPECT_EQ(setText(base, u"x", u"y"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegEnumKeyEx(base, 0, valueName, &valueLength, nullptr, nullptr, nullptr, nullptr),
        ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, u"CLSID"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(base), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(base), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_CLASSES_ROOT), ERROR_SUCCESS);
}

// What uninstalling leaves: an emptied hive goes with its lock file, and its folder once nothing
// else is in it; a hive that holds anything, and every other hive, stay as they were.
TEST_F(Registry, EmptiedHiveIsRemovedWithItsLockAndFolder)
{
    const auto dir = registry.dir();
    EXPECT_EQ(RegDeleteEmptyHive(HKEY_LOCAL_MACHINE), ERROR_SUCCESS); // none yet
    HKEY machine = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Maker");
    ASSERT_EQ(setText(machine, u"version", u"1.0"), ERROR_SUCCESS);
    HKEY classes = create(HKEY_CLASSES_ROOT, u"CLSID\\{A}");
    ASSERT_EQ(setText(classes, nullptr, u"A"), ERROR_SUCCESS);
    const std::string classesBefore = readFile(dir / "classes.hive");

    EXPECT_EQ(RegDeleteEmptyHive(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::exists(dir / "machine.hive")) << "a hive that holds a key stays";
    EXPECT_EQ(RegDeleteValue(machine, u"version"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteEmptyHive(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::exists(dir / "machine.hive")) << "an empty key is still a key";
    EXPECT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, u"SOFTWARE"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteEmptyHive(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(dir / "machine.hive"));
    EXPECT_FALSE(std::filesystem::exists(dir / "machine.hive.lock"));
    EXPECT_EQ(readFile(dir / "classes.hive"), classesBefore);
    EXPECT_TRUE(std::filesystem::exists(dir)) << "the folder holds the classes hive";
    EXPECT_EQ(RegDeleteEmptyHive(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteEmptyHive(classes), ERROR_INVALID_HANDLE);

    // The last hive takes the folder with it; the store still works afterwards.
    EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, u"CLSID"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteEmptyHive(HKEY_CLASSES_ROOT), ERROR_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(dir));
    HKEY again = create(HKEY_LOCAL_MACHINE, u"SOFTWARE");
    EXPECT_EQ(setText(again, u"v", u"1"), ERROR_SUCCESS);
    RegCloseKey(again);
    RegCloseKey(classes);
    RegCloseKey(machine);
}

struct stat statOf(const std::filesystem::path& path)
{
    struct stat st { };
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// A writer waits for a hive's lock at most QB318_LOCK_TIMEOUT seconds, then fails naming the lock
// file and the wait, having written nothing; once the lock is let go, writing works again.
TEST_F(Registry, WriterGivesUpOnALockHeldTooLongAndNamesIt)
{
    qb::test::ScopedEnv timeout("QB318_LOCK_TIMEOUT", "1");
    const auto lock = registry.dir() / "machine.hive.lock";
    const int holder = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(
                  HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_TIMEOUT);
    EXPECT_EQ(key, nullptr);
    EXPECT_NE(
        RegLastErrorDetail().find(lock.string() + ": waited 1 s for this lock, which another process holds"),
        std::string::npos)
        << RegLastErrorDetail();
    EXPECT_FALSE(std::filesystem::exists(registry.dir() / "machine.hive"));

    ::close(holder);
    key = create(HKEY_LOCAL_MACHINE, u"SOFTWARE");
    EXPECT_NE(key, nullptr);
    RegCloseKey(key);
}

void makeOpenToOthers(const std::filesystem::path& lock)
{
    const int made = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(made, 0);
    ASSERT_EQ(::fchmod(made, 0644), 0);
    ::close(made);
}

// A lock file that others may open, as earlier versions made the machine hive's, its lock held as
// another user may hold it: through a descriptor opened to read, which the caller closes.
int heldOpenLock(const std::filesystem::path& lock)
{
    makeOpenToOthers(lock);
    const int other = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(other, 0);
    EXPECT_EQ(::flock(other, LOCK_EX), 0);
    return other;
}

// What a writer leaves in the hive folder besides the hives and their lock files: nothing.
void expectNoLeftovers(const std::filesystem::path& dir)
{
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
        EXPECT_EQ(entry.path().string().find(".guard"), std::string::npos) << entry.path();
    }
}

// flock needs no more than a descriptor opened to read: whoever may open a lock file may keep its
// owner from writing. Every lock file is made its owner's alone. One that others may open (earlier
// versions made the machine hive's so) may be held through a descriptor opened then for as long as
// that lasts: it is replaced by a private one before anything waits for it, and the old descriptor
// locks nothing any more.
TEST_F(Registry, LockFileOthersMayOpenIsReplacedBeforeAnyWait)
{
    // A wait for the held lock would last this long, then fail the write.
    qb::test::ScopedEnv timeout("QB318_LOCK_TIMEOUT", "600");
    const auto lock = registry.dir() / "machine.hive.lock";
    const int other = heldOpenLock(lock); // throughout
    const ino_t before = statOf(lock).st_ino;

    HKEY key = create(HKEY_LOCAL_MACHINE, u"SOFTWARE");
    EXPECT_NE(statOf(lock).st_ino, before) << "the lock file was not replaced";
    EXPECT_EQ(statOf(lock).st_mode & 0777, 0600u);
    EXPECT_EQ(setText(key, u"version", u"1.0"), ERROR_SUCCESS) << "the old descriptor still holds the lock";
    ::close(other);
    RegCloseKey(key);

    // The lock files every writer makes.
    for (HKEY root : { HKEY_CLASSES_ROOT, HKEY_CURRENT_USER }) {
        HKEY made = create(root, u"Software");
        RegCloseKey(made);
    }
    for (const char* name : { "classes.hive.lock", "user.hive.lock", "machine.hive.lock" })
        EXPECT_EQ(statOf(registry.dir() / name).st_mode & 0777, 0600u) << name;
    expectNoLeftovers(registry.dir());
}

bool holdsOpen(pid_t pid, const struct stat& file)
{
    const auto fds = std::filesystem::path("/proc") / std::to_string(pid) / "fd";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
        struct stat st { };
        if (::stat(entry.path().c_str(), &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino)
            return true;
    }
    return false;
}

// Of two writers that find the same lock file open to others, the one that comes second must not
// replace the private file that took its place, whose lock the first may hold by then. The second
// writer is held up after its look (the test holds the lock that whoever replaces a lock file
// takes); meanwhile the file is replaced and the new one's lock held, as by the first writer.
TEST_F(Registry, LockFileReplacedMeanwhileIsNotReplacedAgain)
{
    qb::test::ScopedEnv timeout("QB318_LOCK_TIMEOUT", "600");
    const auto dir = registry.dir();
    const auto lock = dir / "user.hive.lock";
    const auto guard = dir / "user.hive.lock.guard";
    makeOpenToOthers(lock);
    const int guardFd = ::open(guard.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(guardFd, 0);
    ASSERT_EQ(::flock(guardFd, LOCK_EX), 0);

    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // From here on the guard it holds open is its own.
        ::close(guardFd);
        if (::write(started[1], "s", 1) != 1)
            ::_exit(2);
        HKEY key = nullptr;
        if (RegCreateKeyEx(
                HKEY_CURRENT_USER, u"Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
            != ERROR_SUCCESS)
            ::_exit(1);
        ::_exit(setDword(key, u"second", 2) == ERROR_SUCCESS ? 0 : 1);
    }
    ::close(started[1]);
    char byte;
    ASSERT_EQ(::read(started[0], &byte, 1), 1);
    ::close(started[0]);
    struct stat guardSt = statOf(guard);
    ASSERT_TRUE(qb::test::waitUntil([&] { return holdsOpen(writer, guardSt); }, 120000))
        << "the writer never came to the guard";

    // The first writer's private file, its lock held.
    const auto first = dir / "first";
    const int firstFd = ::open(first.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(firstFd, 0);
    ASSERT_EQ(::flock(firstFd, LOCK_EX), 0);
    ASSERT_EQ(::rename(first.c_str(), lock.c_str()), 0);
    const struct stat firstSt = statOf(lock);
    ::close(guardFd);

    // The writer now waits for the first one's lock, or, had it replaced that file, is done.
    siginfo_t info {};
    ASSERT_TRUE(qb::test::waitUntil(
        [&] {
            return holdsOpen(writer, firstSt)
                || (::waitid(P_PID, writer, &info, WEXITED | WNOHANG | WNOWAIT) == 0
                    && info.si_pid == writer);
        },
        120000));
    EXPECT_EQ(statOf(lock).st_ino, firstSt.st_ino) << "the private lock file was replaced";
    ::close(firstFd);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    DWORD second = 0;
    EXPECT_EQ(RegGetDword(HKEY_CURRENT_USER, u"Software", u"second", second), ERROR_SUCCESS);
    EXPECT_EQ(statOf(lock).st_ino, firstSt.st_ino);
    expectNoLeftovers(dir);
}

// Where the lock file that others may open cannot be replaced (a folder that lets no name go), the
// writer fails at once, naming it and saying to remove it; once removed, writing works.
TEST_F(Registry, LockFileOthersMayOpenThatCannotBeReplacedIsNamedWithItsRemedy)
{
    qb::test::ScopedEnv timeout("QB318_LOCK_TIMEOUT", "600");
    const auto lock = registry.dir() / "machine.hive.lock";
    const int other = heldOpenLock(lock);
    {
        qb::test::AppendOnlyFolder appendOnly(registry.dir().string());
        if (!appendOnly.ok())
            GTEST_SKIP() << "a folder that lets no name go takes root and a file system with chattr +a";
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(
                      HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_ACCESS_DENIED);
        EXPECT_EQ(key, nullptr);
        const std::string detail = RegLastErrorDetail();
        EXPECT_NE(
            detail.find(lock.string() + ": cannot lock: others may open this lock file"), std::string::npos)
            << detail;
        EXPECT_NE(detail.find("): remove it"), std::string::npos) << detail;
    }
    EXPECT_FALSE(std::filesystem::exists(registry.dir() / "machine.hive"));
    // Doing what it says is enough; the new lock file's name that could not go, goes now.
    std::filesystem::remove(lock);
    HKEY key = create(HKEY_LOCAL_MACHINE, u"SOFTWARE");
    EXPECT_EQ(setText(key, u"version", u"1.0"), ERROR_SUCCESS);
    RegCloseKey(key);
    ::close(other);
    for (const auto& entry : std::filesystem::directory_iterator(registry.dir()))
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST(RegistryLocation, HivesLiveInTheUserAndMachineFolders)
{
    qb::test::ScopedEnv env("QB318_REGISTRY_DIR", std::nullopt);
    env.set("XDG_CONFIG_HOME", "/home/u/.cfg");
    EXPECT_EQ(RegHiveFilePath(HKEY_CLASSES_ROOT), "/home/u/.cfg/qb318/classes.hive");
    EXPECT_EQ(RegHiveFilePath(HKEY_CURRENT_USER), "/home/u/.cfg/qb318/user.hive");
    EXPECT_EQ(RegHiveFilePath(HKEY_LOCAL_MACHINE), "/etc/qb318/machine.hive");
    env.set("XDG_CONFIG_HOME", std::nullopt);
    env.set("HOME", "/home/v");
    EXPECT_EQ(RegHiveFilePath(HKEY_CURRENT_USER), "/home/v/.config/qb318/user.hive");
    env.set("QB318_REGISTRY_DIR", "/tmp/r");
    EXPECT_EQ(RegHiveFilePath(HKEY_LOCAL_MACHINE), "/tmp/r/machine.hive");
    EXPECT_EQ(RegHiveFilePath(nullptr), "");

    // Without a usable HOME the user's folder comes from the password database, never from
    // a folder every user shares.
    env.set("QB318_REGISTRY_DIR", std::nullopt);
    const passwd* me = ::getpwuid(::geteuid());
    ASSERT_NE(me, nullptr);
    const std::string expected = std::string(me->pw_dir) + "/.config/qb318/user.hive";
    env.set("HOME", std::nullopt);
    EXPECT_EQ(RegHiveFilePath(HKEY_CURRENT_USER), expected);
    env.set("HOME", "relative/home");
    EXPECT_EQ(RegHiveFilePath(HKEY_CURRENT_USER), expected);
}

struct Damage {
    const char* name;
    std::string (*apply)(const std::string& valid);
};
void PrintTo(const Damage& c, std::ostream* os)
{
    *os << c.name;
}

const Damage kDamages[] = {
    { "truncated", [](const std::string& v) { return v.substr(0, v.size() / 2); } },
    { "endMarkerLost", [](const std::string& v) { return v.substr(0, v.size() - 4); } },
    { "garbage",
        [](const std::string&) {
            return std::string("\x7F"
                               "ELF\x02\x01\x01",
                7);
        } },
    { "zeroFilled", [](const std::string& v) { return std::string(v.size(), '\0'); } },
    { "empty", [](const std::string&) { return std::string(); } },
};

class RegistryDamagedHive : public Registry, public testing::WithParamInterface<Damage> { };

TEST_P(RegistryDamagedHive, GivesAClearErrorAndIsNeverOverwritten)
{
    HKEY key = create(HKEY_CLASSES_ROOT, u"CLSID\\{A}\\InprocServer32");
    ASSERT_EQ(setText(key, nullptr, u"/opt/a.so"), ERROR_SUCCESS);
    const auto file = registry.dir() / "classes.hive";
    const std::string damaged = GetParam().apply(readFile(file));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;

    HKEY other = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, u"CLSID", 0, KEY_READ, &other), ERROR_REGISTRY_CORRUPT);
    EXPECT_NE(RegLastErrorDetail().find("classes.hive: line"), std::string::npos) << RegLastErrorDetail();
    EXPECT_EQ(setText(key, u"ThreadingModel", u"Both"), ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(
        RegCreateKeyEx(HKEY_CLASSES_ROOT, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &other, nullptr),
        ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, u"CLSID"), ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(readFile(file), damaged);
    // The other hives are unaffected.
    HKEY user = create(HKEY_CURRENT_USER, u"Software");
    EXPECT_EQ(setDword(user, u"ok", 1), ERROR_SUCCESS);
    RegCloseKey(user);
    RegCloseKey(key);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryDamagedHive, testing::ValuesIn(kDamages),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Registry, UnusableHiveFolderIsAnErrorNotACrash)
{
    // A file where the folder should be: nothing can be read, created or written.
    const auto blocker = registry.dir() / "blocker";
    std::ofstream(blocker) << "x";
    qb::test::ScopedEnv env("QB318_REGISTRY_DIR", blocker.string());
    HKEY key = nullptr;
    EXPECT_EQ(
        RegCreateKeyEx(HKEY_CURRENT_USER, u"Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_CANTOPEN);
    EXPECT_EQ(key, nullptr);
    EXPECT_NE(RegLastErrorDetail().find("blocker"), std::string::npos) << RegLastErrorDetail();
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &key), ERROR_CANTREAD);
    EXPECT_EQ(readFile(blocker), "x");
}

// The hives name the libraries that get loaded: a hive, folder or lock file that someone
// else could have planted or can change is refused, and nothing is read from it or written
// through it.
struct Planted {
    const char* name;
    void (*plant)(const std::filesystem::path& dir);
    bool readRefused; // the lock file only matters to writers
    bool needsRoot = false;
};
void PrintTo(const Planted& c, std::ostream* os)
{
    *os << c.name;
}

void writeValidHive(const std::filesystem::path& file)
{
    std::ofstream(file) << "qb318-registry 1\nkey \"Software\"\nend\n";
    std::filesystem::permissions(
        file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

const Planted kPlanted[] = {
    { "hiveIsASymlink",
        [](const std::filesystem::path& dir) {
            writeValidHive(dir / "elsewhere");
            std::filesystem::create_symlink(dir / "elsewhere", dir / "user.hive");
        },
        true },
    { "hiveIsAFifo",
        [](const std::filesystem::path& dir) { ASSERT_EQ(::mkfifo((dir / "user.hive").c_str(), 0600), 0); },
        true },
    { "hiveIsAFolder",
        [](const std::filesystem::path& dir) { std::filesystem::create_directory(dir / "user.hive"); },
        true },
    { "hiveWritableByEveryone",
        [](const std::filesystem::path& dir) {
            writeValidHive(dir / "user.hive");
            ::chmod((dir / "user.hive").c_str(), 0666);
        },
        true },
    { "hiveOfAnotherUser",
        [](const std::filesystem::path& dir) {
            writeValidHive(dir / "user.hive");
            ASSERT_EQ(::chown((dir / "user.hive").c_str(), 4242, 4242), 0);
        },
        true, true },
    { "folderWritableByEveryone",
        [](const std::filesystem::path& dir) {
            writeValidHive(dir / "user.hive");
            ::chmod(dir.c_str(), 0777);
        },
        true },
    { "lockIsASymlink",
        [](const std::filesystem::path& dir) {
            writeValidHive(dir / "user.hive");
            std::filesystem::create_symlink(dir / "victim", dir / "user.hive.lock");
        },
        false },
    { "lockOfAnotherUser",
        [](const std::filesystem::path& dir) {
            writeValidHive(dir / "user.hive");
            std::ofstream(dir / "user.hive.lock").flush();
            ASSERT_EQ(::chown((dir / "user.hive.lock").c_str(), 4242, 4242), 0);
        },
        false, true },
    // What whoever replaces a lock file that others may open locks first.
    { "guardIsASymlink",
        [](const std::filesystem::path& dir) {
            writeValidHive(dir / "user.hive");
            makeOpenToOthers(dir / "user.hive.lock");
            std::filesystem::create_symlink(dir / "victim", dir / "user.hive.lock.guard");
        },
        false },
    { "guardOpenToOthers",
        [](const std::filesystem::path& dir) {
            writeValidHive(dir / "user.hive");
            makeOpenToOthers(dir / "user.hive.lock");
            makeOpenToOthers(dir / "user.hive.lock.guard");
        },
        false },
    { "guardOfAnotherUser",
        [](const std::filesystem::path& dir) {
            writeValidHive(dir / "user.hive");
            makeOpenToOthers(dir / "user.hive.lock");
            std::ofstream(dir / "user.hive.lock.guard").flush();
            ASSERT_EQ(::chown((dir / "user.hive.lock.guard").c_str(), 4242, 4242), 0);
        },
        false, true },
};

class RegistryPlanted : public Registry, public testing::WithParamInterface<Planted> { };

TEST_P(RegistryPlanted, IsRefusedAndNothingIsWritten)
{
    if (GetParam().needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "planting a file of another user needs root";
    const auto dir = registry.dir();
    GetParam().plant(dir);
    auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().filename() != "user.hive.lock") // every writer makes it
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = listing();

    HKEY key = nullptr;
    const LSTATUS read = RegOpenKeyEx(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &key);
    if (GetParam().readRefused) {
        EXPECT_EQ(read, ERROR_ACCESS_DENIED);
        EXPECT_NE(RegLastErrorDetail().find("refused"), std::string::npos) << RegLastErrorDetail();
    } else {
        EXPECT_EQ(read, ERROR_SUCCESS);
    }
    RegCloseKey(key);
    key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(
                  HKEY_CURRENT_USER, u"Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_ACCESS_DENIED);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(listing(), before);
    ::chmod(dir.c_str(), 0700);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryPlanted, testing::ValuesIn(kPlanted),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Registry, WriterRemovesTheTemporaryFilesOfAKilledWriter)
{
    std::ofstream(registry.dir() / "user.hive.tmp-99999-1") << "half a hive";
    std::ofstream(registry.dir() / "classes.hive.tmp-99999-2") << "another hive's";
    HKEY key = create(HKEY_CURRENT_USER, u"Software");
    RegCloseKey(key);
    EXPECT_FALSE(std::filesystem::exists(registry.dir() / "user.hive.tmp-99999-1"));
    EXPECT_TRUE(std::filesystem::exists(registry.dir() / "classes.hive.tmp-99999-2"))
        << "only the locked hive's leftovers are known to be orphans";
}

// The writer keeps to the reader's limits: a write the reader would refuse fails, and the
// hive stays readable.
TEST_F(Registry, WriterKeepsToTheReadersDepthLimit)
{
    std::u16string path = u"Software";
    for (int depth = 1; depth < 512; ++depth)
        path += u"\\k";
    HKEY key = create(HKEY_CURRENT_USER, path.c_str()); // 512 levels: the reader's limit
    ASSERT_NE(key, nullptr);
    HKEY tooDeep = nullptr;
    EXPECT_EQ(RegCreateKeyEx(key, u"k", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &tooDeep, nullptr),
        ERROR_INVALID_PARAMETER);
    EXPECT_EQ(tooDeep, nullptr);
    RegCloseKey(key);
    HKEY reopened = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &reopened), ERROR_SUCCESS);
    RegCloseKey(reopened);
}

TEST_F(Registry, WriterKeepsToTheReadersSizeLimit)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "64 MiB of hive text take minutes under the thread sanitizer; no threads here";
#endif
    // Control characters are stored as six-byte escapes: this text needs more than 64 MiB.
    const std::u16string huge(12u << 20, u'\x01');
    HKEY key = create(HKEY_CURRENT_USER, u"Software");
    EXPECT_EQ(setText(key, u"huge", huge), ERROR_CANTWRITE);
    EXPECT_NE(RegLastErrorDetail().find("MiB"), std::string::npos) << RegLastErrorDetail();
    EXPECT_EQ(setDword(key, u"small", 1), ERROR_SUCCESS);
    RegCloseKey(key);
    HKEY reopened = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &reopened), ERROR_SUCCESS);
    RegCloseKey(reopened);
}

// Writers in several processes and threads each add their own values to one key at the
// same time; the locked read-modify-write must keep every one of them.
void writeMany(const char* who, int count)
{
    HKEY key = nullptr;
    RegCreateKeyEx(
        HKEY_CURRENT_USER, u"Software\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    for (int i = 0; i < count; ++i) {
        const std::u16string name = u16(std::string(who) + "-" + std::to_string(i));
        if (setDword(key, name.c_str(), DWORD(i)) != ERROR_SUCCESS)
            std::abort();
    }
    RegCloseKey(key);
}

int countValues()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Shared", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return -1;
    int n = 0;
    for (;; ++n) {
        char16_t name[64];
        DWORD length = 64;
        if (RegEnumValue(key, DWORD(n), name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
    }
    RegCloseKey(key);
    return n;
}

// From no lock file, and from one that others may open, held by another process (as one that
// opened it to read) throughout: the writers race to replace it, and none waits for it.
class RegistryConcurrentProcesses : public Registry, public testing::WithParamInterface<bool> { };

TEST_P(RegistryConcurrentProcesses, LoseNoWrite)
{
    int held = -1;
    if (GetParam())
        held = heldOpenLock(registry.dir() / "user.hive.lock");
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    constexpr int kEach = 60;
    std::vector<pid_t> children;
    for (const char* who : { "p1", "p2", "p3" }) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The copy of the held descriptor would hold the lock as long as it is open.
            if (held >= 0)
                ::close(held);
            if (::write(started[1], "s", 1) != 1)
                ::_exit(2);
            writeMany(who, kEach);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ::close(started[1]);
    char byte;
    for (size_t i = 0; i < children.size(); ++i)
        ASSERT_EQ(::read(started[0], &byte, 1), 1);
    ::close(started[0]);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    if (held >= 0)
        ::close(held);
    EXPECT_EQ(countValues(), 3 * kEach);
    DWORD last = 0;
    EXPECT_EQ(RegGetDword(HKEY_CURRENT_USER, u"Software\\Shared", u"P2-59", last), ERROR_SUCCESS);
    EXPECT_EQ(last, 59u);
    expectNoLeftovers(registry.dir());
    EXPECT_EQ(statOf(registry.dir() / "user.hive.lock").st_mode & 0777, 0600u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryConcurrentProcesses, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "fromALockFileOthersMayOpen" : "fromNoLockFile");
});

TEST_F(Registry, ConcurrentThreadsLoseNoWrite)
{
    constexpr int kEach = 40;
    std::vector<std::thread> threads;
    for (const char* who : { "t1", "t2", "t3", "t4" })
        threads.emplace_back(writeMany, who, kEach);
    // Readers meanwhile always see a whole file.
    std::thread reader([] {
        for (int i = 0; i < 100; ++i) {
            const int n = countValues();
            if (n < -1)
                std::abort();
            HKEY k = nullptr;
            const LSTATUS s = RegOpenKeyEx(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &k);
            if (s != ERROR_SUCCESS && s != ERROR_FILE_NOT_FOUND)
                std::abort();
            RegCloseKey(k);
        }
    });
    for (auto& t : threads)
        t.join();
    reader.join();
    EXPECT_EQ(countValues(), 4 * kEach);
}

} // namespace
