// The downloads' dialogs without a window: messages recorded, overwrite questions answered Yes,
// the save dialog cancelled, and a progress dialog that only counts.
#pragma once

#include "updater/DownloadUi.h"

#include <QStringList>

namespace qb::test {

class RecordingDownloadUi : public updater::DownloadUi {
public:
    QStringList warnings;
    QStringList criticals;

    updater::DownloadProgressView* createProgress(QObject* parent) override;
    void warning(QObject*, const QString& text) override { warnings << text; }
    void critical(QObject*, const QString& text) override { criticals << text; }
    Answer askOverwrite(QObject*, const QString&) override { return Answer::Yes; }
    QString saveFileName(QObject*, const QString&) override { return {}; }
};

} // namespace qb::test
