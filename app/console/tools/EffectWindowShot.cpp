// qb318-effect-window-shot OUT_DIR: one effect window of each kind (channel strip, the four
// amp models, the three reverb types) with its editor from the plug-ins in the "fx" folder
// beside this program, over the memory server without a device, saved as
// OUT_DIR/effect-window-<kind>.png for a person to look at. Runs on the offscreen platform
// when no display is set.

#include "app/console/EffectEditorWindow.h"
#include "app/console/PictureTool.h"
#include "app/core/SetupData.h"
#include "app/resources/AppResources.h"
#include "memapi/server/MemAPI.h"
#include "memapi/server/testsupport/FakeModelService.h"
#include "version/Version.h"

#include <QApplication>
#include <QDir>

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

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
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
            QCoreApplication::sendPostedEvents();
            const QString path
                = outDir + QStringLiteral("/effect-window-%1.png").arg(QLatin1String(shot.name));
            if (!window->currentEditor() || !window->grab().save(path, "PNG")) {
                std::fprintf(stderr, "qb318-effect-window-shot: no %s window written\n", shot.name);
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
