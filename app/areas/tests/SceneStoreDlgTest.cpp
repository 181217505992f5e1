// The scene store dialog over the recording fake server: which slot and name it offers, that
// the name editor gets the keys first, and that OK stores exactly once.
#include "app/testsupport/SceneFixture.h"
#include "testsupport/QtWait.h"

#include "app/areas/SceneStoreDlg.h"
#include "app/console/CustomLineEdit.h"
#include "app/console/LabelController.h"
#include "app/console/ListBox.h"
#include "app/resources/AppResources.h"
#include "app/testsupport/QtPrinters.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace qb::app;
using namespace qb::test;

// Matches the journal entry in full, so other device calls and other commands are not counted.
int storeCommands(const std::vector<std::string>& journal)
{
    return int(std::count(journal.begin(), journal.end(), std::string("sendCommand(1,0)")));
}

// A currentScene of 0 means that no slot is current.
struct PreselectRow {
    const char* name;
    int currentScene;
    int filledSlots; // slots 1..filledSlots hold data, named "Take <n>"
    int expectedSlot;
    const char* expectedName;
};

// With slots 1 to 5 filled and no current scene, 6 is the first empty slot. With all 20 filled the
// choice falls back to slot 1, and the name offered is "Scene 1" instead of the stored "Take 1",
// so a used slot is not offered under its old name.
const PreselectRow kPreselectRows[] = {
    { "CurrentSceneWithDataKeepsItsName", 3, 5, 3, "Take 3" },
    { "EmptyCurrentSceneGetsTheDefaultName", 7, 5, 7, "Scene 7" },
    { "NoCurrentSceneTakesTheFirstEmptySlot", 0, 5, 6, "Scene 6" },
    { "NoCurrentSceneAndAllUsedTakesSlotOne", 0, 20, 1, "Scene 1" },
};

class SceneStoreDlgTest : public ::testing::Test {
protected:
    void SetUp() override { resources::initResources(); }

    // Fills slots 1 to count; the device scene is set before each store because storeScene() reads
    // it from there. The journal is cleared last, so later counts do not include these stores.
    void fill(int count)
    {
        for (int slot = 1; slot <= count; ++slot) {
            fixture.api.setScene(sceneBlob(slot));
            ASSERT_TRUE(fixture.scenes().storeScene(slot, QStringLiteral("Take %1").arg(slot)));
        }
        fixture.clearCalls();
    }

    // A dialog shown and active, its name editor running with the focus.
    SceneStoreDlg* open()
    {
        auto* dialog = new SceneStoreDlg(nullptr, &fixture.setup());
        dialog->show();
        QApplication::setActiveWindow(dialog);
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        // The editor starts only after the dialog is shown, so both its existence and its focus
        // are awaited; keys sent earlier would miss it.
        EXPECT_TRUE(pumpUntil([&] { return editor(dialog) && editor(dialog)->hasFocus(); }));
        return dialog;
    }

    // Null while no edit is running, so it must be checked or awaited before use.
    static NS_QBUtilities::CustomLineEdit* editor(SceneStoreDlg* dialog)
    {
        return dialog->nameLabel()->editor();
    }

    static void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }

    SceneFixture fixture;
};

class SceneStorePreselectTest : public SceneStoreDlgTest,
                                public ::testing::WithParamInterface<PreselectRow> { };

TEST_P(SceneStorePreselectTest, OffersSlotAndName)
{
    const PreselectRow& row = GetParam();
    fill(row.filledSlots);
    fixture.scenes().setCurrentScene(row.currentScene);

    QPointer<SceneStoreDlg> dialog = open();

    EXPECT_EQ(dialog->sceneList()->count(), 20);
    // Slots count from 1 and rows from 0: slot 6 is row 5.
    EXPECT_EQ(dialog->sceneList()->currentIndex(), row.expectedSlot - 1);
    EXPECT_EQ(dialog->nameLabel()->text, QString::fromLatin1(row.expectedName));
    EXPECT_EQ(editor(dialog)->text(), QString::fromLatin1(row.expectedName));
    // The whole name is selected, so the first typed character replaces it.
    EXPECT_EQ(editor(dialog)->selectedText(), QString::fromLatin1(row.expectedName));
    EXPECT_EQ(dialog->sceneList()->row(0)->text, row.filledSlots > 0 ? QStringLiteral("Take 1") : QString());
    // Nothing closed the dialog, so the test deletes it.
    delete dialog;
}

INSTANTIATE_TEST_SUITE_P(Rows, SceneStorePreselectTest, ::testing::ValuesIn(kPreselectRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneStoreDlgTest, FirstReturnEndsTheEditSecondStoresOnceIntoThePickedSlot)
{
    fill(2);
    fixture.scenes().setCurrentScene(2);
    QPointer<SceneStoreDlg> dialog = open();
    QSignalSpy completed(dialog.data(), &SceneStoreDlg::sceneStoreCompleted);
    QSignalSpy command(dialog.data(), &SceneStoreDlg::sendStoreSceneCommand);

    // Replaces the selected "Take 2"; no clearing is needed first.
    QTest::keyClicks(editor(dialog), QStringLiteral("Live A"));
    key(Qt::Key_Return);
    // The first Return only ends the edit and moves the focus to the list. Waiting for that
    // matters, as the next Return must reach the dialog and not the editor.
    ASSERT_TRUE(pumpUntil([&] { return dialog->sceneList()->hasFocus(); }));
    EXPECT_EQ(completed.count(), 0);
    EXPECT_EQ(dialog->nameLabel()->text, QStringLiteral("Live A"));

    // Another slot keeps the typed name.
    dialog->sceneList()->selectItem(2);
    EXPECT_EQ(dialog->nameLabel()->text, QStringLiteral("Live A"));
    key(Qt::Key_Return);
    dialog->slotOkButtonClicked(); // OK after the Return: already handled

    EXPECT_EQ(completed.count(), 1);
    // The signal and the journal are both checked: one store request for the outside and one
    // command at the device, although OK came twice.
    EXPECT_EQ(command.count(), 1);
    EXPECT_EQ(storeCommands(fixture.journal()), 1);
    // Row 2 is slot 3, so the name typed while slot 2 was selected goes to slot 3, and slot 2
    // keeps "Take 2".
    EXPECT_EQ(fixture.scenes().sceneName(3), QStringLiteral("Live A"));
    EXPECT_EQ(fixture.scenes().sceneName(2), QStringLiteral("Take 2"));
    EXPECT_TRUE(pumpUntil([&] { return dialog.isNull(); }));
}

TEST_F(SceneStoreDlgTest, EscapeWhileEditingRestoresTheNameAndKeepsTheDialog)
{
    // Slot 4 is empty, so the dialog offers "Scene 4", the name Escape has to bring back.
    fixture.scenes().setCurrentScene(4);
    QPointer<SceneStoreDlg> dialog = open();
    // Cleared after opening, so that only calls caused by the keys would show up below.
    fixture.clearCalls();

    QTest::keyClicks(editor(dialog), QStringLiteral("Oops"));
    key(Qt::Key_Escape);
    ASSERT_TRUE(pumpUntil([&] { return dialog->sceneList()->hasFocus(); }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->nameLabel()->text, QStringLiteral("Scene 4"));

    // With no edit running, Escape now closes the dialog, and nothing has been sent to the device.
    key(Qt::Key_Escape);
    EXPECT_TRUE(pumpUntil([&] { return dialog.isNull(); }));
    EXPECT_EQ(fixture.journal(), std::vector<std::string> {});
}

TEST_F(SceneStoreDlgTest, UnreadableDeviceMemorySendsNoCommandButCompletes)
{
    QPointer<SceneStoreDlg> dialog = open();
    QSignalSpy completed(dialog.data(), &SceneStoreDlg::sceneStoreCompleted);
    QSignalSpy command(dialog.data(), &SceneStoreDlg::sendStoreSceneCommand);
    // Set only after opening, so the failure hits the store itself.
    fixture.api.fail("getCurrentScene");

    key(Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return dialog->sceneList()->hasFocus(); }));
    key(Qt::Key_Return);

    // Completion is still signalled and the dialog closes, but no command follows, since there was
    // no scene to store.
    EXPECT_EQ(completed.count(), 1);
    EXPECT_EQ(command.count(), 0);
    EXPECT_EQ(storeCommands(fixture.journal()), 0);
    // No slot is filled or current here, so slot 1 was the target; it must stay empty.
    EXPECT_FALSE(fixture.scenes().hasSceneData(1));
    EXPECT_TRUE(pumpUntil([&] { return dialog.isNull(); }));
}

} // namespace
