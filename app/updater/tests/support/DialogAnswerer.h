// Answers the update confirmation dialog whenever it runs modally: the answer is given the dialog
// once it is the active modal window, as a person would act on it.
#pragma once

#include "updater/ConfirmUpdateDlg.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace qb::test {

class DialogAnswerer : public QObject {
public:
    explicit DialogAnswerer(std::function<void(updater::ConfirmUpdateDlg&)> answer);
    int shown() const { return shown_; }

private:
    std::function<void(updater::ConfirmUpdateDlg&)> answer_;
    QPointer<updater::ConfirmUpdateDlg> last_;
    QTimer timer_;
    int shown_ = 0;
};

} // namespace qb::test
