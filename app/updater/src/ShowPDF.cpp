#include "updater/ShowPDF.h"

#include "updater/Downloader.h"
#include "updater/PrivateFolder.h"

#include "app/console/QBUtilities.h"

#include <QFileInfo>

namespace qb::updater {

ShowPDF::ShowPDF(QWidget* parent, const QString& address)
    : DownloadPrg(parent, address, QString(), true, nullptr, nullptr, QString())
{
    // The system's temporary folder is shared with other users; this one is not.
    folder_ = privateTempFolder();
    if (folder_.isEmpty())
        address_.clear();
    downloader_->setUniqueName(true);
}

bool ShowPDF::openDownloaded()
{
    if (QFileInfo(localPath()).suffix().compare(u"pdf", Qt::CaseInsensitive) != 0)
        return false;
    return app::NS_QBUtilities::openDocumentOrWarn(parentWidget_, localPath());
}

} // namespace qb::updater
