// One archive's extraction on a thread of its own. Progress and the end reach the thread
// object's owner (the GUI thread) as queued signals.
#pragma once

#include "updater/Decompress.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <optional>

namespace qb::updater {

class DecompressThread : public QThread {
    Q_OBJECT
public:
    // With a package check, only a package that passes it is unpacked (Decompress.h).
    explicit DecompressThread(const QString& archivePath, std::optional<PackageCheck> check = std::nullopt,
        QObject* parent = nullptr);
    // Cancels a running extraction and waits for it.
    ~DecompressThread() override;

    // Starts the extraction; false when no thread could be started for it: it then failed
    // (errorText() says so) and finished() never comes.
    bool begin();
    static QString notStartedText(const QString& archivePath);

    Decompress& extractor() { return extractor_; }
    QString archivePath() const { return archivePath_; }
    // Valid after finished(): whether the archive unpacked (an archive of folders alone
    // unpacks without files), the unpacked files (empty on failure), the checked package (with
    // a package check) and the error text.
    bool succeeded() const { return error_.isEmpty(); }
    QStringList files() const { return files_; }
    VerifiedPackage package() const { return package_; }
    QString errorText() const { return error_; }
    QString targetFolder() const { return targetFolder_; }
    // The extraction ended because it was asked to stop (not: it was asked after it ended).
    bool wasCancelled() const { return extractor_.isCancelled() && !succeeded(); }

Q_SIGNALS:
    void progress(int unzipped, int total);

public Q_SLOTS:
    void unzipProgress(int unzipped, int total);

protected:
    // A cancelled extraction removes its folder with everything it had unpacked; after any
    // other failure only an empty folder goes.
    void run() override;

private:
    void unpack();

    Decompress extractor_;
    QString archivePath_;
    QString targetFolder_;
    QStringList files_;
    VerifiedPackage package_;
    QString error_;
};

} // namespace qb::updater
