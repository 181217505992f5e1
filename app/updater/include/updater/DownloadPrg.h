// The download step of an update: fetches one package of the confirmation dialog's rows into
// the chosen folder with a downloader of its own, and reports success when a file was written.
#pragma once

#include "updater/UpdateAction.h"
#include "updater/UpdateItem.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace qb::updater {

class Downloader;

class DownloadPrg : public UpdateAction {
    Q_OBJECT
public:
    // parent: the widget the downloader's dialogs belong to. update: the person's choice to
    // install the package after the download. actions: the chain it was made for (not used by
    // the action; may be null). info: copied (null: an empty one). versions: the versions the
    // update list offered the package with, which its signed manifest must name.
    DownloadPrg(QWidget* parent, const QString& address, const QString& folder, bool update,
        ActionList* actions, const UpdateItemInfo* info, const QString& name,
        const QStringList& versions = {});

    // Starts the download. [main-thread]
    void execute() override;

    bool updateFlag() const { return update_; }
    const UpdateItemInfo& info() const { return info_; }
    QString name() const { return name_; }
    QString address() const { return address_; }
    QStringList versions() const { return versions_; }
    // The written file; empty until the download ended with one.
    QString localPath() const { return localPath_; }
    Downloader* downloader() const { return downloader_; }

public Q_SLOTS:
    // The downloader's report: the written file, or nothing on failure.
    void finish(const QStringList& files);

protected:
    // What a finished download means for the chain; true here.
    virtual bool openDownloaded();

    QWidget* parentWidget_;
    Downloader* downloader_;
    QString address_;
    QString folder_;

private:
    bool update_;
    ActionList* actions_;
    UpdateItemInfo info_;
    QString name_;
    QStringList versions_;
    QString localPath_;
};

} // namespace qb::updater
