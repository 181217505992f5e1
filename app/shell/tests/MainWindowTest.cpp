// The main window and the area manager over the recording fake server with the console's real
// areas: the device events and the covers they leave, the connect sequence, the cannot-use
// box, offline mode, scene files from the command line and from drops, the pages, dragging
// the window, and the settings file on close.
#include "app/shell/MainWindow.h"
#include "app/areas/MaskWidget.h"
#include "app/areas/ToolArea.h"
#include "app/console/ComboBoxController.h"
#include "app/console/CustomLineEdit.h"
#include "app/console/TextSliderController.h"
#include "app/core/AppEvents.h"
#include "app/core/MyMessageBox.h"
#include "app/core/RegularFile.h"
#include "app/core/SceneFileFormat.h"
#include "app/core/SceneMemory.h"
#include "app/core/SettingsFile.h"
#include "app/core/StatusObserverEvent.h"
#include "app/mixer/ChStrip.h"
#include "app/mixer/ChUnit.h"
#include "app/mixer/ConsoleManagers.h"
#include "app/mixer/IgnoreMouseWidget.h"
#include "app/mixer/MixerArea.h"
#include "app/resources/AppResources.h"
#include "app/shell/AreaManager.h"
#include "app/shell/StopSignals.h"
#include "app/testsupport/SceneFixture.h"
#include "app/testsupport/ScriptedMessageBoxes.h"
#include "memapi/testsupport/FakeMemApi.h"
#include "testsupport/AppendOnlyFolder.h"
#include "testsupport/QtWait.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace qb::app;
using namespace qb::test;

const QByteArray kTwoScenes = sceneFileOf(sceneElement(1, "Verse") + sceneElement(2, "Chorus", 1));

void setOffline(bool offline)
{
    QSettings(QSettings::UserScope, QStringLiteral("Orvane"), QStringLiteral("QB Editor"))
        .setValue(QStringLiteral("useDriver"), offline ? 0 : 1);
}

enum class Cover { None, Dim, NoDevice };

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resources::initResources();
        setOffline(false);
        // Each test starts without a settings file, also when all run in one process.
        QDir(settingsFilePath()).removeRecursively();
        for (const QString& name : { QString(), QStringLiteral(".unreadable") })
            QFile::remove(settingsFilePath() + name);
        api.setScene(loadableSceneBlob(0, 2888));
    }
    void TearDown() override
    {
        window.reset();
        setOffline(false);
    }

    SetupDataParts parts()
    {
        SetupDataParts parts;
        parts.createServer = [this](IQBMemAPI*& memApi, IModelService*& model) {
            api.QueryInterface(IID_IQBMemAPI, reinterpret_cast<void**>(&memApi));
            api.QueryInterface(IID_IModelService, reinterpret_cast<void**>(&model));
            return true;
        };
        addConsoleManagers(parts);
        return parts;
    }
    void build()
    {
        window = std::make_unique<MainWindow>(parts());
        ASSERT_TRUE(window->hasServer());
        window->show();
        QApplication::processEvents();
    }
    AreaManager& areas() { return *window->areaManager(); }
    SceneMemory& scenes() { return *areas().setupData()->sceneMemory(); }

    // A device event to the main window (1003, 1004, 1008) or a status report to the area
    // manager (value >= 0), handled before this returns.
    void deviceEvent(int type, int value = -1)
    {
        if (value < 0)
            QCoreApplication::postEvent(window.get(), new QEvent(QEvent::Type(type)));
        else
            QCoreApplication::postEvent(&areas(), new StatusObserverEvent(QEvent::Type(type), value));
        QCoreApplication::sendPostedEvents();
    }
    Cover cover()
    {
        if (!areas().mask())
            return Cover::None;
        return areas().isMaskShown() ? Cover::NoDevice : Cover::Dim;
    }
    // The calls of the given operations, as "op(arg,arg)" or "op[bytes]".
    std::vector<std::string> calls(const std::vector<std::string>& ops)
    {
        std::vector<std::string> result;
        for (const FakeMemCall& call : api.calls()) {
            if (std::find(ops.begin(), ops.end(), call.op) == ops.end())
                continue;
            std::string text = call.op + "(";
            for (std::size_t i = 0; i < call.args.size(); ++i)
                text += (i ? "," : "") + std::to_string(call.args[i]);
            text += ")";
            if (!call.bytes.empty())
                text += "[" + std::string(call.bytes.begin(), call.bytes.end()) + "]";
            result.push_back(text);
        }
        return result;
    }
    QString file(const char* name, const QByteArray& content = kTwoScenes)
    {
        const QString path = QString::fromStdString(dir.file(name));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return path;
    }
    static QByteArray readFile(const QString& path)
    {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    static int cannotUseBoxes()
    {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()
                && box->text()
                    == QStringLiteral("Cannot use USB port; it is being used by another application."))
                ++count;
        return count;
    }

    TempDir dir { "shell" };
    FakeMemApi api;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, AcquiringTheDeviceRunsTheConnectSequenceAndLiftsTheCover)
{
    build();
    deviceEvent(kStartupDisableEvent);
    ASSERT_EQ(cover(), Cover::Dim);
    EXPECT_TRUE(window->isBusy());
    EXPECT_TRUE(areas().setupData()->isDeviceAway());
    api.setSampleRate(88200);
    api.clearCalls();

    deviceEvent(kDeviceAcquiredEvent);

    const std::vector<std::string> expected { "openDevice()", "sendCommand(13,0)",
        std::string("sendCommand(11,13)[EDITOR\n1.0.1") + '\0' + "]", "sendCommand(12,0)", "sendCommand(9,0)",
        "setValue(84,0,0,0,0,1)", "setValue(83,0,0,0,0,1)", "startMeters()" };
    EXPECT_EQ(calls({ "openDevice", "sendCommand", "setValue", "startMeters" }), expected);
    EXPECT_EQ(cover(), Cover::None);
    EXPECT_FALSE(window->isBusy());
    EXPECT_FALSE(areas().setupData()->isDeviceAway());
    EXPECT_EQ(areas().setupData()->samplingFrequency(), 2);
}

struct CoverRow {
    const char* name;
    std::vector<std::pair<int, int>> events; // type, value (-1: a plain event to the window)
    Cover cover;
    bool open; // the device is open afterwards
};

class MainWindowCoverTest : public MainWindowTest, public ::testing::WithParamInterface<CoverRow> { };

TEST_P(MainWindowCoverTest, DeviceEventsLeaveTheirCover)
{
    build();
    for (const auto& [type, value] : GetParam().events)
        deviceEvent(type, value);
    EXPECT_EQ(cover(), GetParam().cover);
    EXPECT_EQ(api.isDeviceOpen() == S_OK, GetParam().open);
}

INSTANTIATE_TEST_SUITE_P(Rows, MainWindowCoverTest,
    ::testing::Values(CoverRow { "StartingUp", { { 1008, -1 } }, Cover::Dim, false },
        CoverRow { "Owned", { { 1008, -1 }, { 1003, -1 } }, Cover::None, true },
        CoverRow { "HandedOver", { { 1008, -1 }, { 1003, -1 }, { 1004, -1 } }, Cover::Dim, false },
        CoverRow {
            "TakenBack", { { 1008, -1 }, { 1003, -1 }, { 1004, -1 }, { 1003, -1 } }, Cover::None, true },
        CoverRow { "Unplugged", { { 1008, -1 }, { 1003, -1 }, { 1012, 0 } }, Cover::NoDevice, false },
        CoverRow { "Replugged", { { 1008, -1 }, { 1003, -1 }, { 1012, 0 }, { 1012, 1 } }, Cover::None, true },
        CoverRow { "ArrivesWhileTheHostOwnsIt",
            { { 1008, -1 }, { 1003, -1 }, { 1004, -1 }, { 1012, 0 }, { 1012, 1 } }, Cover::NoDevice, false },
        CoverRow { "HandedOverWhileUnplugged", { { 1008, -1 }, { 1003, -1 }, { 1012, 0 }, { 1004, -1 } },
            Cover::NoDevice, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, StartingWithoutADeviceShowsTheNoDeviceCover)
{
    api.setConnected(false);
    build();
    ASSERT_EQ(cover(), Cover::NoDevice);
    EXPECT_EQ(areas().mask()->text(), QStringLiteral("No device found."));
    EXPECT_EQ(areas().mask()->geometry(), QRect(0, 29, 485, 475));
}

TEST_F(MainWindowTest, NoDeviceCoverNamesAMissingRuntimeFolder)
{
    ScopedEnv env("XDG_RUNTIME_DIR", std::nullopt);
    env.set("QB318_DEVICE_SOCKET", std::nullopt);
    api.setConnected(false);
    build();
    ASSERT_EQ(cover(), Cover::NoDevice);
    const QString text = areas().mask()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("No device found.\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("XDG_RUNTIME_DIR and QB318_DEVICE_SOCKET are not set")))
        << text.toStdString();
}

TEST_F(MainWindowTest, OfflineModeShowsNoCoverAndSendsNothing)
{
    setOffline(true);
    api.setConnected(false);
    build();
    deviceEvent(kStartupDisableEvent);
    deviceEvent(kDeviceAcquiredEvent);
    deviceEvent(kConnectionStatusEvent, 0);

    EXPECT_EQ(cover(), Cover::None);
    EXPECT_TRUE(calls({ "openDevice", "sendCommand", "startMeters" }).empty());
}

TEST_F(MainWindowTest, OneCannotUseBoxWhileBusyAndNoneOnceTheDeviceIsBack)
{
    build();
    window->showCannotUseMsg();
    EXPECT_EQ(cannotUseBoxes(), 0) << "not busy";

    deviceEvent(kDeviceRequestedEvent);
    window->showCannotUseMsg();
    window->showCannotUseMsg();
    ASSERT_EQ(cannotUseBoxes(), 1);
    QPointer<QMessageBox> box = window->cannotUseBox();
    EXPECT_TRUE(box->isModal());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("tarnQuil QB318"));

    deviceEvent(kDeviceAcquiredEvent);
    EXPECT_TRUE(box.isNull());
    EXPECT_EQ(cannotUseBoxes(), 0);
}

TEST_F(MainWindowTest, AClosedCannotUseBoxMayShowAgainOnTheNextHandOver)
{
    build();
    deviceEvent(kDeviceRequestedEvent);
    window->showCannotUseMsg();
    ASSERT_NE(window->cannotUseBox(), nullptr);
    window->cannotUseBox()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->cannotUseBox(), nullptr);

    window->showCannotUseMsg();
    EXPECT_EQ(cannotUseBoxes(), 1);
}

TEST_F(MainWindowTest, CommandLineSceneIsReadOnTheFirstVersionReportOnly)
{
    build();
    window->initialize(file("start.QB318"));
    deviceEvent(kDeviceReadyEvent, 0);
    ASSERT_EQ(scenes().sceneName(2), QStringLiteral("Chorus"));
    scenes().setSceneName(2, QStringLiteral("Renamed"));

    deviceEvent(kDeviceReadyEvent, 0);
    EXPECT_EQ(scenes().sceneName(2), QStringLiteral("Renamed"));
}

struct DropRow {
    const char* name;
    const char* file; // made in the test's folder; "dir/" makes a folder
    bool accepted;
};

class MainWindowDropTest : public MainWindowTest, public ::testing::WithParamInterface<DropRow> { };

TEST_P(MainWindowDropTest, OnlyExistingSceneFilesAreTakenAtDragTime)
{
    build();
    QString path = QString::fromStdString(dir.file(GetParam().file));
    if (path.endsWith(QLatin1Char('/')))
        QDir().mkpath(path);
    else if (!path.contains(QStringLiteral("missing")))
        file(GetParam().file);
    areas().setupData()->setViewType(1);
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(path) });
    for (QWidget* target : { static_cast<QWidget*>(&areas()), static_cast<QWidget*>(areas().setupView()) }) {
        QDragEnterEvent event(QPoint(10, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        event.ignore();
        QApplication::sendEvent(target, &event);
        EXPECT_EQ(event.isAccepted(), GetParam().accepted) << target->metaObject()->className();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MainWindowDropTest,
    ::testing::Values(DropRow { "UpperCase", "a.QB318", true }, DropRow { "LowerCase", "b.qb318", true },
        DropRow { "MixedCase", "c.Qb318", true }, DropRow { "OtherExtension", "d.xml", false },
        DropRow { "Missing", "missing.qb318", false }, DropRow { "Folder", "e.qb318/", false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, DropOnTheMixerAsksToSaveChangesAndOnTheSetupPageDoesNot)
{
    build();
    ASSERT_TRUE(scenes().storeScene(5, QStringLiteral("Unsaved")));
    ASSERT_TRUE(scenes().isModified());
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(file("drop.QB318")) });

    // Qt delivers a drop to the widget that took the drag's entry.
    const auto drop = [&data](QWidget* target) {
        QDragEnterEvent enter(QPoint(10, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent event(QPointF(10, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };

    boxes.answer(QMessageBox::No);
    drop(&areas());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Save changes to Untitled"));
    EXPECT_EQ(scenes().sceneName(1), QStringLiteral("Verse"));

    ASSERT_TRUE(scenes().storeScene(5, QStringLiteral("Unsaved again")));
    scenes().setSceneName(1, QStringLiteral("Renamed"));
    areas().setupData()->setViewType(1);
    drop(areas().setupView());
    EXPECT_EQ(boxes.shown().size(), 1u) << "no question";
    EXPECT_EQ(scenes().sceneName(1), QStringLiteral("Verse"));
}

// A file manager names a dropped file by its bytes, percent-encoded: a name that is no UTF-8 is
// read from the file it names, not from the look-alike beside it, and Save goes there too.
TEST_F(MainWindowTest, ADroppedFileIsTheOneItsBytesName)
{
    build();
    const QByteArray folder = QByteArray::fromStdString(dir.path());
    const QByteArray dropped = folder + "/Sc\xe8ne.QB318";
    const QByteArray lookAlike = folder + "/Sc\xef\xbf\xbdne.QB318";
    ASSERT_TRUE(writeFileBytes(decodeFileName(dropped), kTwoScenes));
    ASSERT_TRUE(writeFileBytes(decodeFileName(lookAlike), sceneFileOf(sceneElement(1, "Look-alike"))));
    // On the mixer page and on the setup page; the host left out, or named as this machine.
    for (const auto& [view, host] : { std::pair { 0, "" }, std::pair { 1, "localhost" } }) {
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"),
            "file://" + QByteArray(host) + dropped.toPercentEncoding("/") + "\r\n");
        areas().setupData()->setViewType(view);
        QWidget* target = view == 0 ? static_cast<QWidget*>(&areas()) : areas().setupView();
        ASSERT_TRUE(target);
        scenes().setSceneName(1, QStringLiteral("Renamed"));
        QDragEnterEvent enter(QPoint(10, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted()) << view;
        QDropEvent drop(QPointF(10, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        EXPECT_EQ(scenes().sceneName(1), QStringLiteral("Verse")) << view;
        EXPECT_EQ(encodeFileName(scenes().lastFilePath()), dropped) << view;

        // A NUL names no file: the system would read the name up to it, the file above.
        QMimeData nul;
        nul.setData(QStringLiteral("text/uri-list"),
            "file://" + dropped.toPercentEncoding("/") + "%00/other.QB318\r\n");
        QDragEnterEvent refused(QPoint(10, 40), Qt::CopyAction, &nul, Qt::LeftButton, Qt::NoModifier);
        refused.ignore();
        QApplication::sendEvent(target, &refused);
        EXPECT_FALSE(refused.isAccepted()) << view;
    }
    ASSERT_TRUE(scenes().storeScene(5, QStringLiteral("Dropped")));
    ASSERT_TRUE(scenes().saveSceneFile(nullptr, scenes().lastFilePath()));
    EXPECT_TRUE(readFileBytes(decodeFileName(dropped)).contains("Dropped"));
    EXPECT_EQ(readFileBytes(decodeFileName(lookAlike)), sceneFileOf(sceneElement(1, "Look-alike")));
}

TEST_F(MainWindowTest, SwitchingPagesDeletesThePageAndBuildsANewOne)
{
    build();
    SetupData* setup = areas().setupData();
    setup->setViewType(1);
    QPointer<SetupView> first = areas().setupView();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->geometry(), QRect(2, 29, 481, 474));
    EXPECT_EQ(window->size(), QSize(485, 504));

    setup->setViewType(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(areas().setupView(), nullptr);

    setup->setViewType(2);
    ASSERT_NE(areas().aboutView(), nullptr);
    EXPECT_EQ(areas().aboutView()->geometry(), QRect(2, 29, 481, 474));
    setup->setViewType(1);
    EXPECT_EQ(areas().aboutView(), nullptr);
    ASSERT_NE(areas().setupView(), nullptr);
    EXPECT_NE(areas().setupView(), first.data());
}

TEST_F(MainWindowTest, DraggingAnAreaMovesTheWindowButNotFromAShield)
{
    build();
    window->move(100, 80);
    MixerArea* mixer = areas().mixerArea();
    const auto drag = [&](QWidget* target, QPoint at) {
        const QPoint global = target->mapToGlobal(at);
        QMouseEvent press(
            QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        const QPoint to = global + QPoint(30, 20);
        QMouseEvent move(
            QEvent::MouseMove, target->mapFromGlobal(to), to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, target->mapFromGlobal(to), to, Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    };

    drag(mixer, QPoint(250, 200));
    EXPECT_EQ(window->pos(), QPoint(130, 100));

    auto* shield = mixer->findChild<IgnoreMouseWidget*>();
    ASSERT_NE(shield, nullptr);
    drag(shield, shield->rect().center());
    EXPECT_EQ(window->pos(), QPoint(130, 100));
}

// Stored scenes are in the settings file at once, so that a crash does not lose them; the file
// is written again on close and read at the next start.
TEST_F(MainWindowTest, SettingsFileIsWrittenOnStoreAndOnCloseAndRestoredOnTheNextStart)
{
    build();
    window->initialize(QString());
    window->move(40, 50);
    areas().setupData()->setKnobMouseControl(1);
    QSignalSpy saved(window.get(), &MainWindow::settingsFileSaved);

    ASSERT_TRUE(scenes().storeScene(4, QStringLiteral("Kept")));
    QCoreApplication::processEvents();
    ASSERT_EQ(saved.count(), 1);
    EXPECT_TRUE(saved.at(0).at(0).toBool());
    EXPECT_TRUE(readFile(settingsFilePath()).contains("name=\"Kept\""));

    ASSERT_TRUE(window->close());
    ASSERT_EQ(saved.count(), 2);
    EXPECT_TRUE(saved.at(1).at(0).toBool());
    EXPECT_TRUE(boxes.shown().empty());
    window.reset();

    build();
    window->initialize(QString());
    EXPECT_EQ(areas().setupData()->knobMouseControl(), 1);
    EXPECT_EQ(scenes().sceneName(4), QStringLiteral("Kept"));
    EXPECT_EQ(window->pos(), QPoint(40, 50));
}

// A Store whose settings write can neither take the file's name nor remove its new file (the
// settings folder append-only): the old file stays, and a box names the file left, so that
// nothing piles up beside it unknown. A Store that fails without leaving anything says so on
// stderr only, as the close says it in a box.
TEST_F(MainWindowTest, AStoresNewSettingsFileThatCannotBeRemovedIsNamed)
{
    build();
    window->initialize(QString());
    ASSERT_TRUE(scenes().storeScene(4, QStringLiteral("Kept")));
    ASSERT_TRUE(pumpUntil([&] { return readFile(settingsFilePath()).contains("name=\"Kept\""); }));
    const QString folder = QFileInfo(settingsFilePath()).path();
    const QByteArray old = readFile(settingsFilePath());
    QSignalSpy saved(window.get(), &MainWindow::settingsFileSaved);
    QStringList entries;
    {
        AppendOnlyFolder appendOnly(QFile::encodeName(folder).toStdString());
        if (!appendOnly.ok())
            GTEST_SKIP() << "no append-only folder here (it takes root and a file system that has them)";
        ASSERT_TRUE(scenes().storeScene(5, QStringLiteral("Left")));
        ASSERT_TRUE(pumpUntil([&] { return saved.count() == 1; }));
        entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    }

    EXPECT_FALSE(saved.at(0).at(0).toBool());
    EXPECT_EQ(readFile(settingsFilePath()), old);
    const QString file = QFileInfo(settingsFilePath()).fileName();
    ASSERT_EQ(entries.size(), 2) << entries.join(u' ').toStdString();
    entries.removeAll(file);
    const QString left = folder + u'/' + entries.value(0);
    EXPECT_TRUE(readFile(left).contains("name=\"Left\"")) << "it holds the settings";
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.shown()[0].text,
        QStringLiteral("The settings could not be saved to %1 (Operation not permitted).\nThe file was not "
                       "changed.\nThe new contents are left in %2, which could not be removed.")
            .arg(settingsFilePath(), left));
    ASSERT_TRUE(QFile::remove(left));
}

// A scene renamed in the tool area is in the settings file at once: a window that ends without
// its save at close (as when the program is killed) starts again with the new name.
TEST_F(MainWindowTest, ASceneRenamedInTheToolAreaSurvivesAKill)
{
    build();
    window->initialize(QString());
    deviceEvent(kStartupDisableEvent);
    deviceEvent(kDeviceAcquiredEvent);
    ASSERT_TRUE(scenes().storeScene(3, QStringLiteral("Verse")));
    ASSERT_TRUE(pumpUntil([&] { return readFile(settingsFilePath()).contains("name=\"Verse\""); }));
    areas().toolArea()->slotUpdateSceneList(); // as after the store dialog
    ComboBoxController* list = areas().toolArea()->sceneList();
    ASSERT_TRUE(list->editable) << "a stored current scene is renamed in place";

    list->startTextEdit();
    ASSERT_NE(list->editor(), nullptr);
    list->editor()->selectAll();
    QTest::keyClicks(list->editor(), QStringLiteral("Chorus"));
    QTest::keyClick(list->editor(), Qt::Key_Return);
    ASSERT_EQ(scenes().sceneName(3), QStringLiteral("Chorus"));
    ASSERT_TRUE(pumpUntil([&] { return readFile(settingsFilePath()).contains("name=\"Chorus\""); }));

    ASSERT_TRUE(window->closeWithoutSaving());
    window.reset();
    build();
    window->initialize(QString());
    EXPECT_EQ(scenes().sceneName(3), QStringLiteral("Chorus"));
    EXPECT_TRUE(boxes.shown().empty());
}

// Dialogs and boxes that the tool area opens without a parent come up over the window, wherever
// it is, not at the screen's centre.
struct OverTheWindowRow {
    const char* name;
    void (ToolArea::*open)();
};

class MainWindowOverTheWindowTest : public MainWindowTest,
                                    public ::testing::WithParamInterface<OverTheWindowRow> { };

TEST_P(MainWindowOverTheWindowTest, AParentlessWindowOpensOverTheMainWindow)
{
    build();
    window->initialize(QString());
    deviceEvent(kStartupDisableEvent);
    deviceEvent(kDeviceAcquiredEvent);
    window->move(0, 0);
    QApplication::setActiveWindow(window.get());
    MyMessageBox::setRunner([](MyMessageBox& box) { return box.exec(); });
    QRect seen;
    QTimer::singleShot(0, window.get(), [&] {
        const auto modal = [] { return QApplication::activeModalWidget(); };
        ASSERT_TRUE(pumpUntil([&] { return modal() && modal()->isVisible(); }));
        seen = modal()->frameGeometry();
        qobject_cast<QDialog*>(modal())->reject();
    });

    (areas().toolArea()->*GetParam().open)();

    ASSERT_TRUE(seen.isValid());
    const QPoint offset = seen.center() - window->frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2)
        << seen.x() << "," << seen.y() << " " << seen.width() << "x" << seen.height();
}

INSTANTIATE_TEST_SUITE_P(Rows, MainWindowOverTheWindowTest,
    ::testing::Values(OverTheWindowRow { "StoreDialog", &ToolArea::slotSceneStoreButtonClicked },
        OverTheWindowRow { "ManualMissingBox", &ToolArea::slotQuestionButtonClicked }),
    [](const ::testing::TestParamInfo<OverTheWindowRow>& info) { return std::string(info.param.name); });

// A settings file that cannot be read is kept, and the user is told where it is: a regular
// file moved aside (the next saves go to a new file), anything else left where it is and
// never saved over. One with a damaged scene is read without it, and a copy of it as it was
// stays beside the file that the next save writes.
enum class SettingsDamage { kTruncated, kFifo, kCutScene };

struct RefusedSettingsRow {
    const char* name;
    SettingsDamage damage;
};

class MainWindowRefusedSettingsTest : public MainWindowTest,
                                      public ::testing::WithParamInterface<RefusedSettingsRow> { };

TEST_P(MainWindowRefusedSettingsTest, IsKeptAndTheUserIsTold)
{
    const QString path = settingsFilePath();
    const SettingsDamage damage = GetParam().damage;
    QByteArray content;
    if (damage == SettingsDamage::kTruncated)
        content = "<?xml version=\"1.0\"?>\n<QB318SettingFile><Dev ID=\"0\"><SceneData>"
                  "<Scene No=\"1\" name=\"Mine\" sz=\"64\">AQID";
    else if (damage == SettingsDamage::kCutScene)
        content = "<?xml version=\"1.0\"?>\n<QB318SettingFile><Dev ID=\"0\"><SceneData>"
            + sceneElement(1, "Mine") + "<Scene No=\"3\" name=\"Cut\" sz=\"2888\">"
            + bytesOf(sceneBlob(3, 2888)).toBase64().left(800)
            + "</Scene></SceneData></Dev></QB318SettingFile>\n";
    if (damage == SettingsDamage::kFifo) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    build();
    window->initialize(QString()); // a FIFO must not hold it
    EXPECT_TRUE(boxes.shown().empty()) << "shown over the window, once the loop runs";
    QCoreApplication::processEvents();

    ASSERT_EQ(boxes.shown().size(), 1u);
    const ShownBox& box = boxes.shown()[0];
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    const QString aside = path + QStringLiteral(".unreadable");
    if (damage == SettingsDamage::kFifo) {
        EXPECT_TRUE(box.text.contains(path)) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QStringLiteral("will not be saved"))) << box.text.toStdString();
    } else if (damage == SettingsDamage::kTruncated) {
        EXPECT_TRUE(box.text.contains(path)) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(aside)) << box.text.toStdString();
    } else {
        EXPECT_EQ(box.text,
            QStringLiteral(
                "Some scenes of the settings file could not be read as they were:\nScene 3 \"Cut\" is "
                "damaged and was left empty: its data is cut short.\nThe settings file as it was is "
                "kept as %1.")
                .arg(aside));
        EXPECT_EQ(scenes().sceneName(1), QStringLiteral("Mine"));
        EXPECT_FALSE(scenes().hasSceneData(3));
    }

    ASSERT_TRUE(scenes().storeScene(2, QStringLiteral("New")));
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->close());
    EXPECT_EQ(boxes.shown().size(), 1u);
    struct stat st { };
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    if (damage == SettingsDamage::kFifo) {
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_FALSE(QFileInfo::exists(aside));
    } else {
        EXPECT_EQ(readFile(aside), content);
        EXPECT_TRUE(readFile(path).contains("name=\"New\""));
        EXPECT_FALSE(readFile(path).contains("name=\"Cut\""));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MainWindowRefusedSettingsTest,
    ::testing::Values(RefusedSettingsRow { "TruncatedFileMovedAside", SettingsDamage::kTruncated },
        RefusedSettingsRow { "FifoLeftWhereItIs", SettingsDamage::kFifo },
        RefusedSettingsRow { "CutSceneEmptiedAndTheFileCopied", SettingsDamage::kCutScene }),
    [](const ::testing::TestParamInfo<RefusedSettingsRow>& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, ASaveThatFailsAtCloseIsReported)
{
    build();
    window->initialize(QString());
    ASSERT_TRUE(QDir().mkpath(settingsFilePath())); // where the file would go

    ASSERT_TRUE(window->close());

    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.shown()[0].text,
        QStringLiteral("The settings could not be saved to %1 (it is not a regular file).\nThe file was not "
                       "changed.")
            .arg(settingsFilePath()));
}

TEST_F(MainWindowTest, WithoutAMemoryServerNoAreaIsBuilt)
{
    SetupDataParts none = parts();
    none.createServer = [](IQBMemAPI*&, IModelService*&) { return false; };
    window = std::make_unique<MainWindow>(std::move(none));
    EXPECT_FALSE(window->hasServer());
    EXPECT_EQ(window->areaManager()->toolArea(), nullptr);
    EXPECT_EQ(window->areaManager()->mixerArea(), nullptr);
}

// The hand-over with the host side needs its kernel objects; a folder refused for its mode
// keeps the device away, and the box names the folder and the reason instead of blaming another
// application. (Last in this file: the refusal stays the program's latest.)
TEST_F(MainWindowTest, AHandOverFolderRefusedForItsModeIsNamedInTheCannotUseBox)
{
    const std::string folder = dir.file("kobj");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ScopedEnv env("QB318_KOBJ_DIR", folder);
    testing::internal::CaptureStderr();
    build();
    window->initialize(QString());
    QCoreApplication::sendPostedEvents(window.get());
    const std::string told = testing::internal::GetCapturedStderr();

    window->showCannotUseMsg();

    ASSERT_NE(window->cannotUseBox(), nullptr);
    const QString text = window->cannotUseBox()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Cannot use USB port: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(folder + " is open to other users (mode 0755)")))
        << text.toStdString();
    EXPECT_NE(told.find(folder + " is open to other users (mode 0755)"), std::string::npos) << told;
}

// A stop request by any of its signals closes the window as its close button does (the settings
// are saved); once the requester is gone, the signal's earlier handling is back.
struct StopSignalRow {
    const char* name;
    int signal;
};

class MainWindowStopSignalTest : public MainWindowTest,
                                 public ::testing::WithParamInterface<StopSignalRow> { };

TEST_P(MainWindowStopSignalTest, ClosesTheWindowWithItsSettings)
{
    build();
    window->initialize(QString());
    QSignalSpy saved(window.get(), &MainWindow::settingsFileSaved);
    struct sigaction earlier = {};
    earlier.sa_handler = SIG_IGN;
    struct sigaction before = {};
    ASSERT_EQ(::sigaction(GetParam().signal, &earlier, &before), 0);
    {
        const StopSignals stopSignals(window.get());
        ASSERT_TRUE(stopSignals.isInstalled());
        ASSERT_EQ(::kill(::getpid(), GetParam().signal), 0);
        ASSERT_TRUE(pumpUntil([&] { return !window->isVisible(); }));
        ASSERT_EQ(saved.count(), 1);
        EXPECT_TRUE(saved.at(0).at(0).toBool());
    }
    struct sigaction now = {};
    ASSERT_EQ(::sigaction(GetParam().signal, &before, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    EXPECT_TRUE(boxes.shown().empty());
}

const StopSignalRow kStopSignalRows[]
    = { { "Interrupt", SIGINT }, { "Terminate", SIGTERM }, { "HangUp", SIGHUP } };

INSTANTIATE_TEST_SUITE_P(Signals, MainWindowStopSignalTest, ::testing::ValuesIn(kStopSignalRows),
    [](const auto& info) { return std::string(info.param.name); });

// An edit in place when the application ends, no Return yet: a scene name typed in the tool area
// or a level typed into a channel's read-out. The close button's press takes what was typed, and
// each stop signal takes it as the close button does: the next start holds the name, the device
// has the level, and the scene file is as it was.
struct TypedEditRow {
    const char* name;
    bool level; // else the scene name
    int signal; // 0: the close button
};

class MainWindowTypedEditTest : public MainWindowTest, public ::testing::WithParamInterface<TypedEditRow> { };

TEST_P(MainWindowTypedEditTest, IsKeptAsTheCloseButtonKeepsIt)
{
    const TypedEditRow& row = GetParam();
    const QString scene = file("start.QB318");
    build();
    window->initialize(scene);
    deviceEvent(kStartupDisableEvent);
    deviceEvent(kDeviceAcquiredEvent);
    deviceEvent(kDeviceReadyEvent, 0);
    ASSERT_EQ(scenes().sceneName(1), QStringLiteral("Verse"));
    ASSERT_EQ(cover(), Cover::None);
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const StopSignals stopSignals(window.get());
    ASSERT_TRUE(stopSignals.isInstalled());

    // A press on the current scene's name, or a double click on the level, opens an editor,
    // which takes the keys.
    ComboBoxController* list = areas().toolArea()->sceneList();
    TextSliderController* level = areas().mixerArea()->unit(0)->firstStrip()->faderReadOut();
    if (row.level) {
        QTest::mouseDClick(level, Qt::LeftButton, {}, QPoint(level->width() / 2, level->height() / 2));
        ASSERT_NE(level->editor(), nullptr);
        ASSERT_EQ(QApplication::focusWidget(), level->editor());
    } else {
        ASSERT_EQ(scenes().currentScene(), 1);
        ASSERT_TRUE(list->editable);
        QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(6, list->height() / 2));
        ASSERT_NE(list->editor(), nullptr);
        ASSERT_EQ(QApplication::focusWidget(), list->editor());
    }
    api.clearCalls();
    QTest::keyClicks(
        QApplication::focusWidget(), row.level ? QStringLiteral("100") : QStringLiteral("Bridge"));
    ASSERT_EQ(scenes().sceneName(1), QStringLiteral("Verse"));
    ASSERT_TRUE(calls({ "setValue" }).empty());

    // What the last save of the settings, the one at the close, found taken: the name in the
    // scenes, the level sent to the device.
    QString nameAtTheSave;
    bool levelAtTheSave = false;
    QObject::connect(window.get(), &MainWindow::settingsFileSaved, window.get(), [&] {
        nameAtTheSave = scenes().sceneName(1);
        levelAtTheSave = false;
        for (const FakeMemCall& call : api.calls())
            levelAtTheSave
                = levelAtTheSave || (call.op == "setValue" && call.args.size() > 2 && call.args[2] == 100);
    });
    // The close button, at the tool area's left.
    QWidget* close = areas().toolArea()->childAt(QPoint(10, 8));
    ASSERT_NE(close, nullptr);
    QTimer::singleShot(0, window.get(), [&] {
        if (row.signal == 0)
            QTest::mouseClick(close, Qt::LeftButton, {}, QPoint(4, 4));
        else
            ::kill(::getpid(), row.signal);
    });
    EXPECT_EQ(execUntilQuit(), 0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text.toStdString();
    EXPECT_EQ(nameAtTheSave, row.level ? QStringLiteral("Verse") : QStringLiteral("Bridge"));
    EXPECT_EQ(levelAtTheSave, row.level) << testing::PrintToString(calls({ "setValue" }));
    window.reset();

    build();
    window->initialize(QString());
    EXPECT_EQ(scenes().sceneName(1), row.level ? QStringLiteral("Verse") : QStringLiteral("Bridge"));
    EXPECT_EQ(scenes().sceneName(2), QStringLiteral("Chorus"));
    EXPECT_EQ(readFile(scene), kTwoScenes);
}

INSTANTIATE_TEST_SUITE_P(Ends, MainWindowTypedEditTest,
    ::testing::Values(TypedEditRow { "NameCloseButton", false, 0 },
        TypedEditRow { "NameInterrupt", false, SIGINT }, TypedEditRow { "NameTerminate", false, SIGTERM },
        TypedEditRow { "NameHangUp", false, SIGHUP }, TypedEditRow { "LevelCloseButton", true, 0 },
        TypedEditRow { "LevelTerminate", true, SIGTERM }),
    [](const ::testing::TestParamInfo<TypedEditRow>& info) { return std::string(info.param.name); });

// A stop whose save fails: the box saying so is answered too (its text is on stderr), and the
// application ends all the same, the old settings file kept.
TEST_F(MainWindowTest, AStopWhoseSaveFailsEndsTheApplicationAllTheSame)
{
    build();
    window->initialize(QString());
    ASSERT_TRUE(QDir().mkpath(settingsFilePath())); // where the file would go
    const StopSignals stopSignals(window.get());
    ASSERT_TRUE(stopSignals.isInstalled());
    QStringList shown;
    MyMessageBox::setRunner([&](MyMessageBox& box) {
        shown << box.text();
        return box.exec();
    });
    QTimer::singleShot(0, window.get(), [] { ::kill(::getpid(), SIGTERM); });

    EXPECT_EQ(execUntilQuit(), 0);
    boxes.install();
    EXPECT_EQ(shown,
        QStringList { QStringLiteral(
            "The settings could not be saved to %1 (it is not a regular file).\nThe file was not changed.")
                          .arg(settingsFilePath()) });
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QFileInfo(settingsFilePath()).isDir());
}

// A stop that comes inside an event loop showing nothing (as a drag runs one) waits a while for
// it to end, then ends the application from inside it all the same, the settings saved.
TEST_F(MainWindowTest, AStopInsideALoopThatShowsNothingEndsTheApplication)
{
    build();
    window->initialize(QString());
    areas().setupData()->setKnobMouseControl(1);
    const StopSignals stopSignals(window.get());
    ASSERT_TRUE(stopSignals.isInstalled());
    bool nested = false;
    QTimer::singleShot(0, window.get(), [&] {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            nested = true;
            ::kill(::getpid(), SIGTERM);
        });
        loop.exec();
    });

    EXPECT_EQ(execUntilQuit(), 0);
    EXPECT_TRUE(nested);
    EXPECT_FALSE(window->isVisible());
    QString why;
    const std::optional<DevSettingsContent> saved = parseSettingsFile(readFile(settingsFilePath()), &why);
    ASSERT_TRUE(saved) << why.toStdString();
    ASSERT_TRUE(saved->mouseControl);
    EXPECT_EQ(saved->mouseControl->first, 1);
}

// A stop signal while a question is open, in the application's own loop: the question is
// answered No (the scenes stay), and the application ends with status 0 as on its close button,
// the settings file holding the scenes.
TEST_F(MainWindowTest, AStopAnswersAnOpenQuestionNoAndEndsTheApplication)
{
    build();
    window->initialize(file("start.QB318"));
    deviceEvent(kDeviceReadyEvent, 0);
    ASSERT_EQ(scenes().sceneName(2), QStringLiteral("Chorus"));
    const StopSignals stopSignals(window.get());
    ASSERT_TRUE(stopSignals.isInstalled());
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    MyMessageBox::setRunner([&](MyMessageBox& box) {
        asked << box.text();
        const int result = box.exec();
        answer = box.standardButton(box.clickedButton());
        return result;
    });
    QTimer::singleShot(0, window.get(), [&] { areas().toolArea()->slotInitializeScene(); });
    bool signalled = false;
    QTimer person;
    QObject::connect(&person, &QTimer::timeout, window.get(), [&] {
        if (!signalled && qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            signalled = true;
            ::kill(::getpid(), SIGTERM);
        }
    });
    person.start(10);

    EXPECT_EQ(execUntilQuit(), 0);
    boxes.install();
    EXPECT_EQ(asked, QStringList { QStringLiteral("Initialize all scenes?") });
    EXPECT_EQ(answer, QMessageBox::No);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(scenes().sceneName(2), QStringLiteral("Chorus"));
    QString why;
    const std::optional<DevSettingsContent> saved = parseSettingsFile(readFile(settingsFilePath()), &why);
    ASSERT_TRUE(saved) << why.toStdString();
    ASSERT_TRUE(saved->scenes.scenes[2]);
    EXPECT_EQ(saved->scenes.scenes[2]->name, QStringLiteral("Chorus"));
}

} // namespace
