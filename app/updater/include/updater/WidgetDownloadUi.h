// The downloader's dialogs as a person sees them: Qt message boxes, the save-file dialog and a
// QProgressDialog, all titled "tarnQuil QB318".
#pragma once

#include "updater/DownloadUi.h"

#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>

namespace qb::updater {

// The shared "Downloading..." dialog: label "Downloading...", a "Cancel" button, range 0..1,
// no context-help button, and neither closing nor resetting itself at the maximum.
class ProgressDialogView : public DownloadProgressView {
    Q_OBJECT
public:
    // parent: the widget the dialog belongs to (may be null); the view is its child too.
    explicit ProgressDialogView(QObject* parent);
    ~ProgressDialogView() override;

    int maximum() const override;
    void setMaximum(int maximum) override;
    int value() const override;
    void setValue(int value) override;
    void show() override;
    void close() override;
    void repaint() override;

    QProgressDialog* dialog() const { return dialog_; }

private:
    QPointer<QProgressDialog> dialog_;
};

class WidgetDownloadUi : public DownloadUi {
public:
    DownloadProgressView* createProgress(QObject* parent) override;
    // Their text goes to stderr as well.
    void warning(QObject* parent, const QString& text) override;
    void critical(QObject* parent, const QString& text) override;
    Answer askOverwrite(QObject* parent, const QString& text) override;
    QString saveFileName(QObject* parent, const QString& startPath) override;
    void repaint(QObject* parent) override;
};

// The title of every box and dialog of the updater.
QString updaterTitle();

// A modal message box titled updaterTitle() on parent's window, its text shown as plain text
// (texts of the updater carry names from the network); the button clicked, Cancel (or Escape's
// button) when closed. [main-thread]
QMessageBox::StandardButton showPlainTextBox(QMessageBox::Icon icon, QObject* parent, const QString& text,
    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

} // namespace qb::updater
