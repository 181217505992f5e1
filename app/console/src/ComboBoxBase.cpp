/*
 * Holds the entries of a drop-down box, its current index and the text painted in it, and opens a
 * list of them on a click. A left press in hitArea() runs through slotOpenPopup() to
 * showPopupList(), which copies the entries into a MenuBox with fillList() and ties it to the box
 * with connectList(). A choice returns through slotItemSelected() and is written with setValue(),
 * while a device change uses the same setCurrentIndex() without the write. popup_ marks the open
 * list and blocks a second one until slotDestroyMenuBox() clears it.
 */
#include "app/console/ComboBoxBase.h"

#include "app/console/MenuBox.h"
#include "app/console/ParamChangeEvent.h"
#include "app/console/PopupPlacement.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace qb::app {

ComboBoxBase::ComboBoxBase(QWidget* parent, const QRect& geometry, int itemHeight, int spacing)
    : AbstractController(parent)
    , ownerWidget_(parent)
    , itemHeight_(itemHeight)
    , spacing_(spacing)
{
    setFocusPolicy(Qt::NoFocus);
    setGeometry(geometry);
}

ComboBoxBase::~ComboBoxBase()
{
    // An open list goes with its box (a scrolled list with the frame around it), without
    // calling back into the box it outlived.
    if (popup_) {
        // For a plain popup window() is the list itself, for a scrolled one the frame that holds
        // it, so one delete covers both.
        QWidget* window = popup_->window();
        disconnect(popup_, nullptr, this, nullptr);
        delete window;
    }
    // A list closed but not yet deleted, or one opened over another, is still a child: it goes
    // with the box after this destructor and must not call back into it.
    for (MenuBox* list : findChildren<MenuBox*>())
        disconnect(list, nullptr, this, nullptr);
    qDeleteAll(items_);
}

const ComboBoxItem* ComboBoxBase::item(int index) const
{
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QString ComboBoxBase::itemText(int index) const
{
    const ComboBoxItem* entry = item(index);
    return entry ? entry->text : QString();
}

QVariant ComboBoxBase::itemData(int index) const
{
    const ComboBoxItem* entry = item(index);
    return entry ? entry->data : QVariant();
}

void ComboBoxBase::setItemText(int index, const QString& text)
{
    if (index >= 0 && index < items_.size())
        items_[index]->text = text;
}

void ComboBoxBase::clear()
{
    qDeleteAll(items_);
    items_.clear();
    currentIndex_ = -1;
    currentText_.clear();
    // The width only grows while entries are added; without this reset the next list would stay as
    // wide as the old texts asked for.
    maxTextWidth_ = 0;
    update();
}

void ComboBoxBase::setCurrentIndex(int index, bool write)
{
    // -1 is allowed and means no entry. Choosing the current entry again ends here, with neither a
    // write nor a repaint.
    if (index >= count() || index < -1 || index == currentIndex_)
        return;
    currentIndex_ = index;
    if (index != -1) {
        // The device parameter of a box holds the entry index.
        if (write)
            setValue(index);
        currentText_ = items_[index]->text;
    }
    update();
}

void ComboBoxBase::appendItem(const QString& text, bool italic, const QVariant& data)
{
    const int k = count();
    // With a popup size and a row image set, rows follow the image. For a half height of 20 and a
    // spacing of 2, the third row has k = 2 and moves down by 44.
    if (popupSize.width() >= 0 && popupSize.height() >= 0 && !itemImagePath_.isEmpty()) {
        // Image rows: no text is measured.
        const int dy = k * (itemImageHalfHeight_ + spacing_);
        auto* entry = new ComboBoxItem;
        entry->itemRect = QRect(itemOrigin_.x(), itemOrigin_.y() + dy, itemImageWidth_, itemImageHalfHeight_);
        entry->numberRect = numberRect_.translated(0, dy);
        entry->textRect = itemTextRect_.translated(0, dy).adjusted(
            textMargin_.x(), textMargin_.y(), -textMargin_.x(), -textMargin_.y());
        entry->text = text;
        entry->italic = italic;
        entry->data = data;
        items_.append(entry);
        return;
    }
    const int height = measureItem(text);
    // Rows of the font's height are not spaced.
    const int top
        = itemHeight_ >= 1 ? itemMargin_.y() + k * (itemHeight_ + spacing_) : itemMargin_.y() + k * height;
    appendPlainItem(text, italic, data, QRect(itemMargin_.x(), top, width() - 2 * itemMargin_.x(), height));
}

// Returns the row height and, with autoWidth set, records the widest text for showPopupList(). It
// measures with the font of the moment, so a font set later does not change rows already added.
int ComboBoxBase::measureItem(const QString& text)
{
    const QFontMetrics metrics(font());
    if (autoWidth)
        maxTextWidth_ = std::max(maxTextWidth_, metrics.horizontalAdvance(text));
    return itemHeight_ >= 1 ? itemHeight_ : metrics.height() + 2;
}

void ComboBoxBase::appendPlainItem(const QString& text, bool italic, const QVariant& data, const QRect& row)
{
    auto* entry = new ComboBoxItem;
    entry->itemRect = row;
    entry->textRect = row.adjusted(textMargin_.x(), textMargin_.y(), -textMargin_.x(), -textMargin_.y());
    entry->text = text;
    entry->italic = italic;
    entry->data = data;
    items_.append(entry);
}

bool ComboBoxBase::mayOpen() const
{
    return isEnabled() && !items_.isEmpty() && !popup_;
}

void ComboBoxBase::drawBoxBackground(QPainter* painter)
{
    const QColor& fill = isEnabled() ? background : disabledBackground;
    if (fill.isValid())
        painter->fillRect(rect(), fill);
}

void ComboBoxBase::drawBoxText(QPainter* painter)
{
    QFont font = this->font();
    QString text = emptyText();
    if (const ComboBoxItem* entry = item(currentIndex_)) {
        text = entry->text;
        font.setItalic(entry->italic);
    }
    // Keeps the full text, not the elided one: an inline editor starts from it.
    currentText_ = text;
    QColor pen = palette().color(QPalette::WindowText);
    if (isEnabled() && textColour.isValid())
        pen = textColour;
    else if (!isEnabled())
        pen = disabledTextColour.isValid() ? disabledTextColour
                                           : palette().color(QPalette::Disabled, QPalette::WindowText);
    painter->setFont(font);
    painter->setPen(pen);
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect_.width());
    painter->drawText(textRect_, int(alignment), shown);
}

// Copies colours and entries into the list and returns the height of the rows with the gaps
// between them, without outer margins: three rows of 18 with a spacing of 2 give 18 + 20 + 20 =
// 58.
int ComboBoxBase::fillList(MenuBox* list, int extraWidth, int listWidth)
{
    // Starts from the list's own palette so that colours left invalid keep their defaults. The
    // pixmap comes after the colour and replaces it in the Base role.
    QPalette palette = list->palette();
    if (listBackground.isValid())
        palette.setColor(QPalette::Base, listBackground);
    if (listTextColour.isValid())
        palette.setColor(QPalette::WindowText, listTextColour);
    if (!listBackgroundPixmap.isNull())
        palette.setBrush(QPalette::Base, QBrush(listBackgroundPixmap));
    list->setPalette(palette);
    // The Base role is the list's background: the space around the rows shows it.
    list->setBackgroundRole(QPalette::Base);
    list->setAutoFillBackground(true);
    list->pressedTextColour = listPressedTextColour;
    list->setFont(font());
    list->setRowImage(itemImagePath_);
    list->alignment = listAlignment();
    list->rowBackground = listItemBackground;
    list->highlightBackground = listHighlightBackground;
    list->textColour = listTextColour;
    list->highlightTextColour = listHighlightTextColour;
    list->firstNumber = 0;
    int height = 0;
    for (int i = 0; i < items_.size(); ++i) {
        const ComboBoxItem& entry = *items_[i];
        auto* row = new ListItemLayout;
        row->rect = entry.itemRect;
        row->textRect = entry.textRect;
        // A width of 0 or more replaces the stored one, and the text area is cut anew from the
        // row. A negative width keeps the entry's rectangles.
        if (listWidth >= 0) {
            row->rect.setWidth(listWidth);
            row->textRect
                = row->rect.adjusted(textMargin_.x(), textMargin_.y(), -textMargin_.x(), -textMargin_.y());
        }
        row->rect.adjust(0, 0, extraWidth, 0);
        row->textRect.adjust(0, 0, extraWidth, 0);
        row->numberRect = entry.numberRect;
        row->text = entry.text;
        row->italic = entry.italic;
        list->addItem(row);
        height += row->rect.height() + (i > 0 ? spacing_ : 0);
    }
    return height;
}

void ComboBoxBase::connectList(MenuBox* list)
{
    connect(list, &MenuBox::selected, this, &ComboBoxBase::slotItemSelected);
    list->setCurrentIndex(currentIndex_);
    // This must arrive when the list ends, or popup_ would stay set and mayOpen() would refuse
    // later clicks.
    connect(list, &MenuBox::destroyMenuBox, this, &ComboBoxBase::slotDestroyMenuBox);
}

void ComboBoxBase::showPopupList()
{
    if (!isEnabled() || items_.isEmpty())
        return;
    // A popup has no frame; saying so keeps every platform from placing one around it.
    auto* list = new MenuBox(this, Qt::Popup | Qt::FramelessWindowHint);
    list->setAttribute(Qt::WA_DeleteOnClose);
    popup_ = list;
    int extraWidth = 0;
    // The first entry stands for all rows: with 80 pixels of text room and a widest text of 110,
    // the list becomes 30 wider.
    if (autoWidth && maxTextWidth_ > items_.front()->textRect.width())
        extraWidth = maxTextWidth_ - items_.front()->textRect.width();
    const int rowsHeight = fillList(list, extraWidth);
    connectList(list);
    // bottom() is the last pixel row inside the box, 23 for a height of 24, so a vertical offset
    // of 0 lets the list overlap the box by one pixel.
    const QPoint origin
        = mapToGlobal(QPoint(rect().left() + popupOffset.x(), rect().bottom() + popupOffset.y()));
    QSize size = popupSize;
    // A size with a negative side, or of 0 by 0, asks for one computed from the rows; 120 by 0 is
    // not null and is used as it is.
    if (size.width() < 0 || size.height() < 0 || size.isNull())
        size = QSize(width() + extraWidth, rowsHeight + 2 * itemMargin_.y());
    list->setGeometry(QRect(origin, size));
    placePopup(list);
    list->show();
}

void ComboBoxBase::placePopup(QWidget* popup)
{
    // The qualified name is needed: the plain one would find this member, which would then call
    // itself without end.
    qb::app::placePopup(popup);
}

void ComboBoxBase::slotOpenPopup()
{
    if (!isEnabled())
        return;
    pressed_ = true;
    update();
    if (!popup_ && mayOpen())
        showPopupList();
}

void ComboBoxBase::slotItemSelected(int index)
{
    // The index changes before the signal goes out, so a receiver that asks the box finds the new
    // entry. Choosing the current entry again still sends the signal.
    setCurrentIndex(index, true);
    Q_EMIT selected(index);
}

void ComboBoxBase::slotDestroyMenuBox()
{
    pressed_ = false;
    update();
    popup_ = nullptr;
}

// Values below -1 or past the last entry are dropped by setCurrentIndex(), and the box keeps its
// entry.
void ComboBoxBase::paramChangeEvent(ParamChangeEvent* event)
{
    // A device change selects the entry and writes nothing; the value text is not used.
    setCurrentIndex(event->value(), false);
}

void ComboBoxBase::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && hitArea().contains(event->position().toPoint()))
        slotOpenPopup();
}

void ComboBoxBase::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isEnabled())
        return;
    const bool wasPressed = pressed_;
    pressed_ = false;
    if (wasPressed || hitArea().contains(event->position().toPoint()))
        update();
}

} // namespace qb::app
