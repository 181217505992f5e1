// A shield under a control that swallows the mouse presses around it, so a press that just
// misses a knob or fader does not reach the widgets below.
#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>

namespace qb::app {

class IgnoreMouseWidget : public QWidget {
    Q_OBJECT
public:
    // An invalid background draws nothing.
    IgnoreMouseWidget(QWidget* parent, const QRect& geometry, const QColor& background);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace qb::app
