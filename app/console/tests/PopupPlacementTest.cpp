// Keeping popups on screen: the shift against a work area, and which screen's area applies.
#include "app/console/PopupPlacement.h"
#include "app/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

namespace qb::app {
namespace {

// Checks the two functions that keep a popup on screen, with plain rectangles in place of real
// screens. workAreaAt picks the area for a point, and popupShift tells how far a popup has to move
// to fit an area. Both tests are tables that share the two areas below.
const QRect kArea(0, 0, 1920, 1040); // a 1080 screen without its task bar
// Starts at x = 1920, right where kArea ends, and reaches to 3199.
const QRect kRightScreen(1920, 0, 1280, 1024);

struct ShiftCase {
    const char* name;
    QRect popup;
    QRect area;
    QPoint shift;
};

class PopupShift : public testing::TestWithParam<ShiftCase> { };

TEST_P(PopupShift, MovesThePopupIntoTheArea)
{
    const ShiftCase& c = GetParam();
    EXPECT_EQ(popupShift(c.popup, c.area), c.shift);
}

// The shift undoes the overhang: 1800 + 200 - 1920 = 80 gives -80. For a popup too large for the
// area, the left and top edges win: undoing the overhang of 1580 would put the left edge at -580,
// so the shift is -1000 instead. An empty area gives no shift.
INSTANTIATE_TEST_SUITE_P(Table, PopupShift,
    testing::Values(ShiftCase { "Inside", QRect(100, 100, 200, 300), kArea, QPoint(0, 0) },
        ShiftCase { "TouchingTheLeftEdgeStays", QRect(0, 100, 200, 300), kArea, QPoint(0, 0) },
        ShiftCase { "FillingTheAreaStays", kArea, kArea, QPoint(0, 0) },
        ShiftCase { "OutToTheRight", QRect(1800, 100, 200, 100), kArea, QPoint(-80, 0) },
        ShiftCase { "OutAtTheBottom", QRect(100, 1000, 200, 100), kArea, QPoint(0, -60) },
        ShiftCase { "OutAtTheBottomRight", QRect(1850, 990, 185, 326), kArea, QPoint(-115, -276) },
        ShiftCase { "OutToTheLeft", QRect(-50, 100, 200, 100), kArea, QPoint(50, 0) },
        ShiftCase { "AboveTheTop", QRect(100, -20, 200, 100), kArea, QPoint(0, 20) },
        ShiftCase { "WiderThanTheAreaStartsAtItsLeft", QRect(1000, 100, 2500, 100), kArea, QPoint(-1000, 0) },
        ShiftCase { "TallerThanTheAreaStartsAtItsTop", QRect(100, 600, 200, 1500), kArea, QPoint(0, -600) },
        ShiftCase { "OnTheSecondScreen", QRect(3100, 500, 200, 100), kRightScreen, QPoint(-100, 0) },
        ShiftCase { "NoArea", QRect(5000, 5000, 200, 100), QRect(), QPoint(0, 0) }),
    [](const auto& info) { return std::string(info.param.name); });

struct AreaCase {
    const char* name;
    QList<QRect> areas;
    QPoint point;
    QRect area;
};

class WorkArea : public testing::TestWithParam<AreaCase> { };

TEST_P(WorkArea, ScreensAreTriedInOrder)
{
    const AreaCase& c = GetParam();
    EXPECT_EQ(workAreaAt(c.areas, c.point), c.area);
}

// The first area that holds the point wins, and the first in the list also serves when none does:
// (10, 1060) lies below kArea's last line, 1039. Without screens the answer is a null rectangle,
// for which popupShift moves nothing.
INSTANTIATE_TEST_SUITE_P(Table, WorkArea,
    testing::Values(AreaCase { "First", { kArea, kRightScreen }, QPoint(10, 10), kArea },
        AreaCase { "Second", { kArea, kRightScreen }, QPoint(2000, 10), kRightScreen },
        AreaCase { "OverlappingTakesTheFirst", { kRightScreen, QRect(1900, 0, 400, 400) }, QPoint(2000, 10),
            kRightScreen },
        AreaCase { "OnNoScreenTakesThePrimary", { kArea, kRightScreen }, QPoint(-500, 10), kArea },
        AreaCase { "InTheTaskBarTakesThePrimary", { kArea, kRightScreen }, QPoint(10, 1060), kArea },
        AreaCase { "NoScreens", {}, QPoint(10, 10), QRect() }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qb::app
