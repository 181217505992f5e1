// The label and the list box: the bound label's text, its pictures, and the edit flows of
// both (Return, Escape, the focus going back); the list box's clicks, keys, Tab and row
// image bands.
#include "app/console/LabelController.h"
#include "app/console/ListBox.h"
#include "app/testsupport/QtPrinters.h"
#include "memapi/testsupport/FakeMemApi.h"

#include "app/console/testsupport/WidgetKit.h"

#include "testsupport/Wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace qb::app {
namespace {

constexpr int kListAddress = 12;

// A shown, active window whose widgets can take the focus.
class FocusWindow : public testing::Test {
protected:
    // Call this before a test relies on the focus: Qt gives a widget the keyboard focus only once
    // its window is active, hence the wait at the end.
    void show()
    {
        window.resize(300, 200);
        // A plain QWidget takes no focus by default; the window needs it because a finished label
        // edit hands the focus back to it.
        window.setFocusPolicy(Qt::StrongFocus);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Focus changes arrive as events, so each round runs the event loop before it looks again.
    static bool focused(QWidget* widget)
    {
        return test::waitUntil([&] {
            QApplication::processEvents();
            return widget->hasFocus();
        });
    }

    test::FakeMemApi fake;
    // Declared after the server, so the bound controls it owns are deleted before the server goes.
    QWidget window;
};

using LabelTest = FocusWindow;

TEST_F(LabelTest, BoundLabelShowsTheServersTextAndKeepsEveryValue)
{
    // Values 10 .. 19 share one text.
    fake.setTextFormatter([](uint16_t, int32_t value) -> std::optional<std::u16string> {
        // Integer division picks the digit: 10 and 11 both give "step 1", 25 gives "step 2".
        return u"step " + std::u16string(1, char16_t(u'0' + value / 10));
    });
    fake.setStoredValue(kListAddress, 0, 10);
    LabelController label(&window, QRect(0, 0, 80, 14));
    label.bindParameter(kListAddress, 0, &fake);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(label.text, QStringLiteral("step 1"));
    EXPECT_EQ(label.value(), 10);
    // The owner may overwrite the text. The next change, 10 to 11, formats to the same "step 1",
    // yet the label must take the new value and put the server's text back.
    label.text = QStringLiteral("owner's");
    fake.changeFromDevice(kListAddress, 0, 11);
    // The change is made on the device's thread: first wait for that thread, then run the queue
    // here, or the label may be checked before the update has been posted.
    ASSERT_TRUE(fake.waitForDeviceThread());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(label.value(), 11);
    EXPECT_EQ(label.text, QStringLiteral("step 1"));
    fake.changeFromDevice(kListAddress, 0, 25);
    ASSERT_TRUE(fake.waitForDeviceThread());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(label.text, QStringLiteral("step 2"));
    EXPECT_TRUE(test::writtenValues(fake).empty());
}

TEST_F(LabelTest, ImageLabelsAreOnePictureTall)
{
    // Two 20 x 10 pictures stacked make an image of 20 x 20. With the last argument true the label
    // is as tall as one picture, with false as tall as the whole image.
    QImage two = test::frameStrip(20, 10, 2);
    const LabelController shared(&window, QPoint(3, 4), &two, true);
    EXPECT_EQ(shared.geometry(), QRect(3, 4, 20, 10));
    const LabelController whole(&window, QPoint(0, 0), &two, false);
    EXPECT_EQ(whole.size(), QSize(20, 20));
    const LabelController none(&window, QPoint(5, 6), static_cast<QImage*>(nullptr), true);
    EXPECT_EQ(none.geometry(), QRect(5, 6, 0, 0));
    const LabelController loaded(&window, QPoint(1, 1), test::savedFrameStrip(30, 12, 2), true);
    EXPECT_EQ(loaded.size(), QSize(30, 12));
    // The label loaded from a file path has no widget to give the focus back to, while the one
    // made from a QImage has its parent.
    EXPECT_EQ(loaded.focusReturnWidget, nullptr);
    EXPECT_EQ(shared.focusReturnWidget, &window);
}

TEST_F(LabelTest, DoubleClickEditsOnlyAnEditableLabel)
{
    LabelController label(&window, QRect(0, 0, 80, 14));
    test::doubleClick(&label, QPoint(10, 5));
    EXPECT_EQ(label.editor(), nullptr);
    label.editable = true;
    test::doubleClick(&label, QPoint(10, 5));
    EXPECT_NE(label.editor(), nullptr);
}

TEST_F(LabelTest, TwoPicturesShowTheLowerWhileEnabled)
{
    QImage two = test::frameStrip(20, 10, 2);
    LabelController label(&window, QPoint(0, 0), &two, true);
    // Frame 0 is the upper picture, for a disabled label, and frame 1 the lower. An image with one
    // picture has only frame 0, which is drawn although the label is enabled.
    EXPECT_EQ(test::drawnFrame(&label), 1);
    label.setEnabled(false);
    EXPECT_EQ(test::drawnFrame(&label), 0);
    QImage one = test::frameStrip(20, 10, 1);
    LabelController single(&window, QPoint(0, 0), &one, false);
    EXPECT_EQ(test::drawnFrame(&single), 0);
}

// As a keyboard delivers a key: the press to the editor, the release to whatever has the focus
// by then.
void hitKey(QWidget* editor, Qt::Key key)
{
    QTest::keyPress(editor, key);
    // Looked up after the press, because the press may already have closed the editor and moved
    // the focus; with no focus at all the release goes to the editor.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyRelease(focus ? focus : editor, key);
}

// One row of the startEditing() table. editedBefore means that an editor was opened and finished
// earlier, so the label already has a hidden one; editorShown is both the expected return value
// and whether the editor is open afterwards.
struct DoubleClickCase {
    const char* name;
    bool editable;
    bool enabled;
    bool editedBefore;
    bool editorShown;
};

class LabelStartEditing : public LabelTest, public testing::WithParamInterface<DoubleClickCase> { };

TEST_P(LabelStartEditing, OpensTheEditorOnlyWhenAllowed)
{
    const DoubleClickCase& c = GetParam();
    LabelController label(&window, QRect(0, 0, 80, 14));
    label.text = QStringLiteral("Scene 1");
    label.editable = c.editable;
    if (c.editedBefore) {
        ASSERT_TRUE(label.startEditing());
        // Ends the first edit by the signal alone, as the window is not shown here and no key or
        // focus change could do it.
        Q_EMIT label.editor()->editingFinished();
    }
    // Disabled only after the first edit, so that DisabledWithEditor can have an editor. Being
    // disabled stops the label from making an editor, not from opening one it already has.
    label.setEnabled(c.enabled);
    EXPECT_EQ(label.startEditing(), c.editorShown);
    // isHidden() is asked instead of isVisible(), which is false for any child of a window that is
    // not shown.
    EXPECT_EQ(label.editor() && !label.editor()->isHidden(), c.editorShown);
}

INSTANTIATE_TEST_SUITE_P(Table, LabelStartEditing,
    testing::Values(DoubleClickCase { "Editable", true, true, false, true },
        DoubleClickCase { "NotEditable", false, true, false, false },
        DoubleClickCase { "DisabledWithoutEditor", true, false, false, false },
        DoubleClickCase { "DisabledWithEditor", true, false, true, true },
        DoubleClickCase { "EditedBefore", true, true, true, true }),
    [](const auto& info) { return std::string(info.param.name); });

class LabelEditTest : public LabelTest {
protected:
    void SetUp() override
    {
        label = new LabelController(&window, QRect(10, 10, 120, 14));
        label->text = QStringLiteral("Scene 1");
        label->editable = true;
        label->bindParameter(kListAddress, 0, &fake);
        show();
        QCoreApplication::sendPostedEvents();
        // Binding posts an update that puts the server's text into the label, so the test's own
        // text is set again once the queue has run.
        label->text = QStringLiteral("Scene 1");
        test::doubleClick(label, QPoint(10, 5));
        ASSERT_NE(label->editor(), nullptr);
        ASSERT_TRUE(focused(label->editor()));
        // The whole text is selected on opening, so what a test types replaces it instead of
        // adding to it.
        EXPECT_EQ(label->editor()->selectedText(), QStringLiteral("Scene 1"));
    }

    LabelController* label = nullptr;
};

TEST_F(LabelEditTest, ReturnKeepsTheTypedTextAndGivesTheFocusBack)
{
    QTest::keyClicks(label->editor(), QStringLiteral("Verse with a long name"));
    hitKey(label->editor(), Qt::Key_Return);
    // The typed 22 characters are cut to the first 16.
    EXPECT_EQ(label->text, QStringLiteral("Verse with a lon"));
    EXPECT_TRUE(label->editor()->isHidden());
    EXPECT_TRUE(focused(&window));
    // The label is bound, but its edited text stays local and no value goes to the server.
    EXPECT_TRUE(test::writtenValues(fake).empty());
    // The kept editor opens again with the new text.
    test::doubleClick(label, QPoint(10, 5));
    EXPECT_FALSE(label->editor()->isHidden());
    EXPECT_EQ(label->editor()->text(), QStringLiteral("Verse with a lon"));
}

TEST_F(LabelEditTest, EscapeRestoresTheText)
{
    QTest::keyClicks(label->editor(), QStringLiteral("Chorus"));
    hitKey(label->editor(), Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return label->editor()->isHidden(); }));
    EXPECT_EQ(label->text, QStringLiteral("Scene 1"));
    EXPECT_TRUE(focused(&window));
}

TEST_F(LabelEditTest, LosingTheFocusFinishesTheEdit)
{
    QTest::keyClicks(label->editor(), QStringLiteral("Bridge"));
    window.setFocus(Qt::OtherFocusReason);
    // Losing the focus keeps the typed text as Return does; only Escape brings the old text back.
    EXPECT_TRUE(test::waitUntil([&] { return label->editor()->isHidden(); }));
    EXPECT_EQ(label->text, QStringLiteral("Bridge"));
}

constexpr int kListRowHeight = 15;

class ListBoxTest : public FocusWindow {
protected:
    void SetUp() override
    {
        list = new ListBox(&window);
        // The height is exactly six rows, 90 pixels, so the list shows all its rows without a gap.
        list->setGeometry(10, 10, 120, 6 * kListRowHeight);
        for (int k = 0; k < 6; ++k) {
            auto* row = new ListItemLayout;
            row->rect = QRect(0, k * kListRowHeight, 120, kListRowHeight);
            // The text starts 20 pixels in from the left; a row's editor is later expected in
            // exactly this rectangle.
            row->textRect = row->rect.adjusted(20, 0, 0, 0);
            row->text = QStringLiteral("Scene %1").arg(k + 1);
            list->addItem(row);
        }
        list->editable = true;
        // A second widget that can take the focus, so that Tab would have somewhere to go and
        // tests can take the focus from the list.
        other = new QLineEdit(&window);
        other->setGeometry(150, 10, 100, 20);
        show();
        list->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(focused(list));
    }
    // A point in the middle of a row's height: row 3 gives y = 3 x 15 + 7 = 52, within its 45 to
    // 59.
    static QPoint inRow(int k) { return QPoint(60, k * kListRowHeight + 7); }

    // A QPointer becomes null when the list is deleted, which is how the tests notice a list that
    // closed itself.
    QPointer<ListBox> list;
    QLineEdit* other = nullptr;
};

TEST_F(ListBoxTest, SingleClickSelectsOnceAndNeverCloses)
{
    QSignalSpy highlighted(list, &MenuBox::highlighted);
    QSignalSpy selected(list, &MenuBox::selected);
    QSignalSpy activated(list, &MenuBox::activated);
    test::press(list, inRow(3));
    test::release(list, inRow(3));
    ASSERT_EQ(highlighted.count(), 1);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 3);
    // The current row again: nothing.
    test::press(list, inRow(3));
    test::release(list, inRow(3));
    EXPECT_EQ(highlighted.count(), 1);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(activated.count(), 0);
    // Moving does not drag the highlight along.
    test::move(list, inRow(5), Qt::NoButton);
    EXPECT_EQ(list->currentIndex(), 3);
    // A list that had called deleteLater() on itself would go now; without this the null check
    // below could pass too early.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(list.isNull());
    EXPECT_TRUE(list->isVisible());
}

// One key press: the row before it, the row expected after it, and how many highlighted signals it
// sends.
struct ListKeyCase {
    const char* name;
    int start;
    int key;
    int current;
    int highlighted;
};

class ListBoxKeys : public ListBoxTest, public testing::WithParamInterface<ListKeyCase> { };

TEST_P(ListBoxKeys, MoveButNeverChoose)
{
    const ListKeyCase& c = GetParam();
    // Set before the spies exist, so that only the key's own signals are counted.
    list->setCurrentIndex(c.start);
    QSignalSpy highlighted(list, &MenuBox::highlighted);
    QSignalSpy selected(list, &MenuBox::selected);
    QSignalSpy escape(list, &MenuBox::escapePressed);
    test::key(list, c.key);
    EXPECT_EQ(list->currentIndex(), c.current);
    EXPECT_EQ(highlighted.count(), c.highlighted);
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(escape.count(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(list.isNull());
    EXPECT_TRUE(list->isVisible());
}

// Movement stops at the ends instead of wrapping: Page Down from row 2 ends on 5, the last row,
// and Up on row 0 sends no signal. Return and Escape leave the list as it is.
INSTANTIATE_TEST_SUITE_P(Table, ListBoxKeys,
    testing::Values(ListKeyCase { "Down", 1, Qt::Key_Down, 2, 1 },
        ListKeyCase { "UpAtTheTop", 0, Qt::Key_Up, 0, 0 },
        ListKeyCase { "PageDownClamped", 2, Qt::Key_PageDown, 5, 1 },
        ListKeyCase { "PageUp", 5, Qt::Key_PageUp, 0, 1 }, ListKeyCase { "Return", 2, Qt::Key_Return, 2, 0 },
        ListKeyCase { "Escape", 2, Qt::Key_Escape, 2, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListBoxTest, TabNeverTakesTheFocusOut)
{
    for (const Qt::Key key : { Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Tab }) {
        // Each key goes to whatever has the focus at that moment, so a focus that had slipped to
        // the line edit would show in the next round as well.
        QTest::keyClick(QApplication::focusWidget(), key);
        QApplication::processEvents();
        EXPECT_TRUE(list->hasFocus()) << "key " << key;
        EXPECT_FALSE(other->hasFocus());
    }
    // Other reasons move it.
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(focused(other));
}

TEST_F(ListBoxTest, EditingARowKeepsAtMostSixteenCharacters)
{
    test::doubleClick(list, inRow(2));
    ASSERT_NE(list->editor(), nullptr);
    EXPECT_EQ(list->currentIndex(), 2);
    EXPECT_EQ(list->editor()->geometry(), list->row(2)->textRect);
    EXPECT_EQ(list->editor()->text(), QStringLiteral("Scene 3"));
    ASSERT_TRUE(focused(list->editor()));
    // The list drops its own pointer when the edit ends, so this one is kept to see the editor
    // deleted. A label, in contrast, keeps its editor for the next edit.
    QPointer<QLineEdit> editor = list->editor();
    QTest::keyClicks(editor, QStringLiteral("A very long scene name"));
    hitKey(editor, Qt::Key_Return);
    EXPECT_EQ(list->row(2)->text, QStringLiteral("A very long scen"));
    EXPECT_EQ(list->editor(), nullptr);
    EXPECT_TRUE(focused(list));
    EXPECT_TRUE(test::waitUntil([&] {
        // Asking for the deferred deletes by type carries them out here, without going back to an
        // event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return editor.isNull();
    }));
}

TEST_F(ListBoxTest, EscapeInTheEditorKeepsTheRowText)
{
    test::doubleClick(list, inRow(1));
    ASSERT_NE(list->editor(), nullptr);
    ASSERT_TRUE(focused(list->editor()));
    QTest::keyClicks(list->editor(), QStringLiteral("Intro"));
    hitKey(list->editor(), Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return list->editor() == nullptr; }));
    EXPECT_EQ(list->row(1)->text, QStringLiteral("Scene 2"));
}

TEST_F(ListBoxTest, NotEditableOrDisabledListsDoNotEdit)
{
    list->editable = false;
    test::doubleClick(list, inRow(1));
    EXPECT_EQ(list->editor(), nullptr);
    list->editable = true;
    list->setEnabled(false);
    // Called directly because Qt passes no mouse events to a disabled widget; a double click would
    // not reach the list's own check.
    list->startEditing(1);
    EXPECT_EQ(list->editor(), nullptr);
}

TEST_F(ListBoxTest, ThreeBandRowImageShowsTheFocusOfTheHighlightedRow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("three.png"));
    // Three bands of 15 make the image 45 high, so a third of it matches the row height: band 0 is
    // a plain row, band 1 the highlighted row with the focus and band 2 the highlighted row
    // without it.
    ASSERT_TRUE(test::frameStrip(120, kListRowHeight, 3).save(path));
    list->setRowImage(path);
    list->setCurrentIndex(2);
    EXPECT_EQ(test::drawnFrame(list, inRow(0)), 0);
    EXPECT_EQ(test::drawnFrame(list, inRow(2)), 1);
    EXPECT_TRUE(list->hadFocus());
    other->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(focused(other));
    EXPECT_EQ(test::drawnFrame(list, inRow(2)), 2);
    EXPECT_FALSE(list->hadFocus());

    // Bands that are not a third of the image: two bands of half its height.
    const QString twoPath = dir.filePath(QStringLiteral("two.png"));
    ASSERT_TRUE(test::frameStrip(120, kListRowHeight, 2).save(twoPath));
    list->setRowImage(twoPath);
    // This image is 30 high, and a third of that, 10, is not the row height. With two bands the
    // highlighted row uses band 1 even though the focus is elsewhere.
    EXPECT_EQ(test::drawnFrame(list, inRow(2)), 1);
    EXPECT_EQ(test::drawnFrame(list, inRow(3)), 0);
}

} // namespace
} // namespace qb::app
