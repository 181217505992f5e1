/*
 * Runs effect editor windows against a parameter server built on a fake model service, and checks
 * which plug-in editor they load, how they follow the device, how they save, list, load and refuse
 * presets, and where they are placed. The fixture builds the server first and the setup on top of
 * it, tests open windows through its helpers, and teardown deletes in the reverse order and then
 * counts the server objects left. Tests set values as if the device had reported them, then wait
 * for the window to react or load a preset and read the values back. Dialog and message box
 * answers are queued before the call that asks for them. The placement and plug-in folder tests at
 * the end call static functions and need no server.
 */
#include "EffectWindows.h"
#include "app/console/CMenuStyle.h"
#include "app/console/ComboBoxListFrame.h"
#include "app/console/CustomComboBoxController.h"
#include "app/console/MasterEffectManager.h"
#include "app/console/MenuBox.h"
#include "app/core/FileDialogs.h"
#include "app/core/MySettings.h"
#include "app/core/RegularFile.h"
#include "app/core/SceneMemory.h"
#include "app/core/SetupData.h"
#include "app/resources/AppResources.h"
#include "app/testsupport/QtPrinters.h"
#include "app/testsupport/SceneFixture.h"
#include "app/testsupport/ScriptedFileDialogs.h"
#include "app/testsupport/ScriptedMessageBoxes.h"
#include "app/testsupport/WriteFailures.h"
#include "chstrip/testsupport/StripStateForms.h"
#include "framework/vst3/StateChunk.h"
#include "memapi/model/ParamAddress.h"
#include "memapi/server/MemAPI.h"
#include "memapi/server/testsupport/FakeModelService.h"
#include "sdk/base/IPtr.h"
#include "sdk/testsupport/PresetEdit.h"
#include "sdk/vst/PresetLoader.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSet>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "osal/ObjectFolder.h"
#include "testsupport/FifoWatch.h"
#include "testsupport/TempDir.h"

using namespace qb::app;

namespace {

// The longest wait in milliseconds. qWaitFor returns as soon as its condition holds, so the full
// time is spent only by a test that fails.
constexpr int kWait = 10000;

// Plays the strips' state for the windows. A test changes the public arrays directly, and the
// windows are not told of it: a device value has to change as well before they look again.
class FakeChannels : public IEffectChannels {
public:
    int currentEffectType(int strip) const override
    {
        // The range is checked before the cast, as a strip of -1 would become a huge index. Strips
        // outside 0 to 3 report type 0 here and off below.
        return strip >= 0 && strip < 4 ? unit[size_t(strip)] : 0;
    }
    bool isEffectOn(int strip) const override { return strip >= 0 && strip < 4 && on[size_t(strip)]; }
    std::array<bool, 4> on { true, true, true, true };
    std::array<int, 4> unit { 0, 1, 2, 3 };
};

// What the window handed to its editor: the DSP unit, the pairing, the sample rate.
QVariant editorLink(const EffectEditorWindow* w, const char* what)
{
    // Without a window or an editor this is an invalid QVariant, which reads as 0 or false. A test
    // that expects 0 or false therefore needs another check that the editor exists.
    return w && w->currentEditor() ? w->currentEditor()->property(what) : QVariant();
}

// Chooses the row of an open list with a move, a press and a release, as the user does.
void pickRow(MenuBox* list, int index)
{
    // A failed ASSERT leaves only this helper, not the calling test, which goes on and fails at
    // its own checks on the result.
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->row(index));
    const QPoint p = list->row(index)->rect.center();
    // A mouse event carries the button that caused it and the buttons held after it. The move has
    // neither, the press has the left button in both, and the release names the left button as its
    // cause with none held any more.
    for (QEvent::Type type : { QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
        QMouseEvent event(type, QPointF(p), QPointF(list->mapToGlobal(p)),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &event);
    }
}

// Tests compare this pointer with a window's currentEffect(), so it has to be the very object the
// window uses for that plug-in, not another instance of it.
IQBEffect* standIn(const char* name)
{
    return qb::test::editorPlugIn(name);
}

Kolvarden::IPtr<Kolvarden::Vst::IEditController> controllerOf(Kolvarden::Vst::IComponent* component)
{
    void* obj = nullptr;
    if (!component
        || component->queryInterface(Kolvarden::Vst::IEditController::iid, &obj) != Kolvarden::kResultOk)
        return {};
    // queryInterface has already counted a reference for the caller, so the pointer adopts it.
    // Counting once more would keep the controller alive for good. A missing component or
    // interface gives an empty pointer, which the preset saver receives as no controller.
    return Kolvarden::IPtr<Kolvarden::Vst::IEditController>::adopt(
        static_cast<Kolvarden::Vst::IEditController*>(obj));
}

// Writes a preset of the plug-in's effect with the device's present values, as its editor
// saves one.
void writePreset(const char* plugin, IQBMemAPI* mem, const QString& path)
{
    IQBEffect* fx = standIn(plugin);
    ASSERT_TRUE(fx);
    // The effect gets the server before its editor is created, so that the state saved below is
    // made of the device's present values.
    fx->setMemoryApi(mem);
    QWidget parent;
    ASSERT_TRUE(fx->createEditor(&parent, 1));
    QBClassId id = fx->classId();
    Kolvarden::FUID fuid(reinterpret_cast<const Kolvarden::int8*>(id.bytes));
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(Kolvarden::Vst::PresetSaver(fx->component(), controllerOf(fx->component()).get())
                    .save(QFile::encodeName(path).constData(), fuid));
    // The plug-in object outlives this call, so it has to let go of the server here; otherwise
    // teardown would still count server objects.
    fx->setMemoryApi(nullptr);
}

// A preset file of the earlier editors: the class id and a component chunk only.
void writeEarlierPreset(const QBClassId& id, const QByteArray& chunk, const QString& path)
{
    // The least component the preset saver can work with: getState hands out the given bytes
    // unchanged and the other calls refuse or do nothing. This puts any chunk into a file,
    // including ones that no present effect would write.
    struct Chunk : public Kolvarden::Vst::IComponent {
        explicit Chunk(const QByteArray& b)
            : bytes(b)
        {
        }
        // Refusing every interface also means that no controller can be found through this
        // component, so the file gets a component chunk only.
        Kolvarden::tresult queryInterface(const Kolvarden::TUID, void**) override
        {
            return Kolvarden::kNoInterface;
        }
        // The object lives on the stack, so the counts are constant and release deletes nothing.
        Kolvarden::uint32 addRef() override { return 1; }
        Kolvarden::uint32 release() override { return 1; }
        Kolvarden::tresult initialize(Kolvarden::FUnknown*) override { return Kolvarden::kResultOk; }
        Kolvarden::tresult terminate() override { return Kolvarden::kResultOk; }
        Kolvarden::tresult getControllerClassId(Kolvarden::TUID) override { return Kolvarden::kResultFalse; }
        Kolvarden::tresult setIoMode(Kolvarden::Vst::IoMode) override { return Kolvarden::kResultFalse; }
        Kolvarden::int32 getBusCount(Kolvarden::Vst::MediaType, Kolvarden::Vst::BusDirection) override
        {
            return 0;
        }
        Kolvarden::tresult getBusInfo(Kolvarden::Vst::MediaType, Kolvarden::Vst::BusDirection,
            Kolvarden::int32, Kolvarden::Vst::BusInfo&) override
        {
            return Kolvarden::kResultFalse;
        }
        Kolvarden::tresult getRoutingInfo(Kolvarden::Vst::RoutingInfo&, Kolvarden::Vst::RoutingInfo&) override
        {
            return Kolvarden::kResultFalse;
        }
        Kolvarden::tresult activateBus(Kolvarden::Vst::MediaType, Kolvarden::Vst::BusDirection,
            Kolvarden::int32, Kolvarden::TBool) override
        {
            return Kolvarden::kResultFalse;
        }
        Kolvarden::tresult setActive(Kolvarden::TBool) override { return Kolvarden::kResultFalse; }
        Kolvarden::tresult setState(Kolvarden::IBStream*) override { return Kolvarden::kResultFalse; }
        Kolvarden::tresult getState(Kolvarden::IBStream* s) override
        {
            // The stream takes a non-const pointer although it only reads from it, hence the cast.
            // The written count is required by the call but not used; the stream's result is
            // passed on to the saver.
            Kolvarden::int32 n = 0;
            return s->write(const_cast<char*>(bytes.constData()), Kolvarden::int32(bytes.size()), &n);
        }
        QByteArray bytes;
    } component(chunk);
    Kolvarden::FUID fuid(reinterpret_cast<const Kolvarden::int8*>(id.bytes));
    ASSERT_TRUE(Kolvarden::Vst::PresetSaver(&component).save(QFile::encodeName(path).constData(), fuid));
}

class EffectEditorWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resources::initResources();
        // Settings outlive a test. This group holds the windows' working folders among others, and
        // one left behind would make the next window list another test's presets.
        MySettings().remove(QStringLiteral("FX"));
        mem_ = new qb::mem::MemAPI(qb::test::FakeModelService::create);
        mem_->initialize();
        // Every strip carries a channel strip.
        for (int s = 0; s < 4; ++s)
            setDevice(5, s, 1);
        setup_ = std::make_unique<SetupData>(nullptr, parts());
        // The environment belongs to the whole process, so a refusal count left by
        // EditorRefusalTest would still hold for the tests after it.
        qunsetenv("QB_FX_REFUSE_EDITORS");
    }
    void TearDown() override
    {
        // The list holds guarded pointers: a window that closed and deleted itself during the test
        // reads as null here, and deleting null does nothing.
        for (auto& w : windows_)
            delete w.data();
        // No event loop runs at this point, so pending deleteLater calls have to be carried out by
        // hand, while the setup and the server they may use still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setup_.reset();
        // Gives up the fixture's own reference. The count after it must be zero, so a window, an
        // effect or the setup that still holds the server fails the test that caused it.
        mem_->Release();
        // The windows gave the plug-ins' roots back their server when they went.
        EXPECT_EQ(qb::mem::memapiObjectCount(), 0u);
    }
    SetupDataParts parts() { return qb::test::serverParts(mem_); }
    // Kind 0 opens the channel strip's editor and kind 1 that of an amp. The window is recorded
    // for teardown, so a test may leave it open, close it or delete it.
    EffectEditorWindow* channelWindow(int kind, int ch, QRect main = QRect(QPoint(10, 10), QPoint(300, 100)))
    {
        auto* w
            = new EffectEditorWindow(setup_.get(), mem_memApi(), false, kind, 0, ch, 0, 0, main, &channels_);
        windows_.push_back(w);
        return w;
    }
    // Reverb windows have no strip: they use the fixed channel 6, which their channel list shows
    // and their closed signal reports.
    EffectEditorWindow* reverbWindow(int type, QRect main = QRect(QPoint(10, 10), QPoint(700, 100)))
    {
        auto* w
            = new EffectEditorWindow(setup_.get(), mem_memApi(), true, 0, type, 6, 0, 0, main, &channels_);
        windows_.push_back(w);
        return w;
    }
    IQBMemAPI* mem_memApi() { return setup_->memApi(); }
    QString commonPresetFolder(const char* type) const
    {
        // The test environment has to set this variable. Unset, it gives an empty string, and the
        // path would start at the root of the file system.
        return qEnvironmentVariable("QB318_COMMON_DATA")
            + QStringLiteral("/VST3 Presets/Kolvarden Media Technologies/") + QLatin1String(type);
    }
    // A value the device holds from now on (as when it reports a change).
    void setDevice(int address, int channel, int value)
    {
        mem_->setValue(uint16_t(address), uint16_t(channel), value, 0, 0, false);
    }
    int deviceValue(int address, int channel)
    {
        int32_t value = 0;
        mem_->getValue(uint16_t(address), uint16_t(channel), &value, 0);
        return value;
    }

    IQBMemAPI* mem_ = nullptr;
    FakeChannels channels_;
    std::unique_ptr<SetupData> setup_;
    std::vector<QPointer<EffectEditorWindow>> windows_;
};

struct KindCase {
    const char* name;
    int type; // the strip's effect type: 0 channel strip, 1..4 amp models
    const char* plugin;
};

class EffectEditorWindowKindTest : public EffectEditorWindowTest,
                                   public ::testing::WithParamInterface<KindCase> { };

TEST_P(EffectEditorWindowKindTest, LoadsTheEditorOfTheStripsEffectAndSizesToIt)
{
    const KindCase& c = GetParam();
    // The type is set before the window is opened, because the window chooses its plug-in while it
    // is being constructed.
    setup_->setChFxType(1, c.type);
    EffectEditorWindow* w = channelWindow(c.type == 0 ? 0 : 1, 1);
    ASSERT_TRUE(w->currentEditor());
    EXPECT_EQ(w->currentEffect(), standIn(c.plugin));
    EXPECT_FALSE(w->currentEditor()->findChildren<QSlider*>().isEmpty()) << "the page of its parameters";
    QSize wanted = w->currentEditor()->sizeHint();
    // The window adds 4 to the editor's width and 36 to its height, and is at least 417 by 30
    // inside. An editor that wants 300 by 200 gives a window of 421 by 236; one that wants 500 by
    // 200 gives 504 by 236.
    EXPECT_EQ(w->size(), QSize(std::max(wanted.width(), 417) + 4, std::max(wanted.height(), 30) + 36));
    // A narrow editor is centred: 300 wide in a window of 421 starts at 210 - 150 = 60. A wide one
    // of 500 in 504 starts at 252 - 250 = 2, which is the border. The top is 32 in both cases.
    EXPECT_EQ(w->currentEditor()->pos(), QPoint(w->width() / 2 - wanted.width() / 2, 32));
    EXPECT_EQ(editorLink(w, "unit").toInt(), 1) << "the strip's DSP unit";
    EXPECT_EQ(editorLink(w, "sampleRate").toInt(), 48000) << "the device's sample rate";
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectEditorWindowKindTest,
    ::testing::Values(KindCase { "ChannelStrip", 0, "QB318FxChStrip" },
        KindCase { "Clean", 1, "QB318FxClean" }, KindCase { "Crunch", 2, "QB318FxCrunch" },
        KindCase { "Lead", 3, "QB318FxLead" }, KindCase { "Drive", 4, "QB318FxDrive" }),
    [](const auto& info) { return std::string(info.param.name); });

// The number of times the plug-in is told to refuse, and whether the window has an editor in the
// end. The rows 0, 1 and 2 fix the limit: one refusal is made good by the second request, two are
// final.
struct RefusalCase {
    const char* name;
    int refusals;
    bool editor;
};

class EditorRefusalTest : public EffectEditorWindowTest,
                          public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(EditorRefusalTest, AsksTwiceThenGoesWithout)
{
    // The plug-in side reads the count from the environment, so it has to be there before the
    // window is constructed.
    qputenv("QB_FX_REFUSE_EDITORS", QByteArray::number(GetParam().refusals));
    EffectEditorWindow* w = channelWindow(0, 0);
    EXPECT_EQ(w->currentEditor() != nullptr, GetParam().editor);
    if (GetParam().editor) {
        // A window that got its editor may have no notice at all or a hidden one; both are fine.
        EXPECT_TRUE(!w->notice() || w->notice()->isHidden());
        return;
    }
    ASSERT_TRUE(w->notice() && w->notice()->isVisible()) << "the window says why it is empty";
    // Only the first line and the line about this plug-in are compared, so further lines between
    // them do not matter.
    EXPECT_TRUE(w->notice()->text().startsWith(
        QStringLiteral("No editor for Prime Zone Blending Ch.Strip can be shown.\n")));
    EXPECT_TRUE(
        w->notice()->text().contains(QStringLiteral("\n- QB318FxChStrip.so did not open its editor.")))
        << w->notice()->text().toStdString();
    EXPECT_TRUE(w->rect().contains(w->notice()->geometry()));
    EXPECT_EQ(w->presetList()->count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Refusals, EditorRefusalTest,
    ::testing::Values(RefusalCase { "None", 0, true }, RefusalCase { "OnceThenGiven", 1, true },
        RefusalCase { "TwiceThenNoEditor", 2, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectEditorWindowTest, ReverbEditorsFollowTheDevicesReverbType)
{
    // Address 50 holds the reverb type: 0 selects the hall, 1 the room and 2 the plate. It is set
    // before the window opens, so the first editor is the hall's.
    setDevice(50, 0, 0);
    writePreset(
        "QB318FxPlate", mem_, commonPresetFolder("LUM-Q Plate") + QStringLiteral("/Bright.vstpreset"));
    // A hall preset is put into the plate's folder on purpose. The list below must leave it out,
    // which shows that files are chosen by the class id inside them and not by the folder they lie
    // in.
    writePreset(
        "QB318FxHall", mem_, commonPresetFolder("LUM-Q Plate") + QStringLiteral("/NotAPlate.vstpreset"));
    EffectEditorWindow* w = reverbWindow(0);
    ASSERT_EQ(w->currentEffect(), standIn("QB318FxHall"));
    // Kept to show that the hall editor is only hidden while the plate is shown: the same pointer
    // has to come back when the type returns to 0.
    QWidget* hall = w->currentEditor();
    EXPECT_FALSE(w->channelList()->isEnabled());
    EXPECT_EQ(w->channelList()->itemData(0).toInt(), 6);

    setDevice(50, 0, 2);
    // The window learns of a device change through the event loop, so the test has to wait here
    // instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->currentEffect() == standIn("QB318FxPlate"); }, kWait));
    EXPECT_TRUE(hall->isHidden());
    EXPECT_EQ(w->reverbType(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->presetsListed(); }, kWait));
    ASSERT_EQ(w->presetList()->count(), 1) << "only the plate's presets of its folder";
    EXPECT_EQ(w->presetList()->itemText(0), QStringLiteral("Bright"));

    setDevice(50, 0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->currentEditor() == hall; }, kWait));
    EXPECT_FALSE(hall->isHidden());
    // Hall, plate and hall again make two editors, not three.
    EXPECT_EQ(w->loadedEditorCount(), 2) << "the hall editor is used again";
}

TEST_F(EffectEditorWindowTest, ChannelListFollowsPairingAndEffects)
{
    EffectEditorWindow* w = channelWindow(0, 3);
    // The signal has two forms: three numbers from a channel window, two from a reverb window. The
    // overload has to be named for the spy to take the right one.
    QSignalSpy closed(w, qOverload<int, int, int>(&EffectEditorWindow::closed));
    EXPECT_EQ(w->channelList()->count(), 4);
    EXPECT_EQ(w->channelList()->itemData(w->channelList()->currentIndex()).toInt(), 3);
    EXPECT_EQ(editorLink(w, "unit").toInt(), 3);
    EXPECT_FALSE(editorLink(w, "linked").toBool());

    // Strips 2 and 3 become a pair on the device: one entry for the pair, the even strip's unit.
    setDevice(0, SetupData::physicalChannel(2), 1);
    setDevice(0, SetupData::physicalChannel(3), 1);
    // The list and the editor follow each change of the pair, the editor last.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w->channelList()->count() == 3 && editorLink(w, "linked").toBool(); }, kWait));
    // The window was opened on strip 3 and now stands on 2, because a pair is represented by its
    // even strip.
    EXPECT_EQ(w->channelList()->itemData(w->channelList()->currentIndex()).toInt(), 2);
    EXPECT_EQ(editorLink(w, "unit").toInt(), 2);

    // The strip shown loses its effect on the device: the window asks to be closed.
    channels_.on = { true, true, false, false };
    // The strips' state was changed just before this, so that whatever the window asks for when
    // the change arrives already says the effect is off.
    setDevice(5, SetupData::physicalChannel(2), 0);
    // The signal is only a request. Nobody is connected to close the window here, so it is still
    // there and usable for the pick below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, kWait));
    EXPECT_EQ(closed.at(0).at(0).toInt(), 2);
    EXPECT_EQ(closed.at(0).at(1).toInt(), 1);

    // Picking another channel in the list.
    QSignalSpy changed(w, &EffectEditorWindow::changedCh);
    w->channelList()->slotOpenPopup();
    // Strips 0 and 1 have an entry each before the pair, so row 1 is strip 1.
    pickRow(w->channelList()->popup(), 1);
    EXPECT_EQ(w->channel(), 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
}

TEST_F(EffectEditorWindowTest, TheFileMenuHasOpenAndSaveInTheConsolesMenuStyle)
{
    EffectEditorWindow* w = channelWindow(0, 0);
    QStringList items;
    bool styled = false;
    // The menu runs modally: it is looked at and closed once it is up.
    QTimer poll;
    // clicked_menuButton returns only when the menu is closed, so the menu can be looked at only
    // from its own event loop. Ticks that come before the popup is up find none and leave the work
    // to the next one.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        styled = qobject_cast<CMenuStyle*>(menu->style()) != nullptr;
        for (QAction* action : menu->actions())
            items << action->text();
        menu->close();
    });
    poll.start(5);
    w->clicked_menuButton();
    EXPECT_TRUE(styled);
    EXPECT_EQ(items, QStringList({ QStringLiteral("&Open"), QStringLiteral("&Save") }));
}

TEST_F(EffectEditorWindowTest, PresetsSaveListLoadAndDrop)
{
    qb::test::ScriptedFileDialogs dialogs;
    qb::test::ScriptedMessageBoxes boxes;
    const QString folder = QDir::homePath() + QStringLiteral("/presets");
    QDir().mkpath(folder);
    // Address 29 of unit 2 is the witness for this test: 11 goes into the preset, and 30 is set
    // before each load, so reading 11 again proves that the file was loaded.
    setDevice(29, 2, 11);
    EffectEditorWindow* w = channelWindow(0, 2);

    // The extension typed in capitals is saved in lower case.
    dialogs.answer(folder + QStringLiteral("/Warm.VSTPRESET"));
    w->fileSave();
    ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Warm.vstpreset")));
    EXPECT_EQ(w->presetList()->currentText(), QStringLiteral("Warm"));
    EXPECT_EQ(dialogs.shown().at(0).title, QStringLiteral("Save Preset"));

    // Saving over it: No asks again, and a cancel then leaves the file.
    dialogs.answer(folder + QStringLiteral("/Warm"));
    // After this No the save dialog is shown again. No further answer is queued for it, which
    // counts as a cancel, so the total is three dialogs: one for the first save and two for this
    // one.
    boxes.answer(QMessageBox::No);
    w->fileSave();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
        folder + QStringLiteral("/Warm.vstpreset already exists.\nDo you want to overwrite it?"));
    EXPECT_EQ(dialogs.shown().size(), 3u);

    // Selecting the entry loads it into the device.
    setDevice(29, 2, 30);
    w->presetList()->slotOpenPopup();
    ASSERT_TRUE(w->presetList()->frame());
    // The row picked is the one already current. Choosing it again must still load the preset, as
    // the device may have changed since.
    pickRow(w->presetList()->frame()->list(), w->presetList()->currentIndex());
    EXPECT_EQ(deviceValue(29, 2), 11);

    // Dropped: the capital extension is accepted.
    QFile::copy(folder + QStringLiteral("/Warm.vstpreset"), folder + QStringLiteral("/Copy.VSTPRESET"));
    QMimeData dropped;
    dropped.setUrls({ QUrl::fromLocalFile(folder + QStringLiteral("/Copy.VSTPRESET")) });
    EXPECT_EQ(EffectEditorWindow::droppedPresetPath(&dropped), folder + QStringLiteral("/Copy.VSTPRESET"));
    QMimeData other;
    // A folder is a local file URL too, but it is no preset, so the path has to come back empty.
    other.setUrls({ QUrl::fromLocalFile(folder) });
    EXPECT_TRUE(EffectEditorWindow::droppedPresetPath(&other).isEmpty());
    setDevice(29, 2, 30);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    // Straight to the window's handler: without a drag in progress the application does not
    // deliver a drop.
    static_cast<QObject*>(w)->event(&drop);
    EXPECT_EQ(deviceValue(29, 2), 11);
    EXPECT_EQ(w->presetList()->currentText(), QStringLiteral("Copy"));

    // A name that is no UTF-8, as a file manager sends it (its bytes percent-encoded): that file.
    const QByteArray latin1 = QFile::encodeName(folder) + "/Copy\xe8.vstpreset";
    // The copy has the byte E8 in its name, which is not valid UTF-8 at that place. The helpers
    // carry such a name between bytes and QString without loss, and the plain Qt encoding is not
    // used for it.
    ASSERT_TRUE(qb::test::writeFileBytes(
        decodeFileName(latin1), qb::test::readFileBytes(folder + QStringLiteral("/Warm.vstpreset"))));
    QMimeData bytes;
    // The list is written as raw bytes to match what a file manager sends: E8 becomes %E8, the
    // slashes are left alone, and the line ends with a carriage return and a line feed.
    bytes.setData(QStringLiteral("text/uri-list"), "file://" + latin1.toPercentEncoding("/") + "\r\n");
    EXPECT_EQ(encodeFileName(EffectEditorWindow::droppedPresetPath(&bytes)), latin1);
    // Removed so that the second window's list below holds just the two names it is compared with.
    ASSERT_EQ(::unlink(latin1.constData()), 0);

    // A second window of the same kind lists the working folder's presets of its class only.
    writePreset("QB318FxHall", mem_, folder + QStringLiteral("/Reverb.vstpreset"));
    EffectEditorWindow* second = channelWindow(0, 1);
    ASSERT_TRUE(second->currentEditor());
    EXPECT_NE(second->currentEditor(), w->currentEditor()) << "one editor per window from the shared root";
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->presetsListed(); }, kWait));
    QStringList names;
    for (int i = 0; i < second->presetList()->count(); ++i)
        names << second->presetList()->itemText(i);
    // The order of the list is not tested here, only its contents.
    names.sort();
    EXPECT_EQ(names, (QStringList { QStringLiteral("Copy"), QStringLiteral("Warm") }));

    // Refused files and their messages.
    EXPECT_FALSE(w->loadPreset(folder + QStringLiteral("/Reverb.vstpreset")));
    // The hall preset is a complete file, but its class is not the strip's, so it gets its own
    // message and not the general failure.
    EXPECT_EQ(boxes.shown().back().text, QStringLiteral("This preset file doesn't match effect type."));
    QFile cut(folder + QStringLiteral("/Cut.vstpreset"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // The file starts like a preset and ends after eight bytes. The length is given because the
    // text contains zero bytes, at which a plain string would end.
    cut.write("VST3\x01\0\0\0", 8);
    cut.close();
    EXPECT_FALSE(w->loadPreset(cut.fileName()));
    EXPECT_EQ(boxes.shown().back().text, QStringLiteral("Failed to load preset file."));
    EXPECT_FALSE(w->loadPreset(folder + QStringLiteral("/Missing.vstpreset")));
    // The start of the message is the system's reason, whose words may vary, so only the separator
    // and the path are compared.
    EXPECT_TRUE(boxes.shown().back().text.endsWith(
        QStringLiteral(" : ") + folder + QStringLiteral("/Missing.vstpreset")));
}

// A save that cannot be written whole (a full disk) keeps the preset that was there byte for
// byte, and the box names it, gives the reason and says that it was not changed.
TEST_F(EffectEditorWindowTest, AFailedPresetSaveKeepsTheOldFileAndSaysSo)
{
    qb::test::ScriptedFileDialogs dialogs;
    qb::test::ScriptedMessageBoxes boxes;
    const QString folder = QDir::homePath() + QStringLiteral("/presets-full");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString preset = folder + QStringLiteral("/Warm.vstpreset");
    setDevice(29, 2, 11);
    EffectEditorWindow* w = channelWindow(0, 2);
    dialogs.answer(preset);
    w->fileSave();
    // The whole file is kept for comparison. A check that it merely exists or still loads would
    // miss a partly written one.
    const QByteArray old = qb::test::readFileBytes(preset);
    ASSERT_FALSE(old.isEmpty());

    // A different value from the one saved, so a file written in spite of the limit could not be
    // equal to the old one by chance.
    setDevice(29, 2, 30);
    dialogs.answer(preset);
    boxes.answer(QMessageBox::Yes);
    {
        // With a limit of zero bytes every write to a file fails. It holds only inside this block,
        // so the checks after it and the later tests can write again.
        qb::test::FileSizeLimit full(0);
        ASSERT_TRUE(full.ok());
        w->fileSave();
    }

    EXPECT_EQ(qb::test::readFileBytes(preset), old);
    // Hidden files are listed as well, so a temporary file left under a name with a leading dot
    // would be found.
    EXPECT_EQ(
        QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("Warm.vstpreset") })
        << "nothing left beside it";
    // The first box is the question about overwriting, answered with Yes; the second is the
    // failure.
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text,
        QStringLiteral("Failed to save preset file (%1).\nFile too large.\nThe file was not changed.")
            .arg(preset));
}

// Preset files named in bytes that are no UTF-8 (a Latin-1 name, stray bytes) are listed as the
// system's tools show them, each once, also when two such names show alike, and choosing one
// loads that very file; one gone since it was listed is named as listed.
TEST_F(EffectEditorWindowTest, PresetsNamedInAnyBytesAreListedAndChoosingOneLoadsIt)
{
    qb::test::ScriptedFileDialogs dialogs;
    qb::test::ScriptedMessageBoxes boxes;
    qb::test::TempDir dir("preset-names");
    const QString folder = QString::fromStdString(dir.path());
    // A preset's name on disk, the name the list should show for it, and the value that identifies
    // the file when names look alike.
    struct Named {
        QByteArray bytes;
        QString shown;
        int value; // of parameter 29 in the file
    };
    // E9 and E8 are accented letters in Latin-1 but broken UTF-8, so both names show as Caf and a
    // replacement character. Only the values 11 and 12 tell the two files apart. The last name is
    // valid UTF-8 and shows its real letter.
    const std::vector<Named> named {
        { "Caf\xE9", QString::fromUtf16(u"Caf\uFFFD"), 11 },
        { "Caf\xE8", QString::fromUtf16(u"Caf\uFFFD"), 12 },
        { "a\xFF\xFE b", QString::fromUtf16(u"a\uFFFD\uFFFD b"), 13 },
        { "Caf\xC3\xA9", QString::fromUtf16(u"Caf\u00E9"), 14 },
    };
    {
        EffectEditorWindow* saver = channelWindow(0, 2);
        for (const Named& preset : named) {
            setDevice(29, 2, preset.value);
            dialogs.answer(folder + QStringLiteral("/Saved"));
            saver->fileSave();
            // The window saves under a plain name and the file is then renamed with raw bytes,
            // since the scripted dialog answers with a QString. The next round can use the same
            // plain name without a question about overwriting.
            ASSERT_EQ(::rename(QFile::encodeName(folder + QStringLiteral("/Saved.vstpreset")).constData(),
                          (QFile::encodeName(folder) + '/' + preset.bytes + ".vstpreset").constData()),
                0);
        }
        // Deleted by hand, so that the next window reads the folder anew with the final names. The
        // fixture's guarded pointer turns null, so it is not deleted twice.
        delete saver;
    }

    EffectEditorWindow* w = channelWindow(0, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->presetsListed(); }, kWait));
    // A multiset keeps equal names side by side and ignores the order of the list. Two entries
    // that both loaded the same file would give a pair that is not expected.
    std::multiset<std::pair<QString, int>> loaded;
    for (int i = 0; i < w->presetList()->count(); ++i) {
        // None of the files holds 30, so an entry that loads nothing shows up as a 30 in the
        // result.
        setDevice(29, 2, 30);
        w->presetList()->slotOpenPopup();
        ASSERT_TRUE(w->presetList()->frame());
        pickRow(w->presetList()->frame()->list(), i);
        loaded.insert({ w->presetList()->itemText(i), deviceValue(29, 2) });
    }
    std::multiset<std::pair<QString, int>> expected;
    for (const Named& preset : named)
        expected.insert({ preset.shown, preset.value });
    EXPECT_EQ(loaded, expected);
    // No load should have raised a message. Each one that did is reported with its text, which
    // says more than a count.
    for (const auto& box : boxes.shown())
        ADD_FAILURE() << box.text.toStdString();

    ASSERT_EQ(::unlink((QFile::encodeName(folder) + "/a\xFF\xFE b.vstpreset").constData()), 0);
    // The removed file is still listed, as the window has not read the folder again. Its shown
    // name is unique in the list, so the search picks just one row.
    for (int i = 0; i < w->presetList()->count(); ++i) {
        if (w->presetList()->itemText(i) != named[2].shown)
            continue;
        w->presetList()->slotOpenPopup();
        ASSERT_TRUE(w->presetList()->frame());
        pickRow(w->presetList()->frame()->list(), i);
    }
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].text.endsWith(
        QStringLiteral(" : ") + folder + QLatin1Char('/') + named[2].shown + QStringLiteral(".vstpreset")))
        << boxes.shown()[0].text.toStdString();
}

TEST_F(EffectEditorWindowTest, ALargeFolderIsListedWholeAndOnceWithoutForeignOrLeftoverFiles)
{
    constexpr int kPresets = 20000;
    const QString folder = QDir::homePath() + QStringLiteral("/many presets");
    QDir().mkpath(folder);
    // One preset is made by the effect itself and the other 19999 are copies of its bytes, which
    // is far quicker than saving each of them through an editor.
    writePreset("QB318FxChStrip", mem_, folder + QStringLiteral("/Preset 00000.vstpreset"));
    writePreset("QB318FxHall", mem_, folder + QStringLiteral("/Reverb.vstpreset"));
    QFile first(folder + QStringLiteral("/Preset 00000.vstpreset"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray bytes = first.readAll();
    auto write = [&](const QString& name) {
        QFile out(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
    };
    QSet<QString> expected { QStringLiteral("Preset 00000") };
    for (int i = 1; i < kPresets; ++i) {
        // The number is padded with zeros to five digits, so 7 becomes Preset 00007, the name that
        // the link below points to.
        const QString name = QStringLiteral("Preset %1").arg(i, 5, 10, QLatin1Char('0'));
        write(name + QStringLiteral(".vstpreset"));
        expected.insert(name);
    }
    // What a save killed mid-write leaves, a hidden file, a pipe, and a second name of a listed
    // file.
    write(QStringLiteral("Interrupted.vstpreset.4242-0.tmp"));
    write(QStringLiteral(".Hidden.vstpreset"));
    // No process opens this pipe for writing, so a window that opened it to read its class id
    // would wait and the listing would not finish.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/Pipe.vstpreset")).constData(), 0644), 0);
    // The target is relative to the link's folder. The link leads to a file that is listed already
    // and must not add an entry.
    ASSERT_EQ(::symlink("Preset 00007.vstpreset",
                  QFile::encodeName(folder + QStringLiteral("/Alias.vstpreset")).constData()),
        0);
    // Set before the windows are constructed, so that they list this folder from the start.
    MySettings().setValue(QStringLiteral("FX/FX0/WorkingFolder0"), folder);

    // A window closed while it reads the folder stops reading it.
    delete channelWindow(0, 1);

    EffectEditorWindow* w = channelWindow(0, 0);
    ASSERT_TRUE(w->currentEditor());
    // The limit is twenty times the usual one because each of the 20000 files may have to be read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->presetsListed(); }, 20 * kWait));

    QSet<QString> listed;
    for (int i = 0; i < w->presetList()->count(); ++i)
        listed.insert(w->presetList()->itemText(i));
    // The count and the set are both needed: the set alone would hide a name listed twice, and the
    // count alone would not notice a wrong name in place of a right one.
    EXPECT_EQ(w->presetList()->count(), kPresets) << "each file once";
    EXPECT_EQ(listed, expected);

    // A file saved under a name of the folder is the entry already listed.
    qb::test::ScriptedFileDialogs dialogs;
    qb::test::ScriptedMessageBoxes boxes;
    dialogs.answer(folder + QStringLiteral("/Preset 12345"));
    boxes.answer(QMessageBox::Yes);
    w->fileSave();
    EXPECT_EQ(w->presetList()->count(), kPresets);
    EXPECT_EQ(w->presetList()->currentText(), QStringLiteral("Preset 12345"));
}

// A FIFO named like a preset, chosen in the open dialog, dropped, or behind a link: the window
// refuses it at once, saying why, and the effect keeps its values.
enum class FifoPresetWay { kChosen, kDropped, kLinkChosen };

struct FifoPresetRow {
    const char* name;
    FifoPresetWay way;
};

class FifoPresetTest : public EffectEditorWindowTest, public ::testing::WithParamInterface<FifoPresetRow> { };

TEST_P(FifoPresetTest, IsRefusedWithoutWaitingOnIt)
{
    qb::test::ScriptedFileDialogs dialogs;
    qb::test::ScriptedMessageBoxes boxes;
    qb::test::TempDir dir("fifo-preset");
    const QString folder = QString::fromStdString(dir.path());
    const QString fifo = folder + QStringLiteral("/Pipe.vstpreset");
    const QString link = folder + QStringLiteral("/Link.vstpreset");
    // Opening a pipe for reading waits until someone opens it for writing. No one does here, so a
    // window that simply opened the file would freeze.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_EQ(::symlink("Pipe.vstpreset", QFile::encodeName(link).constData()), 0);
    // With the link, the chosen path is an ordinary-looking name and only what it leads to is a
    // pipe, so a check of the name's own entry in the folder would not be enough.
    const QString path = GetParam().way == FifoPresetWay::kLinkChosen ? link : fifo;
    setDevice(29, 2, 11);
    EffectEditorWindow* w = channelWindow(0, 2);

    // Started just before the window is given the path and asked right after, so it covers only
    // the handling of the path.
    qb::test::FifoWatch watch(fifo.toStdString());
    if (GetParam().way == FifoPresetWay::kDropped) {
        QMimeData dropped;
        dropped.setUrls({ QUrl::fromLocalFile(path) });
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        static_cast<QObject*>(w)->event(&drop);
    } else {
        dialogs.answer(path);
        w->fileOpen();
    }
    EXPECT_FALSE(watch.finish()) << "the window waited on the FIFO";

    ASSERT_EQ(boxes.shown().size(), 1u);
    // The message names the path as it was chosen, so for the link it is the link and not the pipe
    // behind it.
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("it is not a regular file : ") + path);
    EXPECT_EQ(deviceValue(29, 2), 11);
    for (int i = 0; i < w->presetList()->count(); ++i)
        EXPECT_NE(w->presetList()->itemText(i), QStringLiteral("Pipe"));
}

INSTANTIATE_TEST_SUITE_P(Ways, FifoPresetTest,
    ::testing::Values(FifoPresetRow { "ChosenInTheOpenDialog", FifoPresetWay::kChosen },
        FifoPresetRow { "Dropped", FifoPresetWay::kDropped },
        FifoPresetRow { "LinkChosenInTheOpenDialog", FifoPresetWay::kLinkChosen }),
    [](const ::testing::TestParamInfo<FifoPresetRow>& info) { return std::string(info.param.name); });

TEST_F(EffectEditorWindowTest, CloseDuringTheSaveDialogClosesAfterItWithoutSaving)
{
    EffectEditorWindow* w = channelWindow(0, 0);
    QPointer<EffectEditorWindow> alive(w);
    const QString name = QDir::homePath() + QStringLiteral("/during.vstpreset");
    bool stayedOpen = false;
    // The runner takes the place of the dialog and is called from inside fileSave, so the close
    // event arrives just when a user's would with the dialog open.
    FileDialogs::setRunner([&](const FileDialogRequest&) {
        QCloseEvent close;
        QCoreApplication::sendEvent(w, &close);
        // fileSave is still running below this point, so the window must refuse the close and stay
        // alive until it has returned.
        stayedOpen = !close.isAccepted() && alive;
        return name;
    });
    w->fileSave();
    // The runner refers to this test's local variables and must not be called once they are gone.
    FileDialogs::setRunner({});
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, kWait));
    // The dialog did return a name, but the close asked for in the meantime takes precedence over
    // saving.
    EXPECT_FALSE(QFileInfo::exists(name));
}

TEST_F(EffectEditorWindowTest, PositionsAreRestoredAndKeptInTheSceneMemory)
{
    // A QRect made from two corners includes both, so the last row of the main window is 130 and
    // the first free one below it is 131.
    const QRect main(QPoint(20, 30), QPoint(620, 130));
    EffectEditorWindow* channel = channelWindow(0, 0, main);
    EXPECT_EQ(channel->pos(), QPoint(20, 131)) << "below the main window, left-aligned";
    EffectEditorWindow* reverb = reverbWindow(0, main);
    EXPECT_FALSE(reverb->frameGeometry().intersects(channel->frameGeometry())) << "the reverb covers nothing";
    QSignalSpy reverbClosed(reverb, qOverload<int, int>(&EffectEditorWindow::closed));

    // Both windows are moved away from their first places before they close, so finding them there
    // again cannot come from the placement rule.
    channel->move(40, 60);
    channel->close();
    reverb->move(50, 70);
    reverb->close();
    EXPECT_EQ(reverbClosed.count(), 1);
    EXPECT_EQ(reverbClosed.at(0).at(0).toInt(), 6);
    ASSERT_TRUE(setup_->sceneMemory());
    EXPECT_EQ(setup_->sceneMemory()->viewSettings().lumQWindowPosition, QPoint(50, 70));

    // New windows for the same channel and reverb open where the closed ones were, although the
    // main window's rectangle would give them other places.
    EXPECT_EQ(channelWindow(0, 0, main)->pos(), QPoint(40, 60));
    EXPECT_EQ(reverbWindow(0, main)->pos(), QPoint(50, 70));
}

TEST_F(EffectEditorWindowTest, MasterManagerOpensOneReverbWindowAndReportsTheButton)
{
    setDevice(50, 0, 1);
    MasterEffectManager manager(setup_.get());
    QSignalSpy status(&manager, &MasterEffectManager::effectEditValueChanged);
    // The second number is the state wanted: 2 opens the window and 1 closes it. The status signal
    // uses 1 in the same way when the window has gone.
    manager.openWindow(6, 2);
    // Guarded, because the manager deletes the window later through the event loop and the test
    // has to see that happen.
    QPointer<EffectEditorWindow> w = manager.window();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->currentEffect(), standIn("QB318FxRoom")) << "the device's type decides the first editor";
    manager.openWindow(6, 2);
    EXPECT_EQ(manager.window(), w) << "a second request only shows it";

    manager.openWindow(6, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, kWait));
    EXPECT_EQ(manager.reverbWindow(), nullptr);
    ASSERT_GE(status.count(), 1);
    EXPECT_EQ(status.last().at(0).toInt(), 6);
    EXPECT_EQ(status.last().at(1).toInt(), 1);

    // Closed by its own button: the manager forgets it and the button follows.
    manager.openWindow(6, 2);
    w = manager.window();
    ASSERT_TRUE(w);
    // Earlier signals are dropped, so the checks below can be met only by a signal from this
    // close.
    status.clear();
    w->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, kWait));
    EXPECT_EQ(manager.reverbWindow(), nullptr);
    ASSERT_GE(status.count(), 1);
    EXPECT_EQ(status.last().at(1).toInt(), 1);

    // Hidden and shown with the console; closed when the device goes.
    manager.openWindow(6, 2);
    w = manager.window();
    // Hiding keeps the window and its editor, and the same pointer is shown again below. Only
    // closeWindow ends it.
    manager.hideWindow();
    EXPECT_TRUE(w->isHidden());
    manager.showWindow();
    EXPECT_FALSE(w->isHidden());
    status.clear();
    manager.closeWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, kWait));
    EXPECT_EQ(manager.reverbWindow(), nullptr);
    ASSERT_GE(status.count(), 1);
    EXPECT_EQ(status.last().at(1).toInt(), 1);
}

} // namespace

namespace {

// The hall editor of the earlier plug-ins stored the bypass (49) and 51..61 as one value each.
QByteArray earlierChunk(const std::vector<float>& values)
{
    // Four bytes for each value after a tag of four characters: 19 values give 4 + 76 = 80 bytes,
    // and 22 give 92. The number of values alone decides the length.
    std::vector<uint8_t> bytes(values.size() * 4);
    for (size_t i = 0; i < values.size(); ++i)
        qb::framework::vst3::encodeChunkValue(values[i], &bytes[4 * i]);
    return QByteArray("0000", 4)
        + QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

TEST_F(EffectEditorWindowTest, SavedPresetsCarryTheEffectsControllerPart)
{
    qb::test::ScriptedFileDialogs dialogs;
    const QString path = QDir::homePath() + QStringLiteral("/Ctrl.vstpreset");
    EffectEditorWindow* w = reverbWindow(1);
    dialogs.answer(path);
    w->fileSave();
    const QByteArray local = QFile::encodeName(path);
    using Kolvarden::Vst::ChunkType;
    // Only the file's table of chunks matters here: both parts have to be entered in it. Their
    // contents are tested by the loading tests.
    EXPECT_TRUE(Kolvarden::Vst::readPresetChunk(local.constData(), ChunkType::kComponentState, 0).listed);
    EXPECT_TRUE(Kolvarden::Vst::readPresetChunk(local.constData(), ChunkType::kControllerState, 0).listed);
}

// A preset is read as what it is: the effect's own layout as the effect reads it, with or without
// the controller's part; an earlier editor's file where it cannot be the effect's own; anything
// else refused, the device unchanged.
TEST_F(EffectEditorWindowTest, PresetsAreReadAsWhatTheyAre)
{
    qb::test::ScriptedMessageBoxes boxes;
    qb::test::ScriptedFileDialogs dialogs;
    const QString folder = QDir::homePath() + QStringLiteral("/kinds");
    QDir().mkpath(folder);
    // Makes a changed copy of a preset. A component length of -1 leaves that chunk whole, another
    // number cuts it to so many bytes, and the last argument drops the controller's part.
    const auto copy
        = [&](const QString& from, const QString& to, qint64 componentBytes, bool dropController) {
              QFile in(from);
              ASSERT_TRUE(in.open(QIODevice::ReadOnly));
              const std::string edited
                  = qb::test::editedPreset(in.readAll().toStdString(), componentBytes, dropController);
              ASSERT_FALSE(edited.empty());
              QFile out(to);
              ASSERT_TRUE(out.open(QIODevice::WriteOnly));
              out.write(edited.data(), qsizetype(edited.size()));
          };
    // The reverb's settings: its bypass and the parameters after its type.
    std::vector<int> reverb { 49 };
    for (int a = 51; a <= 61; ++a)
        reverb.push_back(a);
    const auto setReverb = [&](int seed) {
        std::vector<int> values;
        for (int a : reverb) {
            int32_t min = 0, max = 0, isSigned = 0;
            mem_->getRange(uint16_t(a), &min, &max, &isSigned);
            // Spreads the values over each parameter's own range. Address 51 with seed 3 gives 51
            // * 7 + 3 = 360, which in a range of 0 to 127 is 360 % 128 = 104. The result is in
            // range whatever the limits are.
            values.push_back(min + (a * 7 + seed) % (max - min + 1));
            setDevice(a, 0, values.back());
        }
        return values;
    };
    const auto reverbHolds = [&] {
        std::vector<int> values;
        for (int a : reverb)
            values.push_back(deviceValue(a, 0));
        return values;
    };

    setDevice(50, 0, 0);
    EffectEditorWindow* hall = reverbWindow(0);
    ASSERT_EQ(hall->currentEffect(), standIn("QB318FxHall"));
    const std::vector<int> saved = setReverb(3);
    const QString full = folder + QStringLiteral("/Full.vstpreset");
    dialogs.answer(full);
    hall->fileSave();
    ASSERT_TRUE(QFile::exists(full));

    // Without the controller's part it is as many values as an earlier editor's file held.
    copy(full, folder + QStringLiteral("/NoController.vstpreset"), -1, true);
    // The device is moved away from the saved values first, and the test stops if that changed
    // nothing, since the load could then not be seen.
    ASSERT_NE(setReverb(11), saved);
    ASSERT_TRUE(hall->loadPreset(folder + QStringLiteral("/NoController.vstpreset")));
    EXPECT_EQ(reverbHolds(), saved) << "read as the effect reads it";

    // The component chunk cut short, with the controller's part or without: refused.
    const struct {
        const char* file;
        bool dropController;
    } cut[] = { { "/Cut.vstpreset", false }, { "/CutNoController.vstpreset", true } };
    // 30 bytes are the tag and six and a half values, so the cut falls inside a value. The
    // controller's part must not make up for the damage, so both versions are tried.
    for (const auto& c : cut) {
        copy(full, folder + QLatin1String(c.file), 30, c.dropController);
        const std::vector<int> before = setReverb(17);
        // Boxes from earlier steps are still in the list, so each round is measured by its growth:
        // exactly one new message.
        const size_t boxesBefore = boxes.shown().size();
        EXPECT_FALSE(hall->loadPreset(folder + QLatin1String(c.file))) << c.file;
        ASSERT_EQ(boxes.shown().size(), boxesBefore + 1) << c.file;
        EXPECT_EQ(boxes.shown().back().text, QStringLiteral("Failed to load preset file."));
        EXPECT_EQ(reverbHolds(), before) << c.file;
    }

    // An earlier editor's file of an amp, which cannot be the amp's own layout: read in its own
    // order, the bypass first; one of neither layout is refused.
    setup_->setChFxType(0, 1);
    EffectEditorWindow* amp = channelWindow(1, 0);
    ASSERT_EQ(amp->currentEffect(), standIn("QB318FxClean"));
    const int unit = editorLink(amp, "unit").toInt();
    const QBClassId clean = amp->currentEffect()->classId();
    // Nineteen values make the 80 bytes of an earlier amp file. All but the first two stay at
    // zero, which stands for the bottom of a range.
    std::vector<float> values(19, 0.0f);
    values[0] = 1.0f; // bypass on
    values[1] = 1.0f; // the model's first parameter at its top
    writeEarlierPreset(clean, earlierChunk(values), folder + QStringLiteral("/Old.vstpreset"));
    // Both addresses start away from what the file says, so the checks after the load cannot be
    // met by the old values.
    setDevice(87, unit, 0);
    setDevice(89, unit, 5);
    ASSERT_TRUE(amp->loadPreset(folder + QStringLiteral("/Old.vstpreset")));
    int32_t min = 0, max = 0, isSigned = 0;
    mem_->getRange(89, &min, &max, &isSigned);
    EXPECT_EQ(deviceValue(87, unit), 1);
    // The file holds fractions of a range: 1.0 becomes the maximum and 0.0 the minimum. The list
    // goes from the bypass at 87 to 89 and then 90, so address 88 takes no value from it.
    EXPECT_EQ(deviceValue(89, unit), max);
    mem_->getRange(90, &min, &max, &isSigned);
    EXPECT_EQ(deviceValue(90, unit), min) << "the next value is the next address's";

    // A twentieth value makes the chunk 84 bytes, which fits neither the earlier layout nor the
    // amp's own. It has to be refused as a whole, not read as far as it goes.
    values.push_back(0.5f);
    writeEarlierPreset(clean, earlierChunk(values), folder + QStringLiteral("/Odd.vstpreset"));
    setDevice(89, unit, 5);
    EXPECT_FALSE(amp->loadPreset(folder + QStringLiteral("/Odd.vstpreset")));
    EXPECT_EQ(boxes.shown().back().text, QStringLiteral("Failed to load preset file."));
    EXPECT_EQ(deviceValue(89, unit), 5);
}

// A preset from another writer: its component chunk in a form the effect reads but does not
// write is loaded; one the effect would read only in part, or another effect's, is refused
// with the message and the device keeps what it holds. Without the controller's part, a chunk
// as long as an earlier editor's is still refused when it is the effect's own state cut short
// or followed by bytes.
enum class PresetEffect { kStrip, kAmp, kLead, kReverb };

// One change to a chunk the effect has just saved, and whether the result may be loaded. The form
// is a plain function pointer, which lambdas without captures convert to, so the table can hold
// both.
struct PresetFormCase {
    const char* name;
    PresetEffect effect;
    std::vector<uint8_t> (*form)(const std::vector<uint8_t>& chunk);
    bool loads;
    bool withoutController = false;
    // The test checks the formed chunk against this length. If it differed, the row would be
    // refused for its length alone and would no longer test what it is for.
    size_t earlierBytes = 0; // the length of the earlier editor's chunk the form has, if any
};

std::vector<uint8_t> oneByteMore(const std::vector<uint8_t>& chunk)
{
    std::vector<uint8_t> b = chunk;
    b.push_back(0);
    return b;
}

// The LEAD's chunk is 40 bytes, the earlier LEAD editor's 80.
std::vector<uint8_t> followedByZeros(const std::vector<uint8_t>& chunk)
{
    std::vector<uint8_t> b = chunk;
    // Doubling 40 bytes gives the 80 of the earlier format, so the length fits and only the
    // contents show that this is the present state with zeros behind it.
    b.resize(2 * chunk.size(), 0);
    return b;
}

std::vector<uint8_t> twice(const std::vector<uint8_t>& chunk)
{
    std::vector<uint8_t> b = chunk;
    // The range comes from the argument and not from the copy, because a vector must not be given
    // its own elements to insert.
    b.insert(b.end(), chunk.begin(), chunk.end());
    return b;
}

// The strip's tag and 22 values, as many bytes as the earlier strip editor's chunk.
std::vector<uint8_t> stripValuesOnly(const std::vector<uint8_t>& chunk)
{
    // The tag and 22 values of four bytes are 92 bytes. What follows the values in the strip's own
    // state is left out, so this is a cut state with the length of an earlier file.
    return std::vector<uint8_t>(
        chunk.begin(), chunk.begin() + 4 + 22 * qb::framework::vst3::kChunkValueBytes);
}

const PresetFormCase kPresetForms[] = {
    { "StripWideDocument", PresetEffect::kStrip, qb::test::stripStateInWideForm, true },
    { "StripUnknownChunkSkipped", PresetEffect::kStrip, qb::test::stripStateWithUnknownChunk, true },
    { "StripGenericTag", PresetEffect::kStrip,
        [](const auto& c) { return qb::test::retaggedState(c, "2620"); }, true },
    { "AmpGenericTag", PresetEffect::kAmp, [](const auto& c) { return qb::test::retaggedState(c, "2620"); },
        true },
    { "ReverbGenericTag", PresetEffect::kReverb,
        [](const auto& c) { return qb::test::retaggedState(c, "2620"); }, true },
    { "StripCut", PresetEffect::kStrip,
        [](const auto& c) { return std::vector<uint8_t>(c.begin(), c.end() - 1); }, false },
    { "StripOverLong", PresetEffect::kStrip, oneByteMore, false },
    { "StripGivenAReverbsChunk", PresetEffect::kStrip, [](const auto&) { return qb::test::aReverbsState(); },
        false },
    { "AmpCut", PresetEffect::kAmp,
        [](const auto& c) { return std::vector<uint8_t>(c.begin(), c.begin() + 10); }, false },
    { "ReverbOverLong", PresetEffect::kReverb, oneByteMore, false },
    { "LeadFollowedByZerosNoController", PresetEffect::kLead, followedByZeros, false, true, 80 },
    { "LeadTwiceNoController", PresetEffect::kLead, twice, false, true, 80 },
    { "StripValuesWithoutDocumentNoController", PresetEffect::kStrip, stripValuesOnly, false, true, 92 },
};

// Adds to the base fixture what the tables of presets need: one way to open any of the effects,
// and ways to set, read and compare its settings. Tests pass an empty address list and get it
// filled along with the unit.
class PresetFixture : public EffectEditorWindowTest {
protected:
    // The effect's window and the device addresses of its settings (the strip's morph position
    // first: the morph sets the others).
    EffectEditorWindow* open(PresetEffect effect, std::vector<int>& addresses, int& unit)
    {
        switch (effect) {
        case PresetEffect::kStrip:
            unit = 1;
            // Setting the morph position moves the other settings, so it goes in first and the
            // loop leaves it out. Set later, it would overwrite values already placed.
            addresses.push_back(qb::mem::FxMorphValue);
            for (int a = qb::mem::FxStereoLinkOnf; a <= qb::mem::FxEqPeqGain; ++a)
                if (a != qb::mem::FxMorphValue)
                    addresses.push_back(a);
            return channelWindow(0, 1);
        case PresetEffect::kAmp:
        case PresetEffect::kLead: {
            const bool lead = effect == PresetEffect::kLead;
            // Type 3 is the lead model and type 1 the clean one. The type is set before the window
            // opens, which then loads the matching editor.
            setup_->setChFxType(0, lead ? 3 : 1);
            EffectEditorWindow* w = channelWindow(1, 0);
            // The unit is taken from the editor and not assumed, because the settings have to be
            // read and written where that editor works.
            unit = editorLink(w, "unit").toInt();
            // The bypass and the model's parameters (the clean model's, or the LEAD's).
            namespace mem = qb::mem;
            if (lead) {
                addresses = { mem::GtrFxBypass, mem::GtrFxLeadSensitivity, mem::GtrFxLeadPreAmp,
                    mem::GtrFxLeadBass, mem::GtrFxLeadMiddle, mem::GtrFxLeadTreble, mem::GtrFxLeadPresence,
                    mem::GtrFxLeadMaster, mem::GtrFxLeadOutput };
                return w;
            }
            addresses = { mem::GtrFxBypass, mem::GtrFxCleanOutput, mem::GtrFxCleanChorus,
                mem::GtrFxCleanVibSpeed, mem::GtrFxCleanVibDepth };
            for (int a = mem::GtrFxCleanBlend; a <= mem::GtrFxCleanHiTreble; ++a)
                addresses.push_back(a);
            return w;
        }
        case PresetEffect::kReverb:
            unit = 0;
            // Type 0 makes the device's reverb the hall before the window opens, so the window
            // does not change its editor during the test.
            setDevice(qb::mem::FxRevType, 0, 0);
            addresses.push_back(qb::mem::FxRevBypass);
            for (int a = qb::mem::FxRevType + 1; a <= qb::mem::FxRevType + 11; ++a)
                addresses.push_back(a);
            return reverbWindow(0);
        }
        return nullptr;
    }
    // Settings over the addresses' ranges, differing with seed, set as the device reports them.
    std::vector<int> setSettings(const std::vector<int>& addresses, int unit, int seed)
    {
        std::vector<int> values;
        for (int a : addresses) {
            int32_t min = 0, max = 0, isSigned = 0;
            mem_->getRange(uint16_t(a), &min, &max, &isSigned);
            // The tests use seeds 3 and 11, which lie 8 apart. A switch with two values gets the
            // same one from both, as 8 is a multiple of 2, while a range of 101 values gets
            // different ones. The tests therefore compare the whole list to make sure that
            // something changed.
            values.push_back(min + (a * 7 + seed) % (max - min + 1));
            setDevice(a, unit, values.back());
        }
        return values;
    }
    std::vector<int> settings(const std::vector<int>& addresses, int unit)
    {
        std::vector<int> values;
        for (int a : addresses)
            values.push_back(deviceValue(a, unit));
        return values;
    }
    // Every value of the device's memory.
    std::vector<int> memory()
    {
        // All addresses of all four units are read, so a refused preset that changed another strip
        // or a parameter outside the effect's own list is noticed too.
        std::vector<int> values;
        for (int unit = 0; unit < 4; ++unit)
            for (int a = 0; a < qb::mem::ParamAddressCount; ++a)
                values.push_back(deviceValue(a, unit));
        return values;
    }
};

class PresetFormTest : public PresetFixture, public ::testing::WithParamInterface<PresetFormCase> { };

TEST_P(PresetFormTest, IsLoadedWhenTheEffectsReaderTakesItWhole)
{
    const PresetFormCase& c = GetParam();
    qb::test::ScriptedMessageBoxes boxes;
    qb::test::ScriptedFileDialogs dialogs;
    // Each row has a folder of its own, so the files of one row are not in the list of another.
    const QString folder = QDir::homePath() + QStringLiteral("/forms-") + QLatin1String(c.name);
    QDir().mkpath(folder);
    std::vector<int> addresses;
    int unit = 0;
    EffectEditorWindow* w = open(c.effect, addresses, unit);
    ASSERT_TRUE(w && w->currentEditor());

    const std::vector<int> saved = setSettings(addresses, unit, 3);
    const QString own = folder + QStringLiteral("/Own.vstpreset");
    dialogs.answer(own);
    w->fileSave();
    // The effect's own chunk is read back from a file it has just saved, so the forms start from a
    // state known to be good and holding the values in saved.
    const Kolvarden::Vst::PresetChunk chunk = Kolvarden::Vst::readPresetChunk(
        QFile::encodeName(own).constData(), Kolvarden::Vst::ChunkType::kComponentState, 1 << 20);
    ASSERT_TRUE(chunk.complete);
    const std::vector<uint8_t> formed = c.form(chunk.bytes);
    ASSERT_FALSE(formed.empty());
    // A form that changes nothing would make the row pass without testing anything.
    ASSERT_NE(formed, chunk.bytes);
    if (c.earlierBytes > 0) {
        ASSERT_EQ(formed.size(), c.earlierBytes);
    }
    QFile in(own);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The formed chunk replaces the effect's own, then the controller's part is dropped if the row
    // asks for it. The -1 keeps the new chunk at its full length.
    const std::string file = qb::test::editedPreset(
        qb::test::withComponentChunk(in.readAll().toStdString(), std::string(formed.begin(), formed.end())),
        -1, c.withoutController);
    ASSERT_FALSE(file.empty());
    const QString other = folder + QStringLiteral("/Other.vstpreset");
    QFile out(other);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file.data(), qsizetype(file.size()));
    // Closed before the load, since bytes still in the buffer would be missing from the file the
    // window reads.
    out.close();

    ASSERT_NE(setSettings(addresses, unit, 11), saved);
    // Taken after the settings were moved and just before the load, so any difference found later
    // comes from the load.
    const std::vector<int> before = memory();
    EXPECT_EQ(w->loadPreset(other), c.loads);
    if (c.loads) {
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_EQ(settings(addresses, unit), saved) << "the device holds the preset";
        return;
    }
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown().back().text, QStringLiteral("Failed to load preset file."));
    EXPECT_TRUE(memory() == before) << "the device keeps what it holds";
}

INSTANTIATE_TEST_SUITE_P(Forms, PresetFormTest, ::testing::ValuesIn(kPresetForms),
    [](const auto& info) { return std::string(info.param.name); });

// A preset the earlier editors saved, as they saved it: the class id (the strip's always the
// stereo strip's), and a component chunk with the device's value of each address of their list
// over its range. It loads whatever its values, the device holding them again.
struct EarlierPresetCase {
    const char* name;
    PresetEffect effect;
    // The lead's list starts with the bypass, which does not lie next to the model's own
    // parameters, so it is given apart from the block. The strip's list is one unbroken block.
    int head; // the address before the block of their list; -1: none
    int first;
    int last;
};

class EarlierPresetTest : public PresetFixture, public ::testing::WithParamInterface<EarlierPresetCase> { };

TEST_P(EarlierPresetTest, LoadsAsItsEditorSavedIt)
{
    const EarlierPresetCase& c = GetParam();
    qb::test::ScriptedMessageBoxes boxes;
    std::vector<int> own;
    int unit = 0;
    EffectEditorWindow* w = open(c.effect, own, unit);
    ASSERT_TRUE(w && w->currentEditor());
    QList<QBClassId> ids;
    w->currentEffect()->presetClassIds(ids);
    const QBClassId id = ids.back(); // the window's strip is a single channel: the pair's id last

    std::vector<int> addresses;
    if (c.head >= 0)
        addresses.push_back(c.head);
    for (int a = c.first; a <= c.last; ++a)
        addresses.push_back(a);
    // What the device holds (the strip's morph position moves values set before it).
    setSettings(addresses, unit, 3);
    // The values are read back instead of taken from setSettings, as the morph position may have
    // moved some of them after they were set. The file has to hold what the device really holds.
    const std::vector<int> saved = settings(addresses, unit);
    std::vector<float> values;
    for (size_t i = 0; i < addresses.size(); ++i) {
        int32_t min = 0, max = 0, isSigned = 0;
        ASSERT_EQ(mem_->getRange(uint16_t(addresses[i]), &min, &max, &isSigned), S_OK);
        // Turns a value into its share of the range: 25 in a range of 0 to 100 is 0.25. A range
        // with a single value has no width to divide by and is stored as 0.
        values.push_back(max > min ? float(double(saved[i] - min) / double(max - min)) : 0.0f);
    }
    const QString path = QDir::homePath() + QStringLiteral("/Earlier") + QLatin1String(c.name)
        + QStringLiteral(".vstpreset");
    writeEarlierPreset(id, earlierChunk(values), path);

    setSettings(addresses, unit, 11);
    ASSERT_NE(settings(addresses, unit), saved);
    EXPECT_TRUE(w->loadPreset(path));
    EXPECT_TRUE(boxes.shown().empty());
    // Each value went through a fraction in single precision and back, and still has to come out
    // as the same whole number.
    EXPECT_EQ(settings(addresses, unit), saved);
}

INSTANTIATE_TEST_SUITE_P(Editors, EarlierPresetTest,
    ::testing::Values(EarlierPresetCase { "Strip", PresetEffect::kStrip, -1, qb::mem::FxStereoLinkOnf,
                          qb::mem::FxEqPeqGain },
        EarlierPresetCase { "Lead", PresetEffect::kLead, qb::mem::GtrFxBypass, qb::mem::GtrFxLeadSensitivity,
            qb::mem::GtrFxLeadHidMaxOut }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectEditorWindowTest, TheWindowFollowsItsEditorsSize)
{
    EffectEditorWindow* w = channelWindow(0, 0);
    ASSERT_TRUE(w->currentEditor());
    // The editor changes its own size, as it may while the window is open. The window has to
    // follow with the same 4 and 36 it adds at the start, and keep the editor at its border.
    w->currentEditor()->resize(700, 300);
    EXPECT_EQ(w->size(), QSize(704, 336));
    EXPECT_EQ(w->editorSize(), QSize(700, 300));
    EXPECT_EQ(w->currentEditor()->pos(), QPoint(2, 32));
}

// The size of the window to place, the windows already there, and the top left corner it should
// get. A reverb window starts from the right side of the main window and a channel window from the
// left.
struct PlaceCase {
    const char* name;
    bool reverb;
    QSize size;
    std::vector<QRect> others;
    QPoint expected;
};

class FirstPlaceTest : public ::testing::TestWithParam<PlaceCase> { };

TEST_P(FirstPlaceTest, BelowTheMainWindowAndClearOfTheOthers)
{
    const PlaceCase& c = GetParam();
    // Both corners are part of the rectangle: it is 1000 wide, its right edge is 1099, and the
    // first row below it is 300.
    const QRect main(QPoint(100, 0), QPoint(1099, 299));
    const std::vector<QRect> screens { QRect(0, 0, 1600, 1000) };
    EXPECT_EQ(EffectEditorWindow::firstPlace(main, c.size, c.reverb, c.others, screens), c.expected);
}

// The channel window at 100 is 572 wide, so the reverb beside it starts at 672. If the window in
// the way reaches from 700 to the screen's edge, the reverb goes left to 700 - 538 = 162. An 800
// wide window fits on neither side of one from 100 to 1099 and goes below it, to 600. A height of
// 800 from row 300 would pass the screen's 1000 rows, so the window is moved up to 199.
INSTANTIATE_TEST_SUITE_P(Places, FirstPlaceTest,
    ::testing::Values(PlaceCase { "ChannelWindowAtTheLeft", false, QSize(572, 420), {}, QPoint(100, 300) },
        PlaceCase { "NarrowReverb412FromTheRight", true, QSize(421, 66), {}, QPoint(1099 - 412, 300) },
        PlaceCase { "WideReverbAtTheRightEdge", true, QSize(538, 490), {}, QPoint(1099 + 9 - 538, 300) },
        PlaceCase { "ReverbBesideTheChannelWindow", true, QSize(538, 490), { QRect(100, 300, 572, 420) },
            QPoint(672, 300) },
        PlaceCase { "LeftWhenTheRightIsFull", true, QSize(538, 490), { QRect(700, 300, 900, 420) },
            QPoint(162, 300) },
        PlaceCase { "BelowWhenNeitherSideFits", false, QSize(800, 200), { QRect(100, 300, 1000, 300) },
            QPoint(100, 600) },
        PlaceCase { "OverTheOthersWhenNothingIsFree", true, QSize(538, 490), { QRect(0, 300, 1600, 700) },
            QPoint(1099 + 9 - 538, 300) },
        PlaceCase {
            "PulledOntoTheScreenWhenTooTall", true, QSize(538, 800), {}, QPoint(1099 + 9 - 538, 999 - 800) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EffectPluginFolderTest, OnlyFilesNoOtherUserCanChangeAreLoaded)
{
    qb::test::TempDir dir("fxfolder");
    const QString folder = QString::fromStdString(dir.path());
    // The mode is set with chmod after the file is made, because the mode given at creation is
    // reduced by the process's umask and 0777 might not come out as such.
    auto write = [&](const char* name, mode_t mode) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ::chmod(QFile::encodeName(path).constData(), mode);
        return path;
    };
    // The only file that may be listed. The others each break one rule: writable by every user,
    // not named as a library, or a link, even though the link leads to this good file.
    const QString good = write("Good.so", 0755);
    write("Open.so", 0777);
    write("Notes.txt", 0644);
    ASSERT_EQ(::symlink(QFile::encodeName(good).constData(),
                  QFile::encodeName(folder + QStringLiteral("/Link.so")).constData()),
        0);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(EffectEditorWindow::pluginFiles(folder), QStringList { good });
    // The refusal is recorded with its reason, so a plug-in that is left out can be explained to
    // the user.
    EXPECT_NE(qb::osal::lastRefusal().find(".so is not loaded: "), std::string::npos)
        << qb::osal::lastRefusal();

    // A folder every user may write to: nothing of it.
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    EXPECT_TRUE(EffectEditorWindow::pluginFiles(folder).isEmpty());
    EXPECT_NE(qb::osal::lastRefusal().find("writable by every user"), std::string::npos)
        << qb::osal::lastRefusal();
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // A missing folder gives an empty list, just as one without plug-ins does.
    EXPECT_TRUE(EffectEditorWindow::pluginFiles(folder + QStringLiteral("/missing")).isEmpty());
}

} // namespace
