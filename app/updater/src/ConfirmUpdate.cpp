/*
 * Runs an update check from fetching the list to the last install step. check() requests the list
 * and parseReply() follows redirects, reads the items and has the first item's host probed.
 * hostCheckFinished() shows the dialog and starts the chosen downloads together, and
 * downloadFinished() counts their reports. After the last one, the archives go into a chain of
 * actions that onAction() and finished() run one at a time. reply_ and probing_ tell which wait is
 * under way, and the paths that stop the check leave through end(), which emits finish().
 */
#include "updater/ConfirmUpdate.h"

#include "updater/ConfirmUpdateDlg.h"
#include "updater/DownloadPrg.h"
#include "updater/Downloader.h"
#include "updater/HostCheck.h"
#include "updater/Launcher.h"
#include "updater/QtThreadFailures.h"
#include "updater/UpdateXmlReader.h"

#include "app/areas/BaseArea.h"
#include "app/core/MyMessageBox.h"
#include "app/core/SetupData.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QProgressDialog>
#include <QSettings>
#include <QWidget>
#include <QtDebug>

namespace qb::updater {

namespace {

// An empty address is refused as well, since an empty QUrl is not valid.
bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https");
}

} // namespace

ConfirmUpdate::ConfirmUpdate(QWidget* parent)
    : QObject(parent)
    , parentWidget_(parent)
    , manager_(new QNetworkAccessManager(this))
    , hostCheck_(new HostCheck(this))
{
    progress_ = new QProgressDialog(parent);
    progress_->setLabelText(tr("Checking new software..."));
    progress_->setCancelButtonText(tr("Cancel"));
    // Equal minimum and maximum make a busy indicator, as there are no steps to count.
    progress_->setRange(0, 0);
    progress_->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    progress_->setWindowTitle(QStringLiteral("tarnQuil QB318"));
    progress_->setWindowModality(Qt::ApplicationModal);
    // Shown by a check only: not on its own some seconds after the page opened.
    progress_->reset();
    connect(QtThreadFailures::instance(), &QtThreadFailures::failed, this, &ConfirmUpdate::threadFailed);
}

ConfirmUpdate::~ConfirmUpdate()
{
    // Disconnected first: abort() emits finished(), which would call into an object being
    // destroyed.
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
    clearChain();
    // The dialog is a child of the parent widget and may already have gone with it.
    if (progress_) {
        progress_->disconnect(this);
        delete progress_.data();
    }
}

QString ConfirmUpdate::defaultListAddress()
{
    // A name that never resolves: an installation without its setting fetches nothing.
    return QStringLiteral("http://update.orvane.invalid/shared/xml/qb318/QB318.xml");
}

QString ConfirmUpdate::listAddress()
{
    const QString address
        = QSettings(QSettings::UserScope, QStringLiteral("Orvane"), QStringLiteral("QB Editor"))
              .value(QStringLiteral("updateURL318"))
              .toString();
    // A missing setting and an empty one are treated alike.
    return address.isEmpty() ? defaultListAddress() : address;
}

QString ConfirmUpdate::connectionErrorText()
{
    return tr(
        "Internet connection error. Check that your computer is correctly connected to the Internet, or "
        "try again after a while.");
}

QString ConfirmUpdate::threadFailureText(const QString& why)
{
    return tr("The update check was stopped: no thread could be started for the network access (%1).")
        .arg(why);
}

QString ConfirmUpdate::latestVersionText()
{
    return tr("Your software is the latest version.");
}

QString ConfirmUpdate::downloadCompletedText()
{
    return tr("Download completed.");
}

QString ConfirmUpdate::tooManyItemsText(qsizetype offered)
{
    return QCoreApplication::translate("ConfirmUpdate",
        "The update list offers %1 new items; a list may offer at most %2. It was not used, and nothing "
        "was downloaded.")
        .arg(offered)
        .arg(kMaxOfferedItems);
}

void ConfirmUpdate::message(QMessageBox::Icon icon, const QString& text)
{
    app::MyMessageBox::show(icon, parentWidget_, text, QMessageBox::Ok, QMessageBox::NoButton);
}

void ConfirmUpdate::end()
{
    Q_EMIT finish();
}

void ConfirmUpdate::clearChain()
{
    // actions_ is emptied before its actions are deleted, so nothing run by their destructors can
    // find a deleted one in the list.
    qDeleteAll(std::exchange(actions_, {}));
    archives_.clear();
    downloadMessages_.clear();
    downloadRows_.clear();
    failedDownloads_.clear();
    expectedDownloads_ = 0;
    finishedDownloads_ = 0;
}

void ConfirmUpdate::check(const InstalledVersions& versions)
{
    // A check whose reply is still awaited goes on; the new call is dropped and emits no finish()
    // of its own.
    if (reply_)
        return;
    versions_ = versions;
    clearChain();
    redirects_ = 0;
    requestAddress_ = QUrl(listAddress());
    // Only the web is asked: an address of a file or anything else fails like no connection.
    if (!isWebAddress(requestAddress_)) {
        // Queued, so that check() has returned before the box and finish() come, just as with a
        // real request.
        QMetaObject::invokeMethod(
            this,
            [this] {
                message(QMessageBox::Warning, connectionErrorText());
                end();
            },
            Qt::QueuedConnection);
        return;
    }
    request(requestAddress_);
    // Connected anew for each check, because parseReply() and canceled() cut the dialog's
    // connections before they close it.
    connect(progress_, &QProgressDialog::canceled, this, &ConfirmUpdate::canceled, Qt::UniqueConnection);
    progress_->show();
}

void ConfirmUpdate::request(const QUrl& address)
{
    QNetworkRequest request(address);
    // Each redirect is looked at and counted here; none may lead off the web.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A stalled transfer is aborted after this time and arrives in replyFinished() as an error, so
    // a silent server cannot hold the check forever.
    request.setTransferTimeout(listTimeoutMs_);
    reply_ = manager_->get(request);
    QNetworkReply* reply = reply_;
    connect(reply, &QNetworkReply::finished, this, &ConfirmUpdate::replyFinished);
    // The limit counts the bytes that really arrive, not the length the server announces. The
    // abort ends in replyFinished() and shows as a connection error. The lambda holds the reply
    // itself, because reply_ may point elsewhere by then.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kMaxListSize)
            reply->abort();
    });
}

void ConfirmUpdate::replyFinished()
{
    // A signal from a reply that was canceled or replaced by a redirect is ignored.
    if (!reply_ || sender() != reply_)
        return;
    QNetworkReply* reply = reply_;
    if (parseReply()) {
        reply->deleteLater();
        if (reply_ == reply)
            reply_ = nullptr;
    }
}

// Returns true when the reply is done with, whether it brought items, nothing or an error. False
// means a redirect: the old reply is already released and reply_ holds the next one, so
// replyFinished() must leave both alone.
bool ConfirmUpdate::parseReply()
{
    QNetworkReply* reply = reply_;
    if (progress_) {
        // Cut before close(), because closing a QProgressDialog emits canceled() and would end the
        // check as if the user had stopped it.
        disconnect(progress_, nullptr, this, nullptr);
        progress_->close();
    }
    const QNetworkReply::NetworkError error = reply->error();
    // A 404 passes on purpose: a server without a list has nothing to offer, so it ends at the
    // latest version box below and not as a connection error.
    if (error != QNetworkReply::NoError && error != QNetworkReply::ContentNotFoundError) {
        message(QMessageBox::Warning, connectionErrorText());
        end();
        return true;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (error == QNetworkReply::NoError && status.toInt() >= 300 && status.toInt() <= 399
        && target.isValid()) {
        // The target may be relative: new.xml answered for /a/list.xml becomes /a/new.xml on the
        // same host.
        const QUrl next = requestAddress_.resolved(target.toUrl());
        // Counted before the comparison, so exactly kMaxRedirects redirects are followed and the
        // next one ends the check. check() sets the count back to 0.
        if (++redirects_ > kMaxRedirects || !isWebAddress(next)) {
            message(QMessageBox::Warning, connectionErrorText());
            end();
            return true;
        }
        requestAddress_ = next;
        reply->disconnect(this);
        reply->deleteLater();
        request(requestAddress_);
        return false;
    }
    if (error == QNetworkReply::NoError) {
        items_ = UpdateXmlReader().read(reply->readAll(), versions_);
        // Offering only the first ones would hide the others: the person would never learn of them.
        if (items_.size() > kMaxOfferedItems) {
            message(QMessageBox::Warning, tooManyItemsText(items_.size()));
            items_.clear();
            end();
            return true;
        }
        if (!items_.isEmpty()) {
            connect(hostCheck_, &HostCheck::finished, this, &ConfirmUpdate::hostCheckFinished,
                Qt::UniqueConnection);
            // Set before the probe starts, because threadFailed() handles a failure during the
            // probe only while this is true.
            probing_ = true;
            // The first item stands for the whole list; hosts of later items are not probed.
            QUrl file(items_.first().file);
            file.setPort(21);
            hostCheck_->connectToHost(file);
            return true;
        }
    }
    message(QMessageBox::Information, latestVersionText());
    end();
    return true;
}

void ConfirmUpdate::canceled()
{
    if (!reply_)
        return;
    QNetworkReply* reply = reply_;
    // reply_ is cleared and the signals are cut before abort(), whose finished() would otherwise
    // show a connection error for the user's own cancel.
    reply_ = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    if (progress_) {
        disconnect(progress_, nullptr, this, nullptr);
        progress_->close();
    }
    end();
}

// Gives up whichever wait is under way. Both marks are cleared before the box opens, so a second
// failure reported while it is open returns at the top and the user sees one box.
void ConfirmUpdate::threadFailed(const QString& why)
{
    // Only a fetch or a probe under way waits on Qt's threads; a lost one would never end it.
    const bool fetching = reply_ != nullptr;
    if (!fetching && !probing_)
        return;
    if (fetching) {
        QNetworkReply* reply = reply_;
        reply_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        // A manager whose thread never started would hold every later request.
        manager_->deleteLater();
        manager_ = new QNetworkAccessManager(this);
    }
    if (probing_) {
        probing_ = false;
        // Without this, a late answer of the probe could still open the dialog after the failure
        // was reported. parseReply() connects again for the next check.
        disconnect(hostCheck_, nullptr, this, nullptr);
    }
    if (progress_) {
        disconnect(progress_, nullptr, this, nullptr);
        progress_->close();
    }
    const QString text = threadFailureText(why);
    // On stderr too, as the other boxes that say a thread could not be had.
    qWarning().noquote() << text;
    message(QMessageBox::Warning, text);
    end();
}

void ConfirmUpdate::hostCheckFinished(bool hostFound)
{
    probing_ = false;
    disconnect(hostCheck_, nullptr, this, nullptr);
    // With an empty list the dialog would open without rows, so it ends the same way as a host
    // that was not found.
    if (!hostFound || items_.isEmpty()) {
        message(QMessageBox::Warning, connectionErrorText());
        end();
        return;
    }
    auto dialog = std::make_unique<ConfirmUpdateDlg>(parentWidget_);
    for (const UpdateItem& item : std::as_const(items_))
        dialog->addItem(item);
    if (dialog->exec() != QDialog::Accepted) {
        end();
        return;
    }
    // Nothing is downloaded unless the device is there for the update.
    const auto* page = qobject_cast<app::BaseArea*>(parentWidget_);
    IQBMemAPI* api = page && page->setupData() ? page->setupData()->memApi() : nullptr;
    // Compared with S_OK itself, since COM also counts S_FALSE as a success code.
    if (!api || api->isDeviceOpen() != S_OK) {
        end();
        return;
    }
    dialog->createDownloadActions(actions_);
    dialog.reset();
    // Out of the chain before they start: a download may report at once.
    const ActionList downloads = std::exchange(actions_, {});
    // Set before the first execute(): if the first of three downloads reports at once, it must
    // compare 1 with 3 and wait for the others.
    expectedDownloads_ = static_cast<int>(downloads.size());
    if (downloads.isEmpty()) {
        end();
        return;
    }
    // Signals and the collecting UI are set up for the whole list before the first download
    // starts, so an early message or report is not lost. The position kept here is the key in
    // failedDownloads_, so two failed downloads of the same name still count as two.
    for (qsizetype row = 0; row < downloads.size(); ++row) {
        connect(downloads[row], &UpdateAction::finished, this, &ConfirmUpdate::downloadFinished);
        if (auto* prg = qobject_cast<DownloadPrg*>(downloads[row])) {
            prg->downloader()->setUi(&downloadMessages_);
            downloadRows_.insert(prg, static_cast<int>(row));
        }
    }
    for (UpdateAction* download : downloads)
        download->execute();
}

// Runs once for each download, in the order they end. Up to the last report it only collects:
// archives of successful downloads marked for updating, and names of the failed ones.
void ConfirmUpdate::downloadFinished(bool ok)
{
    QObject* reporter = sender();
    if (auto* download = qobject_cast<DownloadPrg*>(reporter)) {
        if (ok && download->updateFlag())
            archives_.append({ download->localPath(), download->info(), QUrl(download->address()).fileName(),
                download->versions() });
        // A download without a name is listed by the file name in its address.
        if (!ok)
            failedDownloads_.insert(downloadRows_.value(download),
                download->name().isEmpty() ? QUrl(download->address()).fileName() : download->name());
        // The shared dialog closes with the last download, not behind the summary below.
        download->downloader()->closeProgress();
    }
    // deleteLater() because the reporter is still inside the signal that led here.
    if (reporter)
        reporter->deleteLater();
    ++finishedDownloads_;
    if (finishedDownloads_ != expectedDownloads_)
        return;
    downloadMessages_.showSummary(parentWidget_, failedDownloads_.values(), expectedDownloads_);
    // The last report decides.
    if (ok) {
        // archives_ can be empty after a success, when no downloaded row was ticked for updating;
        // then there is nothing to unpack.
        if (!archives_.isEmpty()) {
            actions_.append(new UnzipAction(parentWidget_, archives_, actions_));
            onAction();
            return;
        }
        message(QMessageBox::Information, downloadCompletedText());
    }
    end();
}

// Starts only the head of the list. finished() takes it out and comes back here, so the actions
// run in list order, each after the one before has succeeded.
void ConfirmUpdate::onAction()
{
    if (actions_.isEmpty()) {
        end();
        return;
    }
    UpdateAction* head = actions_.first();
    connect(head, &UpdateAction::finished, this, &ConfirmUpdate::finished, Qt::UniqueConnection);
    head->execute();
}

void ConfirmUpdate::finished(bool ok)
{
    auto* action = qobject_cast<UpdateAction*>(sender());
    // A failed action ends the chain. It stays in actions_ with those behind it until clearChain()
    // deletes them, at the next check or in the destructor.
    if (ok && action && actions_.removeOne(action)) {
        action->disconnect(this);
        action->deleteLater();
        // The installer runs and the application is closing: nothing more starts from it.
        if (qobject_cast<ToolsUpdater*>(action))
            qDeleteAll(std::exchange(actions_, {}));
        if (!actions_.isEmpty()) {
            onAction();
            return;
        }
    }
    end();
}

} // namespace qb::updater
