/*
 * Shows the downloader's messages, questions, file chooser and progress as Qt widget dialogs.
 * Messages and questions go through showPlainTextBox, which also serves callers elsewhere.
 * Progress goes through ProgressDialogView, which forwards to a QProgressDialog and does nothing,
 * or answers 0, once that dialog is gone.
 */
#include "updater/WidgetDownloadUi.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QWidget>

namespace qb::updater {

namespace {

// Null for a parent that is null or no widget; the dialogs then open without a parent.
QWidget* widgetOf(QObject* parent)
{
    return qobject_cast<QWidget*>(parent);
}

} // namespace

QString updaterTitle()
{
    return QStringLiteral("tarnQuil QB318");
}

// Plain text keeps file names or server texts with angle brackets from being read as markup.
QMessageBox::StandardButton showPlainTextBox(QMessageBox::Icon icon, QObject* parent, const QString& text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, updaterTitle(), text, buttons, widgetOf(parent));
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    // On -1 there is no clicked button to look up, so the answer is Cancel even when the box
    // offers no such button.
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

ProgressDialogView::ProgressDialogView(QObject* parent)
    : DownloadProgressView(parent)
{
    dialog_ = new QProgressDialog(widgetOf(parent));
    dialog_->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog_->setWindowTitle(updaterTitle());
    dialog_->setLabelText(QCoreApplication::translate("Downloader", "Downloading..."));
    dialog_->setCancelButtonText(QCoreApplication::translate("Downloader", "Cancel"));
    // Reaching the maximum must neither hide nor rewind the dialog; that is left to close().
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    // A placeholder range that keeps the bar at its start until setMaximum gives the real size.
    dialog_->setRange(0, 1);
    dialog_->setValue(0);
    connect(dialog_, &QProgressDialog::canceled, this, &DownloadProgressView::canceled);
}

ProgressDialogView::~ProgressDialogView()
{
    // Deleting null does nothing, so a dialog that is already gone needs no check here.
    delete dialog_.data();
}

int ProgressDialogView::maximum() const
{
    return dialog_ ? dialog_->maximum() : 0;
}

void ProgressDialogView::setMaximum(int maximum)
{
    if (dialog_)
        dialog_->setMaximum(maximum);
}

int ProgressDialogView::value() const
{
    return dialog_ ? dialog_->value() : 0;
}

void ProgressDialogView::setValue(int value)
{
    if (dialog_)
        dialog_->setValue(value);
}

void ProgressDialogView::show()
{
    if (dialog_)
        dialog_->show();
}

void ProgressDialogView::close()
{
    if (!dialog_)
        return;
    // QProgressDialog emits canceled from its close event, so whoever listens to this view's
    // canceled hears this call as well.
    dialog_->close();
    dialog_->setValue(0);
}

void ProgressDialogView::repaint()
{
    if (dialog_)
        dialog_->repaint();
}

DownloadProgressView* WidgetDownloadUi::createProgress(QObject* parent)
{
    return new ProgressDialogView(parent);
}

void WidgetDownloadUi::warning(QObject* parent, const QString& text)
{
    // On stderr too, as the application's other boxes: a log keeps what the box said.
    qWarning().noquote() << text;
    showPlainTextBox(QMessageBox::Warning, parent, text);
}

void WidgetDownloadUi::critical(QObject* parent, const QString& text)
{
    qWarning().noquote() << text;
    showPlainTextBox(QMessageBox::Critical, parent, text);
}

// Yes is the default button, so Enter overwrites; Escape or closing the box gives Cancel.
DownloadUi::Answer WidgetDownloadUi::askOverwrite(QObject* parent, const QString& text)
{
    const QMessageBox::StandardButton button = showPlainTextBox(QMessageBox::Question, parent, text,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (button == QMessageBox::Yes)
        return Answer::Yes;
    if (button == QMessageBox::No)
        return Answer::No;
    return Answer::Cancel;
}

// Empty when the person cancels. The dialog itself asks before it accepts an existing file.
QString WidgetDownloadUi::saveFileName(QObject* parent, const QString& startPath)
{
    return QFileDialog::getSaveFileName(widgetOf(parent), QString(), startPath);
}

void WidgetDownloadUi::repaint(QObject* parent)
{
    if (QWidget* widget = widgetOf(parent))
        widget->repaint();
}

} // namespace qb::updater
