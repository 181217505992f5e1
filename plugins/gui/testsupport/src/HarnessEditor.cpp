/*
 * Builds the two test pages anew on each open and drops its pointers to them on close. For knobs
 * and meters the bitmap is fetched first, then the widget is made, given its backdrop and strip,
 * and added to its view. The tags tie the knobs to the parameters that makeHarnessStorage sets up,
 * so knobs with the same tag on both pages stand for the same parameter. Page B starts hidden, and
 * showPage swaps the two.
 */
#include "gui/testsupport/HarnessEditor.h"

#include "framework/OParameterStorageBase.h"
#include "gui/testsupport/HarnessWidgets.h"
#include "gui/widgets/HXAQ_AboutPicture.h"
#include "gui/widgets/OHoverView.h"
#include "gui/widgets/OMultiTextView.h"
#include "gui/widgets/OOffscreenView.h"
#include "gui/widgets/OPicture.h"
#include "gui/widgets/OStockWidgets.h"
#include "gui/widgets/OVuMeter.h"

namespace qb::test {

namespace {

struct ArtNames {
    const char* knob;
    const char* meter;
    const char* lamp;
    const char* field;
};

constexpr ArtNames kCodedArt { "HARNESS_CODED_KNOB.png", "HARNESS_CODED_METER.png", "HARNESS_CODED_LAMP.png",
    "HARNESS_CODED_FIELD.png" };
constexpr ArtNames kPictureArt { "HARNESS_KNOB.png", "HARNESS_METER.png", "HARNESS_LAMP.png",
    "HARNESS_FIELD.png" };

constexpr ORect kPage { 0, 0, HarnessEditor::kWidth, HarnessEditor::kHeight };
constexpr int32_t kKnobFrames = 32;
constexpr int32_t kMeterFrames = 20;

// The rows are in HarnessParam order, because its values serve as parameter indices and widget
// tags.
const ParameterDescriptor kParams[kHarnessParamCount] = {
    { kParameterContinuous, 0.0f, 100.0f, 0.01f, "Gain", "", standardFormatterSet(6), nullptr, 0, 0 },
    { kParameterContinuous, 0.0f, 100.0f, 0.01f, "Mix", "%", standardFormatterSet(6), nullptr, 0, 0 },
    { kParameterContinuous, 0.0f, 100.0f, 0.01f, "Tone", "", standardFormatterSet(6), nullptr, 0, 0 },
    { kParameterContinuous, 0.0f, 100.0f, 0.5f, "Switch", "", standardFormatterSet(6), nullptr, 0, 0 },
};
// Plain values, not normalised ones: 25 in the range 0 to 100 is the normalised 0.25.
const float kProgramValues[kHarnessParamCount] = { 25.0f, 50.0f, 75.0f, 0.0f };
const ProgramDescriptor kPrograms[1] = { { "Init", kProgramValues } };

OPoint topLeft(const ORect& r)
{
    return { r.left, r.top };
}

} // namespace

std::unique_ptr<OParameterStorageBase> makeHarnessStorage()
{
    auto storage = std::make_unique<OParameterStorageBase>();
    storage->setup(kParams, kPrograms, 1, kHarnessParamCount);
    return storage;
}

HarnessEditor::HarnessEditor(OEditorWrapper* link, HarnessArt art)
    : OGuiEditor(link)
    , art_(art)
{
}

void HarnessEditor::onOpen()
{
    ++opens;
    const ArtNames& art = art_ == HarnessArt::kCoded ? kCodedArt : kPictureArt;
    OBitmap* back = getBitmap("HARNESS_BACK.png");

    pageA = new OOffscreenView(this, kPage);
    addPane(pageA);
    addControlTo(pageA, createBitmapPicture(this, kPage, kONoTag, back, {}));
    for (int32_t i = 0; i < 3; ++i) {
        // Each bitmap before the pane that takes it: one that cannot be made leaves no pane
        // that nothing owns.
        OBitmap* strip = getBitmap(art.knob);
        // The loop index is also the tag, so knob 0 stands for kHarnessGain, 1 for kHarnessMix and
        // 2 for kHarnessTone.
        knobs[i] = new HarnessKnob(this, kKnobRects[i], i);
        // The backdrop is the picture of the whole page, so each widget passes its own corner as
        // the place in it to start from, (30, 60) for knob 0.
        knobs[i]->setBitmap(back, topLeft(kKnobRects[i]));
        knobs[i]->setStrip(strip, kKnobFrames, kKnobRects[i].height(), {});
        addControlTo(pageA, knobs[i]);
    }
    for (int32_t i = 0; i < 2; ++i) {
        OBitmap* strip = getBitmap(art.meter);
        meters[i] = new OAnimVuMeter(this, kMeterRects[i], i);
        meters[i]->setBitmap(back, topLeft(kMeterRects[i]));
        meters[i]->setStrip(strip, kMeterFrames, kMeterRects[i].height(), {});
        addMeterTo(pageA, meters[i]);
    }
    // Two frames of 20 pixels, for the two positions of the switch parameter.
    lamp = createAnimPicture(this, kLampRect, kHarnessSwitch, getBitmap(art.lamp), 2, kLampRect.height(), {});
    addControlTo(pageA, lamp);
    OBitmap* fieldStrip = getBitmap(art.field);
    field = new HarnessEditField(this, kFieldRect, kHarnessGain);
    field->setStrip(fieldStrip, 2, kFieldRect.height(), {});
    addControlTo(pageA, field);
    about = createAboutPicture(this, kAboutRect, kONoTag, getBitmap("HARNESS_ABOUT.png"), {},
        "QB318 test bench 1.0", { 10, 4, 146, 22 }, "drawn at build time", { 10, 22, 146, 40 }, 12, kOWhite);
    addControlTo(pageA, about);

    pageB = new OHoverView(this, kPage);
    addPane(pageB);
    // Hidden from the start, so an opened editor shows page A alone until showPage is called.
    pageB->hide();
    addControlTo(pageB->getFirstLayer(), createBitmapPicture(this, kPage, kONoTag, back, {}));
    for (int32_t i = 0; i < 2; ++i) {
        OBitmap* strip = getBitmap(art.knob);
        hoverKnobs[i] = new HarnessKnob(this, kHoverKnobRects[i], i);
        hoverKnobs[i]->setBitmap(back, topLeft(kHoverKnobRects[i]));
        hoverKnobs[i]->setStrip(strip, kKnobFrames, kHoverKnobRects[i].height(), {});
        addControlTo(pageB->getFirstLayer(), hoverKnobs[i]);
    }
    hoverTexts = new OMultiTextView(this, kPage);
    // The value texts go in the second layer, apart from the knobs they overlap: knob 0 reaches
    // down to y = 128 and its text begins at 116.
    addPaneTo(pageB->getSecondLayer(), hoverTexts);
    const OColor boxes[2] = { { 30, 110, 190 }, { 190, 80, 30 } };
    for (int32_t i = 0; i < 2; ++i) {
        texts[i] = new HarnessTextPane(this, kHoverTextRects[i], i, boxes[i]);
        addControlTo(hoverTexts, texts[i]);
    }
}

void HarnessEditor::onClose()
{
    ++closes;
    forgetPanes();
}

// Only clears the pointers and deletes nothing. A pane pointer added to onOpen needs a line here,
// or it keeps its old value after a close. showPage relies on the nulls to do nothing while the
// editor is closed.
void HarnessEditor::forgetPanes()
{
    pageA = nullptr;
    pageB = nullptr;
    for (auto& k : knobs)
        k = nullptr;
    for (auto& m : meters)
        m = nullptr;
    lamp = nullptr;
    field = nullptr;
    about = nullptr;
    for (auto& k : hoverKnobs)
        k = nullptr;
    hoverTexts = nullptr;
    for (auto& t : texts)
        t = nullptr;
}

void HarnessEditor::showPage(int32_t page)
{
    if (pageA == nullptr || pageB == nullptr)
        return;
    if (page == 0) {
        pageB->hide();
        pageA->show();
    } else {
        pageA->hide();
        pageB->show();
    }
    // Marks the editor for repainting; the next EditorHarness::tick sees this through isDirty and
    // paints the new page.
    setDirty(true);
}

} // namespace qb::test
