// File dialogs answered by the test: while an object lives, every dialog of FileDialogs is
// recorded and answered from a script (a path, or empty for cancel) instead of being shown. A
// request's start is what the dialog would show, and an answer stands for what it would give
// back (see FileDialogs): a name that is no UTF-8 is answered as it is shown, with U+FFFD.
#pragma once

#include "app/core/FileDialogs.h"

#include <QString>

#include <deque>
#include <vector>

namespace qb::test {

class ScriptedFileDialogs {
public:
    ScriptedFileDialogs();
    ~ScriptedFileDialogs(); // restores the dialogs
    ScriptedFileDialogs(const ScriptedFileDialogs&) = delete;
    ScriptedFileDialogs& operator=(const ScriptedFileDialogs&) = delete;

    // The next dialog chooses this file; without an answer a dialog is cancelled.
    void answer(const QString& file) { answers_.push_back(file); }
    const std::vector<qb::app::FileDialogRequest>& shown() const { return shown_; }

private:
    std::deque<QString> answers_;
    std::vector<qb::app::FileDialogRequest> shown_;
};

} // namespace qb::test
