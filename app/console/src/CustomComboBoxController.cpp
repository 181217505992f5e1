/*
 * Opens the entries of the box in a ComboBoxListFrame, which can scroll, in place of a bare list.
 * Without setPopupStyle() the popup grows with the number of rows; with it the given rectangles
 * hold and surplus rows scroll. showPopupList() works out the sizes, builds the frame, fills and
 * connects its list through the base class, then lays out, scrolls and places it before showing
 * it.
 */
#include "app/console/CustomComboBoxController.h"

#include "app/console/CScrollBar.h"
#include "app/console/ComboBoxListFrame.h"
#include "app/console/MenuBox.h"

namespace qb::app {

CustomComboBoxController::CustomComboBoxController(QWidget* parent, const QRect& geometry, QPoint buttonPos,
    const QString& buttonImagePath, int itemHeight, int spacing, bool fourFrameButton)
    : ComboBoxController(parent, geometry, buttonPos, buttonImagePath, itemHeight, spacing, fourFrameButton)
    , rowPitch_(itemHeight + spacing)
{
    popupSize = QSize(geometry.width(), 0);
    listRect_ = QRect(QPoint(itemMargin_.x(), itemMargin_.y()),
        QPoint(geometry.width() - 1 - itemMargin_.x(), itemMargin_.y() - 1));
}

CustomComboBoxController::~CustomComboBoxController() = default;

ComboBoxListFrame* CustomComboBoxController::frame() const
{
    // popup_ holds the list inside the frame, so the frame is found as the window of that list.
    return popup_ ? qobject_cast<ComboBoxListFrame*>(popup_->window()) : nullptr;
}

void CustomComboBoxController::setPopupStyle(QSize size, const QRect& listRect, const QRect& scrollBarRect,
    const QString& upArrowPath, const QString& downArrowPath, const QString& handleTopPath,
    const QString& handleBottomPath, const QString& handleGripPath, const QString& handleFillPath,
    bool drawBorder)
{
    popupSize = size;
    listRect_ = listRect;
    // showPopupList() may widen listRect_, so each opening starts again from this copy.
    savedListRect_ = listRect;
    scrollBarRect_ = scrollBarRect;
    imagePaths_
        = { upArrowPath, downArrowPath, handleTopPath, handleBottomPath, handleGripPath, handleFillPath };
    drawScrollBarBorder = drawBorder;
    customGeometry_ = true;
}

void CustomComboBoxController::addItem(const QString& text, bool italic, const QVariant& data)
{
    const int height = measureItem(text);
    // Rows are placed relative to the list, hence x = 0 and no margin: listRect_ already sets the
    // list in from the frame's edge.
    appendPlainItem(
        text, italic, data, QRect(0, count() * (itemHeight_ + spacing_), listRect_.width(), height));
}

void CustomComboBoxController::showPopupList()
{
    if (!isEnabled() || items_.isEmpty())
        return;
    const int n = count();
    if (!customGeometry_) {
        // Four rows with a pitch of 20 and a margin of 2 give a popup 84 high with a list of 80
        // inside.
        popupSize = QSize(width(), n * rowPitch_ + 2 * itemMargin_.y());
        listRect_ = QRect(itemMargin_.x(), itemMargin_.y(), width() - 2 * itemMargin_.x(), n * rowPitch_);
    } else {
        listRect_ = savedListRect_;
        // Rows that fit may use the room of the scroll bar, which stays hidden.
        if (n * rowPitch_ - spacing_ - listRect_.height() <= 0)
            listRect_.setWidth(width() - 2 * itemMargin_.x());
    }
    // Counts as the frame does. Twelve rows with five visible leave 7 as the highest top row; a
    // negative result becomes 0 in the frame.
    const int visibleRows = rowPitch_ > 0 ? (listRect_.height() + 1) / rowPitch_ : 0;
    auto* frame = new ComboBoxListFrame(ownerWidget_, popupSize, listRect_, rowPitch_, scrollBarRect_,
        imagePaths_, n - visibleRows, drawScrollBarBorder, scrollBarBorderColour);
    MenuBox* list = frame->list();
    popup_ = list;
    list->setFont(font());

    frame->setUpdatesEnabled(false);
    const bool imageBackground = !listBackgroundPixmap.isNull();
    QPalette framePalette = frame->palette();
    if (imageBackground)
        framePalette.setBrush(QPalette::Base, QBrush(listBackgroundPixmap));
    else if (listBackground.isValid())
        framePalette.setColor(QPalette::Base, listBackground);
    frame->setPalette(framePalette);
    frame->setBackgroundRole(QPalette::Base);
    if (scrollBarBackground.isValid() && frame->scrollBar()) {
        frame->scrollBar()->setPalette(QPalette(scrollBarBackground));
        frame->scrollBar()->setAutoFillBackground(true);
    }
    frame->setUpdatesEnabled(true);

    int extraWidth = 0;
    const int room = listRect_.width() - 2 * textMargin_.x();
    // The list grows by what the widest text lacks, but by no more than the width of the box: a
    // room of 110 and a text of 130 add 20.
    if (autoWidth && !imageBackground && maxTextWidth_ > room)
        extraWidth = std::min(maxTextWidth_ - room, width());
    fillList(list, extraWidth, listRect_.width());
    // Has to follow fillList(), which sets a palette of its own on the list.
    if (listBackground.isValid()) {
        QPalette listPalette(listBackground);
        listPalette.setColor(QPalette::Base, listBackground);
        if (listTextColour.isValid())
            listPalette.setColor(QPalette::WindowText, listTextColour);
        list->setPalette(listPalette);
    }
    const int contentsHeight = n * rowPitch_ - spacing_;
    connectList(list);

    // geometry() is in the parent's coordinates, so the parent maps it. The 1 after bottom() puts
    // the popup directly below the box at an offset of 0.
    const QPoint origin = ownerWidget_ ? ownerWidget_->mapToGlobal(QPoint(
                              geometry().left() + popupOffset.x(), geometry().bottom() + popupOffset.y() + 1))
                                       : mapToGlobal(QPoint(popupOffset.x(), height() + popupOffset.y()));
    // adjustLayout() reads the list's height for the scroll range, so the list gets its full
    // height first.
    list->resize(listRect_.width(), contentsHeight);
    frame->move(origin);
    frame->adjustLayout(extraWidth, contentsHeight - listRect_.height());

    list->setUpdatesEnabled(false);
    if (frame->scrollBar())
        frame->scrollBar()->setUpdatesEnabled(false);
    // Needs the layout from above; scrolling now means that the popup appears with the current
    // entry in view.
    frame->ensureCurrentVisible(currentIndex_);
    list->setUpdatesEnabled(true);
    if (frame->scrollBar())
        frame->scrollBar()->setUpdatesEnabled(true);

    // Comes after the layout, because the frame has its final size only then.
    placePopup(frame);
    frame->show();
}

} // namespace qb::app
