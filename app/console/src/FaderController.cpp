/*
 * Draws a vertical fader and turns mouse, wheel and key input into a whole-number value. User
 * input ends in setFaderValue, which stores the value, passes it on through setValue and emits
 * valueChanged. A bound fader does not move its knob there: the knob follows paramChangeEvent and
 * so shows the value reported back. Knob positions count pixels from the top, from 0 to travel_,
 * and an uninverted fader has its minimum at the top. A drag with Shift held goes through
 * fineDrag, which keeps its own fractional value.
 */
#include "app/console/FaderController.h"

#include "app/console/ParamChangeEvent.h"
#include "app/console/QBUtilities.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qb::app {

FaderController::FaderController(
    QWidget* parent, const QRect& geometry, const QString& trackImagePath, const QString& knobImagePath, int)
    : AbstractController(parent)
    , trackImage_(trackImagePath.isEmpty() ? QImage() : QImage(trackImagePath))
    , knobImage_(knobImagePath)
{
    setGeometry(geometry);
    // This must be set before placeKnob, which scales by it. If the knob is as tall as the control
    // or taller, the position stays 0.
    travel_ = geometry.height() - knobImage_.height();
    setFocusPolicy(Qt::StrongFocus);
    placeKnob();
}

void FaderController::setInverted(bool inverted)
{
    inverted_ = inverted;
    if (!isBound())
        placeKnob();
}

// Rounds to the nearest pixel, except for very large ranges, which truncate. A value below min or
// an empty range gives 0, and a value above max gives span.
int FaderController::positionFromValue(int min, int max, int v, int span)
{
    if (span <= 0 || v < min || max <= min)
        return 0;
    if (v > max)
        return span;
    const auto uspan = unsigned(span);
    // Unsigned subtraction gives the right distance even when max - min does not fit in an int.
    const unsigned range = unsigned(max) - unsigned(min);
    const unsigned p = unsigned(v) - unsigned(min);
    // Large ranges scale down first so that the product stays in 32 bits.
    if (range > 0x7FFFFu)
        return int(((p >> 13) * uspan) / (range >> 13));
    // Adding range before dividing by 2 * range does the rounding. With range 127, p 64 and span
    // 100 this is (127 + 12800) / 254 = 50.
    if (range > uspan)
        return int((range + 2 * p * uspan) / (2 * range));
    // Splitting off the whole pixels per step keeps the product small. With range 10, p 3 and span
    // 25 this is 3 * 2 + (10 + 30) / 20 = 8.
    return int(p * (uspan / range) + (range + 2 * p * (uspan % range)) / (2 * range));
}

// Reverses positionFromValue up to rounding, and both ends give min and max exactly. Position 8 of
// 25 over 0 to 10 gives (25 + 160) / 50 = 3.
int FaderController::valueFromPosition(int min, int max, int pos, int span)
{
    if (span <= 0 || pos <= 0)
        return min;
    if (pos >= span)
        return max;
    const auto uspan = unsigned(span);
    const auto upos = unsigned(pos);
    const unsigned range = unsigned(max) - unsigned(min);
    if (uspan > range)
        return min + int((uspan + 2 * range * upos) / (2 * uspan));
    return min + int(upos * (range / uspan) + (uspan + 2 * upos * (range % uspan)) / (2 * uspan));
}

int FaderController::minimum()
{
    int min = 0, max = 0;
    return getRange(&min, &max, nullptr) ? min : fallbackMinimum_;
}

int FaderController::maximum()
{
    int min = 0, max = 0;
    return getRange(&min, &max, nullptr) ? max : fallbackMaximum_;
}

QRect FaderController::knobRect() const
{
    return QRect(0, knobPosition_, knobImage_.width(), knobImage_.height());
}

int FaderController::mapInverted(int v)
{
    // Mirrors v within the range, so 100 in 0 to 127 becomes 27. Applying it twice gives v back,
    // so positionOf and moveKnobTo can share it.
    return inverted_ ? minimum() + maximum() - v : v;
}

int FaderController::clampValue(int v)
{
    // If the range were reversed this would give the minimum, where std::clamp would be undefined.
    return std::max(std::min(v, maximum()), minimum());
}

int FaderController::positionOf(int v)
{
    return positionFromValue(minimum(), maximum(), mapInverted(v), travel_);
}

void FaderController::placeKnob()
{
    const int position = positionOf(value_);
    if (position != knobPosition_) {
        knobPosition_ = position;
        update();
    }
}

void FaderController::moveKnobTo(int pos)
{
    pos = std::clamp(pos, 0, std::max(travel_, 0));
    setFaderValue(mapInverted(valueFromPosition(minimum(), maximum(), pos, travel_)), true);
}

void FaderController::setFaderValue(int v, bool notify)
{
    // Before the comparison: every user action on a level fader checks the link.
    if (notify)
        ensureFaderLink();
    // An unchanged value is neither sent nor signalled, so pointer moves within one value step
    // stay quiet.
    if (v == value_)
        return;
    value_ = v;
    if (notify)
        setValue(v);
    if (!isBound())
        placeKnob();
    Q_EMIT valueChanged(v);
}

// Takes the value without calling setValue or emitting valueChanged, so a reported change is not
// sent out again.
void FaderController::paramChangeEvent(ParamChangeEvent* event)
{
    value_ = event->value();
    placeKnob();
}

// Value change per pixel of a fine drag, half that of a normal one: 0 to 127 over 100 pixels gives
// 0.635.
double FaderController::fineStep()
{
    if (travel_ <= 0)
        return 0;
    return double(maximum() - minimum()) / travel_ * 0.5;
}

// Finds the pointer rows at which the value reaches maximum and minimum. From 64 at row 50, with 0
// to 127 over 100 pixels, top is 50 - 63 / 0.635, cut to -49, and bottom is 64 / 0.635 + 50, cut
// to 150.
FaderController::FineLimits FaderController::fineDragLimits(double anchorValue, int anchorY)
{
    const double k = fineStep();
    if (k == 0)
        return { anchorY, anchorY };
    return { int(anchorY - (maximum() - anchorValue) / k), int((anchorValue - minimum()) / k + anchorY) };
}

void FaderController::fineDrag(const QPoint& pointer)
{
    // The first move with Shift held sets the anchors, so its own distance is 0 and the value does
    // not jump.
    if (!fineActive_) {
        anchorY_ = pointer.y();
        fineActive_ = true;
        fineValue_ = anchorValue_ = value_;
        anchorPoint_ = shiftPressPoint_ != QPoint(-1, -1) ? shiftPressPoint_ : pointer;
    }
    const double k = fineStep();
    // No travel or an empty range: nothing to move.
    if (k == 0)
        return;
    const FineLimits limits = fineDragLimits(anchorValue_, anchorPoint_.y());
    const int min = minimum(), max = maximum();
    if (fineValue_ >= max && pointer.y() < limits.top)
        return;
    if (fineValue_ <= min && pointer.y() > limits.bottom)
        return;
    // The fraction has to be kept between moves: from 64 at 0.635 per pixel, the first pixel up
    // still sends 64 and the second sends 65.
    fineValue_ = std::clamp(fineValue_ + k * -(pointer.y() - anchorY_), double(min), double(max));
    // Pulled past an end, the value moves back only once the pointer crosses that end's line.
    anchorY_ = fineValue_ >= max ? limits.top : fineValue_ <= min ? limits.bottom : pointer.y();
    setFaderValue(int(fineValue_), true);
}

void FaderController::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    const bool onKnob = knobRect().contains(p);
    // Only kJump brings the knob to the pointer. kTouch ignores a press beside the knob, and other
    // modes drag the knob from where it stands.
    const bool jump = sliderMode_ == kJump && !onKnob;
    pressedOffKnob_ = !onKnob;
    if (sliderMode_ == kTouch && !onKnob)
        return;
    dragging_ = true;
    const int modifiers = NS_QBUtilities::keyboardModifiers();
    if (modifiers == int(Qt::ShiftModifier)) {
        // A Shift press changes no value yet. If Shift is let go before the first move, regrab_
        // makes mouseMoveEvent take the grab offset then.
        shiftPressPoint_ = p;
        regrab_ = true;
        return;
    }
    if (modifiers == int(Qt::ControlModifier)) {
        int def = 0;
        // Control and a click restore the default, if there is one, and end the drag at once so
        // that later moves do not change it.
        if (getDefaultValue(&def, nullptr))
            setFaderValue(def, true);
        dragging_ = false;
        return;
    }
    if (!jump) {
        grabOffset_ = p.y() - knobPosition_;
    } else {
        moveKnobTo(p.y() - knobImage_.height() / 2);
        grabOffset_ = knobImage_.height() / 2;
    }
}

void FaderController::mouseMoveEvent(QMouseEvent* event)
{
    if (!isEnabled() || !dragging_ || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint p = event->position().toPoint();
    if (NS_QBUtilities::keyboardModifiersAre(Qt::ShiftModifier)) {
        fineDrag(p);
        regrab_ = true;
        return;
    }
    if (regrab_) {
        // Shift let go during the drag: carry on from where the knob stands now.
        regrab_ = false;
        fineActive_ = false;
        grabOffset_ = p.y() - knobPosition_;
    }
    moveKnobTo(p.y() - grabOffset_);
}

void FaderController::mouseReleaseEvent(QMouseEvent* event)
{
    fineActive_ = false;
    if (isEnabled() && dragging_ && event->button() == Qt::LeftButton) {
        // The point (-1, -1) means no Shift press is pending, and fineDrag then anchors at the
        // pointer.
        shiftPressPoint_ = QPoint(-1, -1);
        dragging_ = false;
        regrab_ = false;
    }
}

void FaderController::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (isEnabled() && knobRect().contains(event->position().toPoint())
        && event->button() == Qt::LeftButton) {
        // A double click whose first press jumped the knob here is one more press.
        if (pressedOffKnob_)
            mousePressEvent(event);
        else
            Q_EMIT doubleClicked();
    }
    pressedOffKnob_ = false;
}

void FaderController::wheelEvent(QWheelEvent* event)
{
    if (isEnabled() && rect().contains(event->position().toPoint())) {
        const int sum = wheelRemainder_ + event->angleDelta().y();
        // Part notches are carried over: 180 gives one step and leaves 60. Division and remainder
        // both truncate toward zero, so -180 gives -1 and leaves -60.
        wheelRemainder_ = sum % 120;
        const int steps = inverted_ ? sum / 120 : -(sum / 120);
        setFaderValue(clampValue(value_ + steps), true);
    }
    setFocus(Qt::OtherFocusReason);
}

void FaderController::keyPressEvent(QKeyEvent* event)
{
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Up:
        step = 1;
        break;
    case Qt::Key_Down:
        step = -1;
        break;
    case Qt::Key_PageUp:
        step = 10;
        break;
    case Qt::Key_PageDown:
        step = -10;
        break;
    default:
        return; // consumed
    }
    // On an uninverted fader Up lowers the value, because the minimum is at the top and the knob
    // should move up.
    setFaderValue(clampValue(value_ + (inverted_ ? step : -step)), true);
}

void FaderController::keyReleaseEvent(QKeyEvent* event)
{
    if ((event->key() & Qt::Key_Shift) == Qt::Key_Shift && fineActive_)
        fineActive_ = false;
}

void FaderController::drawControl(QPainter* painter)
{
    // The track picture is drawn only from the knob's top edge down, using the same rows of the
    // source, so more of it shows as the knob rises.
    if (!trackImage_.isNull() && knobPosition_ < height())
        painter->drawImage(QPoint(0, knobPosition_), trackImage_,
            QRect(0, knobPosition_, trackImage_.width(), height() - knobPosition_));
    painter->drawImage(QPoint(0, knobPosition_), knobImage_);
}

} // namespace qb::app
