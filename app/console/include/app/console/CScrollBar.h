// A vertical scroll bar drawn from six images: arrows (normal and pressed frames stacked) and a
// handle of top cap, bottom cap, centred grip and stretched fill. Its own style lays it out
// from the images' sizes; everything else (dragging, paging, stepping) is QScrollBar's.
#pragma once

#include <QCommonStyle>
#include <QPixmap>
#include <QRect>
#include <QScrollBar>

namespace qb::app {

// The rectangles of one layout, in widget coordinates; empty ones are (0, 0) - (-1, -1).
struct ScrollBarLayout {
    QRect upArrow;
    QRect downArrow;
    QRect groove;
    QRect handle;
    QRect pageUp;
    QRect pageDown;
};

// What the layout needs of the images: the arrows' heights (two frames each; 0 for a missing
// image) and the heights of the handle's caps and grip.
struct ScrollBarImageHeights {
    int upArrow = 0;
    int downArrow = 0;
    int handleTop = 0;
    int handleBottom = 0;
    int handleGrip = 0;
};

// The layout of a vertical bar of size w x h for the range, page step and value. With an
// empty range (maximum <= minimum) or a non-positive total, every rectangle is empty.
ScrollBarLayout scrollBarLayout(
    int minimum, int maximum, int pageStep, int value, int w, int h, const ScrollBarImageHeights& images);

class CScrollBarStyle : public QCommonStyle {
    Q_OBJECT
public:
    QPixmap upArrow, downArrow, handleTop, handleBottom, handleGrip, handleFill;

    // The rectangles of the last layout.
    const ScrollBarLayout& layout() const { return layout_; }
    // Lays out a vertical bar; a horizontal one keeps the previous rectangles.
    void computeLayout(const QStyleOptionComplex* option, const QWidget* widget) const;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
        const QWidget* widget) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
        const QPoint& point, const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
        const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
        QStyleHintReturn* returnData) const override;

private:
    mutable ScrollBarLayout layout_;
};

class CScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit CScrollBar(QWidget* parent);
    ~CScrollBar() override;

    // Assigned by the owner before the bar is first shown; the style takes copies on polish.
    QPixmap upArrow, downArrow, handleTop, handleBottom, handleGrip, handleFill;

    CScrollBarStyle* barStyle() const { return style_; }

protected:
    bool event(QEvent* event) override;

private:
    CScrollBarStyle* style_;
};

} // namespace qb::app
