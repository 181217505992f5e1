/*
 * Wraps a text field so that changes by mouse, wheel, step key or text entry are framed by begin,
 * continue and end messages. Pointer, wheel and key handling share editing_, which is true between
 * a begin and its end, while text entry sends its own pair through the tracking methods. Most
 * handlers send their message first and then pass the event to the base class, so a listener hears
 * of the start before the base class acts on the input.
 */
#include "chstrip/editor/OHXAQ_FontTextEdit.h"

#include "chstrip/editor/EditMessages.h"

namespace qb::chstrip {

OHXAQ_FontTextEdit::OHXAQ_FontTextEdit(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OFontTextEdit(editor, rect, tag)
{
}

void OHXAQ_FontTextEdit::message(int32_t code)
{
    broadcastMessage(code, messageSender(this));
}

// Turns a series of wheel or key steps into one edit: the first call sends the begin, later ones
// send a continue until something clears editing_.
void OHXAQ_FontTextEdit::gesture()
{
    if (editing_) {
        message(kMessageFieldContinues);
        return;
    }
    editing_ = true;
    message(kMessageFieldBegins);
}

// Shared by the active and inactive drawing. Text can be hidden only when the field draws its own
// background; without kStyleBackground the text is drawn whatever textVisible_ says.
void OHXAQ_FontTextEdit::drawField(OCanvas& canvas, uint32_t ticks, bool active)
{
    ORect r;
    getDrawRect(r);
    if ((style_ & kStyleBackground) != 0) {
        if (active)
            drawBack(canvas, ticks, r);
        else
            drawInactiveBack(canvas, ticks, r);
        if (!textVisible_)
            return;
    }
    ORect t;
    textArea(t);
    if (active)
        drawText(canvas, ticks, t, displayText());
    else
        drawInactiveText(canvas, ticks, t, displayText());
}

void OHXAQ_FontTextEdit::onDraw(OCanvas& canvas, uint32_t ticks)
{
    drawField(canvas, ticks, true);
}

void OHXAQ_FontTextEdit::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    drawField(canvas, ticks, false);
}

bool OHXAQ_FontTextEdit::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    lastInput_ = ticks;
    // The mask requires the primary button alone among the three but ignores other flags, so a
    // double click also passes. An edit already under way does not get a second begin.
    if (!editing_ && (buttons & (kOMousePrimary | kOMouseMiddle | kOMouseSecondary)) == kOMousePrimary) {
        editing_ = true;
        message(kMessageFieldBegins);
    }
    return OFontTextEdit::onMouseDown(event, point, buttons, modifiers, ticks);
}

bool OHXAQ_FontTextEdit::onMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (editing_) {
        lastInput_ = ticks;
        message(kMessageFieldContinues);
    }
    return OFontTextEdit::onMouseMoved(event, point, buttons, modifiers, ticks);
}

bool OHXAQ_FontTextEdit::onMouseUp(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    lastInput_ = ticks;
    // The end is sent only if an edit is open, so a release after onMouseExit has closed it sends
    // nothing.
    if (editing_) {
        editing_ = false;
        message(kMessageFieldEnds);
    }
    return OFontTextEdit::onMouseUp(event, point, buttons, modifiers, ticks);
}

bool OHXAQ_FontTextEdit::onBeginTracking(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    // Text entry opens only on an exact primary double click, and only for a field with a
    // background. The exact comparison rejects any additional button flag.
    if ((style_ & kStyleBackground) == 0 || buttons != (kOMousePrimary | kOMouseDoubleClick))
        return false;
    message(kMessageFieldBegins);
    return OFontTextEdit::onBeginTracking(event, point, buttons, modifiers, ticks);
}

// Closes the begin sent by onBeginTracking, whether the entry was accepted or not. editing_ is not
// involved.
bool OHXAQ_FontTextEdit::onEndTracking(bool accept)
{
    message(kMessageFieldEnds);
    return OFontTextEdit::onEndTracking(accept);
}

// Refused while text entry is open, so the wheel cannot change the value underneath it. No end is
// sent here and editing_ stays set, which makes the next wheel step a continue.
bool OHXAQ_FontTextEdit::onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks)
{
    if (isEntryOpen())
        return false;
    lastInput_ = ticks;
    gesture();
    return OFontTextEdit::onWheel(event, point, distance, ticks);
}

bool OHXAQ_FontTextEdit::onKeyDown(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    // While text entry is open these keys belong to the entry and start no edit. Key repeats
    // arrive here again and become continues, and onKeyUp sends the end.
    if (!isEntryOpen() && isStepKey(keyCode)) {
        lastInput_ = ticks;
        gesture();
    }
    return OFontTextEdit::onKeyDown(event, character, modifiers, keyCode, ticks);
}

bool OHXAQ_FontTextEdit::onKeyUp(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    lastInput_ = ticks;
    if (!isEntryOpen() && isStepKey(keyCode) && editing_) {
        editing_ = false;
        message(kMessageFieldEnds);
    }
    return OFontTextEdit::onKeyUp(event, character, modifiers, keyCode, ticks);
}

void OHXAQ_FontTextEdit::onMouseExit(
    OEvent&, const OPoint& point, OMouseButtons, OModifierKeys, uint32_t ticks)
{
    if (!editing_)
        return;
    ORect r;
    getRect(r);
    // An exit reported with the point still inside the field does not end the edit.
    if (r.contains(point))
        return;
    editing_ = false;
    lastInput_ = ticks;
    message(kMessageFieldEnds);
}

void OHXAQ_FontTextEdit::showText()
{
    textVisible_ = true;
    setDirty(true);
}

// Only stores the columns; the font changes at the next setHighlight call.
void OHXAQ_FontTextEdit::setHighlightColumns(int32_t normal, int32_t highlight)
{
    normalColumn_ = normal;
    highlightColumn_ = highlight;
}

void OHXAQ_FontTextEdit::setHighlight(bool on, bool redraw)
{
    OBitmapFontDesc desc;
    getFontDesc(desc);
    // Selects a glyph set by shifting the font bitmap horizontally in whole glyphs: column 16 with
    // glyphs 8 wide gives an offset of 128. The offset is assigned rather than added, so repeated
    // calls do not drift.
    desc.offset.x = (on ? highlightColumn_ : normalColumn_) * desc.glyphWidth;
    setFontDesc(desc);
    if (redraw)
        setDirty(true);
}

} // namespace qb::chstrip
