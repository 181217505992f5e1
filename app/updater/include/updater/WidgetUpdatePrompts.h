// The launchers' questions and warnings as message boxes, and their progress dialog, titled
// "tarnQuil QB318".
#pragma once

#include "updater/LaunchContext.h"

namespace qb::updater {

class WidgetUpdatePrompts : public UpdatePrompts {
public:
    bool askContinue(QObject* parent, const QString& text, Qt::TextFormat format) override;
    void warn(QObject* parent, const QString& text) override;
    // An application-modal QProgressDialog with "Cancel", shown once the work has taken a few
    // seconds.
    std::unique_ptr<LaunchProgress> showProgress(QObject* parent, const QString& text) override;
};

// Installs the widget forms of the updater's dialogs (downloads and launchers) for the life of
// the process. [main-thread]
void installUpdaterDialogs();

} // namespace qb::updater
