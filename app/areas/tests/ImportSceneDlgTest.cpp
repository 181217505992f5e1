// The import dialog over the recording fake server: assignments stay in the dialog until OK,
// the modified current scene is only replaced after a yes, another file refreshes only the
// source side, and a device taken away during the file selection closes the dialog.
#include "app/testsupport/SceneFixture.h"
#include "testsupport/QtWait.h"

#include "app/areas/ImportSceneDlg.h"
#include "app/console/ListBox.h"
#include "app/console/PushButtonController.h"
#include "app/resources/AppResources.h"
#include "app/testsupport/QtPrinters.h"
#include "app/testsupport/ScriptedFileDialogs.h"
#include "app/testsupport/ScriptedMessageBoxes.h"
#include "testsupport/TempDir.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace qb::app;
using namespace qb::test;

// Each test starts with own slots 1 to 3 filled as "Own 1" to "Own 3", slot 2 current, and an
// import list of the two scenes "One" and "Two". Other own slots are empty and read as "---".
class ImportSceneDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resources::initResources();
        for (int slot = 1; slot <= 3; ++slot) {
            // storeScene() takes its data from the device, so the fake gets a different scene
            // before each store.
            fixture.api.setScene(sceneBlob(slot));
            ASSERT_TRUE(fixture.scenes().storeScene(slot, QStringLiteral("Own %1").arg(slot)));
        }
        fixture.scenes().setCurrentScene(2);
        // The last argument loads the file into the import list and leaves the own scenes as they
        // are.
        ASSERT_TRUE(fixture.scenes().readSceneFile(nullptr, writeFile("first", { "One", "Two" }), true));
        // Drops the calls made by the setup, so the journal shows only what the test itself
        // causes.
        fixture.clearCalls();
    }

    // A scene file whose scenes 1.. carry names and small blobs the server takes.
    QString writeFile(const char* name, std::initializer_list<const char*> names)
    {
        const QString path = QString::fromStdString(dir.file(std::string(name) + ".QB318"));
        QByteArray xml = "<QB318File><SceneData>";
        int number = 1;
        for (const char* scene : names) {
            // Each arg() fills the lowest marker still left, and nothing is escaped, so scene
            // names must hold neither markers such as %3 nor XML characters such as <. The sz
            // attribute has to match the 64 bytes requested from sceneBlob().
            xml += QStringLiteral("<Scene No=\"%1\" name=\"%2\" sz=\"64\">%3</Scene>")
                       .arg(number)
                       .arg(QLatin1String(scene))
                       .arg(QLatin1String(bytesOf(sceneBlob(number, 64)).toBase64()))
                       .toUtf8();
            ++number;
        }
        xml += "</SceneData></QB318File>";
        EXPECT_TRUE(writeFileBytes(path, xml));
        return path;
    }

    // Returns only when the dialog is active and its source list has the focus, since key() sends
    // to whichever widget has it. The dialog destroys itself after closing, so callers keep it in
    // a QPointer.
    ImportSceneDlg* open()
    {
        auto* dialog = new ImportSceneDlg(nullptr, &fixture.setup());
        dialog->show();
        QApplication::setActiveWindow(dialog);
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        EXPECT_TRUE(pumpUntil([&] { return dialog->sourceList()->hasFocus(); }));
        return dialog;
    }

    // Picks source scene `source` for slot `slot` as the user does: rows, then import.
    static void assign(ImportSceneDlg* dialog, int source, int slot)
    {
        // Scenes and slots count from 1, rows from 0: source 2 for slot 7 selects rows 1 and 6.
        dialog->sourceList()->selectItem(source - 1);
        dialog->targetList()->selectItem(slot - 1);
        dialog->slotImportButtonClicked();
    }

    // Needs a focused widget, so it can be used only after open().
    static void key(QKeySequence sequence) { QTest::keySequence(QApplication::focusWidget(), sequence); }

    TempDir dir { "import-dialog" };
    SceneFixture fixture;
    // The scripted boxes and file dialogs answer in place of a user; a real modal dialog would
    // block the test.
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs files;
};

TEST_F(ImportSceneDlgTest, OpensOnBothListsWithTheCurrentSlotMarkedAndOkDisabled)
{
    QPointer<ImportSceneDlg> dialog = open();

    // Both numbers differ on purpose: the file has only two scenes, yet the source list always
    // offers the full 20 rows.
    EXPECT_EQ(dialog->sourceList()->count(), 20);
    EXPECT_EQ(dialog->sourceList()->row(1)->text, QStringLiteral("Two"));
    EXPECT_EQ(dialog->sourceList()->currentIndex(), 0);
    EXPECT_EQ(dialog->targetList()->row(2)->text, QStringLiteral("Own 3"));
    // The current scene is slot 2, hence row 1; only that row is coloured.
    EXPECT_EQ(dialog->targetList()->currentIndex(), 1);
    EXPECT_EQ(dialog->targetList()->row(1)->textColour, QColor(0, 128, 0));
    // An invalid colour means the row has none of its own.
    EXPECT_FALSE(dialog->targetList()->row(0)->textColour.isValid());
    EXPECT_FALSE(dialog->okButton()->isEnabled());

    key(Qt::Key_Right);
    EXPECT_TRUE(dialog->targetList()->hasFocus());
    key(Qt::Key_Left);
    EXPECT_TRUE(dialog->sourceList()->hasFocus());
    // The dialog was never closed here, so it has to be deleted by hand.
    delete dialog;
}

TEST_F(ImportSceneDlgTest, AssignmentsWaitForOkAndTheLaterChoiceForASlotWins)
{
    QPointer<ImportSceneDlg> dialog = open();
    QSignalSpy completed(dialog.data(), &ImportSceneDlg::sceneStoreCompleted);
    QSignalSpy command(dialog.data(), &ImportSceneDlg::sendStoreSceneCommand);

    // Slot 7 is given scene 1 and then scene 2, and must end up with "Two"; slot 8 shows that one
    // source scene can still be used for another slot.
    assign(dialog, 1, 7);
    assign(dialog, 2, 7);
    assign(dialog, 1, 8);
    EXPECT_EQ(dialog->targetList()->row(6)->text, QStringLiteral("Two"));
    EXPECT_TRUE(dialog->okButton()->isEnabled());
    EXPECT_EQ(fixture.scenes().sceneName(7), QStringLiteral("---")) << "nothing applied before OK";

    key(Qt::Key_Return);
    // The dialog still exists at this point because its deletion waits for the event loop, so the
    // call is valid and must not apply or signal again.
    dialog->slotOkButtonClicked(); // a second OK is ignored

    EXPECT_EQ(fixture.scenes().sceneName(7), QStringLiteral("Two"));
    EXPECT_EQ(fixture.scenes().sceneName(8), QStringLiteral("One"));
    EXPECT_EQ(completed.count(), 1);
    // Only slots 7 and 8 were changed while slot 2 is current, so the device needs no command and
    // the journal stays empty.
    EXPECT_EQ(command.count(), 0) << "the current slot was not replaced";
    EXPECT_TRUE(fixture.journal().empty());
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(pumpUntil([&] { return dialog.isNull(); }));
    EXPECT_TRUE(fixture.scenes().isSceneEmpty(1, true)) << "the import list is dropped";
}

TEST_F(ImportSceneDlgTest, ReplacingTheModifiedCurrentSceneAsksEachTimeUntilYes)
{
    QPointer<ImportSceneDlg> dialog = open();
    QSignalSpy command(dialog.data(), &ImportSceneDlg::sendStoreSceneCommand);
    // Changing a device value marks the current scene as modified; without it OK would not ask.
    fixture.setup().memApi()->setValue(10, 0, 9, 0, 0, true);
    // The target has to be slot 2, the current one, as other slots are replaced without a
    // question.
    assign(dialog, 2, 2);

    boxes.answer(QMessageBox::No);
    dialog->slotOkButtonClicked();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Parameter is modified.\nOK?"));
    EXPECT_EQ(boxes.shown()[0].defaultButton, QMessageBox::Yes);
    // No cancels only this OK: the dialog stays open with its assignment, and slot 2 keeps its
    // scene.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(fixture.scenes().sceneName(2), QStringLiteral("Own 2"));

    boxes.answer(QMessageBox::Yes);
    dialog->slotOkButtonClicked();
    // The count covers both questions: the earlier No is not remembered, and the second OK asks
    // again.
    EXPECT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(fixture.scenes().sceneName(2), QStringLiteral("Two"));
    // Replacing the current slot is what triggers the command, and only the confirmed OK sends it.
    EXPECT_EQ(command.count(), 1);
    EXPECT_TRUE(pumpUntil([&] { return dialog.isNull(); }));
}

TEST_F(ImportSceneDlgTest, AnotherFileRefreshesTheSourceAndKeepsTheAssignments)
{
    QPointer<ImportSceneDlg> dialog = open();
    assign(dialog, 1, 5);
    // The second file's scene 1 is "Alpha", so slot 5 can still receive "One" only if the dialog
    // keeps the assigned scene itself and not just its row number.
    files.answer(writeFile("second", { "Alpha", "Beta", "Gamma" }));

    key(QKeySequence(Qt::CTRL | Qt::Key_R));

    ASSERT_EQ(files.shown().size(), 1u);
    EXPECT_EQ(dialog->sourceList()->row(2)->text, QStringLiteral("Gamma"));
    EXPECT_EQ(dialog->targetList()->row(4)->text, QStringLiteral("One"));
    EXPECT_TRUE(dialog->targetList()->hasFocus()) << "the focus goes back where it was";

    dialog->slotOkButtonClicked();
    EXPECT_EQ(fixture.scenes().sceneName(5), QStringLiteral("One"));
    EXPECT_TRUE(pumpUntil([&] { return dialog.isNull(); }));
}

// Each row sets just one of the two conditions, so each must close the dialog by itself.
struct GoneRow {
    const char* name;
    bool away;
    bool blind;
};

// A class of its own keeps the plain tests above from being repeated for every row.
class ImportSceneGoneTest : public ImportSceneDlgTest, public ::testing::WithParamInterface<GoneRow> { };

TEST_P(ImportSceneGoneTest, DeviceTakenDuringTheFileSelectionClosesWithoutApplying)
{
    QPointer<ImportSceneDlg> dialog = open();
    assign(dialog, 1, 5);
    const GoneRow& row = GetParam();
    // Runs in place of the file selection and changes the state while the dialog waits for it. It
    // returns no path, as a cancelled selection would, so the closing comes from the state alone.
    FileDialogs::setRunner([&](const FileDialogRequest&) {
        fixture.setup().setDeviceAway(row.away);
        fixture.setup().setBlindEnabled(row.blind);
        return QString();
    });

    dialog->slotFileButtonClicked();
    // The runner captures local variables by reference and must be removed before they go out of
    // scope.
    FileDialogs::setRunner({});

    EXPECT_TRUE(pumpUntil([&] { return dialog.isNull(); }));
    // The assignment made before the selection is dropped and slot 5 stays empty.
    EXPECT_EQ(fixture.scenes().sceneName(5), QStringLiteral("---"));
}

const GoneRow kGoneRows[] = {
    { "HostTookTheDevice", true, false },
    { "ConsoleMasked", false, true },
};

// The row name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Rows, ImportSceneGoneTest, ::testing::ValuesIn(kGoneRows),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
