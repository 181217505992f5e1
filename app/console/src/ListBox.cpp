/*
 * Runs a list that stays open: a click selects a row, arrow and page keys move the highlight, and
 * a double click edits the row's text in place. Rows, highlight and text drawing come from
 * MenuBox. A click on a new row emits highlighted and then selected, while a key move emits only
 * highlighted. An edit begins in startEditing and ends in slotEditingFinished, which stores the
 * text and disposes of the editor.
 */
#include "app/console/ListBox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace qb::app {

ListBox::ListBox(QWidget* parent)
    : MenuBox(parent)
{
    // Presses reach the list's own handlers: it selects on a click and never closes itself.
    removePressFilter();
    // Closing the list also deletes it, so owners must not use their pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

ListBox::~ListBox()
{
    // The editor is a child and is destroyed later than this body, when its signals must no longer
    // reach the list.
    if (editor_)
        disconnect(editor_, nullptr, this, nullptr);
}

// An index out of range is ignored. There is no repaint here, so the caller has to ask for one, as
// commitEditing does.
void ListBox::setItemText(int index, const QString& text)
{
    if (ListItemLayout* r = row(index))
        r->text = text;
}

void ListBox::selectItem(int index)
{
    if (index == currentIndex_)
        return;
    setHighlight(index);
    Q_EMIT selected(currentIndex_);
}

void ListBox::mousePressEvent(QMouseEvent* event)
{
    hovering_ = false;
    const int index = rowAt(event->position().toPoint());
    if (index < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Tells mouseReleaseEvent that the press began on a row, so that it accepts the matching
    // release.
    hovering_ = true;
    selectItem(index);
    repaint();
    event->accept();
}

void ListBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (rowAt(event->position().toPoint()) >= 0 && hovering_) {
        hovering_ = false;
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ListBox::mouseMoveEvent(QMouseEvent* event)
{
    // The highlight does not follow the pointer.
    QWidget::mouseMoveEvent(event);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int index = rowAt(event->position().toPoint());
    if (index >= 0)
        startEditing(index);
    else
        QWidget::mouseDoubleClickEvent(event);
}

void ListBox::keyPressEvent(QKeyEvent* event)
{
    // Return, Enter and Escape only go on to QWidget: the list never chooses or closes on a key.
    if (moveByKey(event->key()))
        repaint();
    QWidget::keyPressEvent(event);
}

void ListBox::focusInEvent(QFocusEvent* event)
{
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        return;
    QWidget::focusInEvent(event);
}

void ListBox::focusOutEvent(QFocusEvent* event)
{
    // Tab never takes the focus out of the list.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget::focusOutEvent(event);
}

void ListBox::startEditing(int index)
{
    const ListItemLayout* r = row(index);
    // One edit at a time: while an editor is open, a further request does nothing.
    if (!r || !isEnabled() || !editable || editor_)
        return;
    editor_ = new NS_QBUtilities::CustomLineEdit(this);
    editor_->setGeometry(r->textRect);
    editor_->setText(r->text);
    editor_->setFocusPolicy(Qt::StrongFocus);
    editor_->setAlignment(Qt::AlignCenter);
    editor_->setFrame(false);
    editor_->setMaxLength(editorMaxLength);
    QPalette palette = editor_->palette();
    if (editorBackground.isValid())
        palette.setColor(editor_->backgroundRole(), editorBackground);
    if (editorTextColour.isValid())
        palette.setColor(editor_->foregroundRole(), editorTextColour);
    editor_->setPalette(palette);
    editor_->selectAll();
    editor_->show();
    editor_->setFocus(Qt::OtherFocusReason);
    // Connected after the focus has been set, so that the setup itself cannot finish the edit.
    connect(editor_, &QLineEdit::editingFinished, this, &ListBox::slotEditingFinished);
}

void ListBox::commitEditing()
{
    if (!editor_)
        return;
    // The text goes to the current row, not to an index remembered from startEditing. After a
    // double click they agree, since its first press has already selected the row.
    setItemText(currentIndex_, editor_->text());
    update();
    setFocus(Qt::OtherFocusReason);
}

void ListBox::slotEditingFinished()
{
    if (!editor_)
        return;
    commitEditing();
    NS_QBUtilities::CustomLineEdit* done = editor_;
    editor_ = nullptr;
    disconnect(done, nullptr, this, nullptr);
    // This runs inside a signal of the editor itself, so deletion has to wait until control is
    // back in the event loop.
    done->deleteLater();
}

void ListBox::drawItems(QPainter* painter)
{
    painter->setFont(font());
    for (int i = 0; i < rows_.size(); ++i) {
        const ListItemLayout& r = *rows_[i];
        setRowFont(painter, r);
        if (rowImage_.isNull()) {
            fillRow(painter, r);
        } else if (isEnabled()) {
            int band = r.highlighted ? 1 : 0;
            int bandHeight = rowImage_.height() / 2;
            // An image of three bands is told from one of two by the row height. With rows of 20,
            // a 60 pixel image has three bands, while 40 / 3 = 13 means two. The third band shows
            // a highlighted row while the list lacks the focus.
            if (rowImage_.height() / 3 == r.rect.height()) {
                bandHeight = r.rect.height();
                if (r.highlighted) {
                    hadFocus_ = hasFocus();
                    band = hadFocus_ ? 1 : 2;
                }
            }
            painter->drawImage(
                r.rect.topLeft(), rowImage_, QRect(0, band * bandHeight, rowImage_.width(), bandHeight));
        }
        QColor pen;
        if (r.highlighted)
            pen = r.highlightTextColour.isValid() ? r.highlightTextColour : highlightTextColour;
        else
            pen = r.textColour.isValid() ? r.textColour : textColour;
        painter->setPen(pen);
        drawRowText(painter, r, i);
    }
}

} // namespace qb::app
