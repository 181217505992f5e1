// What the launchers need of the platform and the user interface, gathered so that tests can
// replace each part: the message boxes, the signature check, the administrator question, the
// start of a detached program and the closing of the application.
#pragma once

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
    // True when the program carries a valid signature; may warn on its own.
    std::function<bool(QObject* parent, const QString& program)> verify;
    std::function<bool()> isAdministrator;
    // Starts program (an absolute path) detached with these arguments, never through a shell;
    // true when it started.
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
    // Closes the application's windows and ends it, after the current event.
    std::function<void()> closeApplication;
};

// The running application's context: the prompts installed at the time, the signature check against the
// trusted keys (warning once when it fails), the effective user being root as administrator,
// QProcess::startDetached for absolute paths only, and a posted quit event.
LaunchContext applicationLaunchContext();

} // namespace qb::updater
