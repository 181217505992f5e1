/*
 * Gives the tests plain helpers for files, folder listings, registry values, command lines and
 * process counters. Failures are reported in two ways: the file and counter helpers return false,
 * empty bytes or -1 for the caller to check, while the registry and environment helpers record a
 * GoogleTest failure themselves.
 */
#include "support/TestFiles.h"

#include "registry/Registry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <unistd.h>

namespace qb::test {

namespace {

// The link's own text (QFileInfo resolves it to an absolute path).
QByteArray linkText(const QString& path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    // readlink adds no terminating zero, so the length must come from n.
    return n < 0 ? QByteArray() : QByteArray(buffer, static_cast<qsizetype>(n));
}

} // namespace

void setMachineString(const char16_t* key, const char16_t* value, const QString& text)
{
    setMachineRegistryString(key, value, text);
}

void setMachineRegistryString(const char16_t* key, const char16_t* value, const QString& text)
{
    HKEY handle = nullptr;
    // Returns on failure, as there is no key to write to or close.
    ASSERT_EQ(
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
        ERROR_SUCCESS);
    const std::u16string data = text.toStdU16String();
    // EXPECT, not ASSERT, so that the key is closed even when the write fails. The size is in
    // bytes and includes the terminating zero: "ab" takes (2 + 1) * 2 = 6.
    EXPECT_EQ(RegSetValueEx(handle, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                  static_cast<DWORD>((data.size() + 1) * sizeof(char16_t))),
        ERROR_SUCCESS);
    RegCloseKey(handle);
}

bool writeFile(const QString& path, const QByteArray& bytes, bool executable)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    // Flushes the buffered bytes before the file is made executable.
    file.close();
    if (executable)
        file.setPermissions(
            file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    return true;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = static_cast<char>(generator.bounded(256));
    return bytes;
}

QStringList listTree(const QString& root)
{
    QStringList entries;
    // System brings in links whose target is missing. Links to folders are listed but not entered,
    // as FollowSymlinks is not set.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QString entry = base.relativeFilePath(path);
        // Tested before isDir, which follows links and would show a link to a folder as a folder.
        if (info.isSymLink())
            entry += QStringLiteral(" -> ") + QString::fromLocal8Bit(linkText(path));
        else if (info.isDir())
            entry += u'/';
        entries << entry;
    }
    // The iterator promises no order; sorting lets two listings be compared directly.
    entries.sort();
    return entries;
}

std::vector<std::string> commandLine(const QString& program, const QStringList& arguments)
{
    std::vector<std::string> argv { program.toStdString() };
    for (const QString& argument : arguments)
        argv.push_back(argument.toStdString());
    return argv;
}

qint64 ioCounter(pid_t pid, const char* name)
{
    QFile io(pid == 0 ? QStringLiteral("/proc/self/io") : QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // The colon makes the whole field name match, not just its beginning. For "rchar", the line
    // "rchar: 4096" gives 4096.
    const QByteArray field = QByteArray(name) + ':';
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().toLongLong();
    return -1;
}

QString toolFromEnvironment(const char* variable)
{
    const QByteArray value = qgetenv(variable);
    // ADD_FAILURE does not end the test, so the caller goes on with an empty program name.
    if (value.isEmpty())
        ADD_FAILURE() << variable << " is not set";
    return QString::fromLocal8Bit(value);
}

} // namespace qb::test
