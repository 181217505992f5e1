// The vertical level fader: a knob image over an optional track image, the parameter's range
// mapped onto the knob's travel with the integer rounding of Qt's slider position math
// (maximum at the top). Drags in two press modes (touch: only the knob can be grabbed; jump:
// a press on the track centres the knob under the pointer), a Shift fine drag at half speed
// with limit lines at both ends, wheel, keys, double click and Ctrl-click default. While bound
// the knob moves only when the device's change comes back; unbound it follows at once. Every
// user action on a channel's level switches that channel's fader link on.
#pragma once

#include "app/console/AbstractController.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

namespace qb::app {

class FaderController : public AbstractController {
    Q_OBJECT
public:
    enum SliderMode { kTouch = 0, kJump = 1 };

    // travel = geometry height - knob image height. The last argument is not used.
    FaderController(QWidget* parent, const QRect& geometry, const QString& trackImagePath,
        const QString& knobImagePath, int unused = 0);

    // Qt's slider rounding, not upside down: the position of v on span pixels for the range
    // [min, max] (0 for an empty span or range, or v below min; span for v above max).
    static int positionFromValue(int min, int max, int v, int span);
    // The value at pos: min at or below 0, max at or above span.
    static int valueFromPosition(int min, int max, int pos, int span);

    // The range from the server, or 0..127 when it cannot be read.
    int minimum();
    int maximum();
    int value() const { return value_; }
    int knobPosition() const { return knobPosition_; }
    int travel() const { return travel_; }
    QRect knobRect() const;
    bool inverted() const { return inverted_; }
    void setInverted(bool inverted);
    int sliderMode() const { return sliderMode_; }
    void setSliderMode(int mode) { sliderMode_ = mode; }

    // The one way the fader's value changes; notify: also write it to the device (and make
    // sure the fader link is on first).
    void setFaderValue(int value, bool notify);

    // The limit lines of a fine drag that began at anchorY with anchorValue: the pointer
    // heights at which the value reaches the maximum (top) and the minimum (bottom).
    struct FineLimits {
        int top;
        int bottom;
    };
    FineLimits fineDragLimits(double anchorValue, int anchorY);
    // Value change per pixel of a fine drag: half that of a plain drag; 0 without travel.
    double fineStep();

Q_SIGNALS:
    void clicked();
    void pressed();
    void released();
    void valueChanged(int value);
    void doubleClicked();

protected:
    void drawControl(QPainter* painter) override;
    void paramChangeEvent(ParamChangeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    int mapInverted(int v);
    int clampValue(int v);
    int positionOf(int v);
    void moveKnobTo(int pos);
    void fineDrag(const QPoint& pointer);
    void placeKnob();

    bool dragging_ = false;
    QImage trackImage_;
    QImage knobImage_;
    int knobPosition_ = 0;
    int travel_ = 0;
    int value_ = 0;
    int fallbackMinimum_ = 0;
    int fallbackMaximum_ = 127;
    int grabOffset_ = 0;
    bool inverted_ = true;
    double anchorValue_ = 0;
    double fineValue_ = 0;
    int anchorY_ = 0;
    QPoint shiftPressPoint_ { -1, -1 };
    QPoint anchorPoint_;
    bool fineActive_ = false;
    // A plain move after a fine phase (or after a Shift press) grabs the knob where it is.
    bool regrab_ = false;
    int sliderMode_ = kTouch;
    bool pressedOffKnob_ = false;
    int wheelRemainder_ = 0;
};

} // namespace qb::app
