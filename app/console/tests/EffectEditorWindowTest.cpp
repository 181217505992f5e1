#include "app/console/EffectEditorWindow.h"
#include "app/console/CMenuStyle.h"
#include "app/console/ComboBoxListFrame.h"
#include "app/console/CustomComboBoxController.h"
#include "app/console/MasterEffectManager.h"
#include "app/console/MenuBox.h"
#include "app/core/FileDialogs.h"
#include "app/core/MySettings.h"
#include "app/core/SceneMemory.h"
#include "app/core/SetupData.h"
#include "app/resources/AppResources.h"
#include "app/testsupport/ScriptedFileDialogs.h"
#include "app/testsupport/ScriptedMessageBoxes.h"
#include "memapi/testsupport/FakeMemApi.h"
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
#include <QPluginLoader>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace qb::app;
using qb::test::FakeMemApi;

namespace {

constexpr int kWait = 10000;

class FakeChannels : public IEffectChannels {
public:
    int currentEffectType(int strip) const override
    {
        return strip >= 0 && strip < 4 ? unit[size_t(strip)] : 0;
    }
    bool isEffectOn(int strip) const override { return strip >= 0 && strip < 4 && on[size_t(strip)]; }
    std::array<bool, 4> on { true, true, true, true };
    std::array<int, 4> unit { 0, 1, 2, 3 };
};

// The title line of a stand-in editor: its effect's name, unit, pairing and sample rate.
QString editorTitle(const EffectEditorWindow* w)
{
    QWidget* editor = w ? w->currentEditor() : nullptr;
    if (!editor)
        return {};
    for (QLabel* label : editor->findChildren<QLabel*>())
        if (label->text().contains(QLatin1Char(' ')) || label->font().bold())
            return label->text();
    return {};
}

// Chooses the row of an open list with a move, a press and a release, as the user does.
void pickRow(MenuBox* list, int index)
{
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->row(index));
    const QPoint p = list->row(index)->rect.center();
    for (QEvent::Type type : { QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
        QMouseEvent event(type, QPointF(p), QPointF(list->mapToGlobal(p)),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &event);
    }
}

IQBEffect* standIn(const char* name)
{
    QPluginLoader loader(
        QCoreApplication::applicationDirPath() + QStringLiteral("/fx/%1.so").arg(QLatin1String(name)));
    return qobject_cast<IQBEffect*>(loader.instance());
}

// Writes a preset of the stand-in's class with the device's present values.
void writePreset(const char* plugin, FakeMemApi& mem, const QString& path)
{
    IQBEffect* fx = standIn(plugin);
    ASSERT_TRUE(fx);
    fx->setMemoryApi(&mem);
    QBClassId id = fx->classId();
    Kolvarden::FUID fuid(reinterpret_cast<const Kolvarden::int8*>(id.bytes));
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(Kolvarden::Vst::PresetSaver(fx->component()).save(QFile::encodeName(path).constData(), fuid));
}

class EffectEditorWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resources::initResources();
        MySettings().remove(QStringLiteral("FX"));
        for (int a = 0; a <= 162; ++a)
            mem_.setRange(uint16_t(a), 0, 40);
        mem_.setRange(50, 0, 2);
        for (int s = 0; s < 4; ++s)
            mem_.setStoredValue(5, uint16_t(s), 1);
        setup_ = std::make_unique<SetupData>(nullptr, parts());
        qunsetenv("QB_FX_REFUSE_EDITORS");
    }
    void TearDown() override
    {
        for (auto& w : windows_)
            delete w.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The plug-ins' roots outlive the test's server.
        for (const char* name : { "QB318FxChStrip", "QB318FxClean", "QB318FxCrunch", "QB318FxLead",
                 "QB318FxDrive", "QB318FxHall", "QB318FxRoom", "QB318FxPlate" })
            if (IQBEffect* fx = standIn(name))
                fx->setMemoryApi(nullptr);
        setup_.reset();
    }
    SetupDataParts parts()
    {
        SetupDataParts p;
        p.createServer = [this](IQBMemAPI*& api, IModelService*& model) {
            mem_.QueryInterface(IID_IQBMemAPI, reinterpret_cast<void**>(&api));
            mem_.QueryInterface(IID_IModelService, reinterpret_cast<void**>(&model));
            return true;
        };
        return p;
    }
    EffectEditorWindow* channelWindow(int kind, int ch, QRect main = QRect(QPoint(10, 10), QPoint(300, 100)))
    {
        auto* w
            = new EffectEditorWindow(setup_.get(), mem_memApi(), false, kind, 0, ch, 0, 0, main, &channels_);
        windows_.push_back(w);
        return w;
    }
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
        return qEnvironmentVariable("QB318_COMMON_DATA")
            + QStringLiteral("/VST3 Presets/Kolvarden Media Technologies/") + QLatin1String(type);
    }

    FakeMemApi mem_;
    FakeChannels channels_;
    std::unique_ptr<SetupData> setup_;
    std::vector<QPointer<EffectEditorWindow>> windows_;
};

struct KindCase {
    const char* name;
    int type; // the strip's effect type: 0 channel strip, 1..4 amp models
    const char* title;
    int rows;
};

class EffectEditorWindowKindTest : public EffectEditorWindowTest,
                                   public ::testing::WithParamInterface<KindCase> { };

TEST_P(EffectEditorWindowKindTest, LoadsTheStandInOfTheStripsEffectAndSizesToIt)
{
    const KindCase& c = GetParam();
    setup_->setChFxType(1, c.type);
    EffectEditorWindow* w = channelWindow(c.type == 0 ? 0 : 1, 1);
    ASSERT_TRUE(w->currentEditor());
    EXPECT_TRUE(editorTitle(w).startsWith(QLatin1String(c.title))) << editorTitle(w).toStdString();
    EXPECT_EQ(w->currentEditor()->findChildren<QSlider*>().size(), c.rows);
    QSize wanted = w->currentEditor()->sizeHint();
    EXPECT_EQ(w->size(), QSize(std::max(wanted.width(), 417) + 4, std::max(wanted.height(), 30) + 36));
    EXPECT_EQ(w->currentEditor()->pos(), QPoint(w->width() / 2 - wanted.width() / 2, 32));
    EXPECT_TRUE(editorTitle(w).contains(QLatin1String("unit 1"))) << "the strip's DSP unit";
    EXPECT_TRUE(editorTitle(w).contains(QLatin1String("48000 Hz"))) << "the device's sample rate";
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectEditorWindowKindTest,
    ::testing::Values(KindCase { "ChannelStrip", 0, "Ch.Strip", 22 }, KindCase { "Clean", 1, "Clean", 19 },
        KindCase { "Crunch", 2, "Crunch", 19 }, KindCase { "Lead", 3, "Lead", 19 },
        KindCase { "Drive", 4, "Drive", 19 }),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    int refusals;
    bool editor;
};

class EditorRefusalTest : public EffectEditorWindowTest,
                          public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(EditorRefusalTest, AsksTwiceThenGoesWithout)
{
    qputenv("QB_FX_REFUSE_EDITORS", QByteArray::number(GetParam().refusals));
    EffectEditorWindow* w = channelWindow(0, 0);
    EXPECT_EQ(w->currentEditor() != nullptr, GetParam().editor);
    if (!GetParam().editor) {
        EXPECT_EQ(w->size(), QSize(421, 30)) << "the title bar only";
        EXPECT_EQ(w->presetList()->count(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Refusals, EditorRefusalTest,
    ::testing::Values(RefusalCase { "None", 0, true }, RefusalCase { "OnceThenGiven", 1, true },
        RefusalCase { "TwiceThenNoEditor", 2, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectEditorWindowTest, ReverbEditorsFollowTheDevicesReverbType)
{
    mem_.setStoredValue(50, 0, 0);
    writePreset(
        "QB318FxPlate", mem_, commonPresetFolder("LUM-Q Plate") + QStringLiteral("/Bright.vstpreset"));
    writePreset(
        "QB318FxHall", mem_, commonPresetFolder("LUM-Q Plate") + QStringLiteral("/NotAPlate.vstpreset"));
    EffectEditorWindow* w = reverbWindow(0);
    ASSERT_TRUE(editorTitle(w).startsWith(QLatin1String("Hall")));
    QWidget* hall = w->currentEditor();
    EXPECT_FALSE(w->channelList()->isEnabled());
    EXPECT_EQ(w->channelList()->itemData(0).toInt(), 6);

    mem_.changeFromDevice(50, 0, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editorTitle(w).startsWith(QLatin1String("Plate")); }, kWait));
    EXPECT_TRUE(hall->isHidden());
    EXPECT_EQ(w->reverbType(), 2);
    ASSERT_EQ(w->presetList()->count(), 1) << "only the plate's presets of its folder";
    EXPECT_EQ(w->presetList()->itemText(0), QStringLiteral("Bright"));

    mem_.changeFromDevice(50, 0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->currentEditor() == hall; }, kWait));
    EXPECT_FALSE(hall->isHidden());
    EXPECT_EQ(w->loadedEditorCount(), 2) << "the hall editor is used again";
}

TEST_F(EffectEditorWindowTest, ChannelListFollowsPairingAndEffects)
{
    EffectEditorWindow* w = channelWindow(0, 3);
    QSignalSpy closed(w, qOverload<int, int, int>(&EffectEditorWindow::closed));
    EXPECT_EQ(w->channelList()->count(), 4);
    EXPECT_EQ(w->channelList()->itemData(w->channelList()->currentIndex()).toInt(), 3);
    EXPECT_TRUE(editorTitle(w).contains(QLatin1String("unit 3")));

    // Strips 2 and 3 become a pair on the device: one entry for the pair, the even strip's unit.
    mem_.changeFromDevice(0, uint16_t(SetupData::physicalChannel(2)), 1);
    mem_.changeFromDevice(0, uint16_t(SetupData::physicalChannel(3)), 1);
    // The list and the editor follow each change of the pair, the editor last.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w->channelList()->count() == 3 && editorTitle(w).contains(QLatin1String("linked")); },
        kWait));
    EXPECT_EQ(w->channelList()->itemData(w->channelList()->currentIndex()).toInt(), 2);
    EXPECT_TRUE(editorTitle(w).contains(QLatin1String("unit 2")));

    // The strip shown loses its effect on the device: the window asks to be closed.
    channels_.on = { true, true, false, false };
    mem_.changeFromDevice(5, uint16_t(SetupData::physicalChannel(2)), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, kWait));
    EXPECT_EQ(closed.at(0).at(0).toInt(), 2);
    EXPECT_EQ(closed.at(0).at(1).toInt(), 1);

    // Picking another channel in the list.
    QSignalSpy changed(w, &EffectEditorWindow::changedCh);
    w->channelList()->slotOpenPopup();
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
    mem_.setStoredValue(27, 2, 11);
    EffectEditorWindow* w = channelWindow(0, 2);

    // The extension typed in capitals is saved in lower case.
    dialogs.answer(folder + QStringLiteral("/Warm.VSTPRESET"));
    w->fileSave();
    ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Warm.vstpreset")));
    EXPECT_EQ(w->presetList()->currentText(), QStringLiteral("Warm"));
    EXPECT_EQ(dialogs.shown().at(0).title, QStringLiteral("Save Preset"));

    // Saving over it: No asks again, and a cancel then leaves the file.
    dialogs.answer(folder + QStringLiteral("/Warm"));
    boxes.answer(QMessageBox::No);
    w->fileSave();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
        folder + QStringLiteral("/Warm.vstpreset already exists.\nDo you want to overwrite it?"));
    EXPECT_EQ(dialogs.shown().size(), 3u);

    // Selecting the entry loads it into the device.
    mem_.setValue(27, 2, 30, 0, 0, false);
    w->presetList()->slotOpenPopup();
    ASSERT_TRUE(w->presetList()->frame());
    pickRow(w->presetList()->frame()->list(), w->presetList()->currentIndex());
    EXPECT_EQ(mem_.storedValue(27, 2), 11);

    // Dropped: the capital extension is accepted.
    QFile::copy(folder + QStringLiteral("/Warm.vstpreset"), folder + QStringLiteral("/Copy.VSTPRESET"));
    QMimeData dropped;
    dropped.setUrls({ QUrl::fromLocalFile(folder + QStringLiteral("/Copy.VSTPRESET")) });
    EXPECT_EQ(EffectEditorWindow::droppedPresetPath(&dropped), folder + QStringLiteral("/Copy.VSTPRESET"));
    QMimeData other;
    other.setUrls({ QUrl::fromLocalFile(folder) });
    EXPECT_TRUE(EffectEditorWindow::droppedPresetPath(&other).isEmpty());
    mem_.setValue(27, 2, 30, 0, 0, false);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    // Straight to the window's handler: without a drag in progress the application does not
    // deliver a drop.
    static_cast<QObject*>(w)->event(&drop);
    EXPECT_EQ(mem_.storedValue(27, 2), 11);
    EXPECT_EQ(w->presetList()->currentText(), QStringLiteral("Copy"));

    // A second window of the same kind lists the working folder's presets of its class only.
    writePreset("QB318FxHall", mem_, folder + QStringLiteral("/Reverb.vstpreset"));
    EffectEditorWindow* second = channelWindow(0, 1);
    ASSERT_TRUE(second->currentEditor());
    EXPECT_NE(second->currentEditor(), w->currentEditor()) << "one editor per window from the shared root";
    QStringList names;
    for (int i = 0; i < second->presetList()->count(); ++i)
        names << second->presetList()->itemText(i);
    names.sort();
    EXPECT_EQ(names, (QStringList { QStringLiteral("Copy"), QStringLiteral("Warm") }));

    // Refused files and their messages.
    EXPECT_FALSE(w->loadPreset(folder + QStringLiteral("/Reverb.vstpreset")));
    EXPECT_EQ(boxes.shown().back().text, QStringLiteral("This preset file doesn't match effect type."));
    QFile cut(folder + QStringLiteral("/Cut.vstpreset"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write("VST3\x01\0\0\0", 8);
    cut.close();
    EXPECT_FALSE(w->loadPreset(cut.fileName()));
    EXPECT_EQ(boxes.shown().back().text, QStringLiteral("Failed to load preset file."));
    EXPECT_FALSE(w->loadPreset(folder + QStringLiteral("/Missing.vstpreset")));
    EXPECT_TRUE(boxes.shown().back().text.endsWith(
        QStringLiteral(" : ") + folder + QStringLiteral("/Missing.vstpreset")));
}

TEST_F(EffectEditorWindowTest, CloseDuringTheSaveDialogClosesAfterItWithoutSaving)
{
    EffectEditorWindow* w = channelWindow(0, 0);
    QPointer<EffectEditorWindow> alive(w);
    const QString name = QDir::homePath() + QStringLiteral("/during.vstpreset");
    bool stayedOpen = false;
    FileDialogs::setRunner([&](const FileDialogRequest&) {
        QCloseEvent close;
        QCoreApplication::sendEvent(w, &close);
        stayedOpen = !close.isAccepted() && alive;
        return name;
    });
    w->fileSave();
    FileDialogs::setRunner({});
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, kWait));
    EXPECT_FALSE(QFileInfo::exists(name));
}

TEST_F(EffectEditorWindowTest, PositionsAreRestoredAndKeptInTheSceneMemory)
{
    const QRect main(QPoint(20, 30), QPoint(620, 130));
    EffectEditorWindow* channel = channelWindow(0, 0, main);
    EXPECT_EQ(channel->pos(), QPoint(20, 131)) << "below the main window, left-aligned";
    EffectEditorWindow* reverb = reverbWindow(0, main);
    EXPECT_EQ(reverb->pos(), QPoint(620 - 412, 131));
    QSignalSpy reverbClosed(reverb, qOverload<int, int>(&EffectEditorWindow::closed));

    channel->move(40, 60);
    channel->close();
    reverb->move(50, 70);
    reverb->close();
    EXPECT_EQ(reverbClosed.count(), 1);
    EXPECT_EQ(reverbClosed.at(0).at(0).toInt(), 6);
    ASSERT_TRUE(setup_->sceneMemory());
    EXPECT_EQ(setup_->sceneMemory()->viewSettings().lumQWindowPosition, QPoint(50, 70));

    EXPECT_EQ(channelWindow(0, 0, main)->pos(), QPoint(40, 60));
    EXPECT_EQ(reverbWindow(0, main)->pos(), QPoint(50, 70));
}

TEST_F(EffectEditorWindowTest, MasterManagerOpensOneReverbWindowAndReportsTheButton)
{
    mem_.setStoredValue(50, 0, 1);
    MasterEffectManager manager(setup_.get());
    QSignalSpy status(&manager, &MasterEffectManager::effectEditValueChanged);
    manager.openWindow(6, 2);
    QPointer<EffectEditorWindow> w = manager.window();
    ASSERT_TRUE(w);
    EXPECT_TRUE(editorTitle(w).startsWith(QLatin1String("Room")))
        << "the device's type decides the first editor";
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
    status.clear();
    w->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, kWait));
    EXPECT_EQ(manager.reverbWindow(), nullptr);
    ASSERT_GE(status.count(), 1);
    EXPECT_EQ(status.last().at(1).toInt(), 1);

    // Hidden and shown with the console; closed when the device goes.
    manager.openWindow(6, 2);
    w = manager.window();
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
