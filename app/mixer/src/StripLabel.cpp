/*
 * Paints either a line of text or an image, depending on the constructor used; an image, when
 * present, wins over the text.
 */
#include "app/mixer/StripLabel.h"

#include <QPainter>

namespace qb::app {

StripLabel::StripLabel(QWidget* parent, const QRect& geometry, const QString& text)
    : QWidget(parent)
    , text_(text)
{
    setGeometry(geometry);
}

StripLabel::StripLabel(QWidget* parent, QPoint position, const QImage& image, bool twoState)
    : QWidget(parent)
    , image_(image)
    , twoState_(twoState)
{
    // A two-state image holds two pictures one above the other, so the label is half as high: 40
    // image rows give a label of 20.
    setGeometry(QRect(position, QSize(image.width(), twoState ? image.height() / 2 : image.height())));
}

void StripLabel::setText(const QString& text)
{
    text_ = text;
    update();
}

void StripLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!image_.isNull()) {
        // The upper half is the disabled picture and the lower half the enabled one. In the 40-row
        // example an enabled label copies from row 20, a disabled one from row 0.
        const int top = twoState_ && isEnabled() ? height() : 0;
        painter.drawImage(rect(), image_, QRect(0, top, width(), height()));
        return;
    }
    painter.setPen(textColour);
    painter.drawText(rect(), int(alignment), text_);
}

} // namespace qb::app
