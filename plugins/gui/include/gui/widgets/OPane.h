#pragma once
// The base of every visible element of an editor. A pane owns a rectangle in its parent
// view's coordinates, a tag, state flags, optional draw and mouse sub-rectangles and a
// tooltip text. It does not draw or react by itself: the editor and the container views call
// its dispatchers, which check the pane's state, move the event or canvas into the pane's
// coordinates and call one of the handlers that widgets override. A pane is owned by its
// editor's pane collection; editor, parent, canvas and event are never owned. [main-thread]

#include <cstdint>
#include <string>

#include "gui/platform/OEvent.h"
#include "gui/platform/ORect.h"

class OCanvas;
class OGuiEditor;
class OView;

// The tag of a pane that has none; -1 in a by-tag call stands for every tag.
inline constexpr int32_t kONoTag = -2;
inline constexpr int32_t kOAnyTag = -1;

class OPane {
public:
    explicit OPane(OGuiEditor* editor);
    // Leaves its parent view.
    virtual ~OPane();
    OPane(const OPane&) = delete;
    OPane& operator=(const OPane&) = delete;

    virtual OGuiEditor* getEditor() const { return editor_; }
    // Stores the link only; views call it from addChild and removeChild.
    virtual void setParent(OView* parent) { parent_ = parent; }
    virtual OView* getParent() const { return parent_; }
    // A changed rectangle makes the pane dirty.
    virtual void setRect(const ORect& rect);
    virtual void getRect(ORect& rect) const { rect = rect_; }
    virtual void setPosition(const OPoint& point);
    virtual void getPosition(OPoint& point) const { point = { rect_.left, rect_.top }; }
    // The origin of the space of this pane's rectangle, in window coordinates.
    virtual void getGlobalOrigin(OPoint& point) const;
    virtual void setTag(int32_t tag) { tag_ = tag; }
    virtual int32_t getTag() const { return tag_; }

    // Draws the pane when it is visible and dirty (or touches a non-empty update rectangle).
    virtual void update(OCanvas& canvas, uint32_t ticks, const ORect& updateRect);
    // Draws the active or inactive look clipped to the draw rectangle, when visible; then
    // clean in every case.
    virtual void draw(OCanvas& canvas, uint32_t ticks);

    // Points arrive in window coordinates; handlers get them in the pane's own. Results tell
    // whether the pane took the input.
    virtual bool dispatchMouseDown(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    // A hidden or disabled pane gets the move as a release, so its capture ends.
    virtual bool dispatchMouseMoved(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    virtual bool dispatchMouseUp(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    virtual bool dispatchWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks);
    virtual bool dispatchKeyDown(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks);
    virtual bool dispatchKeyRepeat(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks);
    // Never refused: a release reaches the pane that got the press.
    virtual bool dispatchKeyUp(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks);
    // A pane whose onBeginTracking accepts becomes the editor's tracking pane.
    virtual bool dispatchBeginTracking(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    // Then the editor has no tracking pane.
    virtual bool dispatchEndTracking(bool accept);
    virtual void dispatchMouseEnter(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    virtual void dispatchMouseExit(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    virtual void dispatchIdle(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    virtual bool isInUpdateRect(OCanvas& canvas, uint32_t ticks, const ORect& updateRect);
    // This pane when it is visible, enabled and hit; views search their children.
    virtual OPane* findPaneAt(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);

    virtual void show();
    // Does not make the pane dirty.
    virtual void hide();
    // By-tag operations act when tag is the pane's own or kOAnyTag.
    virtual void showByTag(int32_t tag);
    virtual void hideByTag(int32_t tag);
    virtual bool isVisible() const;
    virtual void setDirty(bool dirty) { dirty_ = dirty; }
    virtual void setDirtyByTag(int32_t tag, bool dirty);
    virtual bool isDirty() const;
    virtual void setActive(bool active);
    virtual void setActiveByTag(int32_t tag, bool active);
    virtual bool isActive() const;
    // Relative to the pane's top-left; empty means the whole pane.
    virtual void setDrawRect(const ORect& rect) { drawRect_ = rect; }
    // In the parent's coordinates.
    virtual void getDrawRect(ORect& rect) const;
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    virtual void setEnabledByTag(int32_t tag, bool enabled);
    virtual bool isEnabled() const;
    // Relative to the pane's top-left; empty means the whole pane.
    virtual void setMouseRect(const ORect& rect) { mouseRect_ = rect; }
    // In the parent's coordinates.
    virtual void getMouseRect(ORect& rect) const;
    virtual void setWheelEnabled(bool enabled) { wheelEnabled_ = enabled; }
    virtual void setWheelEnabledByTag(int32_t tag, bool enabled);
    virtual bool isWheelEnabled() const;
    virtual void setKeyEnabled(bool enabled) { keyEnabled_ = enabled; }
    virtual void setKeyEnabledByTag(int32_t tag, bool enabled);
    virtual bool isKeyEnabled() const;
    // UTF-8; null clears it. Makes the editor create its tooltip.
    virtual void setTooltipText(const char* text);
    virtual const char* getTooltipText() const { return tooltipText_.c_str(); }

    // Handlers; points are in the pane's own coordinates (those of its rectangle).
    virtual void onDraw(OCanvas& canvas, uint32_t ticks);
    virtual void onDrawInactive(OCanvas& canvas, uint32_t ticks);
    virtual bool onMouseDown(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    virtual bool onMouseMoved(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    virtual bool onMouseUp(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    virtual bool onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks);
    virtual bool onKeyDown(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks);
    virtual bool onKeyRepeat(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks);
    virtual bool onKeyUp(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks);
    virtual bool onBeginTracking(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    virtual bool onEndTracking(bool accept);
    virtual void onMouseEnter(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    virtual void onMouseExit(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    virtual void onIdle(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    // The draw rectangle overlaps rect.
    virtual bool intersects(OCanvas& canvas, uint32_t ticks, const ORect& rect);
    // The point (own coordinates) lies inside the mouse rectangle.
    virtual bool hitTest(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);

protected:
    // Runs f with the event's offset at this pane's origin and point in this pane's own
    // coordinates; the offset is restored however f returns.
    template <class F> auto inOwnSpace(OEvent& event, const OPoint& point, F&& f)
    {
        OEventStateSt state(event);
        OPoint origin;
        getGlobalOrigin(origin);
        event.setOffset(origin);
        OPoint local = point;
        event.toLocal(local);
        return f(local);
    }
    // The look alone: clipped to the draw rectangle, active or inactive; the dirty flag is
    // left alone. Nothing when hidden.
    void drawLook(OCanvas& canvas, uint32_t ticks);
    // True when the press at point (window coordinates) is a double click: by the platform's
    // mark in buttons where it marks them, else by ticks and the event's double-click time.
    // Keeps the click history.
    bool registerClick(OEvent& event, const OPoint& point, OMouseButtons buttons, uint32_t ticks);
    OMouseButtons withDoubleClickFlag(OMouseButtons buttons) const;
    bool tagMatches(int32_t tag) const { return tag == tag_ || tag == kOAnyTag; }

private:
    OGuiEditor* editor_;
    OView* parent_ = nullptr;
    ORect rect_;
    int32_t tag_ = kONoTag;
    bool visible_ = true;
    bool dirty_ = true;
    bool active_ = true;
    ORect drawRect_;
    bool enabled_ = true;
    ORect mouseRect_;
    bool wheelEnabled_ = true;
    bool keyEnabled_ = true;
    uint32_t lastClickTicks_ = 0;
    bool lastClickWasDouble_ = false;
    OPoint lastClickPoint_;
    std::string tooltipText_;
};
