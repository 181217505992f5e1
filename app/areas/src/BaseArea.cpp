/*
 * Moves the whole main window by an area's background: the press notes the grabbed point, and each
 * move puts that point back under the cursor.
 */
#include "app/areas/BaseArea.h"

#include <QMouseEvent>

namespace qb::app {

BaseArea::BaseArea(QWidget* parent, SetupData* setupData)
    : QWidget(parent)
    , setupData_(setupData)
{
    setFocusPolicy(Qt::ClickFocus);
}

QWidget* BaseArea::mainWindow() const
{
    QWidget* top = window();
    return top && top->inherits("qb::app::MainWindow") ? top : nullptr;
}

void BaseArea::mousePressEvent(QMouseEvent* event)
{
    dragging_ = true;
    if (QWidget* main = mainWindow())
        pressPoint_ = mapTo(main, event->position().toPoint());
}

void BaseArea::mouseMoveEvent(QMouseEvent* event)
{
    QWidget* main = mainWindow();
    if (!dragging_ || !(event->buttons() & Qt::LeftButton) || !main)
        return;
    // A window at (100, 50) grabbed at (10, 5) goes to (120, 55) when the cursor reaches global
    // (130, 60).
    main->move(event->globalPosition().toPoint() - pressPoint_);
}

void BaseArea::mouseReleaseEvent(QMouseEvent*)
{
    dragging_ = false;
}

} // namespace qb::app
