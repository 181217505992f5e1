/*
 * Remembers the item pressed in the notes column until the mouse button is released, and sets its
 * display value to 0 when the pointer moves off it.
 */
#include "updater/MyTableWidget.h"

#include <QMouseEvent>

namespace qb::updater {

MyTableWidget::MyTableWidget(QWidget* parent)
    : QTableWidget(parent)
{
}

void MyTableWidget::mousePressEvent(QMouseEvent* event)
{
    QTableWidgetItem* item = itemAt(event->position().toPoint());
    if (item && item->column() == kNotesColumn) {
        pressedItem_ = item;
        // Removing the row makes this persistent index invalid, and mouseMoveEvent() then leaves
        // the item pointer alone.
        pressedIndex_ = indexFromItem(item);
    }
    QTableWidget::mousePressEvent(event);
}

void MyTableWidget::mouseMoveEvent(QMouseEvent* event)
{
    // Off the held button it pops up again.
    if (pressedItem_ && pressedIndex_.isValid() && itemAt(event->position().toPoint()) != pressedItem_)
        pressedItem_->setData(Qt::DisplayRole, 0);
    QTableWidget::mouseMoveEvent(event);
}

void MyTableWidget::mouseReleaseEvent(QMouseEvent* event)
{
    pressedItem_ = nullptr;
    pressedIndex_ = QPersistentModelIndex();
    QTableWidget::mouseReleaseEvent(event);
}

} // namespace qb::updater
