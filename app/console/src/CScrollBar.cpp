/*
 * A vertical scroll bar drawn from images. scrollBarLayout turns the range, position, size and
 * image heights into rectangles without touching other state. CScrollBarStyle recomputes layout_
 * from it before painting, hit testing and answering for a part's rectangle, so that the three
 * agree. CScrollBar owns its style and copies its images into it at the Polish event, so images
 * assigned later do not show until another one arrives.
 */
#include "app/console/CScrollBar.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>

namespace qb::app {

namespace {

// Width and height are both 0, so it counts as empty and contains no point.
const QRect kEmpty(QPoint(0, 0), QPoint(-1, -1));

// An arrow image's band: the upper half normally, the lower half while pressed.
void drawArrow(QPainter* painter, const QPixmap& image, const QRect& target, bool pressed)
{
    if (target.isEmpty() || image.isNull())
        return;
    // The image is twice as tall as the arrow drawn, which is why scrollBarLayout halves the arrow
    // heights too.
    const int band = image.height() / 2;
    painter->drawPixmap(target, image, QRect(0, pressed ? band : 0, image.width(), band));
}

void drawWhole(QPainter* painter, const QPixmap& image, const QRect& target)
{
    if (!image.isNull() && target.width() > 0 && target.height() > 0)
        painter->drawPixmap(target, image, image.rect());
}

} // namespace

// Example: arrow images 32 high, a bar 232 high, range 0 to 100, page 100, value 50. The arrows
// take 16 each, which leaves a groove of 200 from 16 to 215. The handle is 200 * 100 / 200 = 100
// long and starts at 16 + 50 = 66. Page up is 16 to 65 and page down 166 to 215.
ScrollBarLayout scrollBarLayout(
    int minimum, int maximum, int pageStep, int value, int w, int h, const ScrollBarImageHeights& images)
{
    ScrollBarLayout out { kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty };
    const int range = maximum - minimum;
    const int total = range + pageStep;
    // With nothing to scroll all rectangles stay empty, and the style draws no arrows or handle.
    if (range <= 0 || total <= 0)
        return out;
    // Arrows need both images; with one missing, the groove takes the full height.
    if (images.upArrow == 0 || images.downArrow == 0) {
        out.groove = QRect(0, 0, w, h);
    } else {
        const int up = images.upArrow / 2;
        const int down = images.downArrow / 2;
        out.upArrow = QRect(QPoint(0, 0), QPoint(w - 1, up - 1));
        out.downArrow = QRect(QPoint(0, h - down), QPoint(w - 1, h - 1));
        if (h > up + down)
            out.groove = QRect(QPoint(0, up), QPoint(w - 1, h - down - 1));
    }
    const int groove = out.groove.isEmpty() ? 0 : out.groove.height();
    // The product is taken in 64 bits because a large page step could overflow an int. The handle
    // is not made shorter than its two caps and grip together.
    const int length = std::max(
        int(qint64(groove) * pageStep / total), images.handleTop + images.handleBottom + images.handleGrip);
    // Spreads the free part of the groove over the range: the minimum gives 0 and the maximum
    // groove - length.
    const int pos = int(qint64(groove - length) * (value - minimum) / range);
    const int top = pos + (out.upArrow.isEmpty() ? 0 : out.upArrow.height());
    out.handle = QRect(0, top, out.groove.isEmpty() ? 0 : out.groove.width(), length);
    // At the minimum the handle's top meets the groove's, so this rectangle has height 0 and
    // catches no click.
    out.pageUp = QRect(
        QPoint(out.groove.left(), out.groove.top()), QPoint(out.groove.right(), out.handle.top() - 1));
    out.pageDown = QRect(
        QPoint(out.groove.left(), out.handle.bottom() + 1), QPoint(out.groove.right(), out.groove.bottom()));
    return out;
}

void CScrollBarStyle::computeLayout(const QStyleOptionComplex* option, const QWidget* widget) const
{
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (!slider)
        return;
    const int range = slider->maximum - slider->minimum;
    if (slider->orientation != Qt::Vertical && range > 0 && range + slider->pageStep > 0)
        return;
    const QSize size = widget ? widget->size() : option->rect.size();
    // Takes sliderPosition, not the value, so the handle follows the mouse even when tracking is
    // off and the value waits for the release.
    layout_ = scrollBarLayout(slider->minimum, slider->maximum, slider->pageStep, slider->sliderPosition,
        size.width(), size.height(),
        { upArrow.isNull() ? 0 : upArrow.height(), downArrow.isNull() ? 0 : downArrow.height(),
            handleTop.height(), handleBottom.height(), handleGrip.height() });
}

void CScrollBarStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    if (control != CC_ScrollBar || !widget) {
        QCommonStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    computeLayout(option, widget);
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (!slider || slider->orientation != Qt::Vertical)
        return;
    // An arrow shows its pressed band when the bar is held down and that arrow is the one active
    // part.
    const bool sunken = option->state & State_Sunken;
    drawArrow(painter, upArrow, layout_.upArrow, sunken && option->activeSubControls == SC_ScrollBarSubLine);
    drawArrow(
        painter, downArrow, layout_.downArrow, sunken && option->activeSubControls == SC_ScrollBarAddLine);

    const QRect& h = layout_.handle;
    if (h.isEmpty())
        return;
    // Example: a handle 100 long from 0, caps of 4 and a grip of 12 give a fill of 92. The grip
    // sits at 44 to 55, with fill at 4 to 43 and 56 to 95 and the bottom cap at 96.
    const int fill = h.height() - handleTop.height() - handleBottom.height();
    drawWhole(painter, handleTop, QRect(h.left(), h.top(), h.width(), handleTop.height()));
    drawWhole(painter, handleBottom,
        QRect(h.left(), h.top() + handleTop.height() + fill, h.width(), handleBottom.height()));
    // Truncated towards zero, as the grip is centred even when the handle is too short.
    const int gripTop = h.top() + handleTop.height() + (fill - handleGrip.height()) / 2;
    drawWhole(painter, handleGrip, QRect(h.left(), gripTop, h.width(), handleGrip.height()));
    if (fill <= 0 || handleFill.isNull())
        return;
    const int fillTop = h.top() + handleTop.height();
    // Without a grip the fill is one piece; otherwise it is split, so it does not paint over the
    // grip drawn before it.
    if (handleGrip.isNull()) {
        drawWhole(painter, handleFill, QRect(h.left(), fillTop, h.width(), fill));
        return;
    }
    const int above = gripTop - fillTop;
    if (above >= 1)
        drawWhole(painter, handleFill, QRect(h.left(), fillTop, h.width(), above));
    const int belowTop = gripTop + handleGrip.height();
    const int belowBottom = h.bottom() - handleBottom.height();
    if (belowBottom >= belowTop)
        drawWhole(painter, handleFill, QRect(QPoint(h.left(), belowTop), QPoint(h.right(), belowBottom)));
}

QStyle::SubControl CScrollBarStyle::hitTestComplexControl(ComplexControl control,
    const QStyleOptionComplex* option, const QPoint& point, const QWidget* widget) const
{
    if (control != CC_ScrollBar || !widget)
        return QCommonStyle::hitTestComplexControl(control, option, point, widget);
    computeLayout(option, widget);
    if (layout_.upArrow.contains(point))
        return SC_ScrollBarSubLine;
    if (layout_.downArrow.contains(point))
        return SC_ScrollBarAddLine;
    if (layout_.pageUp.contains(point))
        return SC_ScrollBarSubPage;
    if (layout_.pageDown.contains(point))
        return SC_ScrollBarAddPage;
    // What no other part claims counts as the handle, including a point tested while the layout is
    // empty.
    return SC_ScrollBarSlider;
}

QRect CScrollBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
    SubControl subControl, const QWidget* widget) const
{
    if (control != CC_ScrollBar || !widget)
        return QCommonStyle::subControlRect(control, option, subControl, widget);
    // QScrollBar uses these rectangles to turn a drag into a value, so they have to match what is
    // painted.
    computeLayout(option, widget);
    switch (subControl) {
    case SC_ScrollBarSubLine:
        return layout_.upArrow;
    case SC_ScrollBarAddLine:
        return layout_.downArrow;
    case SC_ScrollBarSubPage:
        return layout_.pageUp;
    case SC_ScrollBarAddPage:
        return layout_.pageDown;
    case SC_ScrollBarSlider:
        return layout_.handle;
    case SC_ScrollBarGroove:
        return layout_.groove;
    default:
        return QCommonStyle::subControlRect(control, option, subControl, widget);
    }
}

int CScrollBarStyle::styleHint(
    StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const
{
    // Paging by holding the mouse on the page area stops where the handle meets the pointer.
    if (hint == SH_Slider_StopMouseOverSlider)
        return 1;
    return QCommonStyle::styleHint(hint, option, widget, returnData);
}

CScrollBar::CScrollBar(QWidget* parent)
    : QScrollBar(Qt::Vertical, parent)
    , style_(new CScrollBarStyle)
{
    // The style paints no groove, so the parent has to be drawn behind the bar first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // setStyle does not take ownership, which is why the destructor deletes the style.
    setStyle(style_);
}

CScrollBar::~CScrollBar()
{
    // The widget must not keep a style that is gone.
    setStyle(nullptr);
    delete style_;
}

bool CScrollBar::event(QEvent* event)
{
    if (event->type() == QEvent::Polish) {
        // Copied before the base class handles the event, so polishing already sees the images.
        style_->upArrow = upArrow;
        style_->downArrow = downArrow;
        style_->handleTop = handleTop;
        style_->handleBottom = handleBottom;
        style_->handleGrip = handleGrip;
        style_->handleFill = handleFill;
    }
    return QScrollBar::event(event);
}

} // namespace qb::app
