/*
 * Brings a popup that sticks out of its screen back into that screen's work area. placePopup
 * collects the areas, picks one by the popup's top left corner and moves the popup by the offset
 * worked out for it. The choice and the offset are computed from plain rectangles, without asking
 * for a screen or a widget.
 */
#include "app/console/PopupPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace qb::app {

QRect workAreaAt(const QList<QRect>& areas, QPoint point)
{
    for (const QRect& area : areas)
        if (area.contains(point))
            return area;
    return areas.isEmpty() ? QRect() : areas.front();
}

QPoint popupShift(const QRect& r, const QRect& area)
{
    // A popup that touches an edge is not strictly inside; it goes on and gets 0 for that edge.
    if (area.isNull() || area.contains(r, true))
        return QPoint(0, 0);
    int dx = 0;
    if (r.left() < area.left())
        dx = area.left() - r.left();
    // With an area of 0 to 99, a popup at 90 to 109 gets 99 - 109 = -10. One at 90 to 239 gets
    // -140, which puts its left edge at -50, so the check further down makes it -90 and the left
    // edge stays visible.
    if (r.right() > area.right())
        dx = area.right() - r.right();
    int dy = 0;
    if (r.top() < area.top())
        dy = area.top() - r.top();
    if (r.bottom() > area.bottom())
        dy = area.bottom() - r.bottom();
    // Pushing back from the right or bottom must not move the other edge out of the area.
    if (r.left() + dx < area.left())
        dx = area.left() - r.left();
    else if (r.left() + dx > area.right())
        dx = area.right() - r.right();
    if (r.top() + dy < area.top())
        dy = area.top() - r.top();
    else if (r.top() + dy > area.bottom())
        dy = area.bottom() - r.bottom();
    return QPoint(dx, dy);
}

QList<QRect> screenWorkAreas()
{
    // The primary screen goes first because workAreaAt falls back to the first area.
    QList<QRect> areas;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas << screen->availableGeometry();
    return areas;
}

void placePopup(QWidget* popup)
{
    if (!popup)
        return;
    const QRect r = popup->geometry();
    const QPoint shift = popupShift(r, workAreaAt(screenWorkAreas(), r.topLeft()));
    if (!shift.isNull())
        popup->move(r.topLeft() + shift);
}

} // namespace qb::app
