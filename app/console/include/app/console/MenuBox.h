// The list of every drop-down: a popup window (or a plain child inside a scroll area) that
// paints rows from layout records, follows the mouse and the keyboard and reports the row
// chosen. Owners fill the public members, set the font, add the rows and set
// Qt::WA_DeleteOnClose, so a closed list deletes itself and says so with destroyMenuBox().
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

namespace qb::app {

// One row of a MenuBox, in list coordinates.
struct ListItemLayout {
    QRect rect; // the row and its hit area
    QRect textRect;
    QRect numberRect; // null: no number drawn
    QString text;
    bool highlighted = false;
    bool italic = false;
    // Per-row text colours, used by lists that paint their rows themselves (ListBox).
    QColor textColour;
    QColor highlightTextColour;
};

class MenuBox : public QWidget {
    Q_OBJECT
public:
    // flags: Qt::Popup for a stand-alone list, none inside a scroll area. Takes the focus and
    // installs the press filter on itself.
    explicit MenuBox(QWidget* parent, Qt::WindowFlags flags = {});
    // Emits destroyMenuBox() first, then deletes the rows.
    ~MenuBox() override;

    // Appends row (the list takes it); a null row is ignored.
    virtual void addItem(ListItemLayout* row);
    // Makes index current without a signal; an index outside -1 .. count - 1 is ignored.
    virtual void setCurrentIndex(int index);
    virtual void drawItems(QPainter* painter);
    // Both emit activated and selected with the current row (-1 for none) and close the list.
    virtual void selectIndex(int index);
    // Makes index current and emits highlighted; nothing when it is current already.
    virtual void setHighlight(int index);
    virtual void highlightPrevious();
    virtual void highlightNext();
    virtual void selectCurrent();
    virtual void emitEscapePressed();
    // Five rows up or down, clamped; page down from no row goes to row 4.
    void pageUp();
    void pageDown();

    // The row background strip: top half normal, bottom half highlighted (ListBox: bands of
    // one row). A path that does not load gives no image: rows are filled with the colours.
    void setRowImage(const QString& path);
    const QImage& rowImage() const { return rowImage_; }

    int count() const { return int(rows_.size()); }
    int currentIndex() const { return currentIndex_; }
    const ListItemLayout* row(int index) const;
    ListItemLayout* row(int index);
    bool isPressed() const { return pressed_; }
    bool isHovering() const { return hovering_; }

    QColor rowBackground;
    QColor highlightBackground;
    QColor highlightTextColour;
    QColor textColour;
    QColor pressedTextColour; // the highlighted row's text while the button is down on it
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int firstNumber = 0; // the number drawn on row 0

Q_SIGNALS:
    void activated(int index);
    void selected(int index);
    void highlighted(int index);
    void destroyMenuBox();
    void mouseWheelScrollUp();
    void mouseWheelScrollDown();
    void escapePressed();

protected:
    // The index of the first row whose rect contains p, or -1.
    int rowAt(QPoint p) const;
    // Moves the highlight to index when it differs, with highlighted().
    void moveHighlight(int index);
    // The text of a row elided to its text rectangle and drawn with the alignment; the row's
    // number when it has a number rectangle. The pen is the caller's.
    void drawRowText(QPainter* painter, const ListItemLayout& row, int index);
    // The italic state of the row, and its fill colour without an image.
    static void setRowFont(QPainter* painter, const ListItemLayout& row);
    void fillRow(QPainter* painter, const ListItemLayout& row);
    // Up, Down, Page Up and Page Down move the highlight; false for every other key.
    bool moveByKey(int key);
    // The press filter no longer sees this list's presses (lists that stay on screen).
    void removePressFilter();

    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    bool hovering_ = false;
    int currentIndex_ = -1;
    QList<ListItemLayout*> rows_;
    QImage rowImage_;
    bool pressed_ = false;

private:
    class MyEventFilter;
    // [main-thread] Every mouse-button press on the list, consumed.
    void handlePress(QMouseEvent* event);

    MyEventFilter* pressFilter_;
};

} // namespace qb::app
