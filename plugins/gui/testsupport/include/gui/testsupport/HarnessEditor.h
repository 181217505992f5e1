#pragma once
// The editor the GUI framework is tested and shown with. Two pages of 360 x 240: page A is
// an offscreen view (background, three knobs, two meters, a lamp, an edit field and the
// about display), page B a hover view (background and two knobs in the first layer; in the
// second a multi-text view with the value texts of the two knobs, shown while a knob is
// dragged or hovered). Its parameters come from harnessStorage(); its art from
// harnessResources(), as coded strips or as pictures.

#include <memory>

#include "gui/widgets/OGuiEditor.h"

class HXAQ_AboutPicture;
class OAnimPicture;
class OAnimVuMeter;
class OBitmapPicture;
class OHoverView;
class OMultiTextView;
class OOffscreenView;
class OParameterStorageBase;

namespace qb::draw {
class ResourceTable;
}

namespace qb::test {

class HarnessEditField;
class HarnessKnob;
class HarnessTextPane;

// The images of harness.manifest, compiled into the test support.
const qb::draw::ResourceTable& harnessResources();

// Four parameters, plain 0..100 shown with one decimal: 0 to 2 continuous (step 0.01), 3 a
// two-position switch (step 0.5). One program with the values 0.25, 0.5, 0.75 and 0.
enum HarnessParam { kHarnessGain, kHarnessMix, kHarnessTone, kHarnessSwitch, kHarnessParamCount };
std::unique_ptr<OParameterStorageBase> makeHarnessStorage();

enum class HarnessArt {
    kCoded, // frame-coded strips: each frame one colour that encodes its index
    kPictures, // drawn knobs, meters and buttons
};

class HarnessEditor : public OGuiEditor {
public:
    static constexpr int32_t kWidth = 360;
    static constexpr int32_t kHeight = 240;
    // Page A.
    static constexpr ORect kKnobRects[3]
        = { { 30, 60, 78, 108 }, { 110, 60, 158, 108 }, { 190, 60, 238, 108 } };
    static constexpr ORect kMeterRects[2] = { { 300, 40, 312, 180 }, { 320, 40, 332, 180 } };
    static constexpr ORect kLampRect { 250, 70, 290, 90 };
    static constexpr ORect kFieldRect { 30, 130, 150, 150 };
    static constexpr ORect kAboutRect { 30, 180, 180, 224 };
    // Page B: knobs for parameters 0 and 1; their texts overlap the knobs' lower part.
    static constexpr ORect kHoverKnobRects[2] = { { 60, 80, 108, 128 }, { 200, 80, 248, 128 } };
    static constexpr ORect kHoverTextRects[2] = { { 40, 116, 140, 136 }, { 180, 116, 280, 136 } };

    HarnessEditor(OEditorWrapper* link, HarnessArt art = HarnessArt::kCoded);

    void onOpen() override;
    void onClose() override;
    // 0: page A, 1: page B.
    void showPage(int32_t page);

    // Valid while open.
    OOffscreenView* pageA = nullptr;
    OHoverView* pageB = nullptr;
    HarnessKnob* knobs[3] = {};
    OAnimVuMeter* meters[2] = {};
    OAnimPicture* lamp = nullptr;
    HarnessEditField* field = nullptr;
    HXAQ_AboutPicture* about = nullptr;
    HarnessKnob* hoverKnobs[2] = {};
    OMultiTextView* hoverTexts = nullptr;
    HarnessTextPane* texts[2] = {};

    int32_t opens = 0;
    int32_t closes = 0;
    double sampleRate = 0.0;

    void setSampleRate(double rate) override { sampleRate = rate; }

private:
    void forgetPanes();
    HarnessArt art_;
};

} // namespace qb::test
