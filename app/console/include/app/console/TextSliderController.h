// The console's numeric value box: shows its parameter's value text and is worked like a
// slider. A vertical drag changes the value (one step per pixel up, a quarter with Shift) with
// the pointer hidden and pinned where the drag began; Ctrl-click restores the default; wheel
// and arrow and page keys step it; a double click opens an inline editor whose text the
// server turns into a value. Moving a channel's level switches its fader link on.
#pragma once

#include "app/console/AbstractController.h"
#include "app/console/CustomLineEdit.h"

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

namespace qb::app {

class TextSliderController : public AbstractController {
    Q_OBJECT
public:
    TextSliderController(QWidget* parent, const QRect& geometry);

    // Invalid background: no fill. Invalid disabledTextColour: textColour while disabled too.
    QColor background { 46, 46, 46 };
    QColor disabledTextColour;
    QColor textColour { 255, 255, 255 };
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int fallbackMinimum = 0;
    int fallbackMaximum = 127;
    int maxLength = 6;

    int value() const { return value_; }
    const QString& text() const { return text_; }
    // The range from the server while bound (0..0 when it fails), else the fallbacks.
    int minimumValue();
    int maximumValue();
    // The one way the box changes its value itself: writes it (fader link first) and reports
    // valueChanged; unbound, the text becomes the number.
    void setSliderValue(int value);
    // value + delta within the range.
    void stepBy(int delta);
    // The inline editor while editing, else null.
    NS_QBUtilities::CustomLineEdit* editor() const { return editor_; }

Q_SIGNALS:
    void valueChanged(int value);

public Q_SLOTS:
    void slotEditingFinished();

protected:
    void drawControl(QPainter* painter) override;
    void paramChangeEvent(ParamChangeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void startEditing();
    void commit(const QString& typed);
    void setText(const QString& text);

    bool dragging_ = false;
    int value_ = 0;
    QString text_ { QStringLiteral("0") };
    QPointer<NS_QBUtilities::CustomLineEdit> editor_;
    int dragStartValue_ = 0;
    double dragOffset_ = 0;
    bool cursorHidden_ = false;
    QPoint pressGlobalPos_;
    QPoint lastLocalPos_;
    int wheelRemainder_ = 0;
};

} // namespace qb::app
