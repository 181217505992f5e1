// The scrolled drop-down of the effect windows' preset lists: a 30-entry list scrolls by
// wheel, Page Down and highlight, opens on its current entry, shrinks when the rows fit, and
// closes on a press outside it or a choice.
#include "app/console/CScrollBar.h"
#include "app/console/ComboBoxListFrame.h"
#include "app/console/CustomComboBoxController.h"
#include "app/console/MenuBox.h"
#include "app/resources/AppResources.h"
#include "app/testsupport/QtPrinters.h"
#include "memapi/testsupport/FakeMemApi.h"

#include "app/console/testsupport/WidgetKit.h"

#include "testsupport/Wait.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>

namespace qb::app {
namespace {

constexpr int kScrolledAddress = 70;
// The corner-point rectangles include both ends: the list is 156 wide and the bar 13 wide. The
// list's height is 20 * 16 - 1, because no gap follows the last row.
const QSize kPopupSize(185, 326);
const QRect kListRect(QPoint(5, 2), QPoint(160, 320)); // 319 high: 20 rows of 16
const QRect kBarRect(QPoint(167, 3), QPoint(179, 319));
// A row of 15 plus the gap of 1, the same two numbers the box is constructed with.
constexpr int kPitch = 16;
constexpr int kVisibleRows = 20;

class ScrolledComboTest : public testing::Test {
protected:
    ScrolledComboTest()
    {
        // Resources are registered before the box is built, since its constructor and
        // setPopupStyle name images by resource path.
        resources::initResources();
        parent.setGeometry(20, 20, 440, 120);
        box = new CustomComboBoxController(&parent, QRect(QPoint(228, 5), QPoint(412, 24)), QPoint(165, 0),
            QStringLiteral(":/images/qb_btn_pulldown.png"), 15, 1, true);
        box->setItemMargins(5, 5);
        box->listItemBackground = QColor(92, 92, 92);
        box->listHighlightBackground = QColor(16, 155, 190);
        box->listTextColour = QColor(153, 153, 153);
        box->listHighlightTextColour = Qt::white;
        box->setPopupStyle(kPopupSize, kListRect, kBarRect, QStringLiteral(":/images/iom_nsw_scr_up_1.png"),
            QStringLiteral(":/images/iom_nsw_scr_dow_1.png"), QStringLiteral(":/images/iom_skb_up.png"),
            QStringLiteral(":/images/iom_skb_dow.png"), QStringLiteral(":/images/iom_skb_mid.png"),
            QStringLiteral(":/images/iom_skb_gap.png"), true);
        parent.show();
    }
    // Runs before the members are destroyed, so an open popup is closed and deleted while the box,
    // its parent and the fake still exist.
    ~ScrolledComboTest() override { closeFrame(); }

    void fill(int entries)
    {
        box->clear();
        for (int i = 0; i < entries; ++i)
            box->addItem(QStringLiteral("Preset %1").arg(i + 1));
    }
    ComboBoxListFrame* open()
    {
        box->slotOpenPopup();
        return box->frame();
    }
    // Waits until the box no longer has a popup. Objects released with deleteLater stay alive
    // until their DeferredDelete event is delivered, so each poll delivers those events itself.
    bool gone()
    {
        return test::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return box->popup() == nullptr;
        });
    }
    void closeFrame()
    {
        // Works with nothing open as well: the close is skipped and the wait has nothing left to
        // wait for.
        if (ComboBoxListFrame* frame = box->frame())
            frame->close();
        gone();
    }
    // The first row on view, from the scroll area itself.
    static int firstVisibleRow(ComboBoxListFrame* frame)
    {
        // The scroll area counts pixels while the frame's own bar counts rows, so 160 here is row
        // 10. Comparing the two shows that the list really moved with the bar.
        return frame->scrollArea()->verticalScrollBar()->value() / kPitch;
    }

    // Declared before the parent so that it is destroyed after it: the parent deletes the box,
    // which may still be bound to this fake.
    test::FakeMemApi fake;
    QWidget parent;
    CustomComboBoxController* box = nullptr;
};

TEST_F(ScrolledComboTest, LongListKeepsThePopupSizeAndShowsTheBar)
{
    fill(30);
    ComboBoxListFrame* frame = open();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->size(), kPopupSize);
    EXPECT_EQ(frame->visibleRows(), kVisibleRows);
    ASSERT_NE(frame->scrollBar(), nullptr);
    EXPECT_FALSE(frame->scrollBar()->isHidden());
    EXPECT_EQ(frame->scrollBar()->geometry(), kBarRect);
    EXPECT_EQ(frame->scrollBar()->maximum(), 30 - kVisibleRows);
    EXPECT_EQ(frame->scrollArea()->geometry(), kListRect);
    // Thirty rows give 30 * 16 - 1 = 479 pixels, and row 29 starts at 464. The list widget keeps
    // its full height and the scroll area shows 319 of it.
    EXPECT_EQ(frame->list()->size(), QSize(kListRect.width(), 30 * kPitch - 1));
    EXPECT_EQ(frame->list()->row(29)->rect, QRect(0, 29 * kPitch, kListRect.width(), 15));
    // Just below the box, in the owner's coordinates.
    EXPECT_EQ(frame->pos(), parent.mapToGlobal(QPoint(228, 25)));
}

// start and position are rows at the top of the view; delta is in Qt wheel units, 120 to a notch.
struct ScrollWheelCase {
    const char* name;
    int start;
    int delta;
    int position;
};

class ScrolledComboWheel : public ScrolledComboTest, public testing::WithParamInterface<ScrollWheelCase> { };

TEST_P(ScrolledComboWheel, OneRowPerEvent)
{
    const ScrollWheelCase& c = GetParam();
    fill(30);
    ComboBoxListFrame* frame = open();
    ASSERT_NE(frame, nullptr);
    frame->scrollBar()->setValue(c.start);
    // The point is in the list's own coordinates, so it moves down with the start row to stay
    // inside the first row on view.
    test::wheel(frame->list(), c.delta, QPoint(20, c.start * kPitch + 5));
    EXPECT_EQ(frame->scrollPosition(), c.position);
    EXPECT_EQ(firstVisibleRow(frame), c.position);
}

// Only the sign of delta counts: -480 is four notches but goes from row 4 to 5. The ends hold at 0
// and at 10, which is 30 rows less the 20 on view.
INSTANTIATE_TEST_SUITE_P(Table, ScrolledComboWheel,
    testing::Values(ScrollWheelCase { "TowardsTheUserShowsLaterRows", 0, -120, 1 },
        ScrollWheelCase { "AwayFromTheUserShowsEarlierRows", 4, 120, 3 },
        ScrollWheelCase { "BigTurnIsStillOneRow", 4, -480, 5 }, ScrollWheelCase { "AtTheTop", 0, 120, 0 },
        ScrollWheelCase { "AtTheBottom", 10, -120, 10 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScrolledComboTest, PageDownKeepsTheHighlightedRowOnView)
{
    fill(30);
    ComboBoxListFrame* frame = open();
    ASSERT_NE(frame, nullptr);
    MenuBox* list = frame->list();
    // Pairs of highlighted row and first row on view. Each key moves five rows, the first from -1
    // to 4. Scrolling starts once the row passes 19: row 24 needs 24 - 19 = 5 at the top. The
    // repeated last pair checks that a further key at the end changes nothing.
    const int expected[][2] = { { 4, 0 }, { 9, 0 }, { 14, 0 }, { 19, 0 }, { 24, 5 }, { 29, 10 }, { 29, 10 } };
    for (const auto& [row, first] : expected) {
        test::key(list, Qt::Key_PageDown);
        EXPECT_EQ(list->currentIndex(), row);
        EXPECT_EQ(firstVisibleRow(frame), first) << "row " << row;
    }
    // The highlighted row is the last one on view.
    EXPECT_EQ(firstVisibleRow(frame) + kVisibleRows - 1, 29);
    // Moving up past the first visible row brings that row to the top.
    for (int i = 0; i < 6; ++i)
        test::key(list, Qt::Key_PageUp);
    // Six moves of five from row 29 would reach -1, so the last one has to stop at row 0.
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(firstVisibleRow(frame), 0);
}

TEST_F(ScrolledComboTest, HighlightByTheMouseScrollsToo)
{
    fill(30);
    ComboBoxListFrame* frame = open();
    ASSERT_NE(frame, nullptr);
    frame->scrollBar()->setValue(8);
    // Row 5 lies above the view, which starts at row 8. The event goes straight to the list in
    // list coordinates, so the row can be hit there and must then be brought to the top.
    test::move(frame->list(), QPoint(20, 5 * kPitch + 5), Qt::NoButton);
    EXPECT_EQ(frame->list()->currentIndex(), 5);
    EXPECT_EQ(firstVisibleRow(frame), 5);
}

struct OpenCase {
    const char* name;
    int current;
    int first;
};

class ScrolledComboOpen : public ScrolledComboTest, public testing::WithParamInterface<OpenCase> { };

TEST_P(ScrolledComboOpen, StartsWithTheCurrentEntryOnView)
{
    const OpenCase& c = GetParam();
    fill(30);
    box->setCurrentIndex(c.current, false);
    ComboBoxListFrame* frame = open();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->list()->currentIndex(), c.current);
    EXPECT_EQ(frame->scrollPosition(), c.first);
    EXPECT_EQ(firstVisibleRow(frame), c.first);
}

// The list scrolls no further than needed to show the entry as the last visible row: 19 still fits
// at 0, 25 needs 25 - 19 = 6, and 29 reaches the maximum of 10. No entry (-1) leaves the list at
// the top.
INSTANTIATE_TEST_SUITE_P(Table, ScrolledComboOpen,
    testing::Values(OpenCase { "None", -1, 0 }, OpenCase { "AmongTheFirstRows", 3, 0 },
        OpenCase { "LastVisibleRow", 19, 0 }, OpenCase { "BelowTheVisibleRows", 25, 6 },
        OpenCase { "Last", 29, 10 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScrolledComboTest, ShortListHidesTheBarAndShrinks)
{
    fill(5);
    ComboBoxListFrame* frame = open();
    ASSERT_NE(frame, nullptr);
    const int contents = 5 * kPitch - 1;
    ASSERT_NE(frame->scrollBar(), nullptr);
    EXPECT_TRUE(frame->scrollBar()->isHidden());
    // The rows may use the bar's room: the box width less the margins.
    const int listWidth = box->width() - 2 * 5;
    EXPECT_EQ(frame->scrollArea()->size(), QSize(listWidth, contents));
    EXPECT_EQ(frame->list()->row(0)->rect.width(), listWidth);
    // The list is now 175 wide and runs over the hidden bar's place, so the gap is 167 - 5 - 175 =
    // -13. It cancels the bar's width of 13 and the frame stays 185 wide; only the height drops,
    // by 319 - 79 = 240 to 86.
    const int gap = kBarRect.left() - kListRect.left() - listWidth;
    EXPECT_EQ(frame->size(),
        QSize(kPopupSize.width() - (gap + kBarRect.width()),
            kPopupSize.height() - (kListRect.height() - contents)));
    // The wheel does nothing while everything fits.
    test::wheel(frame->list(), -120, QPoint(20, 5));
    EXPECT_EQ(firstVisibleRow(frame), 0);
    closeFrame();

    // A list that overflows again gets the list area and the bar back.
    fill(30);
    frame = open();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->scrollArea()->geometry(), kListRect);
    EXPECT_EQ(frame->size(), kPopupSize);
}

TEST_F(ScrolledComboTest, PressesInsideAreSwallowedAndOutsideClose)
{
    fill(30);
    ComboBoxListFrame* frame = open();
    ASSERT_NE(frame, nullptr);
    QSignalSpy selected(box, &ComboBoxBase::selected);
    // This point is in the frame's border, outside the list area that starts at (5, 2).
    test::press(frame, QPoint(1, 1));
    test::release(frame, QPoint(1, 1));
    // Had the press closed the frame, a pending deletion would take effect here, before the checks
    // that it is still the same open frame.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(box->frame(), frame);
    EXPECT_TRUE(frame->isVisible());
    test::press(frame, QPoint(-30, 40));
    EXPECT_TRUE(gone());
    EXPECT_EQ(selected.count(), 0);
}

TEST_F(ScrolledComboTest, ChoosingARowWritesItsIndexAndClosesTheFrame)
{
    fill(30);
    box->bindParameter(kScrolledAddress, 0, &fake);
    // Delivers whatever the binding has posted before the popup opens.
    QCoreApplication::sendPostedEvents();
    ComboBoxListFrame* frame = open();
    ASSERT_NE(frame, nullptr);
    // A QPointer turns null when its object is destroyed. This checks the frame's actual deletion,
    // apart from the box having let go of it.
    QPointer<ComboBoxListFrame> watched = frame;
    // Puts rows 10 .. 29 on view, so row 27 is visible when it is highlighted and clicked.
    frame->scrollBar()->setValue(10);
    const QPoint row(20, 27 * kPitch + 5);
    test::move(frame->list(), row, Qt::NoButton);
    test::press(frame->list(), row);
    test::release(frame->list(), row);
    EXPECT_EQ(test::writes(fake), (std::vector<std::pair<int, int>> { { kScrolledAddress, 27 } }));
    EXPECT_TRUE(gone());
    EXPECT_TRUE(test::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watched.isNull();
    }));
    EXPECT_EQ(box->currentIndex(), 27);
}

TEST_F(ScrolledComboTest, EscapeClosesTheFrame)
{
    fill(30);
    ComboBoxListFrame* frame = open();
    ASSERT_NE(frame, nullptr);
    test::key(frame->list(), Qt::Key_Escape);
    EXPECT_TRUE(gone());
}

// With an empty bar rectangle there is no bar, and the list stays put even when the highlight
// leaves the view. Two Page Downs reach row 9 at y 144, below the 96 visible pixels, yet the
// scroll area remains at 0.
TEST(ScrolledComboWithoutBarTest, NothingScrolls)
{
    QWidget parent;
    // On the stack after its parent, the box is destroyed first and removes itself from the
    // parent's children, so it is not deleted twice.
    CustomComboBoxController box(&parent, QRect(0, 0, 120, 20), QPoint(100, 0), QString(), 15, 1, true);
    box.setPopupStyle(QSize(120, 100), QRect(2, 2, 116, 96), QRect(), QString(), QString(), QString(),
        QString(), QString(), QString(), false);
    for (int i = 0; i < 30; ++i)
        box.addItem(QStringLiteral("Row %1").arg(i));
    box.slotOpenPopup();
    ComboBoxListFrame* frame = box.frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->scrollBar(), nullptr);
    test::wheel(frame->list(), -120, QPoint(5, 5));
    test::key(frame->list(), Qt::Key_PageDown);
    test::key(frame->list(), Qt::Key_PageDown);
    EXPECT_EQ(frame->list()->currentIndex(), 9);
    EXPECT_EQ(frame->scrollArea()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(frame->size(), QSize(120, 100));
    frame->close();
}

} // namespace
} // namespace qb::app
