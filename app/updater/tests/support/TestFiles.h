// Temporary folders and small file helpers for the updater's tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace qb::test {

// A fresh folder below $QB318_TEST_TMP (else the system's temporary folder), removed at the end.
class TempFolder {
public:
    TempFolder();
    QString path() const { return dir_->path(); }
    QString file(const QString& name) const { return dir_->filePath(name); }

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// Points the registry store at a private folder for the lifetime of the object.
class TempRegistry {
public:
    TempRegistry();
    ~TempRegistry();
    TempRegistry(const TempRegistry&) = delete;
    TempRegistry& operator=(const TempRegistry&) = delete;
    // Sets a text value below HKEY_LOCAL_MACHINE.
    void setMachineString(const char16_t* key, const char16_t* value, const QString& text);

private:
    TempFolder folder_;
};

// Sets a text value below HKEY_LOCAL_MACHINE in the registry store in use.
void setMachineRegistryString(const char16_t* key, const char16_t* value, const QString& text);

bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false);
QByteArray readFile(const QString& path);
// size bytes of every value, the same for the same seed.
QByteArray randomBytes(qsizetype size, quint32 seed);

// Every file, folder and link below root, relative, "/"-separated, sorted; links end in
// " -> target", folders in "/".
QStringList listTree(const QString& root);

// Runs program with arguments (no shell) and waits; exit code, or -1 when it did not run.
int runProgram(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
    const QString& workingDirectory = {});

// Waits up to deadlineMs, running the event loop, until condition holds.
bool waitFor(const std::function<bool()>& condition, int deadlineMs = 30000);

// The program named by an environment variable the build sets (zip, python3, openssl).
QString toolFromEnvironment(const char* variable);

} // namespace qb::test
