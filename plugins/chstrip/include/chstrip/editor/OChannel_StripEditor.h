#pragma once
// The channel strip's editor window (560 x 315): the compressor section with its graph and
// gain-reduction meter on the left, the EQ section with its graph and the output meters on
// the right, the Morph knob with the morph data set's name in the middle, the morph-data
// browser, the about box and two full-window overlays. Besides placing its controls it
// highlights what the user works (the knob and field of a parameter, a band's controls for
// the EQ graph, every morphable control for the Morph knob), greys out and disables a
// bypassed section, loads a data set picked in the browser into the effect and keeps the
// browser's selection in step with the name the device holds, and marks the Morph knob when
// the sound no longer equals its morph position. The mono build differs only in its
// background and its single output meter. Everything runs on the host's GUI thread.
// [main-thread]

#include <array>
#include <cstdint>
#include <vector>

#include "chstrip/editor/OHXAQ_EqGraph.h"
#include "gui/widgets/OOldGuiEditor.h"

class OBitmapPicture;
class OAnimPicture;
class OClickButton;
class HXAQ_AboutPicture;

namespace qb::chstrip {

class Channel_Strip;
class OChannel_StripEffect;
class OChannel_StripStorage;
class OHXAQ_AnimOnOffButton;
class OHXAQ_AnimVuMeter;
class OHXAQ_CompGraph;
class OHXAQ_DriveDial;
class OHXAQ_FileDialog;
class OHXAQ_FontTextEdit;
class OHXAQ_GuideLowerDial;
class OHXAQ_GuideUpperDial;
class OHXAQ_KneeSwitch;
class OHXAQ_MorphDial;
class OHXAQ_PZBXTextButton;
class PZBX_Manager;

// Tags of the editor's own controls (parameters keep their indexes as tags).
enum ChStripEditorTag : int32_t {
    kTagAboutClose = 30000,
    kTagAboutOpen = 30001,
    kTagCompLook = 30002,
    kTagEqLook = 30003,
    kTagTotalGainLook = 30004,
    kTagMeterPatch = 30005,
    kTagLedLow = 30006,
    kTagLedMid = 30007,
    kTagLedHigh = 30008,
    kTagCompGraph = 30009,
    kTagEqGraph = 30010,
    kTagNameButton = 30011,
    kTagBrowser = 30012,
    kTagAboutPicture = 30013,
    kTagMorphOverlay = 30014,
    kTagDetachedOverlay = 30015,
};

inline constexpr int32_t kEditorWidth = 560;
inline constexpr int32_t kEditorHeight = 315;
// The effect's notification after a device memory change (first 16-bit field: the address)
// and the address of the morph name.
inline constexpr int32_t kNotifyDeviceMemory = 20000;
inline constexpr uint16_t kMorphNameAddress = 65;

class OChannel_StripEditor : public OOldHoverGuiEditor, public OHXAQ_GuideOwner {
public:
    // The host link is not owned. mono: the mono build's look.
    OChannel_StripEditor(OEditorWrapper* hostLink, bool mono);

    // The framework's handling, then the editor-only buttons and the browser.
    void onValueChanged(int32_t tag, float value) override;
    // 0 and 1 highlight, 2..4 come from value fields.
    void onMessage(int32_t message, intptr_t control) override;
    // Load notifications, device memory changes (the morph name), then the framework's.
    bool notify(int32_t code, void* data) override;
    // A pressed mouse keeps keys out and a pressed key the mouse.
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
    // The framework's, then the section and Morph follow-ups.
    void setParameter(int32_t tag, float value) override;
    void onOpen() override;
    void onClose() override;
    // The device-flag watch.
    void onIdleHook() override;
    void onFocusInHook() override;
    void onFocusOutHook() override;
    // Morph first, then every other parameter that changed.
    void pollValueSource() override;
    // The EQ graph's response depends on the rate.
    void setSampleRate(double rate) override;

    // OHXAQ_GuideOwner: any compressor or EQ guide knob not closed.
    bool isAnyGuideOpen() const override;

    virtual void arrangeOutputMeters();
    virtual void setMorphDataManager(PZBX_Manager* manager) { manager_ = manager; }
    // Selects and loads the data set the device's morph name names (nothing without one).
    virtual void syncMorphDataSelection();
    virtual void clearBusyFlags();

    // Highlighting and section states.
    virtual void highlightControl(OControl* control, bool on);
    virtual void onValueFieldMessage(OHXAQ_FontTextEdit* field, int32_t message);
    virtual void highlightParameter(int32_t tag, bool on);
    virtual void highlightCompressorGroup(int32_t tag, bool on);
    virtual void highlightEqGroup(int32_t tag, bool on);
    virtual void updateCompressorSection();
    virtual void updateEqSection();
    virtual void updateOutputSection();
    virtual void updateMorphEdited();
    virtual void setMorphEdited(bool edited);
    virtual void onFocusControlChanged(OControl* now, OControl* before);
    // All the strip's controls at once; the base's form takes one control by tag.
    using OOldHoverGuiEditor::setControlsEnabled;
    virtual void setControlsEnabled(bool enabled);
    virtual void openBrowser();
    // Loads the accepted data set (once the device took its block).
    virtual void closeBrowser();
    virtual void showAbout(bool show);
    virtual void onDeviceFlagChanged(bool flag);

    // What the window holds while open (null while closed).
    bool isMono() const { return mono_; }
    const char* backgroundName() const;
    OHXAQ_EqGraph* getEqGraph() const { return eqGraph_; }
    OHXAQ_CompGraph* getCompGraph() const { return compGraph_; }
    OHXAQ_MorphDial* getMorphDial() const { return morphDial_; }
    OHXAQ_DriveDial* getDriveDial() const { return driveDial_; }
    OHXAQ_KneeSwitch* getKneeSwitch() const { return kneeSwitch_; }
    OHXAQ_FileDialog* getBrowser() const { return browser_; }
    OHXAQ_PZBXTextButton* getNameButton() const { return nameButton_; }
    OBitmapPicture* getDetachedOverlay() const { return detachedOverlay_; }
    OBitmapPicture* getMorphOverlay() const { return morphOverlay_; }
    HXAQ_AboutPicture* getAboutPicture() const { return aboutPicture_; }
    OAnimPicture* getBandLed(int32_t band) const;
    OHXAQ_AnimVuMeter* getMeter(int32_t type) const;
    OHXAQ_GuideLowerDial* findPanelKnob(int32_t tag) const;
    OHXAQ_GuideUpperDial* findGuideKnob(int32_t tag) const;
    // Panel field (guide false) or guide field (true) of a tag.
    OHXAQ_FontTextEdit* findValueField(int32_t tag, bool guide) const;
    bool isMouseBusy() const { return mouseBusy_; }
    bool isKeyBusy() const { return keyBusy_; }

protected:
    // Builders, in the order the window is built.
    virtual void createCompressorBackground();
    virtual void createKneeSwitch();
    virtual void createCompressorKnobs();
    virtual void createDriveDial();
    virtual void createCompressorValueFields();
    virtual void createCompressorGraph();
    virtual void createCompressorMeter();
    virtual void createEqBackgrounds();
    virtual void createEqKnobs();
    virtual void createEqValueFields();
    virtual void createBandLeds();
    virtual void createEqGraph();
    virtual void createOutputMeters();
    virtual void createMorphDial();
    virtual void createBypassSwitches();
    virtual void createNameButton();
    virtual void createBrowser();
    virtual void createAboutBox();
    virtual void createMorphOverlay();
    virtual void createDetachedOverlay();
    virtual OBitmapPicture* addPicture(int32_t tag, const char* bitmap, int32_t x, int32_t y, int32_t width,
        int32_t height, int32_t sx, int32_t sy);
    virtual OHXAQ_GuideLowerDial* addPanelKnob(int32_t tag, const char* bitmap, int32_t x, int32_t y);
    virtual OHXAQ_GuideUpperDial* addGuideKnob(int32_t tag, const char* bitmap, int32_t x, int32_t y);
    virtual void linkGuideKnob(OHXAQ_GuideUpperDial* guide);
    virtual OHXAQ_FontTextEdit* addValueField(
        int32_t tag, int32_t x, int32_t y, int32_t width, int32_t height, bool panel);
    virtual void linkValueFields(int32_t tag, OHXAQ_FontTextEdit* panel, OHXAQ_FontTextEdit* guide);

private:
    bool compressorBypassed() const;
    bool eqBypassed() const;
    bool browserVisible() const;
    // The band (1 low, 2 mid, 3 high) of an EQ parameter; 0 for none.
    static int32_t bandOf(int32_t tag);
    void forgetPanes();

    const bool mono_;
    bool mouseBusy_ = false;
    bool keyBusy_ = false;
    std::vector<OHXAQ_GuideLowerDial*> compKnobs_;
    std::vector<OHXAQ_GuideLowerDial*> eqKnobs_;
    std::vector<OHXAQ_GuideUpperDial*> compGuides_;
    std::vector<OHXAQ_GuideUpperDial*> eqGuides_;
    std::vector<OHXAQ_FontTextEdit*> compFields_;
    std::vector<OHXAQ_FontTextEdit*> eqFields_;
    std::vector<OHXAQ_FontTextEdit*> compGuideFields_;
    std::vector<OHXAQ_FontTextEdit*> eqGuideFields_;
    OBitmapPicture* detachedOverlay_ = nullptr;
    bool lastDeviceFlag_ = false;
    bool everLinked_ = false;
    PZBX_Manager* manager_ = nullptr;
    OHXAQ_EqGraph* eqGraph_ = nullptr;

    OChannel_StripEffect* effect_ = nullptr;
    OChannel_StripStorage* storage_ = nullptr;
    Channel_Strip* core_ = nullptr;
    OHXAQ_DriveDial* driveDial_ = nullptr;
    OHXAQ_MorphDial* morphDial_ = nullptr;
    OHXAQ_KneeSwitch* kneeSwitch_ = nullptr;
    OHXAQ_CompGraph* compGraph_ = nullptr;
    OHXAQ_FileDialog* browser_ = nullptr;
    OHXAQ_PZBXTextButton* nameButton_ = nullptr;
    OHXAQ_AnimOnOffButton* compBypass_ = nullptr;
    OHXAQ_AnimOnOffButton* eqBypass_ = nullptr;
    OBitmapPicture* compLook_ = nullptr;
    OBitmapPicture* eqLook_ = nullptr;
    OBitmapPicture* totalGainLook_ = nullptr;
    OBitmapPicture* meterPatch_ = nullptr;
    OBitmapPicture* morphOverlay_ = nullptr;
    std::array<OAnimPicture*, 3> leds_ {};
    std::array<OHXAQ_AnimVuMeter*, 3> meterControls_ {};
    OClickButton* aboutOpen_ = nullptr;
    OClickButton* aboutClose_ = nullptr;
    HXAQ_AboutPicture* aboutPicture_ = nullptr;
    // The last look at the storage and at the controls (kept to look without allocating).
    std::vector<float> polled_;
    std::vector<float> shown_;
};

} // namespace qb::chstrip
