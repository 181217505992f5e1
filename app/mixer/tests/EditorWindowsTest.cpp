// The console with the application's managers against the real memory server: the edit
// buttons of the strips and of the master open the effect editor windows with the effects'
// editors from the plug-ins in <bin>/fx, and closing a window gives the button back.
#include "ConsoleDevice.h"

#include "app/console/EffectEditorWindow.h"
#include "app/console/MasterEffectManager.h"
#include "app/console/ToggleButtonController.h"
#include "app/mixer/ChStrip.h"
#include "app/mixer/ChUnit.h"
#include "app/mixer/ConsoleManagers.h"
#include "app/mixer/DawMasterArea.h"
#include "app/mixer/EffectManager.h"
#include "app/mixer/EffectModule.h"
#include "app/mixer/MasterUnit.h"
#include "app/mixer/MixerArea.h"
#include "app/resources/AppResources.h"
#include "fxeditors/IQBEffect.h"
#include "memapi/model/ParamAddress.h"

#include <QApplication>
#include <QPluginLoader>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace qb::app;
using namespace qb::test;

// The root object of an editor plug-in of <bin>/fx.
IQBEffect* plugin(const char* name)
{
    // Loaders for the same file share one root object, and it outlives this local loader. The
    // pointer can therefore be compared with the effect a window reports. It is null if the
    // plug-in does not load or is no IQBEffect.
    QPluginLoader loader(
        QCoreApplication::applicationDirPath() + QStringLiteral("/fx/%1.so").arg(QLatin1String(name)));
    return qobject_cast<IQBEffect*>(loader.instance());
}

// Runs the mixer and master areas on a connected device with the application's own managers, so
// clicks on the edit buttons open real editor windows. The areas are built from setup and must go
// before it.
class EditorWindows : public ConsoleDeviceTest {
protected:
    EditorWindows()
        : ConsoleDeviceTest("editorwindows")
    {
    }

    void SetUp() override
    {
        ConsoleDeviceTest::SetUp();
        resources::initResources();
        SetupDataParts parts;
        // The managers have to be in the parts before connect takes them over; the areas built
        // afterwards work with that setup.
        addConsoleManagers(parts);
        connect(std::move(parts), &mainWindow);
        mixer = std::make_unique<MixerArea>(&mainWindow, setup.get());
        dawMaster = std::make_unique<DawMasterArea>(&mainWindow, setup.get());
        QApplication::processEvents();
    }

    void TearDown() override
    {
        // setup may be empty when SetUp stopped early, and the managers are reached through it.
        if (setup) {
            effects().deleteWindows();
            if (auto* reverb = dynamic_cast<MasterEffectManager*>(setup->masterEffectManager()))
                reverb->deleteWindow();
        }
        // Carries out pending deleteLater() calls while the areas and the managers still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        mixer.reset();
        dawMaster.reset();
        ConsoleDeviceTest::TearDown();
    }

    // Strips are numbered across the units: strip 3 is the second strip of unit 1, since 3 / 2 is
    // 1 with remainder 1.
    EffectModule* module(int strip)
    {
        ChUnit* unit = mixer->unit(strip / 2);
        return (strip % 2 == 0 ? unit->firstStrip() : unit->secondStrip())->effectModule();
    }

    EffectEditorWindow* windowOf(int strip)
    {
        return qobject_cast<EffectEditorWindow*>(effects().effectWindow(strip));
    }

    // Null if the setup holds another kind of master effect manager, so the reverb test checks it
    // first.
    MasterEffectManager* reverb() { return dynamic_cast<MasterEffectManager*>(setup->masterEffectManager()); }

    QWidget mainWindow;
    std::unique_ptr<MixerArea> mixer;
    std::unique_ptr<DawMasterArea> dawMaster;
};

// One strip with the effect type to select and the file name, without its extension, of the
// plug-in whose editor should appear.
struct StripCase {
    const char* name;
    int strip;
    int type; // 0 channel strip, 1..4 amp models
    const char* plugin;
};

class StripEditor : public EditorWindows, public testing::WithParamInterface<StripCase> { };

// Walks the whole path for one strip: choose the type, switch the effect on, open the editor, then
// close its window as a user would. The waits are needed because the manager and the button follow
// through the event loop.
TEST_P(StripEditor, TheEditButtonOpensTheEditorOfTheStripsEffect)
{
    const StripCase& c = GetParam();
    setup->setChFxType(c.strip, c.type);
    clickMiddle(module(c.strip)->onOffButton());
    // The edit button is enabled only once the effect is on, so clicking it earlier would do
    // nothing.
    ASSERT_TRUE(pumpUntil([&] { return effects().isEffectOn(c.strip); }));
    ASSERT_TRUE(pumpUntil([&] { return module(c.strip)->editButton()->isEnabled(); }));

    clickMiddle(module(c.strip)->editButton());

    // The window can exist before its editor does, so both are awaited before either is used.
    ASSERT_TRUE(pumpUntil([&] { return windowOf(c.strip) && windowOf(c.strip)->currentEditor(); }));
    EffectEditorWindow* window = windowOf(c.strip);
    EXPECT_EQ(window->channel(), c.strip);
    // The four amp models share effect kind 1; the channel strip is kind 0. Type 3, for example,
    // must give 1.
    EXPECT_EQ(window->effectKind(), c.type == 0 ? 0 : 1);
    EXPECT_FALSE(window->isReverb());
    // The window asks the manager for the strip's DSP unit.
    const int unit = effects().currentEffectType(c.strip);
    // The unit number reaches the editor after it is created, hence another wait.
    ASSERT_TRUE(pumpUntil([&] { return window->currentEditor()->property("unit").toInt() == unit; }))
        << window->currentEditor()->property("unit").toInt();
    EXPECT_EQ(window->currentEffect(), plugin(c.plugin));
    EXPECT_TRUE(module(c.strip)->editButton()->isChecked());

    // The user closes the window: the button stays enabled and unchecked.
    QPointer<EffectEditorWindow> gone = window;
    window->close();
    ASSERT_TRUE(pumpUntil([&] {
        // Deferred deletions are sent explicitly, so the wait does not depend on when the event
        // loop would get round to them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return gone.isNull();
    }));
    EXPECT_EQ(effects().effectWindow(c.strip), nullptr);
    EXPECT_TRUE(module(c.strip)->editButton()->isEnabled());
    EXPECT_FALSE(module(c.strip)->editButton()->isChecked());
}

// The cases cover the first strip of a unit and the second strips of both, with the channel strip
// and two amp models. The names become part of the test names, so they must be unique and contain
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Strips, StripEditor,
    testing::Values(StripCase { "ChannelStripOnZero", 0, 0, "QB318FxChStrip" },
        StripCase { "LeadOnOne", 1, 3, "QB318FxLead" }, StripCase { "DriveOnThree", 3, 4, "QB318FxDrive" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorWindows, TheMastersEditButtonOpensAndClosesTheReverbEditorOfTheDevicesType)
{
    ASSERT_NE(reverb(), nullptr);
    // The device's type is set before the window opens, so the window must read it rather than
    // start with a default.
    write(qb::mem::FxRevType, 0, 2); // plate
    ToggleButtonController* button = dawMaster->masterUnit()->editorButton();

    clickMiddle(button);

    ASSERT_TRUE(pumpUntil([&] { return reverb()->window() && reverb()->window()->currentEditor(); }));
    EffectEditorWindow* window = reverb()->window();
    EXPECT_TRUE(window->isReverb());
    EXPECT_EQ(window->reverbType(), 2);
    EXPECT_EQ(window->currentEffect(), plugin("QB318FxPlate"));
    EXPECT_TRUE(button->isChecked());

    QPointer<EffectEditorWindow> gone = window;
    // The same button closes the window: it was checked by the first click, and the second one
    // clears it.
    clickMiddle(button);
    ASSERT_TRUE(pumpUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return gone.isNull();
    }));
    EXPECT_EQ(reverb()->reverbWindow(), nullptr);
    EXPECT_FALSE(button->isChecked());
    EXPECT_TRUE(button->isEnabled());
}

} // namespace
