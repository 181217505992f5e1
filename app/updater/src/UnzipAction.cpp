#include "updater/UnzipAction.h"

#include "updater/DecompressThread.h"
#include "updater/Launcher.h"
#include "updater/SignatureCheck.h"

#include "app/core/MyMessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

namespace qb::updater {

namespace {

const char* const kLauncherSuffixes[] = { "exe", "msi", "app", "mpkg", "pkg" };

bool isLauncherKind(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    for (const char* kind : kLauncherSuffixes)
        if (suffix.compare(QLatin1String(kind), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

UnzipAction::UnzipAction(QWidget* parent, const QList<DownloadedFile>& files, ActionList& actions)
    : UpdateAction(parent)
    , parentWidget_(parent)
    , files_(files)
    , actions_(actions)
{
    dialog_ = new QProgressDialog(parent);
    dialog_->setLabelText(tr("Extracting..."));
    dialog_->setCancelButtonText(tr("Cancel"));
    dialog_->setRange(0, 1);
    dialog_->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog_->setWindowTitle(QStringLiteral("tarnQuil QB318"));
    dialog_->setWindowModality(Qt::ApplicationModal);
    // Not to close or reset itself when the entries of the packages known so far are done.
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->show();
    dialog_->repaint();
    connect(dialog_, &QProgressDialog::canceled, this, &UnzipAction::canceled);
}

UnzipAction::~UnzipAction()
{
    // A thread is never destroyed while it runs: each one cancels and waits.
    const QList<DecompressThread*> threads = findChildren<DecompressThread*>();
    for (DecompressThread* thread : threads) {
        thread->disconnect(this);
        delete thread;
    }
    if (dialog_) {
        dialog_->disconnect(this);
        delete dialog_.data();
    }
}

QString UnzipAction::launcherPath(const QStringList& files)
{
    QString chosen;
    for (const QString& file : files)
        if (isLauncherKind(file) && (chosen.isEmpty() || file.size() < chosen.size()))
            chosen = file;
    return chosen;
}

void UnzipAction::execute()
{
    if (dialog_) {
        dialog_->setValue(0);
        dialog_->setMaximum(0);
    }
    const QString keys = trustedKeysPath();
    for (const DownloadedFile& record : files_) {
        if (QFileInfo(record.path).suffix().compare(u"zip", Qt::CaseInsensitive) != 0)
            continue;
        auto* thread = new DecompressThread(
            record.path, PackageCheck { keys, record.packageName, record.versions }, this);
        running_.append(thread);
        connect(thread, &QThread::finished, this, &UnzipAction::unzipFinished);
        connect(thread, &DecompressThread::progress, this, &UnzipAction::unzipProgress);
        // No thread for it: it ends as a failed extraction does, once the others are under way.
        if (!thread->begin())
            QTimer::singleShot(0, this, [this, thread] { unzipEnded(thread); });
    }
    // No archive, no thread end: the chain goes on without a launcher.
    if (running_.isEmpty())
        QTimer::singleShot(0, this, [this] { finishWhenDone(); });
}

void UnzipAction::unzipProgress(int unzipped, int total)
{
    auto* thread = qobject_cast<DecompressThread*>(sender());
    if (!dialog_ || !thread)
        return;
    // The counts are settled before the dialog is touched: a modal dialog may run the event
    // loop while it repaints, and other reports come in then.
    const auto last = reported_.constFind(thread);
    int maximum = dialog_->maximum();
    int value = dialog_->value();
    if (last == reported_.constEnd()) {
        if (total > 0)
            maximum += total;
        value += unzipped;
    } else {
        value += unzipped - *last;
    }
    reported_.insert(thread, unzipped);
    dialog_->setMaximum(maximum);
    dialog_->setValue(value);
}

void UnzipAction::canceled()
{
    for (DecompressThread* thread : std::as_const(running_))
        thread->extractor().cancel();
}

void UnzipAction::unzipFinished()
{
    unzipEnded(qobject_cast<DecompressThread*>(sender()));
}

void UnzipAction::unzipEnded(DecompressThread* thread)
{
    if (!thread || !running_.removeOne(thread))
        return;
    reported_.remove(thread);
    lastCancelled_ = thread->wasCancelled();
    thread->deleteLater();
    const auto record = std::find_if(files_.cbegin(), files_.cend(),
        [&](const DownloadedFile& f) { return f.path == thread->archivePath(); });
    if (record != files_.cend())
        place(thread, *record);
    if (!thread->wasCancelled() && !thread->succeeded()) {
        // One failed package stops the others; its error is shown, after all the bookkeeping,
        // as the box runs the event loop.
        canceled();
        const QString text = thread->errorText();
        ++boxesOpen_;
        QPointer<UnzipAction> self(this);
        app::MyMessageBox::show(
            QMessageBox::Critical, parentWidget_, text, QMessageBox::Ok, QMessageBox::NoButton);
        if (!self)
            return;
        --boxesOpen_;
    }
    finishWhenDone();
}

void UnzipAction::place(DecompressThread* thread, const DownloadedFile& record)
{
    const QString launcher = launcherPath(thread->files());
    if (launcher.isEmpty())
        return;
    // How the launcher at i and the package share their first common group: > 0 when the launcher
    // comes later in it, < 0 when earlier, 0 for the same order or no common group.
    const auto groupOrder = [&](qsizetype i) {
        const auto* other = qobject_cast<const Launcher*>(actions_[i]);
        std::int32_t otherOrder = 0;
        std::int32_t ownOrder = 0;
        if (!other || !firstSharedGroupOrders(other->groups(), record.info.groups, otherOrder, ownOrder))
            return 0;
        return otherOrder > ownOrder ? 1 : (otherOrder < ownOrder ? -1 : 0);
    };
    // Before the first launcher that shares a group with the package and comes later in it.
    qsizetype at = actions_.size();
    for (qsizetype i = 0; i < actions_.size(); ++i) {
        if (groupOrder(i) > 0) {
            at = i;
            break;
        }
    }
    // An installer closes the application and ends the update: a firmware updater goes before
    // the installers, unless the groups put one of them first.
    if (record.info.firmware) {
        qsizetype earliest = 0;
        for (qsizetype i = 0; i < at; ++i)
            if (groupOrder(i) < 0)
                earliest = i + 1;
        for (qsizetype i = earliest; i < at; ++i) {
            if (qobject_cast<const ToolsUpdater*>(actions_[i])) {
                at = i;
                break;
            }
        }
    }
    const VerifiedPackage package = thread->package();
    UpdateAction* action = record.info.firmware
        ? static_cast<UpdateAction*>(new FirmUpdater(parentWidget_, launcher, package, record.info.groups))
        : new ToolsUpdater(parentWidget_, launcher, package, record.info.groups, record.info.displayName);
    actions_.insert(at, action);
}

void UnzipAction::finishWhenDone()
{
    if (done_ || !running_.isEmpty() || boxesOpen_ > 0)
        return;
    done_ = true;
    // The launchers' questions come next; the dialog has nothing more to show. Hidden, not
    // closed: closing it would report a cancel. Its timer that shows a dialog still waiting for
    // its first value goes first, or the dialog comes back over the questions.
    if (dialog_) {
        dialog_->reset();
        dialog_->hide();
    }
    Q_EMIT finished(!lastCancelled_);
}

} // namespace qb::updater
