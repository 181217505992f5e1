#include "app/core/FileDialogs.h"

#include <QFileDialog>

namespace qb::app {

namespace {

FileDialogs::Runner& dialogRunner()
{
    static FileDialogs::Runner r;
    return r;
}

QString run(const FileDialogRequest& request)
{
    if (dialogRunner())
        return dialogRunner()(request);
    if (request.save)
        return QFileDialog::getSaveFileName(request.parent, request.title, request.start, request.filter,
            nullptr, QFileDialog::DontConfirmOverwrite);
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
