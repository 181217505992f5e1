/*
 * Fills itself with the given colour through the palette before paintEvent runs, so the colour's
 * alpha decides how much of the parent shows through.
 */
#include "app/areas/MaskWidget.h"

#include <QPainter>

namespace qb::app {

MaskWidget::MaskWidget(QWidget* parent, const QRect& geometry, const QColor& background, const QString& text)
    : QWidget(parent)
    , text_(text)
{
    QPalette palette = this->palette();
    palette.setBrush(QPalette::All, backgroundRole(), QBrush(background));
    setPalette(palette);
    setAutoFillBackground(true);
    setGeometry(geometry);
}

void MaskWidget::paintEvent(QPaintEvent*)
{
    // Null, not merely empty, is what skips the painter.
    if (text_.isNull())
        return;
    QPainter painter(this);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

} // namespace qb::app
