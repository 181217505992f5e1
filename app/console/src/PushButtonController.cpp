/*
 * Push button drawn from one image whose frames are stacked from top to bottom. The constructor
 * takes the button's size from one frame, and each paint picks the frame from the enabled and
 * pressed states. A left press sets the pressed state, leaving the button drops it, and only a
 * release that still finds it set counts as a click. The two free functions also serve the toggle
 * buttons.
 */
#include "app/console/PushButtonController.h"

#include <QMouseEvent>
#include <QPainter>

namespace qb::app {

int buttonFrameHeight(const QImage& image, bool hasDisabledFrame)
{
    // An image 80 high with a disabled frame gives 80 / 4 = 20.
    return image.height() / (hasDisabledFrame ? 4 : 3);
}

void drawButtonRow(QPainter* painter, const QImage& image, int row, const QRect& target)
{
    if (image.isNull())
        return;
    // The source offset comes from the target's height, so the target must be one frame high: row
    // 2 of a button 20 high starts at 40.
    painter->drawImage(target, image, QRect(0, row * target.height(), target.width(), target.height()));
}

PushButtonController::PushButtonController(
    QWidget* parent, QPoint position, const QString& imagePath, bool hasDisabledFrame)
    : AbstractController(parent)
    , image_(imagePath)
    , hasDisabledFrame_(hasDisabledFrame)
{
    setGeometry(position.x(), position.y(), image_.width(), buttonFrameHeight(image_, hasDisabledFrame));
}

void PushButtonController::setText(const QString& text)
{
    text_ = text;
    update();
}

int PushButtonController::currentRow() const
{
    // Without a disabled frame, row 3 would lie below the image, so the normal picture is used.
    if (!isEnabled())
        return hasDisabledFrame_ ? 3 : 0;
    return pressed_ ? 2 : 0;
}

void PushButtonController::drawControl(QPainter* painter)
{
    drawButtonRow(painter, image_, currentRow(), rect());
    if (!text_.isEmpty()) {
        painter->setFont(font());
        painter->drawText(rect(), Qt::AlignCenter, text_);
    }
}

void PushButtonController::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled() || !rect().contains(event->position().toPoint()) || event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    update();
    Q_EMIT pressed();
}

void PushButtonController::mouseMoveEvent(QMouseEvent* event)
{
    // Leaving the button lets it go; coming back does not press it again.
    if (isEnabled() && pressed_ && !rect().contains(event->position().toPoint())) {
        pressed_ = false;
        update();
    }
}

void PushButtonController::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isEnabled() || !rect().contains(event->position().toPoint()) || event->button() != Qt::LeftButton
        || !pressed_)
        return;
    // Cleared before the signals, so that a slot which causes a repaint sees the button up.
    pressed_ = false;
    Q_EMIT released();
    Q_EMIT clicked();
    Q_EMIT clicked(this);
    update();
}

} // namespace qb::app
