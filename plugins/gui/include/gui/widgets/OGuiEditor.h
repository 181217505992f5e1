#pragma once
// The base of every plug-in editor. It owns the editor's panes and bitmaps, builds the root
// view that everything is drawn into, routes mouse, wheel, key, idle and focus input to the
// right pane, keeps every control showing its parameter's current value, turns the values
// controls broadcast into parameter writes through its host link, and drives the meters.
// It is the listener of every control it manages. Effect editors build their panes in
// onOpen. Everything runs on the host's GUI thread; no lock. [main-thread]

#include <cstdint>
#include <vector>

#include "gui/platform/OEvent.h"
#include "gui/platform/ORect.h"
#include "gui/widgets/OListener.h"
#include "gui/widgets/OTemplateBitmapCollection.h"
#include "gui/widgets/OTemplatePaneCollection.h"

class OBitmap;
class OCanvas;
class OControl;
struct OControlDesc;
class ODial;
class ODrawAnim;
class ODrawAsciiFont;
class ODrawBack;
class ODrawKnob;
class ODrawText;
class OSlider;
class OTextEdit;
class OToggleSwitch;
class OEditorWrapper;
class OMidiEvent;
class OPane;
class OParameterStorageBase;
class OPluginCore;
class OTooltip;
class OView;
class OVuBuffer;

// Effect notifications the editor answers (notify) and the query that finds it.
enum : int32_t {
    kONotifyCore = 1,
    kONotifyStorage = 2,
    kONotifyVuBuffer = 3,
    kONotifyMidiBuffer = 4,
    kONotifySampleRate = 5,
    kONotifyBlockSize = 6,
    kONotifyCoreSignal7 = 7,
    kONotifyCoreSignal8 = 8,
    kONotifyBypass = 9,
    kONotifyMeterOffset = 10,
    kONotifyParameterChanged = 12,
    kONotifyChannelCount = 13,
    kOQueryEditor = 5000,
};

class OGuiEditor : public OListener {
public:
    // The host link is not owned and must outlive the editor. A new editor is closed.
    explicit OGuiEditor(OEditorWrapper* hostLink);
    // Closes the editor when open and releases the tooltip.
    ~OGuiEditor() override;

    // A control's broadcast: onControlChanged.
    void onValueChanged(int32_t tag, float value) override;

    virtual OEditorWrapper* getHostLink() const { return hostLink_; }
    // Moves the root view (while open).
    virtual void setPosition(const OPoint& point);
    virtual void getPosition(OPoint& point) const;
    // While open the root view and the window follow.
    virtual void setSize(int32_t width, int32_t height);
    virtual void getSize(int32_t& width, int32_t& height) const;
    // Takes storage and meters from the host link, builds the root view and, through onOpen,
    // the panes; sizes itself to them and shows every parameter's value. Nothing when open.
    // Where an allocation fails (std::bad_alloc) the editor is closed again and the exception
    // goes on to the caller.
    virtual void open(const OPoint& position);
    // Ends a drag in progress as a release, forgets every pane pointer, deletes every pane
    // and bitmap. Nothing when closed.
    virtual void close();
    virtual bool isOpen() const;
    // Effect notifications (kONotify*); false for other kinds and for a missing value.
    virtual bool notify(int32_t kind, void* data);
    // kOQueryEditor writes the editor into *(OGuiEditor**)out; false for anything else.
    virtual bool query(int32_t kind, void* out);
    // Passed to the host link.
    virtual bool editorRequest(int32_t kind, void* data);
    virtual bool getProperty(int32_t kind, void* out);

    // Every timer tick: meters, storage values, the end of an edit that a value from
    // outside overtook, hover changes, then every pane's idle.
    virtual void onIdle(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    // Updates the root view; with a tracking pane that pane is drawn over everything and
    // never overdrawn by what lies below it.
    virtual void draw(OCanvas& canvas, uint32_t ticks, const ORect& updateRect);
    virtual void redrawAll(OCanvas& canvas, uint32_t ticks);
    virtual OPane* findPaneAt(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    // Mouse input; ignored (false) while a mouse handler runs. Points are window
    // coordinates. True while a pane holds the mouse.
    virtual bool onMouseDown(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    virtual bool onMouseMoved(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    // Always false.
    virtual bool onMouseUp(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    // The tracking pane first, then the hovered pane (which becomes the focus pane when it
    // takes it), then onEditorWheel.
    virtual bool onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks);
    // The tracking pane first, then the focus pane, then the editor's own key handler.
    virtual bool onKeyDown(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks);
    virtual bool onKeyRepeat(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks);
    virtual bool onKeyUp(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks);
    // Both end tracking without accepting it.
    virtual void onFocusIn();
    virtual void onFocusOut();
    // Shows value on every control of the parameter; the next idle ends an open edit.
    virtual void setParameter(int32_t index, float value);
    virtual void setDirty(bool dirty);
    virtual bool isDirty() const;
    virtual void setTrackingPane(OPane* pane) { trackingPane_ = pane; }
    virtual OPane* getTrackingPane() const { return trackingPane_; }
    virtual OPane* getCapturePane() const { return capturePane_; }
    virtual OPane* getHoverPane() const { return hoverPane_; }
    virtual OPane* getFocusPane() const { return focusPane_; }
    virtual void setFocusPane(OPane* pane) { focusPane_ = pane; }
    // By-tag operations over every control (kOAnyTag: all).
    virtual void setControlValue(int32_t tag, float value);
    virtual void showControls(int32_t tag);
    virtual void hideControls(int32_t tag);
    virtual void setControlsDirty(int32_t tag, bool dirty);
    virtual void setControlsActive(int32_t tag, bool active);
    virtual void setControlsEnabled(int32_t tag, bool enabled);
    // setMode on every dial (rotary switches included) or every slider (slide switches too).
    virtual void setDialMode(int32_t mode);
    virtual void setSliderMode(int32_t mode);
    virtual void setBusy(bool busy) { busy_ = busy; }
    virtual bool isBusy() const { return busy_; }
    // 0 (the count is written to out).
    virtual int32_t getChannelCount(int32_t& out) const;
    // Makes the tooltip once.
    virtual void enableTooltip();
    virtual void tooltipEnter(OPane* pane);
    virtual void tooltipExit();
    // The device link's state; false fades the meters out over the next idle ticks.
    virtual void setActive(bool active);
    virtual void stepMeterFade();
    // What the meters' values are multiplied by: 1 while active.
    virtual float getMeterScale() const;
    virtual void startMeterFadeOut();
    virtual void resetMeterFade();

    // Hooks of the effect editors.
    virtual void onOpen() { }
    virtual void onClose() { }
    virtual void onIdleHook() { }
    // Input no pane took; false here.
    virtual bool onEditorWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks);
    virtual bool onEditorKeyDown(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks);
    virtual bool onEditorKeyRepeat(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks);
    virtual bool onEditorKeyUp(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks);
    virtual void onFocusInHook() { }
    virtual void onFocusOutHook() { }

    // A control's new value: written through the host link (limited to 0..1) when index
    // names a parameter, and shown on every control of that tag in any case.
    virtual void onControlChanged(int32_t index, float value);
    virtual void commitParameter(int32_t index);
    // The editor takes over the pane: it goes into parent (when given) and the pane
    // collection; controls also get the value source and the editor as listener, meters are
    // disabled. Panes must be new and unowned.
    virtual void addControlTo(OView* parent, OControl* control);
    virtual void addControl(OControl* control);
    virtual void removeControl(OControl* control, bool deleteIt);
    virtual void addPaneTo(OView* parent, OPane* pane);
    virtual void addPane(OPane* pane);
    virtual void removePane(OPane* pane, bool deleteIt);
    virtual void addMeterTo(OView* parent, OControl* meter);
    virtual void addMeter(OControl* meter);
    virtual void removeMeter(OControl* meter, bool deleteIt);
    virtual void attachPane(OView* parent, OPane* pane);
    // Leaves the pane collection (deleted with deleteIt). A drag the pane (or, for a view,
    // anything in it) holds ends as a release first; then the editor forgets it as tracking,
    // capture, hover and focus pane.
    virtual void detachPane(OPane* pane, bool deleteIt);
    // The bitmap of that resource name: cached, else loaded through the host link; owned by
    // the editor until close. Null without host link.
    virtual OBitmap* getBitmap(const char* name);
    // Shows every storage value that changed since the last look.
    virtual void pollValueSource();
    virtual void updateMeters();
    virtual void setCore(OPluginCore* core);
    virtual void setValueSource(OParameterStorageBase* storage);
    virtual void setVuBuffer(OVuBuffer* buffer) { vuBuffer_ = buffer; }
    virtual void setMidiBuffer(OMidiEvent* buffer);
    virtual void setSampleRate(double rate);
    virtual void setBlockSize(int32_t size);
    virtual void onCoreSignal7() { }
    virtual void onCoreSignal8() { }
    virtual void setBypass(bool bypass);
    virtual void setMeterOffset(int32_t offset);
    // The parameter's definition changed: every control reads it again and shows its value.
    virtual void parameterChanged(int32_t index);
    virtual void setChannelCount(int32_t count) { channelCount_ = count; }

    // Widget tables: each row becomes a configured widget (createControl) that placeControl
    // puts into the editor. Nothing for a count of 0 or less.
    virtual void buildControls(const OControlDesc* rows, int32_t count);
    // Null for a kind outside 0..17.
    virtual OControl* createControl(const OControlDesc& row);
    // A null control is not placed.
    virtual void placeControl(const OControlDesc& row, OControl* control);
    virtual OControl* createKind(int32_t kind, const OControlDesc& row);
    virtual void applyMouseRect(const OControlDesc& row, OControl* control);
    virtual void applyBitmap(const OControlDesc& row, ODrawBack* back);
    virtual void applyFrameStrip(const OControlDesc& row, ODrawAnim* anim);
    virtual void applyKnobBitmap(const OControlDesc& row, ODrawKnob* knob);
    virtual void applyGlyphFont(const OControlDesc& row, ODrawAsciiFont* font);
    virtual void applyBackBitmap(const OControlDesc& row, ODrawBack* back);
    virtual void applyTextStyle(const OControlDesc& row, ODrawText* text);
    virtual void applyBackColor(const OControlDesc& row, ODrawBack* back);
    virtual void applyDialSettings(const OControlDesc& row, ODial* dial);
    virtual void applySliderSettings(const OControlDesc& row, OSlider* slider);
    virtual void applyToggleSettings(const OControlDesc& row, OToggleSwitch* toggle);
    virtual void applyTextEditSettings(const OControlDesc& row, OTextEdit* edit);
    // A row's text alignment as align flags; a text size in pixels as a stock size index.
    static int32_t rowAlignFlags(int32_t textAlign);
    static int32_t stockSizeIndex(int32_t pixels);

    OView* getRootView() const { return rootView_; }
    OParameterStorageBase* getValueSource() const { return valueSource_; }
    OVuBuffer* getVuBuffer() const { return vuBuffer_; }
    OTooltip* getTooltip() const { return tooltip_; }
    const OTemplatePaneCollection<OPane>& getPanes() const { return panes_; }
    const OTemplatePaneCollection<OControl>& getControls() const { return controls_; }
    const OTemplatePaneCollection<OControl>& getMeters() const { return meters_; }
    const OTemplateBitmapCollection<OBitmap>& getBitmaps() const { return bitmaps_; }
    const std::vector<float>& getShownValues() const { return shownValues_; }

private:
    class BusyGuard;
    void endTracking(bool accept);
    void releaseCapture();
    void changeHover(OPane* pane, OEvent& event, const OPoint& point, OMouseButtons buttons,
        OModifierKeys modifiers, uint32_t ticks);
    void forgetPane(OPane* pane);
    void drawTrackingPane(OCanvas& canvas, uint32_t ticks);
    bool isParameter(int32_t index) const;
    // By index: a control's reaction may add controls.
    template <class F> void forEachControl(F f)
    {
        for (int32_t i = 0; i < controls_.count(); ++i)
            f(controls_.at(i));
    }

    OEditorWrapper* hostLink_;
    OParameterStorageBase* valueSource_ = nullptr;
    OVuBuffer* vuBuffer_ = nullptr;
    OTooltip* tooltip_ = nullptr;
    OTemplatePaneCollection<OPane> panes_;
    OTemplateBitmapCollection<OBitmap> bitmaps_;
    OTemplatePaneCollection<OControl> controls_;
    OTemplatePaneCollection<OControl> meters_;
    OView* rootView_ = nullptr;
    OPane* trackingPane_ = nullptr;
    OPane* capturePane_ = nullptr;
    OPane* hoverPane_ = nullptr;
    OPane* focusPane_ = nullptr;
    std::vector<float> scratchValues_;
    std::vector<float> shownValues_;
    bool isOpen_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool busy_ = false;
    bool parameterSet_ = false;
    bool meterFading_ = false;
    bool active_ = true;
    float meterFadeTarget_ = 1.0f;
    float meterFadeLevel_ = 0.0f;
    int32_t channelCount_ = 0;
};
