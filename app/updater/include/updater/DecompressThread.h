// One archive's extraction on a thread of its own. Progress and the end reach the thread
// object's owner (the GUI thread) as queued signals.
#pragma once

#include "updater/Decompress.h"

#include <QString>
#include <QStringList>
#include <QThread>

namespace qb::updater {

class DecompressThread : public QThread {
    Q_OBJECT
public:
    explicit DecompressThread(const QString& archivePath, QObject* parent = nullptr);
    // Cancels a running extraction and waits for it.
    ~DecompressThread() override;

    Decompress& extractor() { return extractor_; }
    QString archivePath() const { return archivePath_; }
    // Valid after finished(): whether the archive unpacked (an archive of folders alone
    // unpacks without files), the unpacked files (empty on failure) and the error text.
    bool succeeded() const { return error_.isEmpty(); }
    QStringList files() const { return files_; }
    QString errorText() const { return error_; }
    QString targetFolder() const { return targetFolder_; }

signals:
    void progress(int unzipped, int total);

public slots:
    void unzipProgress(int unzipped, int total);

protected:
    void run() override;

private:
    Decompress extractor_;
    QString archivePath_;
    QString targetFolder_;
    QStringList files_;
    QString error_;
};

} // namespace qb::updater
