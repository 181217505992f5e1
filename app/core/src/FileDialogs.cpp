#include "app/core/FileDialogs.h"

#include "app/core/MyMessageBox.h"
#include "app/core/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <dirent.h>
#include <sys/resource.h>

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

// The descriptors this process may still open; -1 where that cannot be told.
int freeDescriptors()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return errno == EMFILE ? 0 : -1;
    long open = -1; // the folder's own
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.')
            ++open;
    ::closedir(dir);
    return int(std::max<long>(0, long(limit.rlim_cur) - open));
}

// A file dialog takes descriptors of its own while it shows: its folder watch, the wake-up of the
// thread that reads its folders, those folders, and its window's drawing memory, which the X
// server hands over as one. Where none is free the program would stop or end inside Qt (a
// thread that cannot be woken ends it; a window waits for ever for its memory), so the dialog
// is not opened where fewer are; a box says so where it still can show.
constexpr int kDialogDescriptors = 8;
constexpr int kBoxDescriptors = 2;

bool descriptorsForDialog(const FileDialogRequest& request)
{
    const int free = freeDescriptors();
    if (free < 0 || free >= kDialogDescriptors)
        return true;
    rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    const QString text = QCoreApplication::translate("qb::app::FileDialogs",
        "%1 cannot be shown: %2 of the %3 file descriptors it needs are free (the limit of open files, "
        "ulimit -n, is %4).")
                             .arg(request.title)
                             .arg(free)
                             .arg(kDialogDescriptors)
                             .arg(qulonglong(limit.rlim_cur));
    std::fprintf(stderr, "%s\n", qPrintable(text));
    if (free >= kBoxDescriptors)
        MyMessageBox::warning(request.parent, text);
    return false;
}

QString run(FileDialogRequest request)
{
    request.start = shownFileName(request.start);
    if (dialogRunner())
        return dialogRunner()(request);
    if (!descriptorsForDialog(request))
        return {};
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
