// qb318-scene-dialog-shot DIR: the scene dialogs over a few stored scenes, saved as PNGs for
// a person to look at (store.png with the name being edited, import.png with two scenes of
// another file assigned, tool-area.png and tool-area-locked.png the tool area's strip, setup.png the setup
// page and setup-loopback.png with loopback on). Runs on the offscreen platform when no display is set.
#include "app/testsupport/SceneFixture.h"

#include "app/areas/ImportSceneDlg.h"
#include "app/areas/SceneStoreDlg.h"
#include "app/areas/SetupView.h"
#include "app/areas/ToolArea.h"
#include "app/console/ListBox.h"
#include "app/console/PictureTool.h"
#include "app/console/ToggleButtonController.h"
#include "osal/FileSizeLimit.h"
#include "osal/OutputFile.h"
#include "version/Version.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <string>

namespace {

using namespace qb::app;
using qb::app::tools::makePictureFolder;
using qb::app::tools::saveWindowPicture;
using qb::app::tools::startPictureTool;

constexpr char kUsage[]
    = "usage: qb318-scene-dialog-shot DIR\n"
      "Saves the scene store dialog (store.png) and the import dialog (import.png) over a few\n"
      "stored scenes, and the tool area (tool-area.png, tool-area-locked.png while a store\n"
      "waits for the device) and the setup page (setup.png; setup-loopback.png with loopback on)\n"
      "as PNGs in DIR.\n";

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

    qb::test::SceneFixture fixture;
    const char* const names[] = { "Live A", "Live B", "Rehearsal", "Podcast", "Mixdown" };
    for (int slot = 1; slot <= 5; ++slot)
        fixture.scenes().storeScene(slot, QString::fromLatin1(names[slot - 1]));
    fixture.scenes().setCurrentScene(0);

    auto* store = new SceneStoreDlg(nullptr, &fixture.setup());
    const bool stored = saveWindowPicture(store, dir, "store.png");
    delete store;

    // Another file's scenes: the import dialog with two of them assigned, on slot 2 the current.
    // The file lies in a folder of its own, never over one of the user's.
    const QTemporaryDir files;
    const QString file = files.filePath(QStringLiteral("import-source.QB318"));
    const std::string written = files.isValid()
        ? qb::osal::writeOutputFile(QFile::encodeName(file).toStdString(),
            qb::test::sceneFileOf(qb::test::sceneElement(1, "Festival")
                + qb::test::sceneElement(2, "Club night", 1) + qb::test::sceneElement(3, "Soundcheck", 2))
                .toStdString())
        : "could not make a temporary folder for " + QFile::encodeName(file).toStdString() + ".";
    if (!written.empty()) {
        std::fprintf(stderr, "qb318-scene-dialog-shot: %s\n", written.c_str());
        return 1;
    }
    fixture.scenes().setCurrentScene(2);
    fixture.scenes().readSceneFile(nullptr, file, true);
    auto* import = new ImportSceneDlg(nullptr, &fixture.setup());
    import->sourceList()->selectItem(1);
    import->targetList()->selectItem(6);
    import->slotImportButtonClicked();
    import->sourceList()->selectItem(2);
    const bool imported = saveWindowPicture(import, dir, "import.png");
    delete import;

    fixture.scenes().setCurrentScene(2);
    ToolArea area(nullptr, &fixture.setup());
    area.slotUpdateSceneList();
    const bool tool = saveWindowPicture(&area, dir, "tool-area.png");
    area.slotSendStoreSceneCommand();
    const bool locked = saveWindowPicture(&area, dir, "tool-area-locked.png");

    fixture.setup().setKnobMouseControl(1);
    auto* setup = new SetupView(nullptr, &fixture.setup());
    const bool page = saveWindowPicture(setup, dir, "setup.png");
    setup->loopbackSwitch()->setChecked(true);
    const bool loopback = saveWindowPicture(setup, dir, "setup-loopback.png");
    delete setup;
    return stored && imported && tool && locked && page && loopback ? 0 : 1;
}
