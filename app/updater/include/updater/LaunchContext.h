// What the launchers need of the platform and the user interface, gathered so that tests can
// replace each part: the message boxes and the progress dialog, the checked private copy of the
// package, the administrator question, the start of a detached program and the closing of the
// application.
#pragma once

#include "updater/VerifiedPackage.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace qb::updater {

// A progress dialog with a "Cancel" button, shown while a launcher copies its package; it goes
// when deleted. [main-thread]
class LaunchProgress : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // done of total bytes.
    virtual void setProgress(qint64 done, qint64 total) = 0;

Q_SIGNALS:
    // The person pressed Cancel.
    void canceled();
};

// The updater's message boxes and dialogs, all titled "tarnQuil QB318" and modal on parent's
// window. The application installs its widget-based implementation; tests record and answer.
class UpdatePrompts {
public:
    virtual ~UpdatePrompts() = default;
    // "Continue" (accept) and "Cancel" (reject), both through the application's translation;
    // true for Continue. [main-thread]
    virtual bool askContinue(QObject* parent, const QString& text, Qt::TextFormat format) = 0;
    // A warning with an OK button. [main-thread]
    virtual void warn(QObject* parent, const QString& text) = 0;
    // A progress dialog labelled text, owned by the caller; null when none is shown (then
    // nothing can cancel). It may show itself only when the work takes long. [main-thread]
    virtual std::unique_ptr<LaunchProgress> showProgress(QObject* parent, const QString& text)
    {
        Q_UNUSED(parent);
        Q_UNUSED(text);
        return nullptr;
    }
};

// The prompts the application installed (not owned); null while none is, and then every
// question is answered Cancel and no warning is shown. [main-thread]
void setUpdatePrompts(UpdatePrompts* prompts);
UpdatePrompts* updatePrompts();

struct LaunchContext {
    UpdatePrompts* prompts = nullptr; // null: Cancel, no warnings, no progress dialog
    // The folder to start program (an absolute path inside package's folder) from: the
    // package's checked private copy (stagePackage, reporting to monitor). Empty, with why,
    // when program is no file of the package or an entry no longer is what the signed package
    // lists for it; empty with an empty why after a cancel. Runs on a thread of its own while
    // the main thread goes on. [any-thread]
    std::function<QString(
        const VerifiedPackage& package, const QString& program, const StageMonitor& monitor, QString* why)>
        stage;
    std::function<bool()> isAdministrator;
    // Starts program (an absolute path) detached with these arguments in workingFolder, never
    // through a shell, from stagedCopy (the private copy stage made): true when it started, and
    // the copy is then the program's (RunningUpdaters::startInstaller); false leaves it the
    // caller's.
    std::function<bool(const QString& program, const QStringList& arguments, const QString& workingFolder,
        const QString& stagedCopy)>
        startDetached;
    // Closes the application's windows and ends it, after the current event.
    std::function<void()> closeApplication;
};

// The running application's context: the prompts installed at the time, stagePackage for files
// of the package, the effective user being root as administrator,
// RunningUpdaters::startInstaller for absolute paths only, and a posted quit event (or the
// closer set).
LaunchContext applicationLaunchContext();

// Test seam: what closing the application does in place of the quit event; empty restores it.
// [main-thread]
void setApplicationCloser(std::function<void()> closer);

} // namespace qb::updater
