/*
 * Provides a widget that accepts mouse presses, so they do not travel on to its parent, and can
 * fill itself with a colour.
 */
#include "app/mixer/IgnoreMouseWidget.h"

#include <QMouseEvent>

namespace qb::app {

IgnoreMouseWidget::IgnoreMouseWidget(QWidget* parent, const QRect& geometry, const QColor& background)
    : QWidget(parent)
{
    setGeometry(geometry);
    // An invalid colour, such as QColor(), adds no background fill.
    if (background.isValid()) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, background);
        setPalette(palette);
        setAutoFillBackground(true);
    }
}

void IgnoreMouseWidget::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

} // namespace qb::app
