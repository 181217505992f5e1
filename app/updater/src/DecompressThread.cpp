#include "updater/DecompressThread.h"

#include <QDir>

namespace qb::updater {

DecompressThread::DecompressThread(
    const QString& archivePath, std::optional<PackageCheck> check, QObject* parent)
    : QThread(parent)
    , archivePath_(archivePath)
{
    if (check)
        extractor_.setPackageCheck(*check);
    connect(&extractor_, &Decompress::progress, this, &DecompressThread::unzipProgress);
}

DecompressThread::~DecompressThread()
{
    extractor_.cancel();
    wait();
}

void DecompressThread::unzipProgress(int unzipped, int total)
{
    Q_EMIT progress(unzipped, total);
}

void DecompressThread::run()
{
    targetFolder_ = Decompress::claimTargetFolder(archivePath_);
    if (targetFolder_.isEmpty()) {
        error_ = Decompress::folderErrorText();
        return;
    }
    if (extractor_.extract(archivePath_, targetFolder_, files_)) {
        package_ = extractor_.package();
        return;
    }
    error_ = extractor_.errorText();
    // The folder is this extraction's own: nothing of a cancelled one stays half-written. Links
    // in it are removed, never followed.
    if (extractor_.isCancelled())
        QDir(targetFolder_).removeRecursively();
    else
        QDir().rmdir(targetFolder_);
}

} // namespace qb::updater
