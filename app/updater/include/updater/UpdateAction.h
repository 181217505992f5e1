// One step of an update: execute() starts the work and returns; the step later reports with
// finished(true) when the update may go on and finished(false) when it must stop, exactly once.
// Its receiver deletes it.
#pragma once

#include <QList>
#include <QObject>

namespace qb::updater {

class UpdateAction : public QObject {
    Q_OBJECT
public:
    explicit UpdateAction(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    // [main-thread]
    virtual void execute() = 0;

Q_SIGNALS:
    void finished(bool ok);
};

// The chain of an update, run from its head; the update check owns the actions in it.
using ActionList = QList<UpdateAction*>;

} // namespace qb::updater
