// qb318-update-shot DIR: the updater's windows as a person sees them, saved as PNGs in DIR:
// about.png, the about page with the device's firmware versions; about-credits.png, the page with
// its credits scrolling; confirm-dialog.png, the confirmation dialog with three offered packages
// and the Release Notes button of the first row held down; staging.png, the progress of the copy
// a launcher checks before it starts the package's program. Runs on the offscreen platform when no
// display is set.
#include "updater/AboutView.h"
#include "updater/ConfirmUpdateDlg.h"
#include "updater/EasterEgg.h"
#include "updater/Launcher.h"
#include "updater/MyTableWidget.h"
#include "updater/WidgetUpdatePrompts.h"

#include "app/console/PictureTool.h"
#include "osal/FileSizeLimit.h"
#include "version/Version.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

using qb::app::tools::makePictureFolder;
using qb::app::tools::saveWindowPicture;
using qb::app::tools::startPictureTool;
using qb::updater::ConfirmUpdateDlg;
using qb::updater::UpdateItem;
using qb::updater::UpdateItemInfo;

constexpr char kUsage[]
    = "usage: qb318-update-shot DIR\n"
      "Saves the update confirmation dialog (confirm-dialog.png), with the Release Notes\n"
      "button of its first row held down, and the progress of a package's checked copy\n"
      "(staging.png), as PNGs in DIR.\n";

UpdateItem offer(const char* name, const char* file, const char* version, bool firmware, std::uint32_t flags,
    QList<std::int32_t> packs = {}, QMap<std::int32_t, std::int32_t> groups = {},
    const char* notes = "notes.pdf")
{
    UpdateItem item;
    item.info.displayName = QString::fromLatin1(name);
    item.info.firmware = firmware ? 1 : 0;
    item.info.flags = flags;
    item.info.packNumbers = packs;
    item.info.groups = groups;
    item.file = QStringLiteral("ftp://ftp.example.invalid/pub/qb318/%1").arg(QLatin1String(file));
    item.versionText = QString::fromLatin1(version);
    if (*notes)
        item.releaseNotes = QStringLiteral("http://www.example.invalid/qb318/%1").arg(QLatin1String(notes));
    return item;
}

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    qb::osal::failWritesPastSizeLimit();
    int status = 0;
    const auto app = startPictureTool(argc, argv, kUsage, &status);
    if (!app)
        return status;
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!makePictureFolder(dir))
        return 1;

    // The page as the device's answer leaves it; then with the credits a few seconds in.
    qb::updater::AboutView about(nullptr, nullptr, nullptr);
    const char16_t* const versions[] = { u"V1.00", u"V1.02", u"V1.00" };
    about.setFirmwareVersions(1, versions, sizeof versions);
    QApplication::sendPostedEvents(&about);
    bool saved = saveWindowPicture(&about, dir, "about.png");
    QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(366, 341));
    if (qb::updater::EasterEgg* credits = about.credits()) {
        credits->timer()->stop();
        for (int step = 0; step < 160; ++step)
            credits->updateEgg();
    }
    saved = saveWindowPicture(&about, dir, "about-credits.png") && saved;
    about.hide();

    ConfirmUpdateDlg dialog(nullptr);
    dialog.addItem(offer("Firmware (Boot/Main)", "QB318_firmware_V1.03.zip", "01010000/01030000", true,
        UpdateItemInfo::kHasPackNumbers | UpdateItemInfo::kHasGroups, { 1 }, { { 1, 1 } }));
    dialog.addItem(offer("QB318 Tools", "QB318_tools_V1.1.0.zip", "01010000", false,
        UpdateItemInfo::kHasPackNumbers | UpdateItemInfo::kHasGroups, { 1 }, { { 1, 2 } }));
    dialog.addItem(offer("Kolvarden USB Driver", "QB318_driver_V1.0.2.zip", "01000200", false,
        UpdateItemInfo::kManual, {}, {}, ""));
    // The first row's Release Notes button held down.
    dialog.show();
    QTableWidget* table = dialog.ui().tableWidget;
    QTest::mousePress(
        table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(0, 4)).center());
    saved = saveWindowPicture(&dialog, dir, "confirm-dialog.png") && saved;
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, QPoint(1, 1));
    dialog.hide();

    // The copy of a large package, two fifths done (the dialog shows once the copy takes long).
    qb::updater::WidgetUpdatePrompts prompts;
    {
        const auto progress = prompts.showProgress(nullptr, qb::updater::Launcher::stagingText());
        progress->setProgress(2, 5);
        QProgressDialog* shown = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* candidate = qobject_cast<QProgressDialog*>(window);
                candidate && candidate->labelText() == qb::updater::Launcher::stagingText())
                shown = candidate;
        saved = shown && saveWindowPicture(shown, dir, "staging.png") && saved;
    }
    if (!saved)
        return 1;
    std::printf("%s\n", qPrintable(dir.path()));
    return 0;
}
