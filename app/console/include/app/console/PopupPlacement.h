// Keeping a popup list on screen. The arithmetic is a pure function of the popup's rectangle and
// the screens' work areas so that it can be checked without screens; placePopup applies it to a
// widget with the screens Qt knows.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

class QWidget;

namespace qb::app {

// The work area of the first of areas (screens in order) that contains point; the first area
// when none does (the primary screen); a null rectangle when there are no areas.
QRect workAreaAt(const QList<QRect>& areas, QPoint point);

// The move that brings popup into area: (0, 0) when popup lies strictly inside it or area is
// null. A popup sticking out to the right or bottom is pushed back; one wider or taller than
// the area keeps its left or top edge on the area's edge.
QPoint popupShift(const QRect& popup, const QRect& area);

// The available geometry of every screen, in Qt's order (the primary one first).
QList<QRect> screenWorkAreas();

// [main-thread] Moves popup (a window) by popupShift against the work area of the screen
// that holds its top-left corner.
void placePopup(QWidget* popup);

} // namespace qb::app
