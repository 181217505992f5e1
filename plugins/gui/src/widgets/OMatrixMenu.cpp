/*
 * Implements a popup menu control whose items, ticks and selection live in an OMatrixMenuImp
 * supplied by the editor's host link. OMatrixMenu forwards to that object and falls back to a
 * neutral result when there is none. A click goes through onBeginTracking to open, which runs the
 * popup, stores an accepted choice and reports it to the owner; onEndTracking then broadcasts the
 * value of the selected position. With a parameter source attached, updateFromSource refills the
 * items from it. The two derived classes differ in what they paint: the current text, or an
 * animation frame picked by the selection.
 */
#include "gui/widgets/OMatrixMenu.h"

#include <algorithm>
#include <cstring>

#include "framework/OParameterStorageBase.h"
#include "gui/widgets/OAnimLook.h"
#include "gui/widgets/OEditorWrapper.h"
#include "gui/widgets/OGuiEditor.h"

namespace {

// Counted in bytes without the terminator, matching the 256-byte buffers used further down.
constexpr size_t kMaxText = 255;

// At most max bytes of text, never ending inside a UTF-8 sequence.
std::string cutText(const char* text, size_t max)
{
    if (text == nullptr)
        return {};
    // Looking one byte past the limit is enough to tell whether the text is too long, without
    // scanning all of it.
    size_t n = strnlen(text, max + 1);
    if (n <= max)
        return std::string(text, n);
    n = max;
    // text[n] is the first byte to be dropped. If it continues a character, the cut moves back to
    // that character's start: with a two-byte character at 254 and 255, n goes from 255 to 254 and
    // both bytes go.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return std::string(text, n);
}

// The buffer must hold length + 1 bytes, because the terminator may land at buffer[length].
// Callers with a 256-byte array therefore pass 255.
bool copyOut(const std::string& text, char* buffer, int32_t length)
{
    if (buffer == nullptr || length < 0)
        return false;
    const size_t n = std::min(text.size(), static_cast<size_t>(length));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    buffer[length] = '\0';
    return true;
}

// Keeps popup coordinates within -65536 to 65535; 70000 becomes 65535.
int32_t limitCoordinate(int32_t v)
{
    return v < -65536 ? -65536 : (v > 65535 ? 65535 : v);
}

} // namespace

// An index past the end appends: 10 in a list of three inserts at 3. A negative index is refused.
bool OMatrixMenuImp::insertItem(int32_t index, const char* text)
{
    if (index < 0)
        return false;
    const size_t at = std::min(static_cast<size_t>(index), items_.size());
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), Item { cutText(text, kMaxText) });
    return true;
}

bool OMatrixMenuImp::removeItem(int32_t index)
{
    if (!inRange(index))
        return false;
    items_.erase(items_.begin() + index);
    // Clears a selection that now points past the end: with three items and index 2 selected,
    // removing item 2 leaves a count of 2, so the selection becomes -1.
    if (selected_ >= getItemCount())
        selected_ = -1;
    return true;
}

bool OMatrixMenuImp::removeAllItems()
{
    items_.clear();
    selected_ = -1;
    return true;
}

// The count is for items still to be added, so it goes on top of the present size. Only capacity
// changes, not the list.
void OMatrixMenuImp::reserveItems(int32_t count)
{
    if (count > 0)
        items_.reserve(items_.size() + static_cast<size_t>(count));
}

// An index outside the list means no selection, stored as -1.
void OMatrixMenuImp::setSelectedIndex(int32_t index)
{
    selected_ = inRange(index) ? index : -1;
}

bool OMatrixMenuImp::setItemText(int32_t index, const char* text)
{
    if (!inRange(index))
        return false;
    items_[static_cast<size_t>(index)].text = cutText(text, kMaxText);
    return true;
}

// Returns false without touching the buffer when the index is out of range.
bool OMatrixMenuImp::getItemText(int32_t index, char* buffer, int32_t length) const
{
    if (!inRange(index))
        return false;
    return copyOut(items_[static_cast<size_t>(index)].text, buffer, length);
}

void OMatrixMenuImp::setItemChecked(int32_t index, bool checked)
{
    if (inRange(index))
        items_[static_cast<size_t>(index)].checked = checked;
}

void OMatrixMenuImp::setAllItemsChecked(bool checked)
{
    for (Item& item : items_)
        item.checked = checked;
}

// An index that matches no item, such as -1, clears all the ticks.
void OMatrixMenuImp::checkOnly(int32_t index)
{
    for (size_t i = 0; i < items_.size(); ++i)
        items_[i].checked = static_cast<int32_t>(i) == index;
}

bool OMatrixMenuImp::isItemChecked(int32_t index) const
{
    return inRange(index) && items_[static_cast<size_t>(index)].checked;
}

void OMatrixMenuImp::setItemEnabled(int32_t index, bool enabled)
{
    if (inRange(index))
        items_[static_cast<size_t>(index)].enabled = enabled;
}

void OMatrixMenuImp::setAllItemsEnabled(bool enabled)
{
    for (Item& item : items_)
        item.enabled = enabled;
}

bool OMatrixMenuImp::isItemEnabled(int32_t index) const
{
    return inRange(index) && items_[static_cast<size_t>(index)].enabled;
}

// Picks a point on the owner's mouse rectangle and shifts it by the owner's global origin. For
// kBottomCentre, a rectangle from x 10 to 50 with bottom 30 gives (30, 30); an origin of (100,
// 200) makes that (130, 230). Unknown alignments use the given point, shifted likewise. Without an
// owner the point is returned unshifted.
void OMatrixMenuImp::getPopupPoint(const OPoint& point, OPoint& out) const
{
    if (owner_ == nullptr) {
        out = point;
        return;
    }
    OPoint o;
    owner_->getGlobalOrigin(o);
    ORect r;
    owner_->getMouseRect(r);
    OPoint p;
    switch (alignment_) {
    case kTopLeft:
        p = { r.left, r.top };
        break;
    case kBottomLeft:
        p = { r.left, r.bottom };
        break;
    case kTopRight:
        p = { r.right, r.top };
        break;
    case kBottomRight:
        p = { r.right, r.bottom };
        break;
    case kTopCentre:
        p = { (r.left + r.right) / 2, r.top };
        break;
    case kBottomCentre:
        p = { (r.left + r.right) / 2, r.bottom };
        break;
    default:
        p = point;
        break;
    }
    out = p + o;
}

// Doubles each ampersand, the usual menu escape for a literal one. maxLength counts output bytes:
// "a&b" with a limit of 3 gives "a&&", and with a limit of 2 just "a", since half an escape is
// never written.
std::string OMatrixMenuImp::toMenuText(const char* text, size_t maxLength)
{
    std::string out;
    if (text == nullptr)
        return out;
    for (const char* c = text; *c != '\0'; ++c) {
        const size_t need = *c == '&' ? 2 : 1;
        // A UTF-8 sequence is kept whole or dropped whole.
        size_t seq = need;
        if ((static_cast<unsigned char>(*c) & 0xC0) == 0xC0) {
            seq = 1;
            // The terminator is not a continuation byte, so a sequence cut short at the end of the
            // text stops the count there.
            while ((static_cast<unsigned char>(c[seq]) & 0xC0) == 0x80)
                ++seq;
        }
        if (out.size() + seq > maxLength)
            break;
        if (*c == '&') {
            out += "&&";
        } else {
            out.append(c, seq);
            // The loop's own increment takes the last step of the sequence.
            c += seq - 1;
        }
    }
    return out;
}

OPopupDesc OMatrixMenuImp::describePopup(const OPoint& point) const
{
    OPopupDesc d;
    d.items.reserve(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) {
        OPopupItem item;
        item.text = toMenuText(items_[i].text.c_str());
        item.checked = items_[i].checked;
        item.enabled = items_[i].enabled;
        // With 4 items per column, items 4 and 8 start new columns. Item 0 never does, and a count
        // of zero or less keeps a single column, which also avoids a division by zero.
        item.columnBreak = itemsPerColumn_ > 0 && i != 0 && i % static_cast<size_t>(itemsPerColumn_) == 0;
        d.items.push_back(std::move(item));
    }
    OPoint p;
    getPopupPoint(point, p);
    d.point = { limitCoordinate(p.x), limitCoordinate(p.y) };
    d.centred = alignment_ == kTopCentre || alignment_ == kBottomCentre;
    return d;
}

// Returns false whatever was chosen; the outcome reaches the owner through dispatchEndTracking.
// Without an owner the popup still runs, but its choice is not stored.
bool OMatrixMenuImp::open(OEvent&, const OPoint& point, OMouseButtons, OModifierKeys, uint32_t)
{
    const int32_t chosen = runPopup(describePopup(point));
    if (owner_ == nullptr)
        return false;
    // A disabled item cannot be chosen, whatever the popup reports.
    if (inRange(chosen) && isItemEnabled(chosen)) {
        // Must be set before the owner is told, because onEndTracking reads the selection to find
        // the value to send.
        selected_ = chosen;
        owner_->dispatchEndTracking(true);
    } else {
        owner_->dispatchEndTracking(false);
    }
    return false;
}

// Nothing is left to close, since open has the popup's result before it ends tracking.
bool OMatrixMenuImp::close(bool)
{
    return false;
}

OMatrixMenu::OMatrixMenu(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OControl(editor, rect, tag)
{
    // Without an editor or host link imp_ gets no object here, hence the null checks throughout
    // this class. The menu owns the object and deletes it in its destructor.
    if (editor != nullptr && editor->getHostLink() != nullptr)
        imp_ = editor->getHostLink()->createMatrixMenuImp();
    if (imp_ != nullptr)
        imp_->setOwner(this);
}

OMatrixMenu::~OMatrixMenu()
{
    delete imp_;
}

bool OMatrixMenu::onBeginTracking(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    return imp_ != nullptr && imp_->open(event, point, buttons, modifiers, ticks);
}

bool OMatrixMenu::onEndTracking(bool accept)
{
    if (imp_ == nullptr)
        return false;
    const bool result = imp_->close(accept);
    const int32_t selected = imp_->getSelectedIndex();
    // A cancelled popup or an empty selection sends no value and causes no redraw.
    if (accept && selected != -1) {
        broadcastValue(getTag(), valueOfPosition(selected));
        setDirty(true);
    }
    return result;
}

// Reacts to its own tag or to kOAnyTag. The list is refilled before the base call, so anything
// that call sets meets the new items; removeAllItems has dropped the old selection by then.
void OMatrixMenu::updateFromSource(int32_t tag)
{
    OParameterStorageBase* s = source();
    if (s != nullptr && imp_ != nullptr && (tag == getTag() || tag == kOAnyTag)) {
        const int32_t i = getTag();
        imp_->removeAllItems();
        const int32_t count = s->getListStringCount(i);
        imp_->reserveItems(count);
        for (int32_t entry = 0; entry < count; ++entry) {
            // Cleared anew for each entry, so an entry for which nothing is written becomes an
            // empty item rather than a repeat of the previous text.
            char text[256] = {};
            s->getListString(i, entry, text, 255);
            imp_->addItem(text);
        }
    }
    OControl::updateFromSource(tag);
}

// Keeps value, selection and tick in step: the position derived from the value becomes both the
// selected and the single ticked item.
void OMatrixMenu::setValue(float value)
{
    OControl::setValue(value);
    const int32_t index = positionOf(value);
    setSelectedIndex(index);
    checkOnly(index);
}

float OMatrixMenu::offsetValue(float value, int32_t steps, float scale)
{
    // With nothing selected, one step is used up in entering the list: 1 becomes 0, -3 becomes -2,
    // and 0 stays 0.
    if (getSelectedIndex() == -1)
        steps += steps > 0 ? -1 : (steps < 0 ? 1 : 0);
    if (source() != nullptr)
        return OControl::offsetValue(value, steps, scale);
    const int32_t i = positionOf(value);
    // The scaled step is truncated toward zero: 3 steps at scale 0.5 move by 1, so position 4
    // becomes 5.
    return valueOfPosition(i + static_cast<int32_t>(static_cast<float>(steps) * scale));
}

// Like the other forwarders that return bool, it reports false when there is no implementation
// object.
bool OMatrixMenu::insertItem(int32_t index, const char* text)
{
    return imp_ != nullptr && imp_->insertItem(index, text);
}

bool OMatrixMenu::addItem(const char* text)
{
    return imp_ != nullptr && imp_->addItem(text);
}

bool OMatrixMenu::removeItem(int32_t index)
{
    return imp_ != nullptr && imp_->removeItem(index);
}

bool OMatrixMenu::removeAllItems()
{
    return imp_ != nullptr && imp_->removeAllItems();
}

int32_t OMatrixMenu::getItemCount() const
{
    return imp_ != nullptr ? imp_->getItemCount() : 0;
}

void OMatrixMenu::setSelectedIndex(int32_t index)
{
    // Selecting the current item again does nothing, which saves a redraw.
    if (imp_ == nullptr || index == imp_->getSelectedIndex())
        return;
    imp_->setSelectedIndex(index);
    setDirty(true);
}

int32_t OMatrixMenu::getSelectedIndex() const
{
    return imp_ != nullptr ? imp_->getSelectedIndex() : -1;
}

void OMatrixMenu::setItemsPerColumn(int32_t count)
{
    if (imp_ != nullptr)
        imp_->setItemsPerColumn(count);
}

int32_t OMatrixMenu::getItemsPerColumn() const
{
    return imp_ != nullptr ? imp_->getItemsPerColumn() : 0;
}

void OMatrixMenu::setPopupAlignment(int32_t alignment)
{
    if (imp_ != nullptr)
        imp_->setPopupAlignment(alignment);
}

// Without an implementation object the answer is kBottomRight, whatever was passed to
// setPopupAlignment.
int32_t OMatrixMenu::getPopupAlignment() const
{
    return imp_ != nullptr ? imp_->getPopupAlignment() : OMatrixMenuImp::kBottomRight;
}

bool OMatrixMenu::setSelectedItemText(const char* text)
{
    return imp_ != nullptr && imp_->setSelectedItemText(text);
}

bool OMatrixMenu::getSelectedItemText(char* buffer, int32_t length) const
{
    return imp_ != nullptr && imp_->getSelectedItemText(buffer, length);
}

bool OMatrixMenu::setItemText(int32_t index, const char* text)
{
    return imp_ != nullptr && imp_->setItemText(index, text);
}

bool OMatrixMenu::getItemText(int32_t index, char* buffer, int32_t length) const
{
    return imp_ != nullptr && imp_->getItemText(index, buffer, length);
}

void OMatrixMenu::setItemChecked(int32_t index, bool checked)
{
    if (imp_ != nullptr)
        imp_->setItemChecked(index, checked);
}

void OMatrixMenu::setAllItemsChecked(bool checked)
{
    if (imp_ != nullptr)
        imp_->setAllItemsChecked(checked);
}

void OMatrixMenu::checkOnly(int32_t index)
{
    if (imp_ != nullptr)
        imp_->checkOnly(index);
}

bool OMatrixMenu::isItemChecked(int32_t index) const
{
    return imp_ != nullptr && imp_->isItemChecked(index);
}

void OMatrixMenu::setItemEnabled(int32_t index, bool enabled)
{
    if (imp_ != nullptr)
        imp_->setItemEnabled(index, enabled);
}

void OMatrixMenu::setAllItemsEnabled(bool enabled)
{
    if (imp_ != nullptr)
        imp_->setAllItemsEnabled(enabled);
}

bool OMatrixMenu::isItemEnabled(int32_t index) const
{
    return imp_ != nullptr && imp_->isItemEnabled(index);
}

ODrawMatrixMenu::ODrawMatrixMenu(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OMatrixMenu(editor, rect, tag)
{
}

// Needs length + 1 bytes, as the item text may be terminated at buffer[length]. With a source the
// text comes from the value, otherwise from the selected item; no selection leaves an empty
// string.
void ODrawMatrixMenu::getDisplayText(char* buffer, int32_t length)
{
    if (buffer == nullptr || length < 0)
        return;
    buffer[0] = '\0';
    if (source() != nullptr)
        normalizedToText(getValue(), buffer, length);
    else if (!getSelectedItemText(buffer, length))
        buffer[0] = '\0';
}

void ODrawMatrixMenu::onDraw(OCanvas& canvas, uint32_t ticks)
{
    // The extra byte beyond the 255 passed on leaves room for the terminator.
    char text[256] = {};
    getDisplayText(text, 255);
    ORect r;
    getDrawRect(r);
    // The background goes first, as it would otherwise cover the text.
    drawBack(canvas, ticks, r);
    drawText(canvas, ticks, r, text);
}

void ODrawMatrixMenu::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    char text[256] = {};
    getDisplayText(text, 255);
    ORect r;
    getDrawRect(r);
    drawInactiveBack(canvas, ticks, r);
    drawInactiveText(canvas, ticks, r, text);
}

OAnimMatrixMenu::OAnimMatrixMenu(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OMatrixMenu(editor, rect, tag)
{
}

void OAnimMatrixMenu::onDraw(OCanvas& canvas, uint32_t ticks)
{
    // The selected index serves as the frame position and is -1 when nothing is selected. The last
    // argument is what separates active drawing from the inactive variant below.
    oDrawAnimLook(*this, *this, *this, canvas, ticks, getSelectedIndex(), true);
}

void OAnimMatrixMenu::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    oDrawAnimLook(*this, *this, *this, canvas, ticks, getSelectedIndex(), false);
}
