/*
 * Draws a popup list and lets the user choose a row by mouse or keyboard. Presses go through an
 * event filter to handlePress, which highlights the row or closes the list when the press is
 * outside, and the release then makes the choice. Pointer moves and keys shift the same highlight,
 * held in currentIndex_ and in each row's highlighted flag, which must change together. Release,
 * Return and Enter end in selectCurrent, which emits the choice and closes the list.
 */
#include "app/console/MenuBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace qb::app {

// Consumes each press on the list, so mousePressEvent is not reached while the filter is
// installed. It is a child of the list and is deleted with it.
class MenuBox::MyEventFilter : public QObject {
public:
    explicit MyEventFilter(MenuBox* list)
        : QObject(list)
        , list_(list)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == list_ && event->type() == QEvent::MouseButtonPress) {
            list_->handlePress(static_cast<QMouseEvent*>(event));
            return true;
        }
        return false;
    }

private:
    MenuBox* list_;
};

MenuBox::MenuBox(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , pressFilter_(new MyEventFilter(this))
{
    setAutoFillBackground(true);
    // Without tracking, moves would arrive only with a button down and the highlight could not
    // follow a free pointer.
    setMouseTracking(true);
    // The press that closes the list must not reach the widget below it as well.
    setAttribute(Qt::WA_NoMouseReplay);
    setFocus(Qt::OtherFocusReason);
    installEventFilter(pressFilter_);
}

MenuBox::~MenuBox()
{
    // Sent before the rows are deleted, so receivers can still read them.
    Q_EMIT destroyMenuBox();
    qDeleteAll(rows_);
}

// The list takes ownership of the row and deletes it in its destructor. A null row is ignored.
void MenuBox::addItem(ListItemLayout* row)
{
    if (row)
        rows_.append(row);
}

const ListItemLayout* MenuBox::row(int index) const
{
    return index >= 0 && index < rows_.size() ? rows_[index] : nullptr;
}

ListItemLayout* MenuBox::row(int index)
{
    return index >= 0 && index < rows_.size() ? rows_[index] : nullptr;
}

void MenuBox::setRowImage(const QString& path)
{
    rowImage_ = path.isEmpty() ? QImage() : QImage(path);
}

// Sets the row without a signal, a focus change or a repaint. An index of -1 clears the highlight,
// and others out of range are ignored.
void MenuBox::setCurrentIndex(int index)
{
    if (index < -1 || index >= count())
        return;
    if (ListItemLayout* old = row(currentIndex_))
        old->highlighted = false;
    if (ListItemLayout* now = row(index))
        now->highlighted = true;
    currentIndex_ = index;
}

// Unlike setCurrentIndex, this reports the change and takes the focus, so that keys work after a
// pointer move. It does not check the range, so callers pass an index that exists.
void MenuBox::setHighlight(int index)
{
    if (index == currentIndex_)
        return;
    pressed_ = false;
    if (ListItemLayout* old = row(currentIndex_))
        old->highlighted = false;
    if (ListItemLayout* now = row(index))
        now->highlighted = true;
    // Updated before the signal, so that receivers already see the new row.
    currentIndex_ = index;
    Q_EMIT highlighted(index);
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
}

void MenuBox::moveHighlight(int index)
{
    if (index != currentIndex_)
        setHighlight(index);
}

void MenuBox::highlightPrevious()
{
    if (currentIndex_ >= 1)
        moveHighlight(currentIndex_ - 1);
}

void MenuBox::highlightNext()
{
    // With nothing highlighted the index is -1, so Down starts at row 0.
    if (currentIndex_ + 1 < count())
        moveHighlight(currentIndex_ + 1);
}

void MenuBox::pageUp()
{
    if (currentIndex_ >= 0)
        moveHighlight(std::max(currentIndex_ - 5, 0));
}

void MenuBox::pageDown()
{
    // Moves five rows but stops at the last: in a list of 10, row 7 goes to 9. From -1 it goes to
    // row 4.
    if (count() > 0)
        moveHighlight(std::min(currentIndex_ + 5, count() - 1));
}

void MenuBox::selectIndex(int)
{
    // The highlighted row is the one chosen: a press or a move over a row made it current.
    selectCurrent();
}

void MenuBox::selectCurrent()
{
    // Copied first, so both signals carry the same index even if a receiver changes the current
    // row. With nothing highlighted that index is -1, and the list still closes.
    const int index = currentIndex_;
    Q_EMIT activated(index);
    Q_EMIT selected(index);
    close();
}

void MenuBox::emitEscapePressed()
{
    Q_EMIT escapePressed();
}

int MenuBox::rowAt(QPoint p) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i]->rect.contains(p))
            return i;
    return -1;
}

void MenuBox::removePressFilter()
{
    removeEventFilter(pressFilter_);
}

void MenuBox::handlePress(QMouseEvent* event)
{
    const QPoint local = mapFromGlobal(event->globalPosition().toPoint());
    // Only a press outside the list closes it. One inside but between rows does nothing.
    const bool outside = !rect().contains(local);
    // A stand-alone popup receives every press while it is open; a list inside a frame
    // leaves the presses around it to the frame.
    if (isWindow() && QWidget::mouseGrabber() != this && isVisible())
        grabMouse();
    hovering_ = false;
    const int index = rowAt(event->position().toPoint());
    if (index >= 0) {
        hovering_ = true;
        pressed_ = true;
        // A new row clears pressed again: only a press on the row the pointer already
        // highlighted shows the pressed text colour.
        setHighlight(index);
        repaint();
    } else if (outside) {
        close();
    }
}

void MenuBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    const int index = rowAt(event->position().toPoint());
    // Moves set hovering_ too, so dragging from one row to another and letting go chooses the row
    // under the pointer.
    if (index >= 0 && hovering_) {
        hovering_ = false;
        selectIndex(index);
        update();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void MenuBox::mouseMoveEvent(QMouseEvent* event)
{
    const int index = rowAt(event->position().toPoint());
    if (index >= 0) {
        hovering_ = true;
        setHighlight(index);
        repaint();
    }
}

void MenuBox::wheelEvent(QWheelEvent* event)
{
    // One signal per event, whatever its size; the owner scrolls by one row.
    const int notches = event->angleDelta().y() / 120;
    if (notches < 0)
        Q_EMIT mouseWheelScrollUp();
    else
        Q_EMIT mouseWheelScrollDown();
    event->accept();
}

// Returns true for a navigation key even when the highlight is already at the end and cannot move.
bool MenuBox::moveByKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
        highlightPrevious();
        return true;
    case Qt::Key_Down:
        highlightNext();
        return true;
    case Qt::Key_PageUp:
        pageUp();
        return true;
    case Qt::Key_PageDown:
        pageDown();
        return true;
    default:
        return false;
    }
}

void MenuBox::keyPressEvent(QKeyEvent* event)
{
    if (moveByKey(event->key())) {
        repaint();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        selectCurrent();
    } else if (event->key() == Qt::Key_Escape) {
        // QWidget's handler then closes a stand-alone popup.
        emitEscapePressed();
    }
    QWidget::keyPressEvent(event);
}

void MenuBox::leaveEvent(QEvent* event)
{
    // A release after the pointer has left chooses nothing, though the current row stays
    // highlighted.
    hovering_ = false;
    pressed_ = false;
    repaint();
    QWidget::leaveEvent(event);
}

void MenuBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    drawItems(&painter);
}

void MenuBox::drawRowText(QPainter* painter, const ListItemLayout& r, int index)
{
    if (!r.text.isEmpty()) {
        // The width is measured in the painter's font, so setRowFont has to run before this for
        // the row.
        const QString shown
            = QFontMetrics(painter->font()).elidedText(r.text, Qt::ElideRight, r.textRect.width());
        painter->drawText(r.textRect, int(alignment), shown);
    }
    // A null numberRect means the row shows no number. With firstNumber 1, index 0 shows 1.
    if (!r.numberRect.isNull())
        painter->drawText(r.numberRect, Qt::AlignCenter, QStringLiteral("%1").arg(firstNumber + index));
}

void MenuBox::setRowFont(QPainter* painter, const ListItemLayout& r)
{
    QFont font = painter->font();
    // The painter keeps its font from one row to the next, so italic has to be switched off as
    // well as on.
    if (font.italic() != r.italic) {
        font.setItalic(r.italic);
        painter->setFont(font);
    }
}

void MenuBox::fillRow(QPainter* painter, const ListItemLayout& r)
{
    const QColor& fill = r.highlighted ? highlightBackground : rowBackground;
    // An invalid colour leaves the widget's own background showing.
    if (fill.isValid())
        painter->fillRect(r.rect, fill);
}

void MenuBox::drawItems(QPainter* painter)
{
    for (int k = 0; k < rows_.size(); ++k) {
        const ListItemLayout& r = *rows_[k];
        setRowFont(painter, r);
        if (rowImage_.isNull()) {
            fillRow(painter, r);
        } else if (isEnabled()) {
            // The upper half of the image is the plain look and the lower half the highlighted
            // one, so a 40 pixel image gives a highlighted row from source row 20.
            const int band = rowImage_.height() / 2;
            painter->drawImage(
                r.rect.topLeft(), rowImage_, QRect(0, r.highlighted ? band : 0, rowImage_.width(), band));
        }
        QColor pen = textColour;
        if (r.highlighted)
            pen = pressed_ && pressedTextColour.isValid() ? pressedTextColour : highlightTextColour;
        painter->setPen(pen);
        drawRowText(painter, r, k);
    }
}

} // namespace qb::app
