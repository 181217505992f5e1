// What the launchers need of the platform and the user interface, gathered so that tests can
// replace each part: the message boxes, the check and private copy of the program, the
// administrator question, the start of a detached program and the closing of the application.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace qb::updater {

// The updater's message boxes, all titled "tarnQuil QB318" and modal on parent's window.
// The application installs its widget-based implementation; tests record and answer.
class UpdatePrompts {
public:
    virtual ~UpdatePrompts() = default;
    // "Continue" (accept) and "Cancel" (reject), both through the application's translation;
    // true for Continue. [main-thread]
    virtual bool askContinue(QObject* parent, const QString& text, Qt::TextFormat format) = 0;
    // A warning with an OK button. [main-thread]
    virtual void warn(QObject* parent, const QString& text) = 0;
};

// The prompts the application installed (not owned); null while none is, and then every
// question is answered Cancel and no warning is shown. [main-thread]
void setUpdatePrompts(UpdatePrompts* prompts);
UpdatePrompts* updatePrompts();

// Copies program, a regular file (not a link), into a new folder of the user's private folder
// (PrivateFolder.h), hashing the bytes as they are copied: the copy's path when they have the
// SHA-256 digest, else empty and nothing stays. The copy is what starts, so the program cannot
// be changed between its check and its start. why (optional) gets a short reason. [any-thread]
QString stageVerifiedCopy(const QString& program, const QByteArray& digest, QString* why = nullptr);
// Removes a copy made by stageVerifiedCopy and its folder. [any-thread]
void removeStagedCopy(const QString& copy);

struct LaunchContext {
    UpdatePrompts* prompts = nullptr; // null: Cancel, no warnings
    // The program to start in place of program: its checked private copy, or empty when it
    // does not have the digest the signed package lists for it (may warn on its own).
    std::function<QString(QObject* parent, const QString& program, const QByteArray& digest)> stage;
    std::function<bool()> isAdministrator;
    // Starts program (an absolute path) detached with these arguments in workingFolder, never
    // through a shell; true when it started.
    std::function<bool(const QString& program, const QStringList& arguments, const QString& workingFolder)>
        startDetached;
    // Closes the application's windows and ends it, after the current event.
    std::function<void()> closeApplication;
};

// The running application's context: the prompts installed at the time, stageVerifiedCopy
// (warning once when the check fails), the effective user being root as administrator,
// QProcess::startDetached for absolute paths only, and a posted quit event (or the closer set).
LaunchContext applicationLaunchContext();

// Test seam: what closing the application does in place of the quit event; empty restores it.
// [main-thread]
void setApplicationCloser(std::function<void()> closer);

} // namespace qb::updater
