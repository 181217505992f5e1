/*
 * Runs console tests against a memory server with a simulated device behind it. A test calls
 * connect first, because effects, value and write all go through the setup data it creates.
 * chooseEntry needs only a widget.
 */
#include "ConsoleDevice.h"

#include "app/console/MenuBox.h"
#include "app/console/PopupMenuBoxController2.h"
#include "app/mixer/EffectManager.h"
#include "app/mixer/MuteSolo.h"
#include "testsupport/Wait.h"

#include <QApplication>

namespace qb::test {

using namespace qb::app;

void ConsoleDeviceTest::TearDown()
{
    // A test that never connected has no setup. Closing and releasing come before the simulator
    // stops.
    if (setup && setup->memApi())
        setup->memApi()->closeDevice();
    setup.reset();
    stopDevice();
}

void ConsoleDeviceTest::connect(SetupDataParts parts, QObject* parent)
{
    if (!parts.muteSolo)
        parts.muteSolo = [](SetupData& data) { return std::make_unique<MuteSolo>(&data); };
    if (!parts.effectManager)
        parts.effectManager = [](SetupData& data) { return std::make_unique<EffectManager>(&data); };
    setup = std::make_unique<SetupData>(parent, std::move(parts));
    ASSERT_TRUE(setup->hasServer());
    IModelService* model = setup->modelService();
    // Attachment is polled for, since openDevice follows only once the model reports S_OK. A
    // failed ASSERT leaves connect alone, not the calling test.
    ASSERT_TRUE(waitUntil([&] { return model->isDeviceConnected() == S_OK; }, kSlowMs));
    ASSERT_EQ(setup->memApi()->openDevice(), S_OK);
}

EffectManager& ConsoleDeviceTest::effects()
{
    // The cast is unchecked, so a factory passed in parts must make an EffectManager.
    return *static_cast<EffectManager*>(setup->effectManager());
}

int ConsoleDeviceTest::value(std::uint16_t address, std::uint16_t channel)
{
    // Remains the result if getValue writes nothing.
    std::int32_t v = -999;
    setup->memApi()->getValue(address, channel, &v, 0);
    return v;
}

void ConsoleDeviceTest::write(std::uint16_t address, std::uint16_t channel, int v)
{
    ASSERT_EQ(setup->memApi()->setValue(address, channel, v, 0, 0, true), S_OK);
}

bool chooseEntry(PopupMenuBoxController2* box, int index)
{
    const QPoint inBox = box->rect().center();
    press(box, inBox);
    release(box, inBox);
    MenuBox* list = box->popup();
    // Also false when index has no entry.
    if (!list || !box->item(index))
        return false;
    const QPoint row = box->item(index)->itemRect.center();
    move(list, row, Qt::NoButton);
    press(list, row);
    release(list, row);
    return true;
}

} // namespace qb::test
