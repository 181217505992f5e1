// The release notes of a row of the confirmation dialog: downloaded into the user's private
// folder under a name of their own (an existing file is never overwritten), then opened with the
// desktop's program when they are a PDF document.
#pragma once

#include "updater/DownloadPrg.h"

namespace qb::updater {

class ShowPDF : public DownloadPrg {
    Q_OBJECT
public:
    // Without a private folder nothing is fetched and the action reports failure.
    ShowPDF(QWidget* parent, const QString& address);

protected:
    // Opens a ".pdf" (any letter case), warning when that fails; anything else is not opened.
    bool openDownloaded() override;
};

} // namespace qb::updater
