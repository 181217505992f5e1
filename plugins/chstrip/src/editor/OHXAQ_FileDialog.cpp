/*
 * Shows the manager's tree as a scrolling list and lets the user pick one data set by mouse, wheel
 * or keyboard. The list position is first_, an index into the manager's rows, which the scroll,
 * drag and key methods change and the drawing reads. A press stores a part index in pressed_,
 * onMouseMoved repeats or drags it, and endPress carries out what is left for the release.
 * Choosing an entry changes only the dialog's own current node; accept hands it to the manager,
 * and accepting and cancelling both end in the broadcast from finish.
 */
#include "chstrip/editor/OHXAQ_FileDialog.h"

#include <algorithm>

#include "chstrip/PZBX_Data.h"
#include "chstrip/PZBX_Manager.h"
#include "gui/platform/OBitmap.h"
#include "gui/platform/OCanvas.h"

namespace qb::chstrip {

OHXAQ_FileDialog::OHXAQ_FileDialog(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OControl(editor, rect, tag)
{
}

// --- Settings and the tree ------------------------------------------------------------------

void OHXAQ_FileDialog::setFolderIcon(OBitmap* bitmap, const ORect& iconRect, int32_t frames, int32_t spacing)
{
    folderIcon_ = bitmap;
    iconRect_ = iconRect;
    folderFrames_ = frames;
    iconSpacing_ = spacing;
}

// An index outside the part table is ignored. The rect given for kThumb does not last, since
// computeThumb overwrites it from the track and the scroll position.
void OHXAQ_FileDialog::setPart(int32_t index, OBitmap* bitmap, int32_t frames, const ORect& rect)
{
    if (index < 0 || index >= kPartCount)
        return;
    parts_[size_t(index)] = { bitmap, frames, rect };
}

// An index outside the part table yields a default rect instead of leaving the caller's value
// untouched.
void OHXAQ_FileDialog::getPartRect(int32_t index, ORect& rect) const
{
    rect = index >= 0 && index < kPartCount ? parts_[size_t(index)].rect : ORect {};
}

void OHXAQ_FileDialog::setThumbStyle(int32_t insetX, int32_t insetY, uint8_t red, uint8_t green, uint8_t blue)
{
    thumbInsetX_ = insetX;
    thumbInsetY_ = insetY;
    thumbColor_ = { red, green, blue };
}

// Counts the rows the manager currently lists, so children of a collapsed collection are not
// included. Row indexes in this class, first_ among them, refer to this list and go stale after
// refreshRows.
int32_t OHXAQ_FileDialog::visibleCount() const
{
    return manager_ != nullptr ? int32_t(manager_->getRows().size()) : 0;
}

// Returns null for an index outside the rows; keyMove relies on that to notice a step past either
// end.
PZBX_Data* OHXAQ_FileDialog::nodeAt(int32_t index) const
{
    if (index < 0 || index >= visibleCount())
        return nullptr;
    return manager_->getRows()[size_t(index)]->item();
}

// Linear search by pointer identity. The result is -1 for null and also for a node that has no row
// at the moment, such as one inside a collapsed collection.
int32_t OHXAQ_FileDialog::indexOf(const PZBX_Data* node) const
{
    if (node == nullptr)
        return -1;
    for (int32_t i = 0; i < visibleCount(); ++i) {
        if (nodeAt(i) == node)
            return i;
    }
    return -1;
}

bool OHXAQ_FileDialog::isCollection(const PZBX_Data* node) const
{
    return node != nullptr && node->isCollection();
}

// Looks through the direct children of each listed collection, so it finds the parent even when
// that parent is collapsed and the data set has no row of its own.
PZBX_Data* OHXAQ_FileDialog::findCollectionOf(const PZBX_Data* dataSet) const
{
    if (dataSet == nullptr)
        return nullptr;
    for (int32_t i = 0; i < visibleCount(); ++i) {
        PZBX_Data* node = nodeAt(i);
        if (!isCollection(node))
            continue;
        for (const auto& child : node->children()) {
            if (child.get() == dataSet)
                return node;
        }
    }
    return nullptr;
}

// Keeps at most one of the two pointers set, so a collection and a data set are never current
// together. Null clears both.
void OHXAQ_FileDialog::setCurrent(PZBX_Data* node)
{
    currentCollection_ = isCollection(node) ? node : nullptr;
    currentData_ = node != nullptr && !isCollection(node) ? node : nullptr;
}

PZBX_Data* OHXAQ_FileDialog::current() const
{
    return currentCollection_ != nullptr ? currentCollection_ : currentData_;
}

// refreshFromManager copies the manager's selection without looking at its kind, hence the second
// test for a collection here.
PZBX_Data* OHXAQ_FileDialog::selectedDataSet() const
{
    return currentData_ != nullptr && !currentData_->isCollection() ? currentData_ : nullptr;
}

// True when the current data set is already the manager's selection. OK and Enter use this to
// avoid accepting the same data set again.
bool OHXAQ_FileDialog::isCurrentLoaded() const
{
    if (manager_ == nullptr)
        return false;
    PZBX_Data* selection = manager_->getSelection();
    return selection != nullptr && !selection->isCollection() && selection == selectedDataSet();
}

// Resets accepted_ and resynchronises with the manager before the control appears. A dialog that
// is already visible keeps its state.
void OHXAQ_FileDialog::show()
{
    if (isVisible())
        return;
    accepted_ = false;
    refreshFromManager();
    OControl::show();
}

// Makes the manager's selection current and brings it into view. With no selection, a collection
// that was current stays current.
void OHXAQ_FileDialog::refreshFromManager()
{
    if (manager_ == nullptr)
        return;
    currentData_ = manager_->getSelection();
    if (PZBX_Data* collection = findCollectionOf(currentData_);
        collection != nullptr && !collection->isExpanded()) {
        // The rows must be rebuilt before scrollToCurrent runs below, because a data set in a
        // collapsed collection has no row index to scroll to.
        collection->setExpanded(true);
        manager_->refreshRows();
    }
    if (currentData_ != nullptr)
        currentCollection_ = nullptr;
    scrollToCurrent();
}

// Flips the expanded state, rebuilds the rows and then pulls first_ back into range. With 10 rows
// on screen and first_ at 28, a collapse that leaves 32 entries gives 38 >= 32, so the list moves
// to the bottom at 22.
void OHXAQ_FileDialog::toggleCollection(PZBX_Data* node, bool redraw)
{
    if (!isCollection(node) || manager_ == nullptr)
        return;
    node->setExpanded(!node->isExpanded());
    manager_->refreshRows();
    if (first_ + rows_ >= visibleCount())
        scrollToBottom();
    // scrollToBottom does nothing when the list is shorter than the window, so that case is
    // handled by going to the top.
    if (visibleCount() < rows_)
        scrollToTop();
    if (redraw)
        setDirty(true);
}

// Only a data set can be accepted. The selection and accepted_ are set before the broadcast, so
// whoever receives it already finds both up to date.
void OHXAQ_FileDialog::accept(PZBX_Data* node)
{
    if (node == nullptr || node->isCollection() || manager_ == nullptr)
        return;
    manager_->setSelection(node);
    accepted_ = true;
    finish();
}

// Sends the same value for accepting and cancelling, which leaves accepted_ as the difference
// between them. It does not hide the dialog itself.
void OHXAQ_FileDialog::finish()
{
    broadcastValue(getTag(), 0.0f);
}

// --- Scrolling ------------------------------------------------------------------------------

bool OHXAQ_FileDialog::scrollToTop()
{
    const bool changed = first_ != 0;
    first_ = 0;
    return changed;
}

// Like the other scroll methods that return bool, reports whether first_ changed. The last valid
// position is count - rows_, which puts the final entry on the bottom row.
bool OHXAQ_FileDialog::scrollToBottom()
{
    const int32_t count = visibleCount();
    if (count < rows_)
        return false;
    const bool changed = first_ != count - rows_;
    first_ = count - rows_;
    return changed;
}

// Positive rows move towards the end. The early return also protects std::clamp, whose upper bound
// would otherwise fall below its lower bound.
bool OHXAQ_FileDialog::scrollBy(int32_t rows)
{
    const int32_t count = visibleCount();
    if (count < rows_)
        return false;
    const int32_t next = std::clamp(first_ + rows, 0, count - rows_);
    const bool changed = next != first_;
    first_ = next;
    return changed;
}

// Leaves the position alone when the current entry is already on screen, otherwise centres it.
// With 40 entries, 10 rows and index 25 out of view, first_ becomes 25 - 5 = 20.
void OHXAQ_FileDialog::scrollToCurrent()
{
    const int32_t count = visibleCount();
    const int32_t index = indexOf(current());
    if (current() == nullptr) {
        first_ = 0;
        return;
    }
    if (index >= 0 && (index < first_ || index >= first_ + rows_))
        first_ = std::clamp(index - rows_ / 2, 0, std::max(0, count - rows_));
    // Applies even if the entry was visible or has no row, since the list may have become shorter
    // since first_ was set.
    first_ = count >= rows_ ? std::min(first_, count - rows_) : 0;
}

// Derives the thumb from first_ and the row count; when everything fits it fills the track. For a
// 200 pixel track, 40 entries and 10 rows the height is 200 / 40 * 10 = 50, if kMinThumb is no
// larger. With first_ at 15 the offset is 15 * 150 / 30 = 75.
void OHXAQ_FileDialog::computeThumb()
{
    const ORect track = parts_[kTrack].rect;
    ORect thumb = track;
    const int32_t count = visibleCount();
    if (count > rows_) {
        const int32_t trackHeight = track.height();
        const int32_t h = std::max(kMinThumb, int32_t(double(trackHeight) / count * rows_));
        const int32_t pos = std::clamp(
            int32_t(double(first_) * (trackHeight - h) / (count - rows_)), 0, std::max(0, trackHeight - h));
        thumb.top = track.top + pos;
        thumb.bottom = thumb.top + h;
    }
    parts_[kThumb].rect = thumb;
}

// Moves the list for a held track or a dragged thumb. The thumb is recomputed first because
// earlier steps may have moved it.
void OHXAQ_FileDialog::dragScroll(const OPoint& point)
{
    const int32_t count = visibleCount();
    computeThumb();
    const ORect thumb = parts_[kThumb].rect;
    if (pressed_ == kTrack) {
        // The direction was fixed at the press, so paging stops once the thumb reaches the pointer
        // instead of swinging back and forth around it. Hitting either end of the list also ends
        // the press.
        if (pageStep_ < 0 && point.y < thumb.top) {
            first_ += pageStep_;
            if (first_ < 0) {
                first_ = 0;
                pressed_ = -1;
            }
        } else if (pageStep_ > 0 && point.y >= thumb.bottom) {
            first_ += pageStep_;
            if (first_ + rows_ > count) {
                first_ = std::max(0, count - rows_);
                pressed_ = -1;
            }
        }
    } else if (pressed_ == kThumb && point.y != press_.y) {
        const int32_t room = parts_[kTrack].rect.height() - thumb.height();
        // Scales pixels of free track to rows, measured from the press rather than from the last
        // move, so rounding does not add up. With 150 pixels of room and 30 hidden rows, a 30
        // pixel drag moves 6 rows from firstAtDrag_.
        const int32_t moved = room > 0 ? int32_t(double(point.y - press_.y) * (count - rows_) / room) : 0;
        first_ = std::min(std::max(0, moved + firstAtDrag_), std::max(0, count - rows_));
        last_ = point;
    }
    setDirty(true);
}

// --- Drawing --------------------------------------------------------------------------------

int32_t OHXAQ_FileDialog::partFrame(int32_t index) const
{
    if (index == kOk) {
        if (pressed_ == kOk)
            return 2;
        PZBX_Data* data = selectedDataSet();
        return data != nullptr && manager_ != nullptr && data != manager_->getSelection() ? 1 : 0;
    }
    return pressed_ == index ? 1 : 0;
}

void OHXAQ_FileDialog::drawList(OCanvas& canvas)
{
    const ORect list = parts_[kList].rect;
    if (rows_ <= 0 || manager_ == nullptr)
        return;
    // Each band is followed by a one pixel gap. A list 199 pixels high with 10 rows gives bands of
    // 19 at a pitch of 20, the last ending at 180 + 19 = 199.
    const int32_t c = list.height() / rows_;
    for (int32_t i = 0; i < rows_; ++i) {
        const int32_t index = first_ + i;
        if (index >= visibleCount())
            break;
        const auto& row = manager_->getRows()[size_t(index)];
        PZBX_Data* node = row->item();
        const ORect band { list.left, list.top + i * (c + 1), list.right, list.top + i * (c + 1) + c };
        const bool collection = isCollection(node);
        if (node == current()) {
            canvas.setColor(selectionColor_, 255);
            canvas.fillRect(band);
        }
        if (collection && folderIcon_ != nullptr) {
            const int32_t x = list.left + iconSpacing_ / 2 + iconRect_.left;
            const int32_t y = band.top + (c - iconRect_.height()) / 2;
            // The second image stands for an expanded folder and is used only if the icon has more
            // than one frame.
            const int32_t frame = node->isExpanded() && folderFrames_ > 1 ? 1 : 0;
            canvas.drawBitmap(folderIcon_, { x, y, x + iconRect_.width(), y + iconRect_.height() },
                { 0, frame * iconRect_.height() });
        }
        canvas.setFont(
            "Arial", collection ? fontSize_ + 1 : fontSize_, collection ? kOFontBold : kOFontPlain);
        canvas.setColor(textColor_, 255);
        // Text starts after the icon column and is indented by depth, while the icons stay in one
        // column. With icon width 16, spacing 4 and font size 11, depth 1 starts at 16 + 4 + (11 +
        // 2 - 1) = 32 pixels.
        const int32_t x = list.left + iconRect_.width() + iconSpacing_
            + row->depth() * (fontSize_ + iconSpacing_ / 2 - 1);
        canvas.drawText(
            node->getName(), { x, band.top, list.right, band.bottom }, kOAlignLeft | kOAlignMiddle);
    }
}

void OHXAQ_FileDialog::drawParts(OCanvas& canvas)
{
    for (int32_t i = 0; i < kPartCount; ++i) {
        const PartInfo& p = parts_[size_t(i)];
        if (p.bitmap == nullptr)
            continue;
        canvas.drawBitmap(p.bitmap, p.rect, { 0, partFrame(i) * p.rect.height() });
    }
    // The thumb is placed from the present scroll position and filled last, so it lies on top of
    // the track bitmap.
    computeThumb();
    const ORect t = parts_[kThumb].rect;
    canvas.setColor(thumbColor_, 255);
    canvas.fillRect(
        { t.left + thumbInsetX_, t.top + thumbInsetY_, t.right - thumbInsetX_, t.bottom - thumbInsetY_ });
}

void OHXAQ_FileDialog::onDraw(OCanvas& canvas, uint32_t)
{
    ORect r;
    getRect(r);
    if (background_ != nullptr)
        canvas.drawBitmap(background_, r, { 0, 0 });
    drawList(canvas);
    drawParts(canvas);
}

void OHXAQ_FileDialog::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    onDraw(canvas, ticks);
}

// --- Input ----------------------------------------------------------------------------------

bool OHXAQ_FileDialog::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    press_ = point;
    last_ = point;
    firstAtDrag_ = first_;
    // The first step of a held button comes at once: the unsigned difference to a time 500 ms
    // ahead is huge.
    repeatTime_ = ticks + kFirstRepeatMs;
    repeatCount_ = -1;
    pressed_ = -1;
    if ((buttons & kOMousePrimary) != 0) {
        computeThumb();
        int32_t part = -1;
        // The first part that contains the point wins. The thumb lies inside the track, so the
        // order of the part indexes decides which of the two is hit there.
        for (int32_t i = 0; i < kPartCount; ++i) {
            if (parts_[size_t(i)].rect.contains(point)) {
                part = i;
                break;
            }
        }
        switch (part) {
        case kList:
            // Returns without going through onMouseMoved, so a click in the list never starts a
            // repeat or a drag.
            return clickList(point, buttons);
        case kThumb:
            // With no hidden rows there is nothing to drag, so the press is dropped.
            pressed_ = visibleCount() <= rows_ ? -1 : kThumb;
            break;
        case kTrack: {
            pressed_ = kTrack;
            const ORect thumb = parts_[kThumb].rect;
            // A press above the thumb pages back, one below it pages forward, and one level with
            // it gives a step of 0.
            pageStep_ = point.y < thumb.top ? -rows_ : (point.y >= thumb.bottom ? rows_ : 0);
            break;
        }
        case kOk:
            pressed_ = selectedDataSet() == nullptr || isCurrentLoaded() ? -1 : kOk;
            setDirty(true);
            break;
        case kCancel:
        case kToTop:
        case kToBottom:
        case kRowUp:
        case kRowDown:
            pressed_ = part;
            setDirty(true);
            break;
        default:
            break;
        }
    }
    // Passing the same point on makes the first arrow or track step happen during the press
    // itself, as point equals last_ there.
    return onMouseMoved(event, point, buttons, modifiers, ticks);
}

bool OHXAQ_FileDialog::onMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (pressed_ < 0)
        return true;
    // A pointer at rest drives the repeat. repeatCount_ goes from -1 to 0 on the first step and to
    // 1 on the second, so the long delay applies once and the short kRepeatMs afterwards.
    if (point == last_) {
        const uint32_t delay = repeatCount_ <= 0 ? kFirstRepeatMs : kRepeatMs;
        if (ticks - repeatTime_ < delay)
            return true;
        if (pressed_ == kRowUp || pressed_ == kRowDown) {
            // Timer and counter advance only if the list really moved.
            if (scrollBy(pressed_ == kRowUp ? -1 : 1)) {
                setDirty(true);
                repeatTime_ = ticks;
                if (repeatCount_ < 1)
                    ++repeatCount_;
            }
        } else if (pressed_ == kTrack) {
            repeatTime_ = ticks;
            if (repeatCount_ < 1)
                ++repeatCount_;
            dragScroll(point);
        }
        return true;
    }
    if (pressed_ == kThumb) {
        dragScroll(point);
    } else if (parts_[size_t(pressed_)].rect.contains(point) || pressed_ == kTrack) {
        last_ = point;
    } else {
        // Leaving the part cancels the press: pressed_ is cleared first, so endPress finds nothing
        // to carry out and onMouseUp only resets the state.
        pressed_ = -1;
        onMouseUp(event, point, buttons, modifiers, ticks);
    }
    return true;
}

// Buttons act here, on release. Arrows and track act only if repeatCount_ is still -1, because
// otherwise holding the button has already scrolled and the release would add an extra step.
void OHXAQ_FileDialog::endPress(const OPoint& point)
{
    switch (pressed_) {
    case kOk:
        accept(selectedDataSet());
        break;
    case kCancel:
        finish();
        break;
    case kToTop:
        scrollToTop();
        break;
    case kToBottom:
        scrollToBottom();
        break;
    case kRowUp:
    case kRowDown:
        if (repeatCount_ < 0)
            scrollBy(pressed_ == kRowUp ? -1 : 1);
        break;
    case kTrack:
        if (repeatCount_ < 0)
            dragScroll(point);
        break;
    default:
        break;
    }
}

bool OHXAQ_FileDialog::onMouseUp(OEvent&, const OPoint& point, OMouseButtons, OModifierKeys, uint32_t)
{
    endPress(point);
    press_ = {};
    last_ = {};
    pressed_ = -1;
    firstAtDrag_ = 0;
    setDirty(true);
    return false;
}

// Makes the clicked entry current. A single click on a collection's icon column toggles it, a
// double click does so only to the right of that column, and a double click on a data set accepts
// it.
bool OHXAQ_FileDialog::clickList(const OPoint& point, OMouseButtons buttons)
{
    const ORect list = parts_[kList].rect;
    if (rows_ <= 0)
        return true;
    // Rounds to the nearest pixel: 199 pixels over 10 rows is 19.9 and gives a pitch of 20.
    const int32_t pitch = int32_t(double(list.height()) / rows_ + 0.5);
    const int32_t index = (point.y - list.top) / pitch + first_;
    if (index >= visibleCount()) {
        setDirty(true);
        return true;
    }
    PZBX_Data* node = nodeAt(index);
    const int32_t bandTop = list.top + (index - first_) * pitch;
    const bool inBand = point.y >= bandTop && point.y < bandTop + pitch;
    const int32_t iconEnd = list.left + iconRect_.width() + iconSpacing_;
    setCurrent(node);
    if ((buttons & kOMouseDoubleClick) != 0) {
        if (isCollection(node)) {
            if (inBand && point.x >= iconEnd + 1 && point.x < list.right)
                toggleCollection(node, false);
        } else {
            // As OK pressed and released.
            pressed_ = manager_ != nullptr && node == manager_->getSelection() ? -1 : kOk;
            endPress(point);
            pressed_ = -1;
        }
    } else if ((buttons & kOMousePrimary) != 0 && isCollection(node)) {
        if (inBand && point.x >= list.left && point.x < iconEnd)
            toggleCollection(node, false);
    }
    setDirty(true);
    return true;
}

// Takes the wheel only over the list or the track, and reports it as unhandled when the list
// cannot move further. The sign is reversed, so a positive distance scrolls towards the top.
bool OHXAQ_FileDialog::onWheel(OEvent&, const OPoint& point, int32_t distance, uint32_t)
{
    if (!parts_[kList].rect.contains(point) && !parts_[kTrack].rect.contains(point))
        return false;
    if (!scrollBy(-distance))
        return false;
    setDirty(true);
    return true;
}

// Moves the current entry by step and scrolls just far enough to show it. Past the end, a single
// step keeps the entry, while a page step goes to the first or last one: from index 3, a page of
// 10 up targets -7 and lands on 0.
void OHXAQ_FileDialog::keyMove(int32_t index, int32_t step, bool page)
{
    const int32_t target = index + step;
    if (PZBX_Data* node = nodeAt(target)) {
        setCurrent(node);
        if (target < first_)
            first_ = target;
        else if (target >= first_ + rows_)
            first_ = target - rows_ + 1;
    } else if (page && visibleCount() > 0) {
        setCurrent(nodeAt(step < 0 ? 0 : visibleCount() - 1));
    }
    scrollToCurrent();
    setDirty(true);
}

bool OHXAQ_FileDialog::onKeyDown(OEvent&, char, OModifierKeys, int32_t keyCode, uint32_t)
{
    // Tested before the current entry, so Escape also works when nothing is current.
    if (keyCode == kOKeyEscape) {
        finish();
        return true;
    }
    PZBX_Data* node = current();
    const int32_t index = indexOf(node);
    if (node == nullptr || index < 0)
        return false;
    switch (keyCode) {
    case kOKeyUp:
        keyMove(index, -1, false);
        return true;
    case kOKeyDown:
        keyMove(index, 1, false);
        return true;
    case kOKeyPageUp:
        keyMove(index, -rows_, true);
        return true;
    case kOKeyPageDown:
        keyMove(index, rows_, true);
        return true;
    case kOKeyLeft:
    case kOKeyRight:
        // Left matches only an expanded collection and Right only a collapsed one; any other
        // combination is left unhandled.
        if (isCollection(node) && node->isExpanded() == (keyCode == kOKeyLeft)) {
            toggleCollection(node, true);
            return true;
        }
        return false;
    case kOKeyEnter:
    case kOKeyReturn:
        if (!isCollection(node)) {
            // Enter on the data set that is already loaded is consumed but does not close the
            // dialog.
            if (!isCurrentLoaded())
                accept(node);
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace qb::chstrip
