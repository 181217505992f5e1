/*
 * Runs a large knob that grows out of a small one, is turned at full size and shrinks back. The
 * states go from closed through opening, open and closing to closed again: the input handlers
 * start a transition with open or close, and onIdle animates it and completes it once the rect has
 * reached its target. setGeometry has to come before the first opening, because it supplies both
 * target rects and the growth margin. What opened the guide, kept in openedBy_, decides whether a
 * pause in the input closes it.
 */
#include "chstrip/editor/OHXAQ_GuideUpperDial.h"

#include <cmath>

#include "chstrip/editor/EditMessages.h"
#include "chstrip/editor/OHXAQ_FontTextEdit.h"
#include "chstrip/editor/OHXAQ_GuideLowerDial.h"
#include "gui/platform/OCanvas.h"
#include "gui/widgets/OGuiEditor.h"

namespace qb::chstrip {

namespace {

constexpr OMouseButtons kAnyButton = kOMousePrimary | kOMouseMiddle | kOMouseSecondary;

// A negative d shrinks: { 10, 10, 50, 50 } with d = -5 becomes { 15, 15, 45, 45 }.
ORect grown(const ORect& r, int32_t d)
{
    return { r.left - d, r.top - d, r.right + d, r.bottom + d };
}

} // namespace

OHXAQ_GuideUpperDial::OHXAQ_GuideUpperDial(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OAnimDial(editor, rect, tag)
    , small_(rect)
    , large_(rect)
    , inner_(rect)
{
}

void OHXAQ_GuideUpperDial::setLowerDial(OHXAQ_GuideLowerDial* lower)
{
    lower_ = lower;
    // Cleared first, so that detaching the dial, or attaching one without a bitmap background,
    // turns off the centre patch in drawLookOf.
    lowerBackground_ = nullptr;
    if (lower == nullptr)
        return;
    OBackDesc back;
    lower->getBackDesc(back);
    if (back.kind == OBackDesc::kBitmap) {
        lowerBackground_ = back.bitmap;
        lowerBackgroundOffset_ = back.offset;
    }
}

void OHXAQ_GuideUpperDial::setValueTexts(OHXAQ_FontTextEdit* lower, OHXAQ_FontTextEdit* guide)
{
    lowerText_ = lower;
    guideText_ = guide;
}

void OHXAQ_GuideUpperDial::setGeometry(const OPoint& topLeft, const OPoint& size, const OPoint& big)
{
    small_ = { topLeft.x, topLeft.y, topLeft.x + size.x, topLeft.y + size.y };
    // The overhang on each side: size 40 and big 100 give 30, so a small rect from x 200 to 240
    // gets a large one from 170 to 270. drawLookOf uses the same margins as offsets into the large
    // frame.
    e_ = (big.x - size.x) / 2;
    g_ = (big.y - size.y) / 2;
    large_ = { topLeft.x - e_, topLeft.y - g_, topLeft.x - e_ + big.x, topLeft.y - g_ + big.y };
    // Cuts four tenths from each side: 100 gives 40 and leaves a middle 20 wide. The division
    // comes first, so 105 also gives 40 and leaves 25.
    const int32_t dx = (big.x / 10) * 4, dy = (big.y / 10) * 4;
    inner_ = { large_.left + dx, large_.top + dy, large_.right - dx, large_.bottom - dy };
    setRect(small_);
}

bool OHXAQ_GuideUpperDial::isInsideCircle(const ORect& rect, const OPoint& point) const
{
    const double r = rect.width() / 2.0;
    const double cx = (rect.left + rect.right) / 2.0, cy = (rect.top + rect.bottom) / 2.0;
    // The radius comes from the width alone, and a point exactly on the rim counts as inside.
    return r * r >= (cy - point.y) * (cy - point.y) + (cx - point.x) * (cx - point.x);
}

void OHXAQ_GuideUpperDial::setupGeometry(int32_t mode, bool grabbed, OVectorToDegree& geometry)
{
    OAnimDial::setupGeometry(mode, grabbed, geometry);
    // Angles are taken from the centre of the large rect, not the current one, so they hold steady
    // while the size is still changing.
    geometry.setCenter({ (large_.left + large_.right) / 2, (large_.top + large_.bottom) / 2 });
}

void OHXAQ_GuideUpperDial::open(int32_t openedBy)
{
    openedBy_ = openedBy;
    state_ = kOpening;
    // Zero means that the clock has not started; the first onIdle of the transition sets it, since
    // no time is passed in here.
    animationStart_ = 0;
    broadcastMessage(kMessageEditBegins, messageSender(this));
    if (lower_ != nullptr)
        lower_->setDirty(true);
    show();
    setActive(true);
    setEnabled(true);
    if (guideText_ != nullptr)
        guideText_->show();
    if (lowerText_ != nullptr)
        lowerText_->hideText();
}

// Only starts the shrinking. Hiding the guide and bringing back the small knob's text wait until
// onIdle finds the small rect. With broadcast false, the begin message from open gets no end
// message here.
void OHXAQ_GuideUpperDial::close(bool broadcast)
{
    openedBy_ = kByNone;
    lastInput_ = 0;
    animationStart_ = 0;
    state_ = kClosing;
    if (broadcast)
        broadcastMessage(kMessageEditEnds, messageSender(this));
}

void OHXAQ_GuideUpperDial::closeIfOpen(bool broadcast)
{
    // The check keeps a second call from restarting the shrinking at full size and sending the end
    // message again.
    if (state_ == kOpening || state_ == kOpen)
        close(broadcast);
}

void OHXAQ_GuideUpperDial::animate(uint32_t time)
{
    // t is not limited to 1, so a late idle call can overshoot; the clamps below then land exactly
    // on the target rect, which the equality tests in onIdle depend on. With e_ = 30 and half the
    // time gone, d is 15: a small side of 40 has grown to 70, or a large one of 100 has shrunk to
    // 70.
    const double t = double(time - animationStart_) / double(kTransitionMs);
    int32_t d = int32_t(e_ * t + 0.5);
    ORect r;
    if (state_ == kOpening) {
        d = -d;
        r = grown(small_, -d);
        if (r.width() > large_.width() || r.height() > large_.height())
            r = large_;
    } else {
        r = grown(large_, -d);
        if (r.width() < small_.width() || r.height() < small_.height())
            r = small_;
    }
    setRect(r);
    setDirty(true);
}

void OHXAQ_GuideUpperDial::onIdle(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t ticks)
{
    ORect r;
    getRect(r);
    if (state_ == kOpening && r == large_) {
        state_ = kOpen;
        // The hold time counts from the moment the guide is fully open, not from the event that
        // opened it.
        lastInput_ = ticks;
    } else if (state_ == kClosing && r == small_) {
        state_ = kClosed;
        if (guideText_ != nullptr)
            guideText_->hide();
        if (lowerText_ != nullptr)
            lowerText_->showText();
        // The small knob comes back: its redraw also repaints the layer the guide is gone from.
        if (lower_ != nullptr)
            lower_->setDirty(true);
        hide();
        setActive(false);
        setEnabled(false);
    } else if (state_ == kOpen && (openedBy_ == kByWheel || openedBy_ == kByKey)) {
        // Wheel and key openings have no release to end them, so a pause or the loss of activation
        // does. The unsigned difference survives a wrap of the tick counter: 0x10 - 0xFFFFFFF0 is
        // 32.
        if (!isActive() || ticks - lastInput_ >= uint32_t(holdTime_))
            close(true);
    } else if (state_ == kOpening || state_ == kClosing) {
        if (animationStart_ == 0)
            animationStart_ = ticks;
        animate(ticks);
    }
}

void OHXAQ_GuideUpperDial::drawLookOf(OCanvas& canvas, uint32_t ticks, bool active)
{
    ORect r;
    getDrawRect(r);
    const int32_t frames = active ? frameCount() : inactiveFrameCount();
    const int32_t frame = int32_t(getValue() * float(frames - 1) + 0.5f);
    if (active)
        drawFrame(canvas, ticks, r, frame);
    else
        drawInactiveFrame(canvas, ticks, r, frame);
    if (lowerBackground_ == nullptr)
        return;
    OAnimDesc strip;
    if (active)
        getAnimDesc(strip);
    else
        getInactiveAnimDesc(strip);
    // Repaints the small knob's area at its fixed place over the animated frame, background first,
    // so the centre does not move with the growing rect.
    canvas.drawBitmap(lowerBackground_, small_, lowerBackgroundOffset_);
    if (strip.bitmap != nullptr) {
        const int32_t h = strip.frameHeight != 0 ? strip.frameHeight : large_.height();
        // Picks the part of the large frame that lies over small_: frame 3 with h = 100 and g_ =
        // 30 starts 330 rows below the strip's offset.
        canvas.drawBitmap(strip.bitmap, small_, { strip.offset.x + e_, strip.offset.y + frame * h + g_ });
    }
}

void OHXAQ_GuideUpperDial::onDraw(OCanvas& canvas, uint32_t ticks)
{
    drawLookOf(canvas, ticks, true);
}

void OHXAQ_GuideUpperDial::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    drawLookOf(canvas, ticks, false);
}

bool OHXAQ_GuideUpperDial::hitTest(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // With no button held, the corners outside the current circle do not count as a hit; during a
    // press the base decides.
    if (!isClosed() && (buttons & kAnyButton) == 0) {
        ORect r;
        getRect(r);
        return isInsideCircle(r, point);
    }
    return OAnimDial::hitTest(event, point, buttons, modifiers, ticks);
}

bool OHXAQ_GuideUpperDial::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if ((buttons & kOMousePrimary) == 0)
        return false;
    input(ticks);
    if (isClosed()) {
        // The opening press is kept from the base, so it does not start turning the knob.
        open(kByMouse);
        pressStart_ = point;
        openedByPress_ = true;
        return true;
    }
    return OAnimDial::onMouseDown(event, point, buttons, modifiers, ticks);
}

bool OHXAQ_GuideUpperDial::onMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    input(ticks);
    // A move without the primary button is treated as the release, which ends the press tracking
    // and can close the guide.
    if ((buttons & kOMousePrimary) == 0)
        return onMouseUp(event, point, buttons, modifiers, ticks);
    if (!openedByPress_)
        return OAnimDial::onMouseMoved(event, point, buttons, modifiers, ticks);
    // The press may already lie outside the inner rect, so the pointer must also have moved before
    // it takes hold.
    if (point != pressStart_ && !isInsideCircle(inner_, point)) {
        // Out of the centre: from here on the pointer turns the knob.
        openedByPress_ = false;
        // Passed on as a press, so the base begins its drag at the present point.
        return OAnimDial::onMouseDown(event, point, buttons, modifiers, ticks);
    }
    return true;
}

bool OHXAQ_GuideUpperDial::onMouseUp(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    ORect r;
    getRect(r);
    openedByPress_ = false;
    // A release inside the circle while the guide is still opening lets it open fully, so a quick
    // click leaves it up; the next release then closes it.
    if (!isInsideCircle(r, point) || state_ == kOpen)
        close(true);
    return OAnimDial::onMouseUp(event, point, buttons, modifiers, ticks);
}

void OHXAQ_GuideUpperDial::onMouseExit(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t)
{
    OGuiEditor* editor = getEditor();
    // A drag that holds the capture may leave the knob without closing it.
    if ((editor == nullptr || editor->getCapturePane() == nullptr) && (state_ == kOpening || state_ == kOpen))
        close(true);
}

bool OHXAQ_GuideUpperDial::onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks)
{
    input(ticks);
    if (isClosed()) {
        open(kByWheel);
        // The event that opens the guide is passed on with distance 0, so it carries no steps.
        OAnimDial::onWheel(event, point, 0, ticks);
        return true;
    }
    return OAnimDial::onWheel(event, point, distance, ticks);
}

bool OHXAQ_GuideUpperDial::onKeyDown(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    input(ticks);
    if (isClosed()) {
        if (!isStepKey(keyCode))
            return false;
        open(kByKey);
        return true;
    }
    // With a button held these keys go to the base instead, so they do not close the guide in the
    // middle of a drag.
    if ((keyCode == kOKeyEnter || keyCode == kOKeyEscape || keyCode == kOKeyReturn)
        && (event.getMouseButtons() & kAnyButton) == 0) {
        close(true);
        return true;
    }
    return OAnimDial::onKeyDown(event, character, modifiers, keyCode, ticks);
}

} // namespace qb::chstrip
