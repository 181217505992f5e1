// The drop-down boxes: row layout, the button frame, the mouse table, the entry index going to
// the device and coming back from it, the popup's place, the inline edit, and the bare popup
// box's differences.
#include "app/console/ComboBoxController.h"
#include "app/console/MenuBox.h"
#include "app/console/PopupMenuBoxController2.h"
#include "app/testsupport/QtPrinters.h"
#include "memapi/testsupport/FakeMemApi.h"

#include "app/console/testsupport/WidgetKit.h"

#include "testsupport/Wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace qb::app {
namespace {

// Drives the boxes through their list and editor and checks the two ways an index travels: a
// chosen entry is written to the device and reported by selected, and a device value comes back
// through the event queue and moves the selection without a write. Keys and mouse events go
// straight to the widgets; a window is shown where focus, the active popup or the screen position
// matters. A closed list is deleted later, so tests wait with closed() before they open the next
// one or finish.
constexpr int kComboAddress = 40;
// Placed in the parent, while kButton and kText count from the box's own corner. The button covers
// x 101 to 119 and the text x 3 to 97, so 105 hits the one and 30 the other.
const QRect kBox(10, 10, 120, 20);
constexpr QPoint kButton(105, 5);
constexpr QPoint kText(30, 10);

// Closing deletes the list later; true once the box has heard it is gone.
bool closed(const ComboBoxBase& box)
{
    return test::waitUntil([&] {
        // Deferred deletes wait for an event loop to get control back, and the test runs none, so
        // they are asked for by type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return box.popup() == nullptr;
    });
}

class ComboBoxTest : public testing::Test {
protected:
    ComboBoxTest()
    {
        // Includes -1, so the device can report that no entry is selected.
        fake.setRange(kComboAddress, -1, 127, true);
        parent.resize(300, 200);
    }
    // Rows of 14 with 2 between; a four-frame 19 x 20 button at the right.
    ComboBoxController* makeBox(int entries)
    {
        // The parent owns the box, so the tests do not delete what makeBox returns. The final true
        // says that the strip has a fourth frame for the disabled state.
        auto* box = new ComboBoxController(
            &parent, kBox, QPoint(101, 0), test::savedFrameStrip(19, 20, 4), 14, 2, true);
        for (int i = 0; i < entries; ++i)
            box->addItem(QStringLiteral("Entry %1").arg(i));
        return box;
    }

    test::FakeMemApi fake;
    QWidget parent;
};

TEST_F(ComboBoxTest, RowsAndRectanglesFollowTheConstructionGeometry)
{
    ComboBoxController* box = makeBox(3);
    EXPECT_EQ(box->buttonRect(), QRect(101, 0, 19, 20));
    // A QRect made from two points includes both, so the text ends at x 97, with 3 pixels left
    // before the button at 101.
    EXPECT_EQ(box->textRect(), QRect(QPoint(3, 1), QPoint(120 - 19 - 4, 18)));
    // Each row is 14 plus a gap of 2 further down, so row 2 starts at 1 + 32 = 33. The width is
    // 120 less a margin of 1 on both sides.
    EXPECT_EQ(box->item(2)->itemRect, QRect(1, 1 + 2 * 16, 118, 14));
    // The text lies 3 in from the sides and 1 from the top and bottom of its row: 118 - 6 = 112
    // wide and 14 - 2 = 12 high.
    EXPECT_EQ(box->item(2)->textRect, QRect(4, 2 + 2 * 16, 112, 12));
    EXPECT_TRUE(box->item(2)->numberRect.isNull());
    // A later margin applies to later entries only.
    box->setItemMargins(5, 3);
    box->addItem(QStringLiteral("Late"));
    // The new margins give y = 3 + 48 = 51 and a width of 120 - 10 = 110, while entry 0 keeps its
    // old left edge.
    EXPECT_EQ(box->item(3)->itemRect, QRect(5, 3 + 3 * 16, 110, 14));
    EXPECT_EQ(box->item(0)->itemRect.left(), 1);
}

// The row height comes from the image: two bands in 30 pixels make 15 each, and the gap of 1 gives
// a step of 16.
TEST_F(ComboBoxTest, ImageRowsStackTheRowImageAndMoveNumberAndText)
{
    QImage rows(150, 30, QImage::Format_RGB32); // two bands of 15
    rows.fill(Qt::darkGray);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.png"));
    ASSERT_TRUE(rows.save(path));
    ComboBoxController box(&parent, kBox, QPoint(101, 0), test::savedFrameStrip(19, 20, 4), QSize(160, 100),
        QPoint(4, 2), path, QRect(2, 0, 20, 15), QRect(24, 0, 120, 15), 1, true);
    box.addItem(QStringLiteral("A"));
    box.addItem(QStringLiteral("B"));
    EXPECT_EQ(box.item(1)->itemRect, QRect(4, 2 + 16, 150, 15));
    // The number rectangle moves down by the step but not by the list margin of (4, 2), which is
    // applied to the row alone. The text rectangle does the same and is also inset: 24 + 3 = 27
    // and 120 - 6 = 114.
    EXPECT_EQ(box.item(1)->numberRect, QRect(2, 16, 20, 15));
    EXPECT_EQ(box.item(1)->textRect, QRect(27, 17, 114, 13));
    // Rows drawn from an image do not collect a text width, so long texts cannot widen the list.
    EXPECT_EQ(box.maxTextWidth(), 0);
}

// One button state and the strip frame expected for it; a strip of four has the disabled frame, a
// strip of three does not.
struct FrameCase {
    const char* name;
    int frames;
    bool enabled;
    bool pressed;
    int drawn; // -1: no button drawn
};

class ComboButtonFrame : public ComboBoxTest, public testing::WithParamInterface<FrameCase> { };

TEST_P(ComboButtonFrame, DrawsTheRowOfItsState)
{
    const FrameCase& c = GetParam();
    ComboBoxController box(
        &parent, kBox, QPoint(101, 0), test::savedFrameStrip(19, 20, c.frames), 14, 2, c.frames == 4);
    box.addItem(QStringLiteral("Only"));
    // The box's fill lies under the button.
    box.background = Qt::black;
    // Plain fills that match no frame, so a button that is not drawn reads as -1 and not as some
    // row.
    box.disabledBackground = Qt::darkGray;
    if (c.pressed)
        test::press(&box, kButton);
    box.setEnabled(c.enabled);
    EXPECT_EQ(test::drawnFrame(&box, kButton), c.drawn);
    QPointer<MenuBox> popup = box.popup();
    // The press opened a list, which is deleted here at once instead of waiting for a close. In
    // the cases without a press the pointer is null and the delete does nothing.
    delete popup;
}

INSTANTIATE_TEST_SUITE_P(Table, ComboButtonFrame,
    testing::Values(FrameCase { "Normal", 4, true, false, 0 }, FrameCase { "Pressed", 4, true, true, 2 },
        FrameCase { "Disabled", 4, false, false, 3 }, FrameCase { "ThreeFramesNormal", 3, true, false, 0 },
        FrameCase { "ThreeFramesDisabledDrawsNoButton", 3, false, false, -1 }),
    [](const auto& info) { return std::string(info.param.name); });

// What a press at one point should do, given the kind of box, its state and its number of entries.
// opens stands for the list and edits for the inline editor; no case expects both.
struct MouseCase {
    const char* name;
    bool editable;
    bool enabled;
    int entries;
    Qt::MouseButton button;
    QPoint at;
    bool opens;
    bool edits;
};

class ComboMouse : public ComboBoxTest, public testing::WithParamInterface<MouseCase> { };

TEST_P(ComboMouse, PressOpensOrEdits)
{
    const MouseCase& c = GetParam();
    ComboBoxController* box = makeBox(c.entries);
    // A plain box opens from any point, while an editable one opens from its button and edits from
    // its text.
    box->editable = c.editable;
    box->setEnabled(c.enabled);
    test::press(box, c.at, c.button);
    EXPECT_EQ(box->popup() != nullptr, c.opens);
    EXPECT_EQ(box->editor() != nullptr, c.edits);
    // The button is drawn pressed while the list is open or the button is down in the box.
    EXPECT_EQ(box->isPressed(), c.opens || (c.enabled && c.entries == 0 && c.button == Qt::LeftButton));
    if (box->popup())
        box->popup()->close();
    EXPECT_TRUE(closed(*box));
}

// x 99 in the last case falls between the end of the text at 97 and the start of the button at
// 101, where an editable box does nothing.
INSTANTIATE_TEST_SUITE_P(Table, ComboMouse,
    testing::Values(MouseCase { "TextOpens", false, true, 3, Qt::LeftButton, kText, true, false },
        MouseCase { "ButtonOpens", false, true, 3, Qt::LeftButton, kButton, true, false },
        MouseCase { "RightButtonDoesNothing", false, true, 3, Qt::RightButton, kText, false, false },
        MouseCase { "DisabledDoesNothing", false, false, 3, Qt::LeftButton, kButton, false, false },
        MouseCase { "EmptyBoxDoesNotOpen", false, true, 0, Qt::LeftButton, kButton, false, false },
        MouseCase { "EditableButtonOpens", true, true, 3, Qt::LeftButton, kButton, true, false },
        MouseCase { "EditableTextEdits", true, true, 3, Qt::LeftButton, kText, false, true },
        MouseCase { "EditableRightOfTheTextDoesNothing", true, true, 3, Qt::LeftButton, QPoint(99, 10), false,
            false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComboBoxTest, EmptyBoxShowsDashes)
{
    ComboBoxController* box = makeBox(0);
    // grab() makes the box paint itself without being shown, so the text is checked after a paint.
    box->grab();
    EXPECT_EQ(box->currentText(), QStringLiteral("---"));
    box->addItem(QStringLiteral("First"));
    box->grab();
    // Adding the first entry does not select it, so the dashes stay until an index is set.
    EXPECT_EQ(box->currentText(), QStringLiteral("---"));
    box->setCurrentIndex(0, false);
    box->grab();
    EXPECT_EQ(box->currentText(), QStringLiteral("First"));
}

TEST_F(ComboBoxTest, ChosenEntryIndexIsWrittenAndADeviceValueSelectsTheEntry)
{
    // Stored before binding, so the box starts at entry 2 without having written anything.
    fake.setStoredValue(kComboAddress, 0, 2);
    ComboBoxController* box = makeBox(5);
    box->bindParameter(kComboAddress, 0, &fake);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_TRUE(test::writtenValues(fake).empty());

    QSignalSpy selected(box, &ComboBoxBase::selected);
    test::press(box, kText);
    ASSERT_NE(box->popup(), nullptr);
    EXPECT_EQ(box->popup()->currentIndex(), 2);
    // The list opens with the current entry highlighted, so one step down from 2 chooses 3.
    test::key(box->popup(), Qt::Key_Down);
    test::key(box->popup(), Qt::Key_Return);
    EXPECT_EQ(test::writes(fake), (std::vector<std::pair<int, int>> { { kComboAddress, 3 } }));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 3);
    EXPECT_EQ(box->currentText(), QStringLiteral("Entry 3"));
    EXPECT_TRUE(closed(*box));
    EXPECT_FALSE(box->isPressed());

    // The rows build on each other. 1 selects entry 1; 5 and 99 lie past the last index, 4, and
    // leave it there; 4 is the last valid entry; -1 clears the selection.
    struct {
        int value;
        int current;
    } const device[] = { { 1, 1 }, { 5, 1 }, { 99, 1 }, { 4, 4 }, { -1, -1 } };
    for (const auto& d : device) {
        fake.clearCalls();
        // Delivers what is still queued, in the first round the echo of the written 3, so that it
        // cannot be mistaken for the answer to the device value.
        QCoreApplication::sendPostedEvents();
        fake.changeFromDevice(kComboAddress, 0, d.value);
        ASSERT_TRUE(fake.waitForDeviceThread());
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(box->currentIndex(), d.current) << "device value " << d.value;
        EXPECT_TRUE(test::writtenValues(fake).empty());
    }
    box->grab();
    EXPECT_EQ(box->currentText(), QStringLiteral("---"));
}

TEST_F(ComboBoxTest, ChoosingTheCurrentEntryAgainEmitsButWritesNothing)
{
    ComboBoxController* box = makeBox(4);
    box->bindParameter(kComboAddress, 0, &fake);
    QCoreApplication::sendPostedEvents();
    // Sets up entry 1 as current; its write is then cleared from the log and its echo delivered
    // before the spy starts counting.
    box->setCurrentIndex(1, true);
    fake.clearCalls();
    QCoreApplication::sendPostedEvents();
    QSignalSpy selected(box, &ComboBoxBase::selected);
    box->slotOpenPopup();
    ASSERT_NE(box->popup(), nullptr);
    test::key(box->popup(), Qt::Key_Return);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(test::writtenValues(fake).empty());
    EXPECT_TRUE(closed(*box));
}

TEST_F(ComboBoxTest, ReturnWithoutHighlightClearsTheSelectionWithoutWriting)
{
    ComboBoxController* box = makeBox(4);
    box->bindParameter(kComboAddress, 0, &fake);
    QCoreApplication::sendPostedEvents();
    box->setCurrentIndex(2, true);
    fake.clearCalls();
    QCoreApplication::sendPostedEvents();
    QSignalSpy selected(box, &ComboBoxBase::selected);
    box->slotOpenPopup();
    ASSERT_NE(box->popup(), nullptr);
    // Takes the highlight away, so Enter chooses nothing. selected still reports -1 and the box
    // goes back to dashes, but the -1 is not sent to the device, although its range would allow
    // it.
    box->popup()->setCurrentIndex(-1);
    test::key(box->popup(), Qt::Key_Enter);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), -1);
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_TRUE(test::writtenValues(fake).empty());
    box->grab();
    EXPECT_EQ(box->currentText(), QStringLiteral("---"));
}

TEST_F(ComboBoxTest, UnboundBoxShowsTheChoiceAndEmits)
{
    ComboBoxController* box = makeBox(3);
    QSignalSpy selected(box, &ComboBoxBase::selected);
    box->slotOpenPopup();
    ASSERT_NE(box->popup(), nullptr);
    // A move with no button held comes first, as with a real mouse, then the press and release on
    // the same row.
    test::move(box->popup(), box->popup()->row(2)->rect.center(), Qt::NoButton);
    test::press(box->popup(), box->popup()->row(2)->rect.center());
    test::release(box->popup(), box->popup()->row(2)->rect.center());
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_TRUE(closed(*box));
}

TEST_F(ComboBoxTest, ClickOnTheButtonOfAnOpenBoxClosesItsListForGood)
{
    ComboBoxController* box = makeBox(4);
    // The list has to be the application's active popup for this test, which needs a real shown
    // window.
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QTest::mouseClick(box, Qt::LeftButton, {}, kButton);
    ASSERT_NE(box->popup(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activePopupWidget() == box->popup(); }));
    // The press lands outside the open list, on the window below: it closes the list and is
    // not passed on to the box, which would open a new one. Sent as the window system does.
    QPointer<MenuBox> first = box->popup();
    // Sent to the window and not to the box, so that Qt's own popup handling decides who gets the
    // press; mapTo turns the point into window coordinates.
    QTest::mouseClick(parent.windowHandle(), Qt::LeftButton, {}, box->mapTo(&parent, kButton));
    EXPECT_TRUE(test::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return first.isNull();
    }));
    EXPECT_TRUE(closed(*box));
    // Gives a list that would reopen late the chance to show up before the last checks.
    QApplication::processEvents();
    EXPECT_EQ(box->popup(), nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(ComboBoxTest, PopupOpensBelowTheBoxAndWidensForLongTexts)
{
    ComboBoxController* box = makeBox(4);
    box->popupOffset = QPoint(2, 3);
    box->slotOpenPopup();
    ASSERT_NE(box->popup(), nullptr);
    // 19 is the last pixel row of the 20 high box; the offset adds 2 to the right and 3 down.
    const QPoint origin = box->mapToGlobal(QPoint(2, 19 + 3));
    // The height is four rows of 14, three gaps of 2 and a margin of 1 at the top and the bottom:
    // 56 + 6 + 2 = 64.
    EXPECT_EQ(box->popup()->geometry(), QRect(origin, QSize(120, 4 * 14 + 3 * 2 + 2)));
    box->popup()->close();
    ASSERT_TRUE(closed(*box));

    box->addItem(QString(60, QLatin1Char('W')));
    // How far the widest text exceeds the text rectangle of a normal row. The list and its rows
    // grow by this same amount.
    const int extra = box->maxTextWidth() - box->item(0)->textRect.width();
    ASSERT_GT(extra, 0);
    box->slotOpenPopup();
    ASSERT_NE(box->popup(), nullptr);
    EXPECT_EQ(box->popup()->width(), 120 + extra);
    EXPECT_EQ(box->popup()->row(0)->rect.width(), 118 + extra);
    box->popup()->close();
    EXPECT_TRUE(closed(*box));
}

TEST_F(ComboBoxTest, PopupNearTheScreenCornerIsMovedInside)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget corner;
    // The box starts about 60 pixels from the right edge and 25 from the bottom, while the list is
    // 120 wide and 6 * 14 + 5 * 2 + 2 = 96 high, so it fits neither way.
    corner.setGeometry(area.right() - 60, area.bottom() - 25, 130, 30);
    corner.show();
    ComboBoxController box(
        &corner, QRect(0, 0, 120, 20), QPoint(101, 0), test::savedFrameStrip(19, 20, 4), 14, 2, true);
    for (int i = 0; i < 6; ++i)
        box.addItem(QStringLiteral("Entry %1").arg(i));
    box.slotOpenPopup();
    ASSERT_NE(box.popup(), nullptr);
    const QRect placed = box.popup()->geometry();
    EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y();
    // The list is moved just far enough to touch both edges. right() and bottom() name the last
    // pixel inside, so equal values still mean that it is inside.
    EXPECT_EQ(placed.right(), area.right());
    EXPECT_EQ(placed.bottom(), area.bottom());
    box.popup()->close();
    EXPECT_TRUE(closed(box));
}

// An editable box in a shown, active window, so that its editor gets the focus.
class ComboEditTest : public ComboBoxTest {
protected:
    void SetUp() override
    {
        box = makeBox(3);
        box->editable = true;
        box->maxLength = 8;
        // Chosen before the editor opens, because it is the current entry that is edited.
        box->setCurrentIndex(1, false);
        parent.setFocusPolicy(Qt::StrongFocus);
        parent.show();
        QApplication::setActiveWindow(&parent);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
        test::press(box, kText);
        ASSERT_NE(box->editor(), nullptr);
        // Focus arrives through events, so they are run until the editor has it; typing before
        // that would prove nothing.
        ASSERT_TRUE(test::waitUntil([&] {
            QApplication::processEvents();
            return box->editor()->hasFocus();
        }));
    }

    ComboBoxController* box = nullptr;
};

TEST_F(ComboEditTest, ReturnRenamesTheCurrentEntry)
{
    QSignalSpy changed(box, &ComboBoxController::editTextChanged);
    EXPECT_EQ(box->editor()->text(), QStringLiteral("Entry 1"));
    EXPECT_EQ(box->editor()->geometry(), box->textRect());
    // The typed text replaces "Entry 1" instead of being added to it, and the limit of 8
    // characters cuts it to "Vocals a".
    QTest::keyClicks(box->editor(), QStringLiteral("Vocals and more"));
    QTest::keyClick(box->editor(), Qt::Key_Return);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("Vocals a"));
    EXPECT_EQ(box->itemText(1), QStringLiteral("Vocals a"));
    EXPECT_EQ(box->currentText(), QStringLiteral("Vocals a"));
    EXPECT_EQ(box->editor(), nullptr);
    EXPECT_TRUE(test::writtenValues(fake).empty());
}

TEST_F(ComboEditTest, EscapeKeepsTheTextAndStillReportsIt)
{
    QSignalSpy changed(box, &ComboBoxController::editTextChanged);
    QTest::keyClicks(box->editor(), QStringLiteral("Drums"));
    QTest::keyClick(box->editor(), Qt::Key_Escape);
    // Escape drops "Drums", and the signal carries the unchanged text. The test waits for it
    // instead of expecting it at once.
    ASSERT_TRUE(test::waitUntil([&] { return changed.count() == 1; }));
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("Entry 1"));
    EXPECT_EQ(box->itemText(1), QStringLiteral("Entry 1"));
    EXPECT_EQ(box->editor(), nullptr);
    // A second press edits again.
    test::press(box, kText);
    EXPECT_NE(box->editor(), nullptr);
}

class PopupMenuBoxTest : public ComboBoxTest { };

TEST_F(PopupMenuBoxTest, SingleEntryOpensOnlyWhenAllowed)
{
    PopupMenuBoxController2 box(&parent, QRect(0, 0, 60, 14), 12, 0);
    box.addItem(QStringLiteral("Comp"));
    // With one entry the press now does nothing; the second entry makes the same press open the
    // list.
    box.setOpenWithSingleItem(false);
    test::press(&box, QPoint(5, 5));
    EXPECT_EQ(box.popup(), nullptr);
    box.addItem(QStringLiteral("Gate"));
    test::press(&box, QPoint(5, 5));
    ASSERT_NE(box.popup(), nullptr);
    box.popup()->close();
    ASSERT_TRUE(closed(box));
    PopupMenuBoxController2 single(&parent, QRect(0, 0, 60, 14), 12, 0);
    single.addItem(QStringLiteral("Comp"));
    // The last pixel of the 60 x 14 box: the whole area opens the list, and by default a single
    // entry is enough.
    test::press(&single, QPoint(59, 13));
    EXPECT_NE(single.popup(), nullptr);
}

TEST_F(PopupMenuBoxTest, NoSelectionIsEmptyAndTheListIsLeftAligned)
{
    PopupMenuBoxController2 box(&parent, QRect(0, 0, 60, 14), 12, 0);
    box.alignment = Qt::AlignCenter;
    box.addItem(QStringLiteral("Pre"));
    box.addItem(QStringLiteral("Post"));
    // With no button to leave room for, the text runs over the full width.
    EXPECT_EQ(box.textRect(), QRect(QPoint(0, 1), QPoint(59, 13)));
    box.grab();
    // Unlike the box with a button, this one shows nothing instead of dashes when no entry is
    // selected.
    EXPECT_EQ(box.currentText(), QString());
    box.bindParameter(kComboAddress, 0, &fake);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(box.currentIndex(), 0);
    box.slotOpenPopup();
    ASSERT_NE(box.popup(), nullptr);
    // The centred alignment set on the box applies to its own text and is not handed on to the
    // list.
    EXPECT_EQ(box.popup()->alignment, Qt::AlignLeft | Qt::AlignVCenter);
    test::key(box.popup(), Qt::Key_Down);
    test::key(box.popup(), Qt::Key_Return);
    EXPECT_EQ(test::writes(fake), (std::vector<std::pair<int, int>> { { kComboAddress, 1 } }));
}

TEST_F(PopupMenuBoxTest, DestroyingTheBoxDeletesItsOpenList)
{
    auto* box = new PopupMenuBoxController2(&parent, QRect(0, 0, 60, 14), 12, 0);
    box->addItem(QStringLiteral("A"));
    box->addItem(QStringLiteral("B"));
    box->slotOpenPopup();
    QPointer<MenuBox> list = box->popup();
    ASSERT_FALSE(list.isNull());
    // No events run between the delete and the check, so the list has to go together with the box
    // and not through a deferred delete.
    delete box;
    EXPECT_TRUE(list.isNull());
}

} // namespace
} // namespace qb::app
