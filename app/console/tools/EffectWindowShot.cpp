// qb318-effect-window-shot OUT_DIR: one effect window of each kind (channel strip, the four
// amp models, the three reverb types) with its editor from the plug-ins in the "fx" folder
// beside this program, over the memory server without a device, saved as
// OUT_DIR/effect-window-<kind>.png for a person to look at. On a display the windows embed
// the effects' own editors; on the offscreen platform (no display set) they show the pages of
// named parameters that stand in for them.

#include "app/console/EffectEditorWindow.h"
#include "app/console/PictureTool.h"
#include "app/core/SetupData.h"
#include "app/resources/AppResources.h"
#include "memapi/server/MemAPI.h"
#include "memapi/server/testsupport/FakeModelService.h"
#include "osal/FileSizeLimit.h"
#include "version/Version.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScreen>
#include <QSet>

#include <cstdio>

namespace {

using namespace qb::app;

constexpr const char* kUsage = "usage: qb318-effect-window-shot OUT_DIR\n"
                               "Saves an effect window of each kind as OUT_DIR/effect-window-<kind>.png.\n";

// Every strip carries its effect; strip n's DSP unit is n.
class AllOn : public IEffectChannels {
public:
    int currentEffectType(int strip) const override { return strip; }
    bool isEffectOn(int) const override { return true; }
};

struct Shot {
    const char* name;
    bool reverb;
    int type; // channel effect type 0..4, or reverb type 0..2
};

const Shot kShots[]
    = { { "chstrip", false, 0 }, { "clean", false, 1 }, { "crunch", false, 2 }, { "lead", false, 3 },
          { "drive", false, 4 }, { "hall", true, 0 }, { "room", true, 1 }, { "plate", true, 2 } };

// Distinct colours in part of an image, counted up to `enough`.
int colours(const QImage& image, const QRect& part, int enough)
{
    QSet<QRgb> seen;
    for (int y = part.top(); y <= part.bottom() && seen.size() < enough; y += 3)
        for (int x = part.left(); x <= part.right() && seen.size() < enough; x += 3)
            seen.insert(image.pixel(x, y));
    return int(seen.size());
}

// The window as a person sees it. On a display the effect's editor is a window of its own
// inside, drawn by its own timer: the screen's pixels, once the editor has drawn.
QImage picture(EffectEditorWindow* window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        QCoreApplication::sendPostedEvents();
        return window->grab().toImage();
    }
    const QRect editor = window->currentEditor()->geometry();
    QImage shot;
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        shot = window->screen()->grabWindow(window->winId()).toImage();
    } while (colours(shot, editor.intersected(shot.rect()), 16) < 16 && clock.elapsed() < 10000);
    return shot;
}

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    qb::osal::failWritesPastSizeLimit();
    int status = 0;
    auto app = tools::startPictureTool(argc, argv, kUsage, &status);
    if (!app)
        return status;
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);

    auto* api = new qb::mem::MemAPI(qb::test::FakeModelService::create);
    api->initialize();
    SetupDataParts parts;
    parts.createServer = [api](IQBMemAPI*& memApi, IModelService*& model) {
        api->QueryInterface(IID_IQBMemAPI, reinterpret_cast<void**>(&memApi));
        api->QueryInterface(IID_IModelService, reinterpret_cast<void**>(&model));
        return memApi && model;
    };
    {
        SetupData setup(nullptr, parts);
        AllOn channels;
        for (const Shot& shot : kShots) {
            if (shot.reverb)
                api->setValue(50, 0, shot.type, 0, 0, false);
            else
                setup.setChFxType(0, shot.type);
            auto* window
                = new EffectEditorWindow(&setup, api, shot.reverb, shot.reverb ? 0 : (shot.type == 0 ? 0 : 1),
                    shot.reverb ? shot.type : 0, shot.reverb ? 6 : 0, 0, 0, QRect(0, 0, 800, 10), &channels);
            const QString path
                = outDir + QStringLiteral("/effect-window-%1.png").arg(QLatin1String(shot.name));
            if (!window->currentEditor()) {
                std::fprintf(stderr, "qb318-effect-window-shot: no %s window\n", shot.name);
                status = 1;
            } else if (!tools::savePicture(picture(window), path)) {
                status = 1;
            } else {
                std::printf("%s\n", qPrintable(path));
            }
            delete window;
        }
    }
    api->Release();
    return status;
}
