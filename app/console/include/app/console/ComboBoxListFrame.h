// The popup of the scrolled drop-down box: a window of fixed size holding the list in a scroll
// area that never scrolls by itself and, when a scroll-bar rectangle is given, an image scroll
// bar beside it. The bar, the wheel over the list and the list's highlight move the view by
// whole rows. When every row fits, the bar is hidden and the frame shrinks to the rows.
#pragma once

#include <QColor>
#include <QRect>
#include <QScrollArea>
#include <QSize>
#include <QStringList>
#include <QWidget>

namespace qb::app {

class CScrollBar;
class MenuBox;

// A scroll area that ignores the mouse, the wheel and the keys: its owner scrolls it.
class CustomScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit CustomScrollArea(QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent*) override { }
    void mouseReleaseEvent(QMouseEvent*) override { }
    void mouseMoveEvent(QMouseEvent*) override { }
    void wheelEvent(QWheelEvent*) override { }
    void keyPressEvent(QKeyEvent*) override { }
};

class ComboBoxListFrame : public QWidget {
    Q_OBJECT
public:
    // A popup window of parent, popupSize large, that deletes itself when closed. The list
    // sits at listRect, rows rowPitch apart. A valid scrollBarRect adds a bar with the six
    // images (up arrow, down arrow, handle top, bottom, grip, fill) over 0 .. maxScroll.
    ComboBoxListFrame(QWidget* parent, QSize popupSize, const QRect& listRect, int rowPitch,
        const QRect& scrollBarRect, const QStringList& imagePaths, int maxScroll, bool drawScrollBarBorder,
        const QColor& scrollBarBorderColour);
    ~ComboBoxListFrame() override;

    // overflow: the rows' height beyond the list area (a negative one shrinks the frame);
    // extraWidth: how much wider than the list area the rows are.
    void adjustLayout(int extraWidth, int overflow);
    // Scrolls so that a row below the visible ones becomes the last visible one.
    void ensureCurrentVisible(int index);

    MenuBox* list() const { return list_; }
    CScrollBar* scrollBar() const { return scrollBar_; }
    CustomScrollArea* scrollArea() const { return area_; }
    // Rows on view at once.
    int visibleRows() const;
    // The first row on view (the bar's position), 0 without a bar.
    int scrollPosition() const;

public Q_SLOTS:
    void slotMouseWheelScrollUp();
    void slotMouseWheelScrollDown();
    void slotItemSelected(int index);
    void slotScrollOffset(int value);
    void slotHighlighted(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class MyEventFilter;
    void setPosition(int position);

    CustomScrollArea* area_;
    CScrollBar* scrollBar_ = nullptr;
    MenuBox* list_;
    int lastScrollPosition_ = 0;
    int rowPitch_;
    QRect listRect_;
    QRect scrollBarRect_;
    QSize popupSize_;
    bool drawScrollBarBorder_;
    QColor scrollBarBorderColour_;
};

} // namespace qb::app
