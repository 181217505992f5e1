/*
 * Answers questions about mouse, keys, cursor and time by asking the platform object imp_, and
 * shifts positions between its coordinates and the local ones that offset_ defines.
 */
#include "gui/platform/OEvent.h"

void OEvent::toLocal(OPoint& point) const
{
    point = point - offset_;
}

void OEvent::toGlobal(OPoint& point) const
{
    point = point + offset_;
}

void OEvent::toLocalRect(ORect& rect) const
{
    rect = rect.moved({ -offset_.x, -offset_.y });
}

void OEvent::toGlobalRect(ORect& rect) const
{
    rect = rect.moved(offset_);
}

// The position reaches the caller twice, through point and as the return value, both in local
// coordinates.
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
    // A stored time of 0 leaves the answer to the platform; another value overrides it.
    return doubleClickTime_ != 0 ? doubleClickTime_ : imp_->getDoubleClickTime();
}

bool OEvent::marksDoubleClicks()
{
    return imp_->marksDoubleClicks();
}

void OEvent::setArrowCursor()
{
    imp_->setArrowCursor();
}

void OEvent::setCursor(OCursorKind kind)
{
    // The arrow has its own platform call, so imp_->setCursor gets just the other kinds from here.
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
