#pragma once
// What the four amp editors share: a bitmap panel whose controls carry the model's parameter
// indices as tags, built once when the editor opens (background, value displays, knobs, the
// rotary switch, the BYPASS LED, meters, the value text picture, then the about box), the
// about display that a click on the logo shows and a click on the display hides (tags 30001
// and 30000, editor-only), and the BYPASS LED set from the parameter when the editor opens.
// The models supply the builders. [main-thread]

#include <cstdint>
#include <string>

#include "gui/widgets/OOldGuiEditor.h"
#include "gui/widgets/OTemplateObjectCollection.h"

class OAnimOnOffButton;
class OAnimRotarySwitch;
class OAnimVuMeter;
class OBitmapPicture;
class ODrawAnim;
class ODrawBack;
class OTextAnalyzer;

namespace qb::ampsim {

class OAmpSimAboutDisp;
class OClickOnlyButton;
class OCustomAnimDial;
class OPluginFontTextEditControl;
class OQuelinMultiTextView;

class OAmpSimCommonEditor : public OOldHoverGuiEditor {
public:
    static constexpr int32_t kAboutTag = 30000;
    static constexpr int32_t kAboutButtonTag = 30001;
    // Over the logo.
    static constexpr ORect kAboutButtonRect { 34, 8, 146, 38 };
    // The knobs' strip: 51 frames of 69 x 74, turning from 30 to 330 degrees about (31, 30).
    static constexpr int32_t kKnobWidth = 69;
    static constexpr int32_t kKnobHeight = 74;
    static constexpr int32_t kKnobFrames = 51;
    static constexpr int32_t kDialStartAngle = 30;
    static constexpr int32_t kDialEndAngle = 330;
    static constexpr OPoint kDialCentre { 31, 30 };
    // A knob's area around its display that the knob leaves alone: the display's rectangle
    // widened by these (left, top, right, bottom), and narrowed by the second.
    static constexpr ORect kExclusionWiden { -5, -4, 13, 0 };
    static constexpr ORect kExclusionNarrow { 21, -14, -21, 0 };
    static constexpr int32_t kLedWidth = 22;
    static constexpr int32_t kLedHeight = 24;
    static constexpr int32_t kMeterWidth = 72;
    static constexpr int32_t kMeterHeight = 3;
    // The 34 steps of the level scale and empty.
    static constexpr int32_t kMeterFrames = 35;
    static constexpr const char* kFont = "qb_txt.png";
    static constexpr const char* kGlyphs
        = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.,=/-+{} ";
    static constexpr int32_t kGlyphWidth = 7;
    static constexpr int32_t kGlyphHeight = 9;
    // Centred both ways.
    static constexpr int32_t kFontSetting = 18;

    // bypassTag: the BYPASS LED's tag, kONoTag for none. The host link must outlive the
    // editor.
    OAmpSimCommonEditor(OEditorWrapper* link, const char* backgroundName, int32_t bypassTag);
    ~OAmpSimCommonEditor() override;

    // The base's handling; then the about button shows the about display and a click on the
    // display hides it, and the editor redraws.
    void onValueChanged(int32_t tag, float value) override;
    // Opens as the base does; then the BYPASS LED is dark when BYPASS is exactly 0, else lit.
    void open(const OPoint& position) override;
    void close() override;
    // The framework's build step: buildEditor.
    void onOpen() override;

    const std::string& getBackgroundName() const { return backgroundName_; }
    int32_t getBypassTag() const { return bypassTag_; }
    // What the builders made, in order (not owned; empty while closed).
    const OTemplateObjectCollection<OControl>& getAmpControls() const { return ampControls_; }
    // The first of the built controls with that tag that is a T, else null.
    template <class T> T* findAmpControl(int32_t tag) const
    {
        for (int32_t i = 0; i < ampControls_.count(); ++i)
            if (auto* c = dynamic_cast<T*>(ampControls_.at(i)); c != nullptr && c->getTag() == tag)
                return c;
        return nullptr;
    }
    OQuelinMultiTextView* getValueView() const { return valueView_; }
    OAmpSimAboutDisp* getAboutDisplay() const { return aboutDisplay_; }

protected:
    // Background, buildPanes, buildAboutBox.
    virtual void buildEditor();
    // The value view over the whole editor; then, in order, buildValueDisplays, buildKnobs,
    // buildTypeSwitch, buildLeds, buildMeters, buildValueText.
    virtual void buildPanes();
    virtual void buildAboutBox() = 0;
    virtual void buildKnobs() = 0;
    virtual void buildTypeSwitch() = 0;
    virtual void buildLeds() = 0;
    virtual void buildValueDisplays() = 0;
    virtual void buildMeters() = 0;
    virtual void buildValueText() = 0;

    // Each makes the control, registers it with the editor on page A (the value displays in
    // the value view, the about display over everything) with its bitmaps, and returns it.
    // background: the bitmap drawn under the control first (its part at the control).
    OAnimOnOffButton* createLed(int32_t tag, const char* bitmap, const char* background, int32_t x, int32_t y,
        int32_t width, int32_t height, int32_t frames);
    // The knob's companion is the value display of its tag, which must exist already.
    OCustomAnimDial* createKnob(int32_t tag, const char* bitmap, const char* background, int32_t x, int32_t y,
        int32_t width, int32_t height, int32_t frames);
    // Angles in degrees from straight below, clockwise; click rectangles relative to the
    // switch, one per position.
    OAnimRotarySwitch* createSwitch(int32_t tag, const char* bitmap, const char* background, int32_t x,
        int32_t y, int32_t width, int32_t height, int32_t positions, int32_t startAngle, int32_t endAngle,
        const ORect* clickRects);
    // Takes the analyzer (null: the plain decimal one).
    OPluginFontTextEditControl* createValueDisplay(
        OQuelinMultiTextView* view, int32_t tag, const char* box, const ORect& rect, OTextAnalyzer* analyzer);
    OAnimVuMeter* createMeter(int32_t index, const char* bitmap, const char* background, int32_t x, int32_t y,
        int32_t width, int32_t height, int32_t frames);
    OBitmapPicture* createPicture(const char* bitmap, int32_t x, int32_t y, int32_t width, int32_t height);
    OClickOnlyButton* createAboutButton(const ORect& rect);
    OAmpSimAboutDisp* createAboutDisplay(const char* bitmap, const ORect& rect, const OPoint& line1,
        const OPoint& line2, const char* shortVersion, const char* legalNotice);

private:
    void remember(OControl* control);
    // A control's background (at `at` of that bitmap) and, with anim, its strip of frames.
    void dress(ODrawBack& back, ODrawAnim* anim, const char* background, const OPoint& at, const char* strip,
        int32_t frames, int32_t frameHeight);
    void showAbout(bool shown);

    std::string backgroundName_;
    int32_t bypassTag_;
    OTemplateObjectCollection<OControl> ampControls_;
    OQuelinMultiTextView* valueView_ = nullptr;
    OAmpSimAboutDisp* aboutDisplay_ = nullptr;
};

} // namespace qb::ampsim
