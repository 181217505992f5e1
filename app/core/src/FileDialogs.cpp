#include "app/core/FileDialogs.h"

#include "app/core/RegularFile.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace qb::app {

namespace {

FileDialogs::Runner& dialogRunner()
{
    static FileDialogs::Runner r;
    return r;
}

// The save dialog as getSaveFileName runs it, but for a proposed file in a folder the dialog
// cannot list (its name is no UTF-8): getSaveFileName would start elsewhere and keep only the
// file's name, which would then name a file there. It starts in the nearest folder it can list
// instead, with the rest of the path in the name box.
QString saveFileName(const FileDialogRequest& request)
{
    QString folder = QDir::cleanPath(request.start);
    QString name;
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
        const QString part = folder.mid(slash + 1);
        name = name.isEmpty() ? part : part + QLatin1Char('/') + name;
        folder = slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : folder.left(slash);
    }
    QPointer<QFileDialog> dialog = new QFileDialog(request.parent, request.title, folder, request.filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    if (!name.isEmpty())
        dialog->selectFile(name);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // Gone with its parent while it ran.
    if (!dialog)
        return {};
    const QString chosen = accepted ? dialog->selectedFiles().value(0) : QString();
    delete dialog;
    return chosen;
}

QString run(FileDialogRequest request)
{
    request.start = shownFileName(request.start);
    if (dialogRunner())
        return dialogRunner()(request);
    if (request.save)
        return saveFileName(request);
    return QFileDialog::getOpenFileName(request.parent, request.title, request.start, request.filter);
}

} // namespace

QString FileDialogs::openFileName(
    QWidget* parent, const QString& title, const QString& folder, const QString& filter)
{
    return run({ false, parent, title, folder, filter });
}

QString FileDialogs::saveFileName(
    QWidget* parent, const QString& title, const QString& start, const QString& filter)
{
    return run({ true, parent, title, start, filter });
}

void FileDialogs::setRunner(Runner r)
{
    dialogRunner() = std::move(r);
}

} // namespace qb::app
