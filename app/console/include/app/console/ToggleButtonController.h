// On/off buttons drawn from a vertical strip (rows: 0 off, 1 on, 2 pressed while the pointer
// is on it, 3 disabled when the strip has a disabled frame).
//
// ToggleButtonController toggles and writes its state on the release inside the button;
// releasing outside cancels. SimpleToggleButtonController (mute, solo) toggles and writes at
// the press. A device change sets the state with the button's signals blocked, so it never
// writes back.
#pragma once

#include "app/console/AbstractController.h"

#include <QImage>
#include <QString>

namespace qb::app {

class ToggleButtonController : public AbstractController {
    Q_OBJECT
public:
    // Geometry as PushButtonController: the image's width, a quarter (disabled frame) or a
    // third of its height.
    ToggleButtonController(QWidget* parent, QPoint position, const QString& imagePath, bool hasDisabledFrame);

    bool isChecked() const { return checked_; }
    // Stores the state; toggled(on) when it changed. Writes nothing.
    void setChecked(bool on);
    // Inverted: off writes 1 and on writes 0; a device value of 0 shows as on (mute).
    void setInvertValue(bool invert) { invert_ = invert; }
    bool invertValue() const { return invert_; }
    void setText(const QString& text);
    const QString& text() const { return text_; }
    // The strip row drawn now.
    virtual int currentRow() const;
    // The strip, and how many rows it is cut into (4 with a disabled frame, else 3).
    const QImage& image() const { return image_; }
    int frameCount() const { return hasDisabledFrame_ ? 4 : 3; }

Q_SIGNALS:
    void pressed();
    void released();
    void toggled(bool checked);
    void entered();
    void leaved();
    void clicked();
    void mouseDrag();

protected:
    void drawControl(QPainter* painter) override;
    void paramChangeEvent(ParamChangeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // A double click is one more press.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    // The value written for the current state.
    int stateValue() const;

    bool checked_ = false;
    bool invert_ = false;
    bool inside_ = false;
    bool pressed_ = false;
    QImage image_;
    QString text_;
    bool hasDisabledFrame_;
};

class SimpleToggleButtonController : public ToggleButtonController {
    Q_OBJECT
public:
    SimpleToggleButtonController(
        QWidget* parent, QPoint position, const QString& imagePath, bool hasDisabledFrame);

    // Row 1 when on, else row 0, each a whole button high; no pressed or disabled row.
    int currentRow() const override;
    // The column: 1 (the disabled look to the right) only while disabled with an image wider
    // than the button.
    int currentColumn() const;

protected:
    void drawControl(QPainter* painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace qb::app
