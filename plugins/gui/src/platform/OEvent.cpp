#include "gui/platform/OEvent.h"

void OEvent::toLocal(OPoint& point) const
{
    point.x -= offset_.x;
    point.y -= offset_.y;
}

void OEvent::toGlobal(OPoint& point) const
{
    point.x += offset_.x;
    point.y += offset_.y;
}

void OEvent::toLocalRect(ORect& rect) const
{
    rect.left -= offset_.x;
    rect.right -= offset_.x;
    rect.top -= offset_.y;
    rect.bottom -= offset_.y;
}

void OEvent::toGlobalRect(ORect& rect) const
{
    rect.left += offset_.x;
    rect.right += offset_.x;
    rect.top += offset_.y;
    rect.bottom += offset_.y;
}

OPoint OEvent::getMousePosition(OPoint& point)
{
    imp_->getMousePosition(point);
    toLocal(point);
    return point;
}

OMouseButtons OEvent::getMouseButtons()
{
    return imp_->getMouseButtons();
}

OModifierKeys OEvent::getModifiers()
{
    return imp_->getModifiers();
}

uint32_t OEvent::getTicks()
{
    return imp_->getTicks();
}

uint32_t OEvent::getDoubleClickTime()
{
    return doubleClickTime_ != 0 ? doubleClickTime_ : imp_->getDoubleClickTime();
}

void OEvent::setArrowCursor()
{
    imp_->setArrowCursor();
}

void OEvent::setCursor(OCursorKind kind)
{
    if (kind == kOCursorArrow)
        imp_->setArrowCursor();
    else
        imp_->setCursor(kind);
}

void OEvent::showCursor()
{
    imp_->showCursor();
}

void OEvent::hideCursor()
{
    imp_->hideCursor();
}

void OEvent::setMousePosition(const OPoint& point)
{
    OPoint p = point;
    toGlobal(p);
    imp_->setMousePosition(p);
}

OPoint OEvent::getCursorPosition(OPoint& point)
{
    imp_->getCursorPosition(point);
    toLocal(point);
    return point;
}

void OEvent::setMouseInside(bool inside)
{
    imp_->setMouseInside(inside);
}

bool OEvent::isMouseInside()
{
    return imp_->isMouseInside();
}
