// The cover laid over the console while it cannot be used: opaque with a text when no device
// is there, translucent without text while the device is closed. GUI thread only.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

namespace qb::app {

class MaskWidget : public QWidget {
    Q_OBJECT
public:
    // A null text draws nothing but the background.
    MaskWidget(QWidget* parent, const QRect& geometry, const QColor& background, const QString& text);

    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

} // namespace qb::app
