/*
 * Builds a 700 by 420 window of controls over one panel picture and gives them sample values to
 * show. Opening makes an offscreen root, puts the panel in it and then the controls on top, most
 * of them through a local helper that pairs a control with its patch of the panel. The tags tie
 * the two steps together: a control is made with a tag, and the sample table addresses it by that
 * tag. The controls exist only once the editor is open, so the values come after opening.
 */
#include "WidgetsEditor.h"

#include <cstdio>

#include "gui/widgets/OButton.h"
#include "gui/widgets/ODial.h"
#include "gui/widgets/OMatrixMenu.h"
#include "gui/widgets/OMultiButton.h"
#include "gui/widgets/OOffscreenView.h"
#include "gui/widgets/OPicture.h"
#include "gui/widgets/OSlider.h"
#include "gui/widgets/OTextEdit.h"
#include "gui/widgets/OToggleSwitch.h"
#include "gui/widgets/OView.h"

namespace qb::test {

namespace {

// Tags of the widgets; none names a parameter, so the editor shows what they broadcast.
enum : int32_t {
    kTagDial1 = 10,
    // Must stay right after kTagDial1, because the dial loop computes its tags as kTagDial1 + i.
    kTagDial2,
    kTagSwitch,
    kTagFader,
    kTagStrip,
    kTagBypass,
    kTagSolo,
    kTagGroup,
    kTagToggle,
    kTagMenu,
    kTagEdit,
    kTagReadout,
};

OPoint topLeft(const ORect& r)
{
    return { r.left, r.top };
}

} // namespace

void WidgetsEditor::onOpen()
{
    // Composed offscreen, as effect editors are: texts and fills reach the window as one image.
    auto* root = new OOffscreenView(this, { 0, 0, kWidth, kHeight });
    addPane(root);
    OBitmap* back = getBitmap("DEMO_BACK.png");
    auto* panel = new OBitmapPicture(this, { 0, 0, kWidth, kHeight }, kONoTag);
    panel->setBitmap(back, {});
    addPaneTo(root, panel);

    // Every control repaints its own patch of the panel below it.
    auto withBack = [&](auto* control, const ORect& r) {
        // The panel starts at the window's origin, so a control's top left corner is also the
        // offset of its patch in the picture.
        control->ODrawBack::setBitmap(back, topLeft(r));
        addControlTo(root, control);
        return control;
    };

    for (int32_t i = 0; i < 2; ++i) {
        // The second dial (i = 1) gets { 130, 80, 186, 136 }; both are 56 high, the height passed
        // to setStrip.
        const ORect r { 40 + i * 90, 80, 96 + i * 90, 136 };
        auto* dial = withBack(new OAnimDial(this, r, kTagDial1 + i), r);
        dial->setStrip(getBitmap("DEMO_KNOB_L.png"), 64, 56, {});
    }
    const ORect switchRect { 230, 88, 270, 128 };
    auto* rotary = withBack(new OAnimRotarySwitch(this, switchRect, kTagSwitch), switchRect);
    // A step is one divided by the count it goes with: 0.2 for 5 here, a third for the group's
    // three buttons, 0.5 for the toggle's 2 and 0.25 for the menu's four items. Change both
    // together.
    rotary->setStep(0.2f);
    rotary->setStrip(getBitmap("DEMO_SWITCH.png"), 5, 40, {});

    const ORect faderRect { 540, 70, 580, 270 };
    auto* fader = withBack(new OKnobSlider(this, faderRect, kTagFader), faderRect);
    fader->setHandleRect({ 5, 0, 35, 46 });
    // Comes after withBack, which has already set the panel as background; the track takes its
    // place.
    fader->ODrawBack::setBitmap(getBitmap("DEMO_TRACK.png"), {});
    fader->setKnob(getBitmap("DEMO_CAP.png"), {});
    const ORect stripRect { 620, 90, 654, 240 };
    auto* strip = withBack(new OAnimSlider(this, stripRect, kTagStrip), stripRect);
    strip->setStrip(getBitmap("DEMO_SLIDER.png"), 32, 150, {});

    const ORect bypassRect { 40, 200, 112, 228 };
    auto* bypass = withBack(new OAnimOnOffButton(this, bypassRect, kTagBypass), bypassRect);
    bypass->setStrip(getBitmap("DEMO_BYPASS.png"), 4, 28, {});
    const ORect soloRect { 130, 200, 178, 228 };
    auto* solo = withBack(new OAnimClickButton(this, soloRect, kTagSolo), soloRect);
    solo->setStrip(getBitmap("DEMO_SOLO.png"), 2, 28, {});

    // A radio group of three buttons.
    auto* group = new OMultiButton(this, kTagGroup);
    group->setStep(1.0f / 3.0f);
    for (int32_t i = 0; i < 3; ++i) {
        const ORect r { 220 + i * 56, 200, 268 + i * 56, 228 };
        auto* b = new OAnimOnOffButton(this, r, -1);
        // Set by hand, since withBack would also add the button to the root; the buttons belong to
        // the group, which is added once as a whole.
        b->ODrawBack::setBitmap(back, topLeft(r));
        b->setStrip(getBitmap("DEMO_SOLO.png"), 2, 28, {});
        b->useFramePreset(2);
        group->addChild(i, b);
    }
    addControlTo(root, group);

    const ORect toggleRect { 420, 208, 432, 220 };
    auto* toggle = withBack(new OAnimToggleSwitch(this, toggleRect, kTagToggle), toggleRect);
    toggle->setStep(0.5f);
    toggle->setStrip(getBitmap("DEMO_LED.png"), 2, 12, {});
    toggle->useFramePreset(0);

    menu = new ODrawMatrixMenu(this, kMenuRect, kTagMenu);
    menu->ODrawBack::setColor({ 28, 31, 36 });
    menu->setStockText({ 142, 240, 255 }, 2 | 16, 2, 0);
    menu->setStep(0.25f);
    for (const char* item : { "Room", "Hall & Plate", "Spring", "Tape" })
        menu->addItem(item);
    addControlTo(root, menu);

    edit = new ODrawTextEdit(this, kEditRect, kTagEdit);
    edit->ODrawBack::setColor({ 28, 31, 36 });
    edit->setStockText({ 255, 216, 74 }, 4 | 16, 2, 0);
    // The plain value stays in 0 to 1 and is scaled only for the text: 0.0605 reads "1210 Hz".
    edit->setTextFormatter(
        [](float plain, char* text) { std::snprintf(text, 256, "%.0f Hz", plain * 20000.0f); });
    edit->setToPlainFunction([](float v, float, float) { return v; });
    addControlTo(root, edit);

    readout = new OFontTextEdit(this, { 620, 330, 690, 352 }, kTagReadout);
    readout->ODrawBack::setColor({ 28, 31, 36 });
    readout->setFont(getBitmap("DEMO_DIGITS.png"), "0123456789.-dBk", 12, 18, 4 | 16, {});
    // Writes only characters in the font's list, hence no space before the unit; 0.5 gives 0.5 *
    // 24 - 18, shown as "-6.0dB".
    readout->setTextFormatter(
        [](float plain, char* text) { std::snprintf(text, 256, "%.1fdB", plain * 24.0f - 18.0f); });
    addControlTo(root, readout);
}

void WidgetsEditor::showSampleValues()
{
    // Tags are stored as floats beside their values, which is exact for such small integers, and
    // cast back below. The solo button has no entry.
    const float values[][2] = { { kTagDial1, 0.3f }, { kTagDial2, 0.8f }, { kTagSwitch, 0.75f },
        { kTagFader, 0.65f }, { kTagStrip, 0.4f }, { kTagBypass, 1.0f }, { kTagGroup, 1.0f / 3.0f },
        { kTagToggle, 1.0f }, { kTagMenu, 1.0f / 3.0f }, { kTagEdit, 0.0605f }, { kTagReadout, 0.5f } };
    for (const auto& v : values)
        setParameter(static_cast<int32_t>(v[0]), v[1]);
}

} // namespace qb::test
