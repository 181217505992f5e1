/*
 * Polls by timer, because timers keep firing inside a modal dialog's own event loop.
 */
#include "support/DialogAnswerer.h"

#include <QApplication>

namespace qb::test {

DialogAnswerer::DialogAnswerer(std::function<void(updater::ConfirmUpdateDlg&)> answer)
    : answer_(std::move(answer))
{
    connect(&timer_, &QTimer::timeout, this, [this] {
        auto* dialog = qobject_cast<updater::ConfirmUpdateDlg*>(QApplication::activeModalWidget());
        if (!dialog || dialog == last_ || !dialog->isVisible())
            return;
        // Set before the callback, so a tick from an event loop nested in it skips this dialog.
        last_ = dialog;
        ++shown_;
        answer_(*dialog);
    });
    timer_.start(10);
}

} // namespace qb::test
