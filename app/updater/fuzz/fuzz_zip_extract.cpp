// Downloaded archives are not trusted: any bytes are unpacked into a fresh folder, and nothing
// may appear outside it.
#include "updater/Decompress.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace {

QStringList entriesOf(const QString& path)
{
    QStringList names
        = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir sandbox;
    if (!sandbox.isValid())
        __builtin_trap();
    // sandbox/outside stays empty; sandbox/in holds the archive and what it unpacks to.
    const QString outside = sandbox.filePath(QStringLiteral("outside"));
    const QString in = sandbox.filePath(QStringLiteral("in"));
    QDir().mkpath(outside);
    // By bytes: an archive may have made names that are not valid in the locale's encoding.
    std::error_code ignored;
    std::filesystem::remove_all(QFile::encodeName(in).toStdString(), ignored);
    QDir().mkpath(in);
    const QString archive = in + QStringLiteral("/a.zip");
    QFile file(archive);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size))
            != static_cast<qint64>(size))
        __builtin_trap();
    file.close();

    qb::updater::Decompress extractor;
    const QString target = qb::updater::Decompress::claimTargetFolder(archive);
    if (target.isEmpty())
        __builtin_trap();
    QStringList files;
    const bool ok = extractor.extract(archive, target, files);
    if (!ok && (!files.isEmpty() || extractor.errorText().isEmpty()))
        __builtin_trap();
    for (const QString& f : files)
        if (!f.startsWith(target))
            __builtin_trap();
    if (!entriesOf(outside).isEmpty()
        || entriesOf(sandbox.path()) != QStringList { QStringLiteral("in"), QStringLiteral("outside") }
        || entriesOf(in) != QStringList({ QStringLiteral("a"), QStringLiteral("a.zip") }))
        __builtin_trap();
    // Every link made points inside the folder.
    QDirIterator it(target, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    const QString root = QDir(target).canonicalPath() + u'/';
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).isSymLink()) {
            const QString resolved = QFileInfo(path).canonicalFilePath();
            if (!resolved.isEmpty() && !(resolved + u'/').startsWith(root))
                __builtin_trap();
        }
    }
    return 0;
}
