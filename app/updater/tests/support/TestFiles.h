// Small file helpers for the updater's tests, on the shared test support's folders, registry
// and program runner.
#pragma once

#include "testsupport/QtWait.h"
#include "testsupport/RunProgram.h"
#include "testsupport/TempDir.h"
#include "testsupport/TempRegistry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>
#include <sys/types.h>
#include <vector>

namespace qb::test {

// The shared TempDir, its paths as Qt strings.
class TempFolder {
public:
    QString path() const { return QString::fromStdString(dir_.path()); }
    QString file(const QString& name) const { return path() + u'/' + name; }

private:
    TempDir dir_ { "updater" };
};

// Sets a text value below HKEY_LOCAL_MACHINE of the registry the test points at (TempRegistry).
void setMachineString(const char16_t* key, const char16_t* value, const QString& text);

// Sets a text value below HKEY_LOCAL_MACHINE in the registry store in use.
void setMachineRegistryString(const char16_t* key, const char16_t* value, const QString& text);

bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false);
QByteArray readFile(const QString& path);
// size bytes of every value, the same for the same seed.
QByteArray randomBytes(qsizetype size, quint32 seed);

// Every file, folder and link below root, relative, "/"-separated, sorted; links end in
// " -> target", folders in "/".
QStringList listTree(const QString& root);

// program and its arguments as runProgram takes them.
std::vector<std::string> commandLine(const QString& program, const QStringList& arguments);

// A counter of /proc/PID/io ("rchar": bytes read, "syscw": write calls made, failed ones too)
// of process pid, 0 for this process; -1 when it cannot be read (the process is gone).
qint64 ioCounter(pid_t pid, const char* name);

// The program named by an environment variable the build sets (zip, python3, openssl).
QString toolFromEnvironment(const char* variable);

} // namespace qb::test
