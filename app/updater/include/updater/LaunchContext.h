// What the launchers need of the platform and the user interface, gathered so that tests can
// replace each part: the message boxes, the checked private copy of the package, the
// administrator question, the start of a detached program and the closing of the application.
#pragma once

#include "updater/VerifiedPackage.h"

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

struct LaunchContext {
    UpdatePrompts* prompts = nullptr; // null: Cancel, no warnings
    // The folder to start program (an absolute path inside package's folder) from: the
    // package's checked private copy (stagePackage). Empty when program is no file of the
    // package or an entry no longer has the digest the signed package lists for it; may warn.
    std::function<QString(QObject* parent, const VerifiedPackage& package, const QString& program)> stage;
    std::function<bool()> isAdministrator;
    // Starts program (an absolute path) detached with these arguments in workingFolder, never
    // through a shell; true when it started.
    std::function<bool(const QString& program, const QStringList& arguments, const QString& workingFolder)>
        startDetached;
    // Closes the application's windows and ends it, after the current event.
    std::function<void()> closeApplication;
};

// The running application's context: the prompts installed at the time, stagePackage
// (warning once, with the reason, when the copy fails), the effective user being root as administrator,
// QProcess::startDetached for absolute paths only, and a posted quit event (or the closer set).
LaunchContext applicationLaunchContext();

// Test seam: what closing the application does in place of the quit event; empty restores it.
// [main-thread]
void setApplicationCloser(std::function<void()> closer);

} // namespace qb::updater
