// The image scroll bar: its layout arithmetic, its hit test and what it draws.
#include "app/console/CScrollBar.h"
#include "app/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QStyleOptionSlider>
#include <QWidget>

namespace qb::app {
namespace {

// QRect equality compares coordinates, so this matches only a default-constructed rectangle. A
// zero-height one such as (0, 13) to (12, 12), expected when a page area has no room, is a
// different value.
const QRect kEmpty(QPoint(0, 0), QPoint(-1, -1));
// The preset list's images: 13 x 13 arrows (two frames each), caps of 4, a grip of 7.
const ScrollBarImageHeights kImages { 26, 26, 4, 4, 7 };
const ScrollBarImageHeights kNoArrows { 0, 0, 4, 4, 7 };
const ScrollBarImageHeights kNoImages { 0, 0, 0, 0, 0 };
constexpr int kW = 13;
constexpr int kH = 131; // a groove of 105 between the arrows

struct LayoutCase {
    const char* name;
    int minimum, maximum, pageStep, value, h;
    ScrollBarImageHeights images;
    QRect handle;
    // The page areas fill the groove on either side of the handle. Both corners are inclusive, so
    // a bottom one less than the top means zero height.
    QRect pageUp;
    QRect pageDown;
};

class ScrollBarLayoutTable : public testing::TestWithParam<LayoutCase> { };

TEST_P(ScrollBarLayoutTable, HandleAndPages)
{
    const LayoutCase& c = GetParam();
    const ScrollBarLayout layout
        = scrollBarLayout(c.minimum, c.maximum, c.pageStep, c.value, kW, c.h, c.images);
    EXPECT_EQ(layout.handle, c.handle);
    EXPECT_EQ(layout.pageUp, c.pageUp);
    EXPECT_EQ(layout.pageDown, c.pageDown);
}

// The handle takes groove * pageStep / (range + pageStep), cut to whole pixels, but no less than
// its caps and grip. BigPage: 105 * 10 / 20 gives 52, which leaves 53 to travel; value 5 of 10
// puts it 26 below the groove's top at 13. OffsetRange measures from the minimum, so value 20 in
// 10 .. 30 lands on 58, like 10 in 0 .. 20.
INSTANTIATE_TEST_SUITE_P(Table, ScrollBarLayoutTable,
    testing::Values(
        // 30 rows, 10 visible: 105 / 21 = 5, raised to caps and grip (15).
        LayoutCase { "ThirtyRowsAtTheTop", 0, 20, 1, 0, kH, kImages, QRect(0, 13, 13, 15),
            QRect(QPoint(0, 13), QPoint(12, 12)), QRect(QPoint(0, 28), QPoint(12, 117)) },
        LayoutCase { "ThirtyRowsHalfWay", 0, 20, 1, 10, kH, kImages, QRect(0, 58, 13, 15),
            QRect(QPoint(0, 13), QPoint(12, 57)), QRect(QPoint(0, 73), QPoint(12, 117)) },
        LayoutCase { "ThirtyRowsAtTheEnd", 0, 20, 1, 20, kH, kImages, QRect(0, 103, 13, 15),
            QRect(QPoint(0, 13), QPoint(12, 102)), QRect(QPoint(0, 118), QPoint(12, 117)) },
        LayoutCase { "WithoutHandleImagesTheRatioHolds", 0, 20, 1, 0, kH, { 26, 26, 0, 0, 0 },
            QRect(0, 13, 13, 5), QRect(QPoint(0, 13), QPoint(12, 12)),
            QRect(QPoint(0, 18), QPoint(12, 117)) },
        LayoutCase { "BigPage", 0, 10, 10, 5, kH, kImages, QRect(0, 13 + 26, 13, 52),
            QRect(QPoint(0, 13), QPoint(12, 38)), QRect(QPoint(0, 91), QPoint(12, 117)) },
        LayoutCase { "WithoutArrowsTheHandleTravelsTheWholeHeight", 0, 20, 1, 20, kH, kNoArrows,
            QRect(0, 116, 13, 15), QRect(QPoint(0, 0), QPoint(12, 115)),
            QRect(QPoint(0, 131), QPoint(12, 130)) },
        LayoutCase { "OffsetRange", 10, 30, 1, 20, kH, kImages, QRect(0, 58, 13, 15),
            QRect(QPoint(0, 13), QPoint(12, 57)), QRect(QPoint(0, 73), QPoint(12, 117)) },
        LayoutCase { "EmptyRange", 5, 5, 1, 5, kH, kImages, kEmpty, kEmpty, kEmpty },
        LayoutCase { "InvertedRange", 5, 3, 1, 5, kH, kImages, kEmpty, kEmpty, kEmpty }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScrollBarLayoutTest, ArrowsTakeHalfTheirImagesAndTheGrooveTheRest)
{
    const ScrollBarLayout layout = scrollBarLayout(0, 20, 1, 0, kW, kH, kImages);
    EXPECT_EQ(layout.upArrow, QRect(0, 0, 13, 13));
    EXPECT_EQ(layout.downArrow, QRect(0, 118, 13, 13));
    EXPECT_EQ(layout.groove, QRect(0, 13, 13, 105));
    // Two arrows of 13 use up all 26 pixels. The groove must then be the default rectangle, not a
    // zero-height one at y 13.
    const ScrollBarLayout tooShort = scrollBarLayout(0, 20, 1, 0, kW, 26, kImages);
    EXPECT_EQ(tooShort.groove, kEmpty);
    const ScrollBarLayout bare = scrollBarLayout(0, 20, 1, 0, kW, kH, kNoArrows);
    EXPECT_EQ(bare.upArrow, kEmpty);
    EXPECT_EQ(bare.groove, QRect(0, 0, kW, kH));
}

// With a valid bottom colour the lower half becomes a second frame, which is how the arrow images
// carry their pressed look. The temporary painter ends with its statement, before the image is
// converted.
QPixmap solid(int w, int h, QColor top, QColor bottom = QColor())
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(top);
    if (bottom.isValid())
        QPainter(&image).fillRect(0, h / 2, w, h - h / 2, bottom);
    return QPixmap::fromImage(image);
}

const QColor kBack(10, 10, 10);
const QColor kArrow(0, 200, 0);
const QColor kArrowPressed(0, 100, 0);
const QColor kTop(200, 0, 0);
const QColor kBottom(0, 0, 200);
const QColor kGrip(200, 200, 0);
const QColor kFill(0, 200, 200);

// The bar is a child of the parent widget, which deletes it. Page step 1 is set here because the
// expected handle lengths depend on it.
class ScrollBarTest : public testing::Test {
protected:
    ScrollBarTest()
    {
        parent.resize(40, 200);
        parent.setAutoFillBackground(true);
        QPalette p = parent.palette();
        p.setColor(QPalette::Window, kBack);
        parent.setPalette(p);
        bar = new CScrollBar(&parent);
        bar->setGeometry(0, 0, kW, kH);
        bar->upArrow = solid(13, 26, kArrow, kArrowPressed);
        bar->downArrow = solid(13, 26, kArrow, kArrowPressed);
        bar->handleTop = solid(13, 4, kTop);
        bar->handleBottom = solid(13, 4, kBottom);
        bar->handleGrip = solid(13, 7, kGrip);
        bar->handleFill = solid(13, 1, kFill);
        bar->setPageStep(1);
    }
    // Grabs the parent rather than the bar, so rows the bar leaves unpainted come out as kBack.
    // The bar sits at the parent's origin, so y is also the bar's own row; x 6 is the middle of
    // its 13 columns.
    QRgb at(int y) { return parent.grab().toImage().pixel(6, y); }
    QStyle::SubControl hit(QPoint p)
    {
        // The bar hands its images to its style when it is polished.
        bar->ensurePolished();
        // The style works from the option alone for range and position, so these fields have to
        // mirror the bar's current state before each hit test.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.pageStep = bar->pageStep();
        option.sliderPosition = bar->value();
        option.sliderValue = bar->value();
        option.orientation = Qt::Vertical;
        return bar->style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, p, bar);
    }

    QWidget parent;
    CScrollBar* bar;
};

// The handle is 15 long from y 13: top cap 13 .. 16, grip 17 .. 23, bottom cap 24 .. 27. Row 130
// is the down arrow's last row and must still show the upper, unpressed frame.
TEST_F(ScrollBarTest, ShortHandleDrawsCapsAndGripButNoFill)
{
    bar->setRange(0, 20);
    bar->setValue(0);
    EXPECT_EQ(at(0), kArrow.rgb());
    EXPECT_EQ(at(130), kArrow.rgb());
    EXPECT_EQ(at(13), kTop.rgb());
    EXPECT_EQ(at(17), kGrip.rgb());
    EXPECT_EQ(at(27), kBottom.rgb());
    // The groove is not painted: the parent shows through.
    EXPECT_EQ(at(60), kBack.rgb());
}

TEST_F(ScrollBarTest, LongHandleFillsAroundTheGrip)
{
    bar->setRange(0, 2);
    bar->setValue(0); // length 105 / 3 = 35: caps 4, fill 27 around a grip of 7
    EXPECT_EQ(at(13), kTop.rgb());
    EXPECT_EQ(at(17), kFill.rgb());
    // The grip is centred in the 27 rows between the caps: (27 - 7) / 2 = 10 rows of fill come
    // first, so it covers 27 .. 33 and fill resumes at 34.
    EXPECT_EQ(at(13 + 4 + 10), kGrip.rgb());
    EXPECT_EQ(at(13 + 4 + 10 + 7), kFill.rgb());
    EXPECT_EQ(at(13 + 35 - 1), kBottom.rgb());
    EXPECT_EQ(at(13 + 35), kBack.rgb());
}

TEST_F(ScrollBarTest, EmptyRangeDrawsNothingAndEveryPointIsTheHandle)
{
    bar->setRange(3, 3);
    EXPECT_EQ(at(0), kBack.rgb());
    EXPECT_EQ(at(20), kBack.rgb());
    for (const QPoint p : { QPoint(5, 0), QPoint(5, 60), QPoint(5, 130) })
        EXPECT_EQ(hit(p), QStyle::SC_ScrollBarSlider);
}

// With value 10 the bar divides into up arrow 0 .. 12, page up 13 .. 57, handle 58 .. 72, page
// down 73 .. 117 and down arrow 118 .. 130; one point is probed in each.
TEST_F(ScrollBarTest, HitTestFollowsTheLayout)
{
    bar->setRange(0, 20);
    bar->setValue(10); // handle 58 .. 72
    EXPECT_EQ(hit(QPoint(5, 3)), QStyle::SC_ScrollBarSubLine);
    EXPECT_EQ(hit(QPoint(5, 125)), QStyle::SC_ScrollBarAddLine);
    EXPECT_EQ(hit(QPoint(5, 30)), QStyle::SC_ScrollBarSubPage);
    EXPECT_EQ(hit(QPoint(5, 65)), QStyle::SC_ScrollBarSlider);
    EXPECT_EQ(hit(QPoint(5, 100)), QStyle::SC_ScrollBarAddPage);
    EXPECT_EQ(bar->style()->styleHint(QStyle::SH_Slider_StopMouseOverSlider, nullptr, bar), 1);
}

// A single step and a page step of 1 each add one row, giving 2. With Qt's usual page step of 10
// the result would be 11.
TEST_F(ScrollBarTest, PagingAndSteppingAreTheBarsOwn)
{
    bar->setRange(0, 20);
    bar->setValue(0);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(bar->value(), 2);
}

} // namespace
} // namespace qb::app
