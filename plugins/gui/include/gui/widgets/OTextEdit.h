#pragma once
// A control that shows its parameter's value as text and changes it two ways: by dragging
// vertically over it, and, after a double click, by typing a new value into an edit field
// that opens over it. Return commits the typed text, Escape and focus loss cancel; a text
// the analyzer refuses changes nothing. The field is drawn by the editor itself; its
// platform half (keyboard focus) comes from the editor's host link. Like every control the
// text edit only broadcasts; the editor sets the value back. [main-thread]

#include <cstdint>
#include <string>

#include "framework/OTextAnalyzer.h"
#include "gui/widgets/OControl.h"
#include "gui/widgets/ODrawBack.h"
#include "gui/widgets/ODrawFont.h"
#include "gui/widgets/ODrawText.h"

class OTextEdit;

// The platform half of a text edit's field: where it is, its text, and the keys, mouse and
// idle calls while it is open. The field ends the edit through the owner's
// dispatchEndTracking and touches nothing of its own afterwards.
class OTextEditImp {
public:
    OTextEditImp() = default;
    virtual ~OTextEditImp() = default;
    OTextEditImp(const OTextEditImp&) = delete;
    OTextEditImp& operator=(const OTextEditImp&) = delete;

    // Not owned.
    virtual void setOwner(OTextEdit* owner) { owner_ = owner; }
    OTextEdit* getOwner() const { return owner_; }
    // In window coordinates; empty while closed.
    virtual void getRect(ORect& rect) const = 0;
    // At most 255 bytes are kept.
    virtual void setText(const char* text) = 0;
    // At most length bytes, terminated at buffer[length].
    virtual void getText(char* buffer, int32_t length) const = 0;
    // False when a field is open already.
    virtual bool open(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
        = 0;
    // With commit the typed text becomes the text. False.
    virtual bool close(bool commit) = 0;
    virtual bool isOpen() const { return false; }
    virtual void drawActive(OCanvas&, uint32_t) { }
    virtual void drawInactive(OCanvas&, uint32_t) { }
    virtual bool onMouseDown(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t) { return false; }
    virtual bool onMouseMoved(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t)
    {
        return false;
    }
    virtual bool onMouseUp(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t) { return false; }
    virtual bool onKeyDown(OEvent&, char, OModifierKeys, int32_t, uint32_t) { return false; }
    virtual bool onKeyRepeat(OEvent&, char, OModifierKeys, int32_t, uint32_t) { return false; }
    virtual bool onKeyUp(OEvent&, char, OModifierKeys, int32_t, uint32_t) { return false; }
    virtual void onIdle() { }

private:
    OTextEdit* owner_ = nullptr;
};

// The field drawn by the editor: a box over the text edit's mouse rectangle, at least 28 x
// 14 pixels and then centred on it, holding up to 255 bytes. It opens with all of its text
// selected, so typing replaces it. Return and Enter commit, Escape cancels. The platform
// half only gives and takes the keyboard focus.
class OTextFieldImp : public OTextEditImp {
public:
    static constexpr size_t kMaxText = 255;
    static constexpr int32_t kMinWidth = 28;
    static constexpr int32_t kMinHeight = 14;

    void getRect(ORect& rect) const override;
    void setText(const char* text) override;
    void getText(char* buffer, int32_t length) const override;
    bool open(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool close(bool commit) override;
    bool isOpen() const override { return open_; }
    void drawActive(OCanvas& canvas, uint32_t ticks) override;
    void drawInactive(OCanvas& canvas, uint32_t ticks) override;
    // Typing, Back, Return, Enter and Escape; every key is taken while open.
    bool onKeyDown(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
    bool onKeyRepeat(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
    bool onKeyUp(OEvent&, char, OModifierKeys, int32_t, uint32_t) override { return open_; }

    // The field lost the keyboard focus: the edit ends without a change.
    void focusLost();
    // The field's text as typed so far.
    const std::string& typedText() const { return typed_; }
    // The field's rectangle for a control's mouse rectangle (window coordinates).
    static ORect fieldRectFor(const ORect& mouseRect);

protected:
    // Platform half: the field takes and gives back the keyboard focus.
    virtual void takeFocus() { }
    virtual void releaseFocus() { }

private:
    void end(bool commit);

    bool open_ = false;
    bool allSelected_ = false;
    ORect rect_;
    std::string text_;
    std::string typed_;
};

class OTextEdit : public OControl {
public:
    // Mode bits: a double click opens the field; vertical dragging changes the value. 0
    // refuses the mouse.
    enum : int32_t { kEditOnDoubleClick = 1, kDrag = 2 };
    // Formats the text put into the field: (plain value, 256-byte output).
    using EditFormatter = void (*)(float plain, char* text);

    OTextEdit(OGuiEditor* editor, const ORect& rect, int32_t tag);
    // Deletes the analyzer and the platform half.
    ~OTextEdit() override;

    // While open the field's look only.
    void draw(OCanvas& canvas, uint32_t ticks) override;
    // While open: the field's rectangle (in the space of the pane's rectangle).
    void getDrawRect(ORect& rect) const override;
    void getMouseRect(ORect& rect) const override;
    bool isEnabled() const override;
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseUp(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks) override;
    bool onKeyDown(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
    bool onKeyRepeat(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
    bool onKeyUp(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
    // A double click (mode 1) opens the field with the value's text.
    bool onBeginTracking(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // Closes the field; with accept a valid typed text is broadcast as the new value. The
    // whole editor redraws in any case.
    bool onEndTracking(bool accept) override;
    void onIdle(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;

    virtual void setMode(int32_t mode) { mode_ = mode; }
    virtual int32_t getMode() const { return mode_; }
    // At most 255 bytes are kept.
    virtual void setText(const char* text);
    // At most length bytes, terminated at buffer[length].
    virtual void getText(char* buffer, int32_t length) const;
    // The display text from the current value.
    virtual void refreshText();
    // Owned; null means the decimal analyzer.
    virtual void setTextAnalyzer(OTextAnalyzer* analyzer);
    virtual void setEditFormatter(EditFormatter formatter) { editFormatter_ = formatter; }
    virtual void setDragSensitivity(float sensitivity) { dragSensitivity_ = sensitivity; }
    virtual float getDragSensitivity() const { return dragSensitivity_; }
    // Relative to the pane's top-left; empty means the draw rectangle.
    virtual void setTextRect(const ORect& rect) { textRect_ = rect; }
    virtual void getTextRect(ORect& rect) const { rect = textRect_; }
    virtual float dragValue(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    virtual bool isValidText(char* text);
    virtual float textToValue(const char* text);
    virtual void formatEditText(float normalized, char* buffer, int32_t length);
    virtual void plainToEditText(float plain, char* buffer, int32_t length);

    OTextEditImp* getImp() const { return imp_; }
    bool isFieldOpen() const { return imp_ != nullptr && imp_->isOpen(); }
    const char* displayText() const { return text_; }

protected:
    // Where the display text goes: the text rectangle, else the draw rectangle.
    void textArea(ORect& rect) const;

private:
    OTextEditImp* imp_ = nullptr;
    OTextAnalyzer* analyzer_ = nullptr;
    EditFormatter editFormatter_ = nullptr;
    int32_t mode_ = kEditOnDoubleClick | kDrag;
    char text_[256] = {};
    bool fine_ = false;
    float fineFactor_ = 0.25f;
    float startValue_ = 0.0f;
    OPoint anchor_;
    int32_t accumulated_ = 0;
    float dragSensitivity_ = 1.0f;
    ORect textRect_;
};

// A text edit drawn by a background painter and the text painter P (system font, bitmap
// font or ASCII bitmap font).
template <class P> class OPaintedTextEdit : public OTextEdit, public ODrawBack, public P {
public:
    OPaintedTextEdit(OGuiEditor* editor, const ORect& rect, int32_t tag)
        : OTextEdit(editor, rect, tag)
    {
    }
    void onDraw(OCanvas& canvas, uint32_t ticks) override
    {
        ORect r;
        getDrawRect(r);
        ORect t;
        textArea(t);
        drawBack(canvas, ticks, r);
        P::drawText(canvas, ticks, t, displayText());
    }
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override
    {
        ORect r;
        getDrawRect(r);
        ORect t;
        textArea(t);
        drawInactiveBack(canvas, ticks, r);
        P::drawInactiveText(canvas, ticks, t, displayText());
    }
};

class ODrawTextEdit : public OPaintedTextEdit<ODrawText> {
public:
    using OPaintedTextEdit::OPaintedTextEdit;
};

class OFontTextEdit : public OPaintedTextEdit<ODrawFont> {
public:
    using OPaintedTextEdit::OPaintedTextEdit;
};

class OAsciiFontTextEdit : public OPaintedTextEdit<ODrawAsciiFont> {
public:
    using OPaintedTextEdit::OPaintedTextEdit;
};
