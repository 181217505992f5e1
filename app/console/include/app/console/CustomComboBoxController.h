// The drop-down box whose list opens in a fixed-size, scrolled frame (the effect windows'
// preset lists): rows rowPitch apart in a list area, an image scroll bar beside them when the
// owner gives one, and a frame that shrinks when every row fits.
#pragma once

#include "app/console/ComboBoxController.h"

#include <QStringList>

namespace qb::app {

class ComboBoxListFrame;

class CustomComboBoxController : public ComboBoxController {
    Q_OBJECT
public:
    // As the plain ComboBoxController; rows are itemHeight (at least 1) plus spacing apart.
    CustomComboBoxController(QWidget* parent, const QRect& geometry, QPoint buttonPos,
        const QString& buttonImagePath, int itemHeight, int spacing, bool fourFrameButton);
    ~CustomComboBoxController() override;

    bool drawScrollBarBorder = true;
    QColor scrollBarBackground;
    QColor scrollBarBorderColour { 92, 92, 92 };

    // The popup's fixed size, the list area and the scroll bar's area in it and the bar's
    // images (up arrow, down arrow, handle top, bottom, grip, fill).
    void setPopupStyle(QSize popupSize, const QRect& listRect, const QRect& scrollBarRect,
        const QString& upArrowPath, const QString& downArrowPath, const QString& handleTopPath,
        const QString& handleBottomPath, const QString& handleGripPath, const QString& handleFillPath,
        bool drawScrollBarBorder);

    void addItem(const QString& text, bool italic = false, const QVariant& data = QVariant()) override;

    int rowPitch() const { return rowPitch_; }
    const QRect& listRect() const { return listRect_; }
    // The open frame, or null.
    ComboBoxListFrame* frame() const;

protected:
    void showPopupList() override;

private:
    QRect listRect_;
    QRect scrollBarRect_;
    QStringList imagePaths_;
    int rowPitch_;
    bool customGeometry_ = false;
    QRect savedListRect_;
};

} // namespace qb::app
