#include "updater/DecompressThread.h"

#include <QDir>

namespace qb::updater {

DecompressThread::DecompressThread(const QString& archivePath, QObject* parent)
    : QThread(parent)
    , archivePath_(archivePath)
{
    connect(&extractor_, &Decompress::progress, this, &DecompressThread::unzipProgress);
}

DecompressThread::~DecompressThread()
{
    extractor_.cancel();
    wait();
}

void DecompressThread::unzipProgress(int unzipped, int total)
{
    emit progress(unzipped, total);
}

void DecompressThread::run()
{
    targetFolder_ = Decompress::claimTargetFolder(archivePath_);
    if (targetFolder_.isEmpty()) {
        error_ = Decompress::folderErrorText();
        return;
    }
    if (!extractor_.extract(archivePath_, targetFolder_, files_)) {
        error_ = extractor_.errorText();
        // Only an empty folder goes: what was unpacked before the failure stays.
        QDir().rmdir(targetFolder_);
    }
}

} // namespace qb::updater
