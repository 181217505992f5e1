// qb318-record-versions: what the suite's install records in the machine's registry store, so
// that Check for Updates compares the update list with the versions really installed.
#include "registry/Registry.h"
#include "updater/Version.h"
#include "version/Version.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kUsage[]
    = "usage: qb318-record-versions [-u]\n"
      "Records the suite's version as the installed version of the applications package and of\n"
      "the USB driver in the machine's registry store, where the about page's Check for Updates\n"
      "reads them; -u removes them with the keys they leave empty, and the store's files once it\n"
      "holds nothing (uninstalling). The store is /etc/qb318 (writing it needs root), or\n"
      "$QB318_REGISTRY_DIR when set. A value already recorded is not written again.\n";

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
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
    const QString version = QString::fromLatin1(qb::version::text());
    QString problem;
    bool done = forget ? qb::updater::forgetInstalledVersions(&problem)
                       : qb::updater::recordInstalledVersions(version, version, &problem);
    const QString hive = QString::fromStdString(RegHiveFilePath(HKEY_LOCAL_MACHINE));
    if (done && forget && RegDeleteEmptyHive(HKEY_LOCAL_MACHINE) != ERROR_SUCCESS) {
        problem = hive + QStringLiteral(": ") + QString::fromStdString(RegLastErrorDetail());
        done = false;
    }
    if (!done) {
        std::fprintf(stderr, "qb318-record-versions: cannot write %s\n", qPrintable(problem));
        return 1;
    }
    if (forget)
        std::printf("qb318-record-versions: removed the installed versions from %s\n", qPrintable(hive));
    else
        std::printf("qb318-record-versions: applications and USB driver %s recorded in %s\n",
            qb::version::text(), qPrintable(hive));
    return 0;
}
