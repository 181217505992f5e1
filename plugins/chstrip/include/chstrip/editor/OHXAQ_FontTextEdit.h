#pragma once
// A value field of the channel strip: the parameter's value text in the panel's bitmap font,
// changed by dragging over it, the wheel, the step keys or a value typed into the edit field
// that a double click opens (the typed text goes through the field's text analyzer). It tells
// the editor of every edit gesture with the messages 2 (begins), 3 (goes on) and 4 (ends).
// A second font column shows it highlighted; its text can be hidden while the background
// stays. [main-thread]

#include <cstdint>

#include "gui/widgets/OTextEdit.h"

namespace qb::chstrip {

class OHXAQ_FontTextEdit : public OFontTextEdit {
public:
    // Style bit: the field draws its background (panel fields) and takes double clicks.
    enum : int32_t { kStyleBackground = 2 };

    OHXAQ_FontTextEdit(OGuiEditor* editor, const ORect& rect, int32_t tag);

    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseUp(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // Nothing while the edit field is open.
    bool onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks) override;
    bool onKeyDown(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
    // The release of a step key ends the gesture.
    bool onKeyUp(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
    // A double click on a field with a background opens the edit field (message 2 first).
    bool onBeginTracking(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onEndTracking(bool accept) override;
    // Leaving the field ends a gesture.
    void onMouseExit(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;

    virtual void setStyle(int32_t flags) { style_ = flags; }
    virtual int32_t getStyle() const { return style_; }
    // Shows the text again (marks dirty); hideText keeps the background.
    virtual void showText();
    virtual void hideText() { textVisible_ = false; }
    virtual void setHighlightColumns(int32_t normal, int32_t highlight);
    virtual uint32_t getLastInputTime() const { return lastInput_; }
    virtual void setLastInputTime(uint32_t t) { lastInput_ = t; }
    virtual void clearEditing() { editing_ = false; }
    // The font's column: highlighted or normal; redraw marks the field dirty.
    virtual void setHighlight(bool on, bool redraw);
    virtual bool isEntryOpen() const { return isFieldOpen(); }

    bool isTextVisible() const { return textVisible_; }
    bool isEditing() const { return editing_; }

private:
    void message(int32_t code);
    // Starts a gesture (2) or goes on with it (3).
    void gesture();
    void drawField(OCanvas& canvas, uint32_t ticks, bool active);

    bool editing_ = false;
    bool textVisible_ = true;
    uint32_t lastInput_ = 0;
    int32_t normalColumn_ = 0;
    int32_t highlightColumn_ = 1;
    int32_t style_ = 0;
};

} // namespace qb::chstrip
