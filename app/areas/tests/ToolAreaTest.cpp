// The tool area over the recording fake server: a store or recall locks the scene commands
// until the device confirms or the lock timer fires, empty slots are taken without the
// device, the shortcuts are dead while locked, and the save question before another file.
#include "app/testsupport/SceneFixture.h"
#include "testsupport/QtWait.h"

#include "app/areas/ImportSceneDlg.h"
#include "app/areas/SceneStoreDlg.h"
#include "app/areas/ToolArea.h"
#include "app/console/ButtonGroup.h"
#include "app/console/ComboBoxController.h"
#include "app/console/CustomLineEdit.h"
#include "app/console/LabelController.h"
#include "app/console/ListBox.h"
#include "app/console/PushButtonController.h"
#include "app/resources/AppResources.h"
#include "app/testsupport/QtPrinters.h"
#include "app/testsupport/ScriptedFileDialogs.h"
#include "app/testsupport/ScriptedMessageBoxes.h"
#include "testsupport/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace qb::app;
using namespace qb::test;

// Each test starts online with "Take 1" and "Take 2" stored in slots 1 and 2, slot 1 current, the
// area shown as the active window, and an empty call journal. A fatal failure in SetUp skips the
// test body, but TearDown still runs.
class ToolAreaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resources::initResources();
        setOffline(false);
        for (int slot = 1; slot <= 2; ++slot) {
            fixture.api.setScene(sceneBlob(slot));
            ASSERT_TRUE(fixture.scenes().storeScene(slot, QStringLiteral("Take %1").arg(slot)));
        }
        // Must come before the area is built: the list is expected to open on this slot without
        // any further signal.
        fixture.scenes().setCurrentScene(1);
        area = std::make_unique<ToolArea>(nullptr, &fixture.setup());
        area->show();
        // Shortcuts are matched only in the active window, so without this the key() calls would
        // do nothing and the tests for dead shortcuts would prove nothing.
        QApplication::setActiveWindow(area.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(area.get()));
        // Drops the calls made by the stores above, so recalls() counts from zero and an empty
        // journal means the test itself caused no device call.
        fixture.clearCalls();
    }

    // The setting is kept in the user's QSettings and outlives the process, so an offline test
    // must not leave it behind for the next one.
    void TearDown() override { setOffline(false); }

    static void setOffline(bool offline)
    {
        // The key has the opposite sense of the argument: offline writes 0, online writes 1.
        QSettings(QSettings::UserScope, QStringLiteral("Orvane"), QStringLiteral("QB Editor"))
            .setValue(QStringLiteral("useDriver"), offline ? 0 : 1);
    }

    // Not the negation of unlocked(): when only one of the two widgets is enabled, both functions
    // return false, so a half-applied lock fails either check.
    bool locked() const { return !area->sceneList()->isEnabled() && !area->storeButton()->isEnabled(); }
    bool unlocked() const { return area->sceneList()->isEnabled() && area->storeButton()->isEnabled(); }
    int recalls() const
    {
        const auto calls = fixture.journal();
        // rfind with position 0 matches only at the start of the entry, and the parenthesis keeps
        // out calls whose names merely begin the same way.
        return int(std::count_if(calls.begin(), calls.end(),
            [](const std::string& call) { return call.rfind("setCurrentScene(", 0) == 0; }));
    }
    void key(QKeyCombination combination) { QTest::keySequence(area.get(), QKeySequence(combination)); }

    TempDir dir { "tool-area" };
    SceneFixture fixture;
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs files;
    // Declared last so that it is destroyed first: the area holds a pointer to the setup inside
    // fixture.
    std::unique_ptr<ToolArea> area;
};

TEST_F(ToolAreaTest, StartsOnTheCurrentSceneWithItsNameEditable)
{
    // Index 0 is the initial data, so in this list the index equals the slot number: index 1 is
    // slot 1.
    EXPECT_EQ(area->sceneList()->count(), 21);
    EXPECT_EQ(area->sceneList()->itemText(0), QStringLiteral("Initial Data"));
    EXPECT_EQ(area->sceneList()->currentIndex(), 1);
    EXPECT_EQ(area->sceneList()->currentText(), QStringLiteral("Take 1"));
    EXPECT_TRUE(area->sceneList()->editable);
    EXPECT_EQ(area->sceneNumber()->text, QStringLiteral("1"));
    EXPECT_FALSE(area->storeLockTimer()->isActive());
    EXPECT_EQ(area->storeLockTimer()->interval(), 10000);
    EXPECT_TRUE(area->storeLockTimer()->isSingleShot());
}

// One way for a lock to end; name becomes the last part of the test's name.
struct UnlockRow {
    const char* name;
    bool deviceConfirms; // else the lock timer fires
};

class ToolAreaUnlockTest : public ToolAreaTest, public ::testing::WithParamInterface<UnlockRow> { };

TEST_P(ToolAreaUnlockTest, RecallLocksTheSceneCommandsUntilTheDeviceOrTheTimerEndsIt)
{
    area->sceneList()->slotItemSelected(2);

    EXPECT_EQ(recalls(), 1);
    EXPECT_EQ(fixture.scenes().currentScene(), 2);
    EXPECT_EQ(area->sceneNumber()->text, QStringLiteral("2"));
    ASSERT_TRUE(locked());
    EXPECT_TRUE(area->storeLockTimer()->isActive());

    // A second start does not restart the running lock.
    const int remaining = area->storeLockTimer()->remainingTime();
    // Called while the timer runs. The check below allows equality because both readings can fall
    // within the same millisecond.
    area->slotSendStoreSceneCommand();
    EXPECT_LE(area->storeLockTimer()->remainingTime(), remaining);

    if (GetParam().deviceConfirms) {
        area->finishStore();
        EXPECT_TRUE(unlocked());
    } else {
        // Changing the interval of a running QTimer restarts it with the new value, so it fires on
        // the next pass of the event loop, which pumpUntil provides.
        area->storeLockTimer()->setInterval(0); // the deadline, brought forward
        EXPECT_TRUE(pumpUntil([&] { return unlocked(); }));
    }
    EXPECT_FALSE(area->storeLockTimer()->isActive());
}

const UnlockRow kUnlockRows[] = { { "DeviceConfirms", true }, { "TimeIsUp", false } };
// gtest accepts only unique names of letters, digits and underscores here, so the row names have
// no spaces.
INSTANTIATE_TEST_SUITE_P(Rows, ToolAreaUnlockTest, ::testing::ValuesIn(kUnlockRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolAreaTest, EmptySlotBecomesCurrentWithoutTheDeviceOrALock)
{
    // SetUp fills only slots 1 and 2, so slot 5 is empty.
    area->sceneList()->slotItemSelected(5);

    EXPECT_EQ(fixture.scenes().currentScene(), 5);
    EXPECT_TRUE(fixture.journal().empty());
    EXPECT_TRUE(unlocked());
    EXPECT_FALSE(area->sceneList()->editable) << "an empty slot's name is not edited";
}

TEST_F(ToolAreaTest, FailedRecallWarnsAndShowsTheCurrentSceneAgain)
{
    // Set after SetUp, whose own store and scene calls must succeed. The failed recall then has to
    // put back the index, the number and the enabled state together.
    fixture.api.fail("setCurrentScene");
    area->sceneList()->slotItemSelected(2);

    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Failed to recall scene"));
    EXPECT_EQ(fixture.scenes().currentScene(), 1);
    EXPECT_EQ(area->sceneList()->currentIndex(), 1);
    EXPECT_EQ(area->sceneNumber()->text, QStringLiteral("1"));
    EXPECT_TRUE(unlocked());
}

TEST_F(ToolAreaTest, OfflineRecallTakesNoLock)
{
    // The area already exists at this point, so the test also requires the setting to take effect
    // without building a new one.
    setOffline(true);
    area->sceneList()->slotItemSelected(2);

    EXPECT_EQ(recalls(), 1);
    EXPECT_TRUE(unlocked());
}

TEST_F(ToolAreaTest, ShortcutsAreDeadWhileLockedAndLiveAfterwards)
{
    area->slotSendStoreSceneCommand();
    ASSERT_TRUE(locked());
    // The checks below look for traces of these keys: a file dialog, the store dialog, the list's
    // popup or a changed view.
    for (QKeyCombination combination :
        { Qt::CTRL | Qt::Key_O, Qt::CTRL | Qt::Key_S, Qt::CTRL | Qt::Key_I, Qt::CTRL | Qt::Key_T,
            Qt::CTRL | Qt::Key_L, Qt::ALT | Qt::Key_F, Qt::ALT | Qt::Key_S, Qt::ALT | Qt::Key_A })
        key(combination);
    EXPECT_TRUE(files.shown().empty());
    EXPECT_EQ(area->storeDialog(), nullptr);
    EXPECT_EQ(area->sceneList()->popup(), nullptr);
    EXPECT_EQ(fixture.setup().viewType(), 0);

    area->finishStore();
    key(Qt::ALT | Qt::Key_S);
    EXPECT_EQ(fixture.setup().viewType(), 1);
    key(Qt::ALT | Qt::Key_L); // the meter view is gone
    EXPECT_EQ(fixture.setup().viewType(), 1);
    key(Qt::CTRL | Qt::Key_S);
    // The count covers the whole test, so it also shows that the Ctrl+S pressed during the lock
    // was not carried out late.
    EXPECT_EQ(files.shown().size(), 1u) << "the save dialog";
}

TEST_F(ToolAreaTest, CtrlTStoresANamedSceneAndLocksUntilTheDeviceAnswers)
{
    // The dialog runs modally: it is driven from inside its own event loop.
    bool driven = false;
    // Queued before the key press, because key() does not return until the dialog closes. An
    // ASSERT in here leaves only the lambda, so the test checks driven afterwards.
    QTimer::singleShot(0, area.get(), [&] {
        SceneStoreDlg* dialog = area->storeDialog();
        ASSERT_NE(dialog, nullptr);
        // The typed keys go to the name editor, which must exist and have the focus first. The
        // first Return ends the name and moves the focus to the list; the second one stores.
        ASSERT_TRUE(pumpUntil(
            [&] { return dialog->nameLabel()->editor() && dialog->nameLabel()->editor()->hasFocus(); }));
        QTest::keyClicks(dialog->nameLabel()->editor(), QStringLiteral("Live A"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(pumpUntil([&] { return dialog->sceneList()->hasFocus(); }));
        // The dialog's list has no initial data entry, so its row is one less than the slot: row 2
        // is slot 3, as the checks below expect.
        dialog->sceneList()->selectItem(2);
        driven = true;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    key(Qt::CTRL | Qt::Key_T);

    ASSERT_TRUE(driven);
    EXPECT_EQ(area->storeDialog(), nullptr);
    EXPECT_EQ(fixture.scenes().sceneName(3), QStringLiteral("Live A"));
    EXPECT_EQ(area->sceneList()->itemText(3), QStringLiteral("Live A"));
    EXPECT_TRUE(locked());
    area->finishStore();
    EXPECT_TRUE(unlocked());
}

TEST_F(ToolAreaTest, CtrlIImportsScenesOfAFileIntoChosenSlots)
{
    const QString file = QString::fromStdString(dir.file("fixture.QB318"));
    ASSERT_TRUE(writeFileBytes(file, sceneFileOf(sceneElement(1, "Verse") + sceneElement(2, "Chorus", 1))));
    // Has to be scripted before the shortcut, which asks for the file before the import dialog
    // opens.
    files.answer(file);
    bool driven = false;
    QTimer::singleShot(0, area.get(), [&] {
        ImportSceneDlg* dialog = area->importDialog();
        ASSERT_NE(dialog, nullptr);
        for (int scene = 1; scene <= 2; ++scene) {
            dialog->sourceList()->selectItem(scene - 1);
            // Target rows also start at slot 1: scene 1 goes from source row 0 to target row 6,
            // slot 7, and scene 2 from row 1 to row 7, slot 8.
            dialog->targetList()->selectItem(scene + 5);
            dialog->slotImportButtonClicked();
        }
        driven = true;
        dialog->slotOkButtonClicked();
    });
    key(Qt::CTRL | Qt::Key_I);

    ASSERT_TRUE(driven);
    EXPECT_EQ(area->importDialog(), nullptr);
    EXPECT_EQ(area->sceneList()->itemText(7), QStringLiteral("Verse"));
    EXPECT_EQ(area->sceneList()->itemText(8), QStringLiteral("Chorus"));
    EXPECT_TRUE(unlocked()) << "the current slot was not replaced";
}

TEST_F(ToolAreaTest, AltFShowsTheFileMenuUnderItsButton)
{
    QStringList entries;
    QPoint shownAt;
    // The menu runs its own event loop inside key(), so its entries and position are collected
    // from a timer, and closing it lets the test continue.
    QTimer::singleShot(0, area.get(), [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        shownAt = menu->pos();
        // Each entry becomes "text|shortcut" and a separator "-"; an action without a shortcut
        // ends in a bare bar.
        for (QAction* action : menu->actions())
            entries << (action->isSeparator()
                    ? QStringLiteral("-")
                    : action->text() + QLatin1Char('|') + action->shortcut().toString());
        menu->close();
    });
    key(Qt::ALT | Qt::Key_F);

    EXPECT_EQ(entries,
        QStringList({ QStringLiteral("&Open|Ctrl+O"), QStringLiteral("&Save|Ctrl+S"), QStringLiteral("-"),
            QStringLiteral("&Import Scene|Ctrl+I"), QStringLiteral("-"),
            QStringLiteral("Initialize &All Scenes|") }));
    EXPECT_EQ(shownAt, area->mapToGlobal(QPoint(54, 23)));
}

TEST_F(ToolAreaTest, BlindModeDisablesTheSceneCommandsAndViewsEvenDuringALock)
{
    area->slotSendStoreSceneCommand();
    fixture.setup().setBlindEnabled(true);
    EXPECT_FALSE(area->menuButton()->isEnabled());
    key(Qt::ALT | Qt::Key_S);
    EXPECT_EQ(fixture.setup().viewType(), 0);

    fixture.setup().setBlindEnabled(false);
    // finishStore() is not called in this test, so it is leaving blind mode that enables the
    // commands here.
    EXPECT_TRUE(unlocked()) << "leaving blind mode enables the list again";
    EXPECT_TRUE(area->menuButton()->isEnabled());
}

// goesOn is the expected result of confirmSaveChanges(), asked whether the question may appear at
// all.
struct SaveRow {
    const char* name;
    bool modified;
    QMessageBox::StandardButton answer;
    const char* saveAs; // the file the save dialog chooses; nullptr: cancelled
    bool goesOn;
    bool asked;
};

class ToolAreaConfirmTest : public ToolAreaTest, public ::testing::WithParamInterface<SaveRow> { };

TEST_P(ToolAreaConfirmTest, AsksBeforeAnotherFileOnlyWhenModified)
{
    const SaveRow& row = GetParam();
    // The stores in SetUp count as unsaved changes, so the unmodified row has to save them to a
    // file first.
    if (!row.modified) {
        files.answer(QString::fromStdString(dir.file("clean.QB318")));
        ASSERT_TRUE(fixture.scenes().writeSceneFile(nullptr, QString()));
    }
    // Taken after that save, so a dialog it opened is not counted below.
    const size_t dialogsBefore = files.shown().size();
    boxes.answer(row.answer);
    if (row.saveAs)
        files.answer(QString::fromStdString(dir.file(row.saveAs)));

    EXPECT_EQ(area->confirmSaveChanges(), row.goesOn);

    ASSERT_EQ(boxes.shown().size(), row.asked ? 1u : 0u);
    // With no box shown there is no first entry to read.
    if (!row.asked)
        return;
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Save changes to Untitled"));
    if (row.answer == QMessageBox::Yes) {
        ASSERT_EQ(files.shown().size(), dialogsBefore + 1);
        EXPECT_TRUE(files.shown().back().start.endsWith(QStringLiteral("Untitled.QB318"))
            || files.shown().back().start.endsWith(QStringLiteral("Untitled")))
            << files.shown().back().start.toStdString();
    }
}

// Only two answers stop the caller: Cancel, and Yes followed by a cancelled save dialog, since
// changes that were meant to be kept are then still unsaved. The first row's Yes is scripted but
// never used.
const SaveRow kSaveRows[] = {
    { "NothingModifiedAsksNothing", false, QMessageBox::Yes, nullptr, true, false },
    { "YesSaves", true, QMessageBox::Yes, "saved.QB318", true, true },
    { "YesButSaveCancelledStops", true, QMessageBox::Yes, nullptr, false, true },
    { "NoGoesOn", true, QMessageBox::No, nullptr, true, true },
    { "CancelStops", true, QMessageBox::Cancel, nullptr, false, true },
};
INSTANTIATE_TEST_SUITE_P(Rows, ToolAreaConfirmTest, ::testing::ValuesIn(kSaveRows),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
