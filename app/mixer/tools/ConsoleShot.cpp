// qb318-console-shot OUT.png: the whole console area of the mixer page (both areas on the
// application's background) over the memory server without a device, with a few settings
// made so that links, mutes, solos, effects and meters show, saved as a PNG for a person to
// look at. Runs on the offscreen platform when no display is set.
#include "app/console/PictureTool.h"
#include "app/core/SetupData.h"
#include "app/mixer/ChStrip.h"
#include "app/mixer/ChUnit.h"
#include "app/mixer/DawMasterArea.h"
#include "app/mixer/DawUnit.h"
#include "app/mixer/MasterUnit.h"
#include "app/mixer/MeterController.h"
#include "app/mixer/MixerArea.h"
#include "app/mixer/testsupport/OfflineConsole.h"
#include "memapi/model/ParamAddress.h"
#include "osal/FileSizeLimit.h"
#include "version/Version.h"

#include <QApplication>
#include <QImage>

#include <cstdio>

namespace {

using namespace qb::app;
using qb::app::tools::startPictureTool;
namespace mem = qb::mem;

constexpr char kUsage[]
    = "usage: qb318-console-shot OUT.png\n"
      "Saves the console area of the mixer page (input units, DAW return, master, mix selector and\n"
      "headphones) with a few settings made, drawn from the application's images, as a PNG.\n";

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

    qb::test::OfflineConsole console;
    if (!console.hasServer()) {
        std::fprintf(stderr, "qb318-console-shot: the memory server could not be created\n");
        return 1;
    }
    SetupData& setup = console.setup();
    MixerArea* mixer = &console.mixer();
    DawMasterArea* dawMaster = &console.dawMaster();

    // Inputs 3 and 4 linked, a channel strip on input 1 and an amp on input 2, a few levels,
    // a mute and phantom power.
    IQBMemAPI* api = setup.memApi();
    api->setValue(mem::ChPairOnf, 2, 1, 0, 0, true);
    api->insertEffect(0, 0, 0);
    setup.setChFxType(1, 3);
    api->insertEffect(1, 1, 1);
    api->setValue(mem::GtrFxType, 0, 2, 0, 0, true);
    const int levels[] = { 103, 90, 70, 70 };
    const int pans[] = { -8, 8, -16, 16 };
    for (std::uint16_t c = 0; c < 4; ++c) {
        api->setValue(mem::ChSendMixBus1Level, c, levels[c], 0, 0, true);
        api->setValue(mem::ChSendMixBus1Pan, c, pans[c], 0, 0, true);
        api->setValue(mem::ChSendFxBusLevel, c, 20 + 25 * c, 0, 0, true);
    }
    api->setValue(mem::ChSendMixBus1Onf, 1, 0, 0, 0, true);
    api->setValue(mem::DawSendMixBus1Level, 0, 96, 0, 0, true);
    api->setValue(mem::HaP48VOnf, 0, 1, 0, 0, true);
    api->setValue(mem::FxRevTime, 0, 40, 0, 0, true);
    api->setValue(mem::FxRevBus1Level, 0, 64, 0, 0, true);
    QApplication::processEvents();

    // Meters at moving levels: level and peak per meter.
    const int meters[8][2] = { { 7400, 7965 }, { 5098, 6326 }, { 6019, 6941 }, { 6000, 6900 }, { 6736, 7453 },
        { 6633, 7350 }, { 7555, 8169 }, { 7453, 40000 } };
    for (int i = 0; i < 2; ++i) {
        mixer->unit(i)->firstStrip()->meter()->setLevels(meters[2 * i][0], meters[2 * i][1]);
        mixer->unit(i)->secondStrip()->meter()->setLevels(meters[2 * i + 1][0], meters[2 * i + 1][1]);
    }
    dawMaster->dawUnit()->leftMeter()->setLevels(meters[4][0], meters[4][1]);
    dawMaster->dawUnit()->rightMeter()->setLevels(meters[5][0], meters[5][1]);
    dawMaster->masterUnit()->findChildren<MeterController*>().at(0)->setLevels(meters[6][0], meters[6][1]);
    dawMaster->masterUnit()->findChildren<MeterController*>().at(1)->setLevels(meters[7][0], meters[7][1]);
    QApplication::processEvents();

    const QImage shot = console.inner().grab().toImage();
    if (!qb::app::tools::savePicture(shot, QString::fromLocal8Bit(argv[1])))
        return 1;
    return 0;
}
