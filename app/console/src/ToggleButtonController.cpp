/*
 * Two on/off buttons drawn from image strips. The base button shows a pressed frame and flips when
 * the mouse is released inside it; the simple one flips at the press and has no pressed look. Both
 * pass the new state to setValue as 0 or 1, with the meaning swapped if invert_ is set. A
 * ParamChangeEvent takes the opposite way, from the value to checked_, without any signal.
 * setChecked sits between the two: it signals a change but does not call setValue.
 */
#include "app/console/ToggleButtonController.h"

#include "app/console/ParamChangeEvent.h"
#include "app/console/PushButtonController.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

namespace qb::app {

ToggleButtonController::ToggleButtonController(
    QWidget* parent, QPoint position, const QString& imagePath, bool hasDisabledFrame)
    : AbstractController(parent)
    , image_(imagePath)
    , hasDisabledFrame_(hasDisabledFrame)
{
    setGeometry(position.x(), position.y(), image_.width(), buttonFrameHeight(image_, hasDisabledFrame));
}

void ToggleButtonController::setChecked(bool on)
{
    const bool changed = on != checked_;
    checked_ = on;
    // The signal goes out only for a real change, and checked_ is already new when a slot reads
    // it.
    if (changed)
        Q_EMIT toggled(on);
    update();
}

void ToggleButtonController::setText(const QString& text)
{
    text_ = text;
    update();
}

int ToggleButtonController::stateValue() const
{
    // When inverted, checked gives 0 and unchecked gives 1. paramChangeEvent must mirror this, or
    // a value written here would come back as the other state.
    return invert_ ? (checked_ ? 0 : 1) : (checked_ ? 1 : 0);
}

int ToggleButtonController::currentRow() const
{
    if (!isEnabled())
        return hasDisabledFrame_ ? 3 : 0;
    // The pressed frame shows only while the pointer is over the button. The rows are 0 off, 1 on,
    // 2 pressed and 3 disabled.
    if (pressed_ && inside_)
        return 2;
    return checked_ ? 1 : 0;
}

void ToggleButtonController::drawControl(QPainter* painter)
{
    drawButtonRow(painter, image_, currentRow(), rect());
    if (!text_.isEmpty()) {
        painter->setFont(font());
        painter->setPen(checked_ ? QColor(Qt::white) : QColor(Qt::gray));
        painter->drawText(rect(), Qt::AlignCenter, text_);
    }
}

void ToggleButtonController::paramChangeEvent(ParamChangeEvent* event)
{
    // A device change is shown, never passed on: nothing may write it back.
    const QSignalBlocker blocker(this);
    // Any value but 0 counts as on, so 5 checks the button; when inverted, only 0 does.
    checked_ = invert_ ? event->value() == 0 : event->value() != 0;
    update();
}

void ToggleButtonController::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    inside_ = pressed_ = true;
    update();
    Q_EMIT pressed();
}

void ToggleButtonController::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends a double click in place of the second press, so without this every other fast click
    // would be lost. The call is virtual and reaches the simple button's own press as well.
    mousePressEvent(event);
}

void ToggleButtonController::mouseMoveEvent(QMouseEvent* event)
{
    // Leaving keeps pressed_ and clears only inside_, so coming back shows the button pressed
    // again. entered and leaved go out once for each crossing, mouseDrag for each move.
    if (!pressed_)
        return;
    Q_EMIT mouseDrag();
    const bool inside = rect().contains(event->position().toPoint());
    if (inside && !inside_) {
        inside_ = true;
        Q_EMIT entered();
        update();
    } else if (!inside && inside_) {
        inside_ = false;
        Q_EMIT leaved();
        update();
    }
}

void ToggleButtonController::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    // The place of the release decides: outside, the state stays and only released is emitted.
    if (rect().contains(event->position().toPoint())) {
        // Flipped first, because stateValue reads checked_.
        checked_ = !checked_;
        update();
        setValue(stateValue());
        Q_EMIT toggled(checked_);
        Q_EMIT clicked();
    }
    pressed_ = false;
    update();
    Q_EMIT released();
}

SimpleToggleButtonController::SimpleToggleButtonController(
    QWidget* parent, QPoint position, const QString& imagePath, bool hasDisabledFrame)
    : ToggleButtonController(parent, position, imagePath, hasDisabledFrame)
{
}

int SimpleToggleButtonController::currentRow() const
{
    return checked_ ? 1 : 0;
}

int SimpleToggleButtonController::currentColumn() const
{
    // Column 1 holds the disabled pictures and exists only if the image is wider than the button.
    // The constructor makes both equally wide, so the button must be narrowed later: at 20 wide
    // with an image of 40, the disabled picture starts at x = 20.
    return isEnabled() || image_.width() == width() ? 0 : 1;
}

void SimpleToggleButtonController::drawControl(QPainter* painter)
{
    // Rows of the button's own height: mute and solo use ordinary three-row strips, of which
    // the first two are off and on.
    if (image_.isNull())
        return;
    painter->drawImage(
        rect(), image_, QRect(currentColumn() * width(), currentRow() * height(), width(), height()));
}

void SimpleToggleButtonController::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled() || !rect().contains(event->position().toPoint()) || event->button() != Qt::LeftButton)
        return;
    // The whole click happens at the press, and here toggled goes out before setValue, the reverse
    // of the base button's order.
    checked_ = !checked_;
    Q_EMIT toggled(checked_);
    update();
    setValue(stateValue());
}

// Nothing is left to do on release. This button's press does not set pressed_, so the inherited
// move handler returns at once too.
void SimpleToggleButtonController::mouseReleaseEvent(QMouseEvent*) { }

} // namespace qb::app
