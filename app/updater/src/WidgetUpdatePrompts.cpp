#include "updater/WidgetUpdatePrompts.h"

#include "updater/WidgetDownloadUi.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace qb::updater {

namespace {

class DialogProgress : public LaunchProgress {
public:
    static constexpr int kSteps = 1000;

    DialogProgress(QObject* parent, const QString& text)
        : dialog_(new QProgressDialog(qobject_cast<QWidget*>(parent)))
    {
        dialog_->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        dialog_->setWindowTitle(updaterTitle());
        dialog_->setLabelText(text);
        dialog_->setCancelButtonText(QCoreApplication::translate("Launcher", "Cancel"));
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->setRange(0, kSteps);
        // The first value starts the clock after which a slow copy shows the dialog.
        dialog_->setValue(0);
        connect(dialog_, &QProgressDialog::canceled, this, &LaunchProgress::canceled);
    }
    ~DialogProgress() override
    {
        if (!dialog_)
            return;
        dialog_->disconnect(this);
        // Its timer that would show it goes first. A modal dialog runs the event loop while it
        // takes a value, and this may end there: the dialog goes only once that has returned.
        dialog_->reset();
        dialog_->hide();
        dialog_->deleteLater();
    }

    void setProgress(qint64 done, qint64 total) override
    {
        if (dialog_ && total > 0)
            dialog_->setValue(static_cast<int>(std::clamp<qint64>(done * kSteps / total, 0, kSteps)));
    }

private:
    QPointer<QProgressDialog> dialog_;
};

} // namespace

bool WidgetUpdatePrompts::askContinue(QObject* parent, const QString& text, Qt::TextFormat format)
{
    QMessageBox box(qobject_cast<QWidget*>(parent));
    box.setWindowTitle(updaterTitle());
    box.setTextFormat(format);
    box.setText(text);
    QPushButton* go
        = box.addButton(QCoreApplication::translate("Launcher", "Continue"), QMessageBox::AcceptRole);
    box.addButton(QCoreApplication::translate("Launcher", "Cancel"), QMessageBox::RejectRole);
    box.exec();
    return box.clickedButton() == go;
}

void WidgetUpdatePrompts::warn(QObject* parent, const QString& text)
{
    showPlainTextBox(QMessageBox::Warning, parent, text);
}

std::unique_ptr<LaunchProgress> WidgetUpdatePrompts::showProgress(QObject* parent, const QString& text)
{
    return std::make_unique<DialogProgress>(parent, text);
}

void installUpdaterDialogs()
{
    static WidgetDownloadUi downloads;
    static WidgetUpdatePrompts prompts;
    setDownloadUi(&downloads);
    setUpdatePrompts(&prompts);
}

} // namespace qb::updater
