#include "updater/DecompressThread.h"

#include "FileAt.h"
#include "FileNameBytes.h"

#include <cerrno>
#include <cstring>
#include <new>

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

bool DecompressThread::begin()
{
    start(QThread::InheritPriority);
    // A thread that could not be made has neither started nor finished (the system's reason is
    // on stderr): the extraction failed before it began.
    if (isRunning() || isFinished())
        return true;
    error_ = notStartedText(archivePath_);
    return false;
}

QString DecompressThread::notStartedText(const QString& archivePath)
{
    return tr("Failed to extract.\nNo thread could be started to unpack the file %1.").arg(archivePath);
}

void DecompressThread::run()
{
    try {
        unpack();
    } catch (const std::bad_alloc&) {
        // Out of memory (an address-space limit): the extraction fails and says so, as any other
        // failure, rather than ending the program.
        files_.clear();
        package_ = {};
        error_ = tr("Failed to extract.\nThe file %1 could not be unpacked: %2.")
                     .arg(archivePath_, QString::fromLocal8Bit(std::strerror(ENOMEM)));
        if (!targetFolder_.isEmpty())
            ::rmdir(detail::fileNameBytes(targetFolder_).constData());
    }
}

void DecompressThread::unpack()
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
