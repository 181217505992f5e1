// The application's file dialogs, with a seam that lets tests answer them.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace qb::app {

struct FileDialogRequest {
    bool save = false; // a save dialog (no overwrite confirmation of its own)
    QWidget* parent = nullptr;
    QString title;
    QString start; // the folder, or the proposed file inside it, as shownFileName shows it
    QString filter;
};

// A dialog is given its start as the application holds the name (decodeFileName's form) and
// shows it as shownFileName does; its answer is what it showed, which holds U+FFFD where a name
// had bytes that are no UTF-8 (fileFromDialogAnswer finds the file it names). A save dialog
// whose proposed file lies in a folder it cannot list (a name that is no UTF-8) starts in the
// nearest folder it can list with the rest of the path in its name box, so that an answer left
// as it was is the proposal's shown form.
class FileDialogs {
public:
    // [main-thread] The chosen file, or an empty string when the dialog was cancelled. Where
    // too few file descriptors are free for a dialog (the open-file limit nearly reached) none
    // opens: a box and a line on stderr say so, and the answer is empty.
    static QString openFileName(
        QWidget* parent, const QString& title, const QString& folder, const QString& filter);
    static QString saveFileName(
        QWidget* parent, const QString& title, const QString& start, const QString& filter);

    // Test seam: while set, every dialog is handed to the runner, whose answer stands for the
    // user's choice. An empty runner restores the dialogs.
    using Runner = std::function<QString(const FileDialogRequest& request)>;
    static void setRunner(Runner runner);
};

} // namespace qb::app
