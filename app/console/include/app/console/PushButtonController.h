// A momentary button drawn from a vertical strip (rows: 0 normal, 1 not used, 2 pressed,
// 3 disabled when the strip has a disabled frame). It emits signals and writes nothing.
#pragma once

#include "app/console/AbstractController.h"

#include <QImage>
#include <QString>

namespace qb::app {

class PushButtonController : public AbstractController {
    Q_OBJECT
public:
    // The button is as wide as the image and a quarter (with a disabled frame) or a third of
    // its height tall, at position. An image that fails to load gives an empty button.
    PushButtonController(QWidget* parent, QPoint position, const QString& imagePath, bool hasDisabledFrame);

    // Drawn centred in the widget's font over the image; empty: none.
    void setText(const QString& text);
    const QString& text() const { return text_; }
    bool isPressed() const { return pressed_; }
    // The strip row drawn now.
    int currentRow() const;
    // The strip, and how many rows it is cut into (4 with a disabled frame, else 3).
    const QImage& image() const { return image_; }
    int frameCount() const { return hasDisabledFrame_ ? 4 : 3; }

Q_SIGNALS:
    void pressed();
    void released();
    void clicked();
    void clicked(PushButtonController* button);

protected:
    void drawControl(QPainter* painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
    QImage image_;
    QString text_;
    bool hasDisabledFrame_;
};

// Frame height of a button strip: a quarter of the image with a disabled frame, else a third.
int buttonFrameHeight(const QImage& image, bool hasDisabledFrame);
// Draws row `row` of a button strip over the whole of target.
void drawButtonRow(QPainter* painter, const QImage& image, int row, const QRect& target);

} // namespace qb::app
