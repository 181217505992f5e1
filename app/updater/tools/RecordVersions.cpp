// qb318-record-versions: what the suite's install records in the machine's registry store, so
// that Check for Updates compares the update list with the versions really installed.
#include "osal/FileSizeLimit.h"
#include "registry/Registry.h"
#include "updater/Version.h"
#include "version/Version.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

constexpr char kUsage[]
    = "usage: qb318-record-versions [-u]\n"
      "Records the suite's version as the installed version of the applications package and of\n"
      "the USB driver in the machine's registry store, where the about page's Check for Updates\n"
      "reads them, with the folder of the install this program lies in (bin/..); -u removes\n"
      "them with the keys they leave empty, and the store's files once it holds nothing\n"
      "(uninstalling), but only what this install recorded: what another install recorded\n"
      "later stays, and -u names it. The store is /etc/qb318 (writing it needs root), or\n"
      "$QB318_REGISTRY_DIR when set. A value already recorded is not written again. It waits for\n"
      "the store's lock at most $QB318_LOCK_TIMEOUT seconds (30 when unset), then ends with\n"
      "status 1 and names the lock file.\n";

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    // A write past the largest file size allowed fails and is reported, not the end of the program.
    qb::osal::failWritesPastSizeLimit();
    bool forget = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "-u") != 0) {
            std::fprintf(stderr, "qb318-record-versions: unknown argument %s\n%s", argv[i], kUsage);
            return 2;
        }
        forget = true;
    }
    // The install this program belongs to, as the record names it; "" when unknown.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", error);
    const QString prefix
        = error ? QString() : QString::fromStdString(self.parent_path().parent_path().string());
    const QString version = QString::fromLatin1(qb::version::text());
    QString problem;
    QStringList keptFor;
    // Whether -u has anything to remove: the uninstaller tells other installs to record again
    // only when versions went.
    const bool recorded = !qb::updater::installedDriverVersionText().isEmpty()
        || !qb::updater::installedApplicationsVersionText().isEmpty();
    bool done = forget ? qb::updater::forgetInstalledVersions(prefix, &keptFor, &problem)
                       : qb::updater::recordInstalledVersions(version, version, prefix, &problem);
    const QString hive = QString::fromStdString(RegHiveFilePath(HKEY_LOCAL_MACHINE));
    if (done && forget && RegDeleteEmptyHive(HKEY_LOCAL_MACHINE) != ERROR_SUCCESS) {
        problem = hive + QStringLiteral(": ") + QString::fromStdString(RegLastErrorDetail());
        done = false;
    }
    if (!done) {
        std::fprintf(stderr, "qb318-record-versions: cannot write %s\n", qPrintable(problem));
        return 1;
    }
    if (forget && !keptFor.isEmpty()) {
        for (const QString& other : keptFor) {
            const QString who = other.isEmpty() ? QStringLiteral("an install that did not say where it lies")
                                                : QStringLiteral("the install in ") + other;
            std::printf(
                "qb318-record-versions: the installed versions stay recorded in %s: %s recorded them\n",
                qPrintable(hive), qPrintable(who));
        }
    } else if (forget && !recorded) {
        std::printf("qb318-record-versions: no installed versions were recorded in %s\n", qPrintable(hive));
    } else if (forget) {
        std::printf("qb318-record-versions: removed the installed versions from %s\n", qPrintable(hive));
    } else {
        std::printf(
            "qb318-record-versions: applications and USB driver %s recorded in %s for the install in %s\n",
            qb::version::text(), qPrintable(hive), qPrintable(prefix));
    }
    return 0;
}
