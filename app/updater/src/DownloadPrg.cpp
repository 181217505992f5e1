/*
 * Runs a single download as an action: execute() passes the stored address and folder to a
 * Downloader, and the file list that comes back through its finished signal is turned by finish()
 * into the action's own success flag.
 */
#include "updater/DownloadPrg.h"

#include "updater/Downloader.h"

#include <QWidget>

namespace qb::updater {

DownloadPrg::DownloadPrg(QWidget* parent, const QString& address, const QString& folder, bool update,
    ActionList* actions, const UpdateItemInfo* info, const QString& name, const QStringList& versions)
    : UpdateAction(parent)
    , parentWidget_(parent)
    , downloader_(new Downloader(parent, true))
    , address_(address)
    , folder_(folder)
    , update_(update)
    , actions_(actions)
    , info_(info ? *info : UpdateItemInfo())
    , name_(name)
    , versions_(versions)
{
    // Owned by the action, whatever the widget it shows its dialogs on.
    downloader_->setParent(this);
    connect(downloader_, &Downloader::finished, this, &DownloadPrg::finish);
}

void DownloadPrg::execute()
{
    // The Downloader starts only once, so a repeated call does nothing and brings no second
    // result.
    if (downloader_)
        downloader_->startDownload(address_, folder_, update_);
}

void DownloadPrg::finish(const QStringList& files)
{
    // An empty list is how the Downloader reports failure, cancellation or an empty address.
    if (files.isEmpty()) {
        Q_EMIT finished(false);
        return;
    }
    localPath_ = files.first();
    Q_EMIT finished(openDownloaded());
}

bool DownloadPrg::openDownloaded()
{
    return true;
}

} // namespace qb::updater
