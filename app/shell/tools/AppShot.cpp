// qb318-app-shot DIR: the main window in its states (mixer page with a device, setup page,
// about page, its credits mid-fade, the scene dialogs, the no-device cover, the box that refuses a close
// while the firmware is flashed, dimmed while another application has the device, and the cannot-use box
// over it), each saved as a PNG for a person to look at. The memory
// server runs in process over a device side that takes every write; the user's own settings are not touched.
// Runs on the offscreen platform when no display is set.
#include "app/areas/ImportSceneDlg.h"
#include "app/areas/SceneStoreDlg.h"
#include "app/areas/ToolArea.h"
#include "app/console/ListBox.h"
#include "app/console/PictureTool.h"
#include "app/core/AppEvents.h"
#include "app/core/MyMessageBox.h"
#include "app/core/SceneMemory.h"
#include "app/core/SetupData.h"
#include "app/core/StatusObserverEvent.h"
#include "app/mixer/testsupport/OfflineConsole.h"
#include "app/shell/AreaManager.h"
#include "app/shell/MainWindow.h"
#include "osal/FileSizeLimit.h"
#include "testsupport/IsolatedEnvironment.h"
#include "updater/AboutView.h"
#include "updater/EasterEgg.h"
#include "updater/UpdaterProcess.h"
#include "version/Version.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

using namespace qb::app;
using qb::app::tools::saveWindowPicture;
using qb::app::tools::startPictureTool;

constexpr char kUsage[]
    = "usage: qb318-app-shot DIR\n"
      "Saves the main window of the mixer application in its states as PNGs in DIR: app-mixer,\n"
      "app-setup, app-about, app-credits (mid-fade), app-store, app-import (the scene dialogs),\n"
      "app-no-device, app-update-running (a close refused while the firmware is flashed),\n"
      "app-dimmed and app-cannot-use.\n";

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

bool save(const QImage& image, const QDir& dir, const char* name)
{
    return qb::app::tools::savePicture(
        image, dir.filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

QImage shot(QWidget& window)
{
    settle();
    return window.grab().toImage();
}

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    qb::osal::failWritesPastSizeLimit();
    // The window stores its position and reads the user's settings: keep all of it in a
    // folder of its own.
    qb::test::isolateEnvironment();
    int status = 0;
    const auto app = startPictureTool(argc, argv, kUsage, &status);
    if (!app)
        return status;
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "qb318-app-shot: cannot make %s\n", argv[1]);
        return 1;
    }

    MainWindow window(qb::test::offlineServerParts());
    if (!window.hasServer()) {
        std::fprintf(stderr, "qb318-app-shot: the memory server could not be created\n");
        return 1;
    }
    window.show();
    AreaManager& areas = *window.areaManager();
    const auto post = [&](QObject* to, QEvent* event) {
        QCoreApplication::postEvent(to, event);
        settle();
    };
    post(&window, new QEvent(eventType(kStartupDisableEvent)));
    post(&window, new QEvent(eventType(kDeviceAcquiredEvent)));

    bool ok = save(shot(window), dir, "app-mixer");
    // Through the view buttons, as a person switches: the pressed button shows its page.
    areas.toolArea()->slotSetupViewSelected();
    ok = save(shot(window), dir, "app-setup") && ok;
    areas.toolArea()->slotAboutViewSelected();
    // The device side here answers nothing: the page gets the versions a device reports.
    const char16_t* const versions[] = { u"V1.00", u"V1.10", u"V1.02" };
    areas.aboutView()->setFirmwareVersions(1, versions, sizeof versions);
    ok = save(shot(window), dir, "app-about") && ok;
    // The hidden credits, opened by a click as a person finds them, stopped mid-way: the top
    // line fading out, the lowest one fading in.
    qb::updater::AboutView* about = areas.aboutView();
    const QPoint spot(366, 341);
    QMouseEvent press(QEvent::MouseButtonPress, spot, about->mapToGlobal(spot), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(about, &press);
    if (!about->credits()) {
        std::fprintf(stderr, "qb318-app-shot: the credits did not open\n");
        return 1;
    }
    about->credits()->timer()->stop();
    for (int step = 0; step < 225; ++step)
        about->credits()->updateEgg();
    ok = save(shot(window), dir, "app-credits") && ok;
    areas.toolArea()->slotMixerViewSelected();

    // The scene dialogs over a few stored scenes, the import one with the scenes of a file.
    SetupData& setup = *areas.setupData();
    SceneMemory& scenes = *setup.sceneMemory();
    const char* const names[] = { "Live A", "Live B", "Rehearsal", "Podcast" };
    for (int slot = 1; slot <= 4; ++slot)
        scenes.storeScene(slot, QString::fromLatin1(names[slot - 1]));
    auto* store = new SceneStoreDlg(nullptr, &setup);
    ok = saveWindowPicture(store, dir, "app-store.png") && ok;
    delete store;
    const QTemporaryDir files;
    const QString file = files.filePath(QStringLiteral("Festival.QB318"));
    // A box the save or the read raises (a file that could not be written) has no one to
    // answer it here: it is told on stderr.
    QString boxText;
    MyMessageBox::setRunner([&](MyMessageBox& box) {
        boxText = box.text().replace(QLatin1Char('\n'), QLatin1Char(' '));
        return int(QMessageBox::Ok);
    });
    const bool imported
        = files.isValid() && scenes.saveSceneFile(nullptr, file) && scenes.readSceneFile(nullptr, file, true);
    MyMessageBox::setRunner({});
    if (!imported) {
        std::fprintf(stderr, "qb318-app-shot: no scene file to import from%s\n",
            boxText.isEmpty() ? "" : qPrintable(QStringLiteral(": ") + boxText));
        return 1;
    }
    auto* import = new ImportSceneDlg(nullptr, &setup);
    import->sourceList()->selectItem(2);
    import->targetList()->selectItem(5);
    import->slotImportButtonClicked();
    ok = saveWindowPicture(import, dir, "app-import.png") && ok;
    delete import;

    post(&areas, new StatusObserverEvent(eventType(kConnectionStatusEvent), 0));
    QImage noDevice = shot(window);
    ok = save(noDevice, dir, "app-no-device") && ok;
    // A close while the firmware is flashed (the device off the bus) is refused. A program of
    // ours stands in for the updater; it goes when the picture is taken.
    const QString flashing = files.filePath(QStringLiteral("flashing"));
    QFile(flashing).open(QIODevice::WriteOnly);
    qb::updater::UpdaterProcess* updater
        = qb::updater::RunningUpdaters::instance().start(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"), QStringLiteral("while [ -e \"$0\" ]; do sleep 0.1; done"), flashing },
            files.path());
    QImage refusal;
    MyMessageBox::setRunner([&](MyMessageBox& box) {
        box.QWidget::show();
        settle();
        refusal = box.grab().toImage();
        return int(QMessageBox::Ok);
    });
    window.close();
    MyMessageBox::setRunner({});
    QFile::remove(flashing);
    if (!updater || refusal.isNull()) {
        std::fprintf(stderr, "qb318-app-shot: no refusal while an update runs\n");
        return 1;
    }
    while (qb::updater::RunningUpdaters::instance().count() > 0)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    QPainter over(&noDevice);
    over.drawImage(
        (noDevice.width() - refusal.width()) / 2, (noDevice.height() - refusal.height()) / 2, refusal);
    over.end();
    ok = save(noDevice, dir, "app-update-running") && ok;
    post(&areas, new StatusObserverEvent(eventType(kConnectionStatusEvent), 1));

    post(&window, new QEvent(eventType(kDeviceRequestedEvent)));
    QImage dimmed = shot(window);
    ok = save(dimmed, dir, "app-dimmed") && ok;

    // The box is a window of its own: drawn over the window's middle, as the system places it.
    window.showCannotUseMsg();
    QMessageBox* box = window.cannotUseBox();
    if (!box) {
        std::fprintf(stderr, "qb318-app-shot: the cannot-use box did not open\n");
        return 1;
    }
    settle();
    const QImage boxImage = box->grab().toImage();
    QPainter painter(&dimmed);
    painter.drawImage(
        (dimmed.width() - boxImage.width()) / 2, (dimmed.height() - boxImage.height()) / 2, boxImage);
    painter.end();
    ok = save(dimmed, dir, "app-cannot-use") && ok;
    return ok ? 0 : 1;
}
