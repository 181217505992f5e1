// A strip's fixed label: a text in a colour (name labels) or a picture (input-type icons,
// the phantom-power LED, the headphone plate). A two-state picture holds the disabled look
// in its top half and the enabled look in its bottom half. Not bound to the device.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

namespace qb::app {

class StripLabel : public QWidget {
    Q_OBJECT
public:
    // A text label at geometry.
    StripLabel(QWidget* parent, const QRect& geometry, const QString& text);
    // A picture at position with the picture's size (half its height when two-state).
    StripLabel(QWidget* parent, QPoint position, const QImage& image, bool twoState);

    QColor textColour { 167, 167, 167 };
    Qt::Alignment alignment = Qt::AlignCenter;

    void setText(const QString& text);
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QImage image_;
    bool twoState_ = false;
};

} // namespace qb::app
