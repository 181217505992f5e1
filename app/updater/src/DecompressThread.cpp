#include "updater/DecompressThread.h"

#include "FileAt.h"
#include "FileNameBytes.h"

#include <fcntl.h>
#include <unistd.h>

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
    // in it are removed, never followed. By its name's bytes, as it was made.
    const QByteArray folder = detail::fileNameBytes(targetFolder_);
    if (extractor_.isCancelled())
        detail::removeFolderAt(AT_FDCWD, folder.constData());
    else
        ::rmdir(folder.constData());
}

} // namespace qb::updater
