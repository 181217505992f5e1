/*
 * Builds a two-page demo editor out of tables of control descriptions, so that many control kinds
 * can be tried in one window. Small helpers each fill one group of fields in a description and
 * return it, which lets a table row be composed by nesting them. On opening, page A is built
 * first, then page B is created and filled while a flag sends its controls there, and page A is
 * shown. A button with the same tag and place on both pages flips between them.
 */
#include "gui/testsupport/TableDemoEditor.h"

#include <iterator>

#include "gui/widgets/OControlDesc.h"
#include "gui/widgets/OPane.h"
#include "gui/widgets/OView.h"

namespace qb::test {

namespace {

OControlDesc row(int32_t kind, int32_t tag, int32_t x, int32_t y, int32_t w, int32_t h,
    const char* bitmap = nullptr, int32_t frames = 0)
{
    // Fields not set here keep the defaults of OControlDesc; the helpers below work on a copy and
    // add to it.
    OControlDesc d;
    d.kind = kind;
    d.tag = tag;
    d.x = x;
    d.y = y;
    d.width = w;
    d.height = h;
    d.bitmapName = bitmap;
    d.frameCount = frames;
    return d;
}

OControlDesc coloured(OControlDesc d, uint8_t r, uint8_t g, uint8_t b)
{
    d.backRed = r;
    d.backGreen = g;
    d.backBlue = b;
    // The colour travels with a flag marking it as set, so that black can be told from no colour
    // at all.
    d.backColorSet = 1;
    return d;
}

OControlDesc texted(OControlDesc d, int32_t align, int32_t size)
{
    d.textRed = 20;
    d.textGreen = 20;
    d.textBlue = 20;
    d.textColorSet = 1;
    d.textAlign = align;
    d.glyphHeight = size;
    return d;
}

OControlDesc dial(OControlDesc d)
{
    // From 225 down to -45 degrees is a sweep of 270. The centre is the middle of the control,
    // 24,24 for a 48 by 48 dial, so width and height must be set before this is applied.
    d.dialStartAngle = 225;
    d.dialEndAngle = -45;
    d.dialCenterX = d.width / 2;
    d.dialCenterY = d.height / 2;
    return d;
}

OControlDesc slider(OControlDesc d, int32_t handleWidth, int32_t handleHeight, int32_t style)
{
    d.handleWidth = handleWidth;
    d.handleHeight = handleHeight;
    d.sliderStyle = style;
    return d;
}

OControlDesc toggle(OControlDesc d)
{
    // Splits the width into thirds by integer division: a width of 40 gives 13 and 26.
    d.toggleLow = d.width / 3;
    d.toggleHigh = d.width / 3 * 2;
    return d;
}

OControlDesc grouped(OControlDesc d, int32_t value)
{
    d.groupValue = value;
    return d;
}

OControlDesc edit(OControlDesc d, int32_t mode)
{
    d.editMode = mode;
    return d;
}

constexpr const char* kBack = "HARNESS_BACK.png";
constexpr const char* kKnob = "HARNESS_KNOB.png";
constexpr const char* kLamp = "HARNESS_LAMP.png";
constexpr const char* kMeter = "HARNESS_METER.png";
constexpr const char* kAbout = "HARNESS_ABOUT.png";
constexpr const char* kPageBitmap = "HARNESS_PAGE.png";

OControlDesc pageSwitch()
{
    // The box is laid around the switch point, 20 to each side and 10 up and down. Both pages use
    // this same row, so the button stays in place when the page changes.
    return row(OControlDesc::kAnimClickButton, TableDemoEditor::kPageSwitchTag,
        TableDemoEditor::kPageSwitchX - 20, TableDemoEditor::kPageSwitchY - 10, 40, 20, kPageBitmap, 2);
}

} // namespace

void TableDemoEditor::onOpen()
{
    // Page A: pictures, buttons, dials, sliders and switches.
    const OControlDesc pageA[] = {
        row(OControlDesc::kPicture, kONoTag, 0, 0, kWidth, kHeight, kBack),
        row(OControlDesc::kPicture1, kONoTag, 200, 184, 150, 44, kAbout),
        row(OControlDesc::kAnimPicture, 3, 20, 44, 40, 20, kLamp, 2),
        coloured(row(OControlDesc::kClickButton, 3, 70, 44, 40, 20), 90, 160, 90),
        row(OControlDesc::kAnimClickButton, 3, 120, 44, 40, 20, kLamp, 2),
        row(OControlDesc::kAnimOnOffButton, 3, 170, 44, 40, 20, kLamp, 2),
        dial(row(OControlDesc::kAnimDial, 0, 20, 84, 48, 48, kKnob, 32)),
        dial(row(OControlDesc::kAnimRotarySwitch, 1, 80, 84, 48, 48, kKnob, 32)),
        // Tall sliders move up and down, their maximum at the top (style 3).
        coloured(slider(row(OControlDesc::kKnobSlider, 2, 140, 84, 40, 140, kLamp), 40, 20, 3), 60, 64, 72),
        slider(row(OControlDesc::kAnimSlider, 0, 200, 74, 12, 140, kMeter, 20), 12, 10, 3),
        slider(row(OControlDesc::kAnimSlideSwitch, 3, 230, 84, 40, 20, kLamp, 2), 20, 20, 0),
        toggle(row(OControlDesc::kAnimToggleSwitch, 3, 230, 124, 40, 20, kLamp, 2)),
        pageSwitch(),
    };
    // The count comes from the array itself, so rows can be added or removed without touching this
    // call. Several rows share a tag on purpose of the layout: tag 3 drives the lamp picture and a
    // number of buttons and switches.
    buildControls(pageA, static_cast<int32_t>(std::size(pageA)));

    // Page B: the radio group, text edits, menus and one more picture.
    createPageB(kBack);
    // Raised only around the second build. Left on, later controls would go to page B; raised
    // before the first build, page A's controls would go there too. Page B is created first so
    // that it exists when they arrive.
    buildingPageB_ = true;
    const OControlDesc pageB[] = {
        grouped(row(OControlDesc::kGroupButton, 1, 20, 44, 40, 20, kLamp, 2), 0),
        grouped(row(OControlDesc::kGroupButton, 1, 70, 44, 40, 20, kLamp, 2), 1),
        grouped(row(OControlDesc::kGroupButton, 1, 120, 44, 40, 20, kLamp, 2), 2),
        edit(coloured(row(OControlDesc::kAsciiFontTextEdit, 0, 20, 84, 120, 20), 200, 200, 120), 3),
        edit(
            texted(coloured(row(OControlDesc::kDrawTextEdit, 2, 20, 124, 120, 20), 230, 230, 230), 0, 12), 3),
        row(OControlDesc::kAnimMatrixMenu, 1, 160, 84, 40, 20, kLamp, 2),
        texted(coloured(row(OControlDesc::kDrawMatrixMenu, 1, 160, 124, 140, 20), 200, 220, 240), 1, 14),
        row(OControlDesc::kPicture17, kONoTag, 20, 174, 150, 44, kAbout),
        pageSwitch(),
    };
    buildControls(pageB, static_cast<int32_t>(std::size(pageB)));
    buildingPageB_ = false;
    showPageA();
}

void TableDemoEditor::placeControl(const OControlDesc& row, OControl* control)
{
    // A null control takes the ordinary path even while page B is being built, so
    // addControlToPageB is never given null from here.
    if (control != nullptr && buildingPageB_)
        addControlToPageB(control);
    else
        OOldHoverGuiEditor::placeControl(row, control);
}

void TableDemoEditor::onControlChanged(int32_t index, float value)
{
    // The base class sees each change first, the page switch included.
    OOldHoverGuiEditor::onControlChanged(index, value);
    // Values below 0.5 are passed over, so a button that sends 1 on press and 0 on release flips
    // the page once, not twice.
    if (index != kPageSwitchTag || value < 0.5f)
        return;
    // The visible page is asked for afresh instead of being remembered, so the switch also works
    // after a page change made elsewhere.
    if (getPageBView() != nullptr && getPageBView()->isVisible())
        showPageA();
    else
        showPageB();
}

} // namespace qb::test
