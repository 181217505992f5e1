#include "updater/WidgetUpdatePrompts.h"

#include "updater/WidgetDownloadUi.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace qb::updater {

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

void installUpdaterDialogs()
{
    static WidgetDownloadUi downloads;
    static WidgetUpdatePrompts prompts;
    setDownloadUi(&downloads);
    setUpdatePrompts(&prompts);
}

} // namespace qb::updater
