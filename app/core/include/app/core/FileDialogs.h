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
    QString start; // the folder, or the proposed file inside it
    QString filter;
};

class FileDialogs {
public:
    // [main-thread] The chosen file, or an empty string when the dialog was cancelled.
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
