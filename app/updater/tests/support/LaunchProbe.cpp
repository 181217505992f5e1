// Test program for the firmware tests: an application that starts a firmware updater, there to
// be killed while the updater runs.
//   qb_launch_probe PROGRAM
//     takes every file in PROGRAM's folder as the checked package, starts PROGRAM from the
//     package's private copy as the firmware launcher does, and ends with 0 when the launcher
//     reports the update done, 1 when it does not.

#include "updater/LaunchContext.h"
#include "updater/Launcher.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

class AlwaysContinue : public qb::updater::UpdatePrompts {
public:
    bool askContinue(QObject*, const QString&, Qt::TextFormat) override { return true; }
    void warn(QObject*, const QString& text) override
    {
        std::fprintf(stderr, "qb_launch_probe: %s\n", qPrintable(text));
    }
};

qb::updater::VerifiedPackage packageIn(const QString& folder)
{
    qb::updater::VerifiedPackage package;
    package.folder = folder + u'/';
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks)) {
        QFile in(file.filePath());
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = in.readAll();
        package.entries.append({ file.fileName(), qb::updater::PackageEntry::Kind::File,
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256), bytes.size() });
    }
    return package;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::puts("usage: qb_launch_probe PROGRAM");
        return argc == 2 ? 0 : 2;
    }
    QCoreApplication app(argc, argv);
    const QFileInfo program(QFile::decodeName(argv[1]));
    AlwaysContinue prompts;
    qb::updater::setUpdatePrompts(&prompts);
    qb::updater::FirmUpdater launcher(
        nullptr, program.absoluteFilePath(), packageIn(program.absolutePath()), {});
    QObject::connect(&launcher, &qb::updater::UpdateAction::finished, &app,
        [](bool done) { QCoreApplication::exit(done ? 0 : 1); });
    // From the event loop, as the application runs it: a report must find the loop running.
    QTimer::singleShot(0, &launcher, &qb::updater::FirmUpdater::execute);
    const int result = QCoreApplication::exec();
    qb::updater::setUpdatePrompts(nullptr);
    return result;
}
