// One online update run of the mixer application, started by the about page: fetch the update
// list, read it against the installed versions, probe the download host, let the person confirm
// in the dialog, download the picked packages side by side, then unpack the ones to install and
// run the launchers one after another. The downloads' failures are summed up in one box; an
// installer, which closes the application, ends the chain. The end of a run, whatever it was, is
// finish(). GUI thread only.
#pragma once

#include "updater/CollectingDownloadUi.h"
#include "updater/UnzipAction.h"
#include "updater/UpdateAction.h"
#include "updater/UpdateItem.h"
#include "updater/Version.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QProgressDialog;
class QWidget;

namespace qb::updater {

class HostCheck;

class ConfirmUpdate : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRedirects = 10;
    // An update list is kilobytes; a longer answer is no list.
    static constexpr qint64 kMaxListSize = 4 * 1024 * 1024;
    static constexpr int kListTimeoutMs = 60000;
    // Newer packages one list may offer. The maker's lists offer a few; the dialog shows every
    // one and the picked ones download all at once, so a list offering more is refused whole.
    static constexpr int kMaxOfferedItems = 64;

    // parent: the about page, which owns the run and is the parent of its dialogs and actions;
    // its setup data gives the memory server that must have the device open.
    explicit ConfirmUpdate(QWidget* parent);
    // Deletes the items, the records and the actions still in the chain.
    ~ConfirmUpdate() override;

    // Starts a run unless an update list is being fetched. [main-thread]
    void check(const InstalledVersions& versions);

    // The update list's address: the user setting "updateURL318" (organisation "Orvane",
    // application "QB Editor"), else the built-in one.
    static QString listAddress();
    static QString defaultListAddress();

    static QString connectionErrorText();
    // Why the list's fetch or the probe of the download host was stopped: a thread of Qt's for
    // the network could not be started; why: the system's words.
    static QString threadFailureText(const QString& why);
    static QString latestVersionText();
    static QString downloadCompletedText();
    // Why a list offering more than kMaxOfferedItems newer packages was not used.
    static QString tooManyItemsText(qsizetype offered);

    // For tests: the fetch's time limit, the running chain, the progress dialog, the probe.
    void setListTimeout(int ms) { listTimeoutMs_ = ms; }
    const ActionList& actions() const { return actions_; }
    QProgressDialog* progressDialog() const { return progress_; }
    bool isFetching() const { return reply_ != nullptr; }

Q_SIGNALS:
    void finish();

public Q_SLOTS:
    void replyFinished();
    void canceled();
    void hostCheckFinished(bool hostFound);
    // Qt could not start a thread (QtThreadFailures): a fetch or probe under way ends with the
    // box that says so.
    void threadFailed(const QString& why);
    void downloadFinished(bool ok);
    void onAction();
    void finished(bool ok);

private:
    bool parseReply();
    void request(const QUrl& address);
    void clearChain();
    void message(QMessageBox::Icon icon, const QString& text);
    void end();

    QWidget* parentWidget_;
    ActionList actions_;
    QNetworkAccessManager* manager_;
    QPointer<QNetworkReply> reply_;
    int expectedDownloads_ = 0;
    int finishedDownloads_ = 0;
    InstalledVersions versions_ {};
    QList<UpdateItem> items_;
    HostCheck* hostCheck_;
    bool probing_ = false; // the download host is being probed
    QPointer<QProgressDialog> progress_;
    QList<DownloadedFile> archives_;
    CollectingDownloadUi downloadMessages_;
    QHash<const QObject*, int> downloadRows_; // each download's row in the dialog
    QMap<int, QString> failedDownloads_; // by row: the names of the downloads that failed
    QUrl requestAddress_;
    int redirects_ = 0;
    int listTimeoutMs_ = kListTimeoutMs;
};

} // namespace qb::updater
