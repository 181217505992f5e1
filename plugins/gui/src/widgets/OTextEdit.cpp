/*
 * Shows a value as text and lets the user change it by vertical dragging or by typing into a field
 * opened with a double click. OTextEdit handles the value and forwards events to OTextFieldImp
 * while the field is open. The field edits typed_ and copies it to text_ only when closed with
 * commit. An edit runs from onBeginTracking(), which supplies the text and opens the field, to
 * onEndTracking(), which closes it, then checks and broadcasts the result. The field's rect is
 * kept in global coordinates and converted for drawing and hit testing.
 */
#include "gui/widgets/OTextEdit.h"

#include <algorithm>
#include <cstring>

#include "gui/platform/OCanvas.h"
#include "gui/widgets/OEditorWrapper.h"
#include "gui/widgets/OGuiEditor.h"

namespace {

// Here length is the last writable index, not the buffer size: the buffer needs length + 1 bytes,
// as with 255 for a char[256]. Longer text is cut, a length of 0 yields an empty string, and a
// null buffer or negative length writes nothing.
void copyText(const std::string& text, char* buffer, int32_t length)
{
    if (buffer == nullptr || length < 0)
        return;
    const size_t n = std::min(text.size(), static_cast<size_t>(length));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    buffer[length] = '\0';
}

std::string cutText(const char* text, size_t max)
{
    // strnlen stops at max, so text without a terminator is not read beyond that many bytes.
    return text == nullptr ? std::string() : std::string(text, strnlen(text, max));
}

} // namespace

// Widens a rect that is too small around its own centre. If the minimum width were 40, a rect from
// 10 to 20 would become -5 to 35.
ORect OTextFieldImp::fieldRectFor(const ORect& r)
{
    ORect f = r;
    if (r.width() < kMinWidth) {
        f.left = (r.left + r.right) / 2 - kMinWidth / 2;
        f.right = f.left + kMinWidth;
    }
    if (r.height() < kMinHeight) {
        f.top = (r.top + r.bottom) / 2 - kMinHeight / 2;
        f.bottom = f.top + kMinHeight;
    }
    return f;
}

void OTextFieldImp::getRect(ORect& rect) const
{
    rect = open_ ? rect_ : ORect {};
}

void OTextFieldImp::setText(const char* text)
{
    text_ = cutText(text, kMaxText);
}

void OTextFieldImp::getText(char* buffer, int32_t length) const
{
    copyText(text_, buffer, length);
}

bool OTextFieldImp::open(OEvent& event, const OPoint&, OMouseButtons, OModifierKeys, uint32_t)
{
    // A second open would discard what has been typed, and without an owner there is no rect to
    // open over.
    if (open_ || getOwner() == nullptr)
        return false;
    ORect r;
    // Read while the field is still closed, because OTextEdit::getMouseRect() answers with the
    // field's own rect once it is open.
    getOwner()->getMouseRect(r);
    event.toGlobalRect(r);
    rect_ = fieldRectFor(r);
    typed_ = text_;
    // The whole text starts out selected, so the first character typed replaces it.
    allSelected_ = true;
    open_ = true;
    takeFocus();
    return true;
}

bool OTextFieldImp::close(bool commit)
{
    if (!open_)
        return false;
    // Everything the field took is committed, up to its 255 bytes.
    if (commit)
        text_ = typed_;
    // Cleared before the focus is released, so that a focusLost() arriving during the release
    // finds a closed field and does not end the edit again.
    open_ = false;
    allSelected_ = false;
    releaseFocus();
    return false;
}

void OTextFieldImp::end(bool commit)
{
    // The owner may close and even delete this field: nothing of it is touched afterwards.
    if (OTextEdit* owner = getOwner())
        owner->dispatchEndTracking(commit);
}

void OTextFieldImp::focusLost()
{
    // Losing the focus abandons the edit; only Return and Enter commit it.
    if (open_)
        end(false);
}

bool OTextFieldImp::onKeyDown(OEvent&, char character, OModifierKeys, int32_t keyCode, uint32_t)
{
    // While open, the field consumes every key, including those it has no use for, so none of them
    // acts elsewhere.
    if (!open_)
        return false;
    switch (keyCode) {
    case kOKeyReturn:
    case kOKeyEnter:
        end(true);
        return true;
    case kOKeyEscape:
        end(false);
        return true;
    case kOKeyBack:
        if (allSelected_) {
            typed_.clear();
        } else {
            // A whole UTF-8 sequence goes.
            while (!typed_.empty() && (static_cast<unsigned char>(typed_.back()) & 0xC0) == 0x80)
                typed_.pop_back();
            // The loop has removed the continuation bytes and this takes the lead byte. For the
            // two bytes C3 A9, A9 goes in the loop and C3 here; a plain ASCII letter is removed
            // here alone.
            if (!typed_.empty())
                typed_.pop_back();
        }
        allSelected_ = false;
        return true;
    default:
        break;
    }
    // The unsigned cast lets bytes from 0x80 up through, so a UTF-8 character can arrive byte by
    // byte. Control codes and 0x7F are left out.
    if (static_cast<unsigned char>(character) >= 0x20 && character != 0x7F) {
        if (allSelected_)
            typed_.clear();
        allSelected_ = false;
        // The limit counts bytes, not characters; at the limit further input is dropped but still
        // reported as handled.
        if (typed_.size() < kMaxText)
            typed_.push_back(character);
    }
    return true;
}

bool OTextFieldImp::onKeyRepeat(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    // A held Return or Escape ends nothing twice.
    if (keyCode == kOKeyReturn || keyCode == kOKeyEnter || keyCode == kOKeyEscape)
        return open_;
    return onKeyDown(event, character, modifiers, keyCode, ticks);
}

void OTextFieldImp::drawActive(OCanvas& canvas, uint32_t)
{
    if (!open_)
        return;
    // Composed offscreen and copied as an image: only images reach an on-screen window.
    const ORect r = rect_;
    OOffscreenCanvas box(&canvas, r);
    box.setColor(kOWhite);
    box.fillRect(r);
    box.setColor(kOGrey);
    box.setLineWidth(1);
    box.drawRect({ r.left, r.top, r.right - 1, r.bottom - 1 });
    box.setStockFont(kOStockFontSmall, kOFontPlain);
    const ORect inner { r.left + 2, r.top, r.right - 2, r.bottom };
    // Held to the inner width, so that neither the highlight nor the caret leaves the box when the
    // text is longer.
    const int32_t w = std::min(box.getTextWidth(typed_.c_str()), inner.width());
    if (allSelected_ && !typed_.empty()) {
        box.setColor({ 51, 102, 204 });
        box.fillRect({ inner.left, r.top + 2, inner.left + w, r.bottom - 2 });
        box.setColor(kOWhite);
    } else {
        // The colour set in either branch is also the text colour for drawText() below. An empty
        // text takes this branch even when selected, so the caret still shows.
        box.setColor(kOBlack);
        const int32_t x = std::min(inner.left + w, inner.right - 1);
        box.moveTo(x, r.top + 2);
        box.lineTo(x, r.bottom - 3);
    }
    box.drawText(typed_.c_str(), inner, kOAlignLeft | kOAlignMiddle);
    // rect_ is global, so the target is converted to the canvas's coordinates, while the source
    // offset stays global like the box itself.
    ORect target = r;
    canvas.toLocalRect(target);
    canvas.drawCanvas(&box, target, { r.left, r.top });
}

void OTextFieldImp::drawInactive(OCanvas& canvas, uint32_t ticks)
{
    drawActive(canvas, ticks);
}

OTextEdit::OTextEdit(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OControl(editor, rect, tag)
{
    // The field comes from the host link. When there is none, imp_ stays null and
    // onBeginTracking() refuses to start an edit.
    if (editor != nullptr && editor->getHostLink() != nullptr)
        imp_ = editor->getHostLink()->createTextEditImp();
    if (imp_ != nullptr)
        imp_->setOwner(this);
}

OTextEdit::~OTextEdit()
{
    // Both objects belong to this control; a caller must not delete an analyzer it has passed to
    // setTextAnalyzer().
    delete imp_;
    delete analyzer_;
}

void OTextEdit::draw(OCanvas& canvas, uint32_t ticks)
{
    if (!isFieldOpen()) {
        // The text is rebuilt from the value before a dirty draw, so a string given to setText()
        // lasts only until then.
        if (isDirty())
            refreshText();
        OControl::draw(canvas, ticks);
        return;
    }
    if (isVisible()) {
        OCanvasStateSt state(&canvas);
        ORect r;
        getDrawRect(r);
        // Clips to the field's rect, which may be larger than the pane; the state object limits
        // the clip to this block.
        canvas.setClipRect(r);
        if (isActive())
            imp_->drawActive(canvas, ticks);
        else
            imp_->drawInactive(canvas, ticks);
    }
    setDirty(false);
}

void OTextEdit::getDrawRect(ORect& rect) const
{
    if (!isFieldOpen()) {
        OControl::getDrawRect(rect);
        return;
    }
    imp_->getRect(rect);
    OPoint origin;
    getGlobalOrigin(origin);
    // Global to local: a field at 110, 60 with an origin of 100, 50 lands at 10, 10.
    rect = rect.moved({ -origin.x, -origin.y });
}

void OTextEdit::getMouseRect(ORect& rect) const
{
    if (!isFieldOpen()) {
        OControl::getMouseRect(rect);
        return;
    }
    getDrawRect(rect);
}

bool OTextEdit::isEnabled() const
{
    // Mode 0 allows neither dragging nor typing, so the control then counts as disabled.
    return OControl::isEnabled() && mode_ != 0;
}

bool OTextEdit::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (isFieldOpen())
        return imp_->onMouseDown(event, point, buttons, modifiers, ticks);
    if ((mode_ & kDrag) == 0)
        return false;
    // The press of a double click belongs to the field.
    if ((mode_ & kEditOnDoubleClick) != 0 && (buttons & kOMouseDoubleClick) != 0)
        return false;
    fine_ = isFineMode(modifiers);
    startValue_ = getValue();
    anchor_ = point;
    accumulated_ = 0;
    return onMouseMoved(event, point, buttons, modifiers, ticks);
}

bool OTextEdit::onMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (isFieldOpen())
        return imp_->onMouseMoved(event, point, buttons, modifiers, ticks);
    if ((buttons & kOMousePrimary) == 0)
        return onMouseUp(event, point, buttons, modifiers, ticks);
    const bool f = isFineMode(modifiers);
    if (f != fine_) {
        // Restarts from the current value, so the new sensitivity applies only to later pixels and
        // the value does not jump.
        fine_ = f;
        startValue_ = getValue();
        accumulated_ = 0;
    }
    const float v = dragValue(event, point, buttons, modifiers, ticks);
    if (!(v == getValue()))
        broadcastValue(getTag(), v);
    anchor_ = point;
    return true;
}

bool OTextEdit::onMouseUp(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (isFieldOpen())
        return imp_->onMouseUp(event, point, buttons, modifiers, ticks);
    return false;
}

float OTextEdit::dragValue(OEvent&, const OPoint& point, OMouseButtons, OModifierKeys, uint32_t)
{
    if (point.y == anchor_.y)
        return getValue();
    // Screen y grows downwards, so the subtraction is turned round to make an upward drag count as
    // positive. A purely horizontal move returns early above.
    accumulated_ += anchor_.y - point.y;
    return rebasingOffsetValue(startValue_, accumulated_, dragSensitivity_ * (fine_ ? fineFactor_ : 1.0f));
}

bool OTextEdit::onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks)
{
    // The wheel is ignored during an edit, so it cannot change the value behind the typed text.
    if (isFieldOpen())
        return false;
    return OControl::onWheel(event, point, distance, ticks);
}

bool OTextEdit::onKeyDown(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    if (isFieldOpen()) {
        // Drawn again with what the key typed. Before the key: a key that ends the edit may
        // remove the pane.
        setDirty(true);
        return imp_->onKeyDown(event, character, modifiers, keyCode, ticks);
    }
    return OControl::onKeyDown(event, character, modifiers, keyCode, ticks);
}

bool OTextEdit::onKeyRepeat(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    if (isFieldOpen()) {
        setDirty(true);
        return imp_->onKeyRepeat(event, character, modifiers, keyCode, ticks);
    }
    return onKeyDown(event, character, modifiers, keyCode, ticks);
}

bool OTextEdit::onKeyUp(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    if (isFieldOpen())
        return imp_->onKeyUp(event, character, modifiers, keyCode, ticks);
    return false;
}

bool OTextEdit::onBeginTracking(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (imp_ == nullptr || (mode_ & kEditOnDoubleClick) == 0 || (buttons & kOMouseDoubleClick) == 0)
        return false;
    char text[256] = {};
    formatEditText(getValue(), text, 255);
    // Must precede open(), which copies this text into the working copy shown in the field.
    imp_->setText(text);
    const bool opened = imp_->open(event, point, buttons, modifiers, ticks);
    setDirty(true);
    return opened;
}

bool OTextEdit::onEndTracking(bool accept)
{
    if (imp_ == nullptr || (mode_ & kEditOnDoubleClick) == 0)
        return false;
    // Closing with accept copies the typed text to where getText() reads it, so it has to come
    // before the check below.
    const bool result = imp_->close(accept);
    if (accept) {
        char text[256] = {};
        imp_->getText(text, 255);
        // Text that fails the check is dropped and the value stays. The check gets a writable
        // buffer, so the conversion uses whatever it leaves there; the result is a plain value and
        // is normalized before it is sent.
        if (isValidText(text))
            broadcastValue(getTag(), toNormalized(textToValue(text)));
    }
    // The field may have covered more than this pane, as fieldRectFor() can enlarge it, so the
    // whole editor is marked for redrawing.
    if (OGuiEditor* editor = getEditor())
        editor->setDirty(true);
    return result;
}

void OTextEdit::onIdle(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t)
{
    if (imp_ != nullptr)
        imp_->onIdle();
}

void OTextEdit::setText(const char* text)
{
    const std::string t = cutText(text, 255);
    // Copies the terminator too: at most 255 characters and one zero, so text_ must hold 256
    // bytes.
    std::memcpy(text_, t.c_str(), t.size() + 1);
}

void OTextEdit::getText(char* buffer, int32_t length) const
{
    copyText(text_, buffer, length);
}

void OTextEdit::refreshText()
{
    char text[256] = {};
    normalizedToText(getValue(), text, 255);
    setText(text);
}

void OTextEdit::setTextAnalyzer(OTextAnalyzer* analyzer)
{
    // Without this test, passing the current analyzer again would delete the object about to be
    // kept. Passing null returns to OTextAnalyzerReal.
    if (analyzer == analyzer_)
        return;
    delete analyzer_;
    analyzer_ = analyzer;
}

bool OTextEdit::isValidText(char* text)
{
    if (analyzer_ != nullptr)
        return analyzer_->isValidText(text);
    OTextAnalyzerReal real;
    return real.isValidText(text);
}

float OTextEdit::textToValue(const char* text)
{
    if (analyzer_ != nullptr)
        return analyzer_->textToValue(text);
    OTextAnalyzerReal real;
    return real.textToValue(text);
}

void OTextEdit::formatEditText(float normalized, char* buffer, int32_t length)
{
    plainToEditText(toPlain(normalized), buffer, length);
}

void OTextEdit::plainToEditText(float plain, char* buffer, int32_t length)
{
    if (editFormatter_ == nullptr) {
        plainToText(plain, buffer, length);
        return;
    }
    char scratch[256] = {};
    // The formatter is not told a size and must stay within these 256 bytes. The result is then
    // cut to the caller's length.
    editFormatter_(plain, scratch);
    scratch[255] = '\0';
    copyText(scratch, buffer, length);
}

void OTextEdit::textArea(ORect& rect) const
{
    getDrawRect(rect);
    // textRect_ is relative to the pane and counts only when both sides are positive; otherwise
    // the text gets the whole drawing rect.
    if (textRect_.width() > 0 && textRect_.height() > 0) {
        ORect pane;
        getRect(pane);
        rect = textRect_.moved({ pane.left, pane.top });
    }
}
