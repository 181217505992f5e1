// The unpacking step of an update: unpacks every downloaded package marked for installation,
// each on an extraction thread of its own, behind one "Extracting..." dialog, and places a
// launcher for each unpacked package into the chain behind itself, ordered by the packages'
// groups. Only packages whose signed manifest names them as offered are unpacked.
#pragma once

#include "updater/UpdateAction.h"
#include "updater/UpdateItem.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QStringList>

class QWidget;

namespace qb::updater {

class DecompressThread;

// A finished download to install: its file and what the update list said of its package.
struct DownloadedFile {
    QString path;
    UpdateItemInfo info;
    QString packageName; // the file name of the address it came from
    QStringList versions; // the versions it was offered with
};

class UnzipAction : public UpdateAction {
    Q_OBJECT
public:
    // files and actions belong to the update check and outlive the action. The dialog shows at
    // once.
    UnzipAction(QWidget* parent, const QList<DownloadedFile>& files, ActionList& actions);
    // Cancels the running extractions and waits for them.
    ~UnzipAction() override;

    // Starts one extraction per ".zip" file (any letter case); without one the action reports
    // success from the event loop. [main-thread]
    void execute() override;

    QProgressDialog* progressDialog() const { return dialog_; }

    // The launcher of an unpacked package: the shortest path among files whose suffix is exe,
    // msi, app, mpkg or pkg (any letter case), the first found among paths of equal length.
    static QString launcherPath(const QStringList& files);

public Q_SLOTS:
    void unzipProgress(int unzipped, int total);
    void unzipFinished();
    void canceled();

private:
    // A thread's extraction ended (or could not begin): its launcher placed, or its failure shown.
    void unzipEnded(DecompressThread* thread);
    void place(DecompressThread* thread, const DownloadedFile& record);
    void finishWhenDone();

    QWidget* parentWidget_;
    const QList<DownloadedFile>& files_;
    ActionList& actions_;
    QPointer<QProgressDialog> dialog_;
    QList<DecompressThread*> running_;
    QHash<DecompressThread*, int> reported_; // each thread's last entry count
    bool lastCancelled_ = false;
    int boxesOpen_ = 0;
    bool done_ = false;
};

} // namespace qb::updater
