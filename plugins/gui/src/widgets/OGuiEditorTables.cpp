// The widget-table operations of the editor: rows into configured widgets.
#include "gui/platform/OCanvas.h"
#include "gui/widgets/OButton.h"
#include "gui/widgets/OControlDesc.h"
#include "gui/widgets/ODial.h"
#include "gui/widgets/OGuiEditor.h"
#include "gui/widgets/OMatrixMenu.h"
#include "gui/widgets/OMultiButton.h"
#include "gui/widgets/OPicture.h"
#include "gui/widgets/OSlider.h"
#include "gui/widgets/OTextEdit.h"
#include "gui/widgets/OToggleSwitch.h"

namespace {

// Turns a row's origin and size into edges: x 10 with width 30 gives left 10 and right 40.
ORect rowRect(const OControlDesc& row)
{
    return { row.x, row.y, row.x + row.width, row.y + row.height };
}

// 0 -> 5, 1 -> 9, 2 -> 6, other -> 10: the orientation of sliders and toggle switches.
int32_t rowOrientation(int32_t style)
{
    switch (style) {
    case 0:
        return 5;
    case 1:
        return 9;
    case 2:
        return 6;
    default:
        return 10;
    }
}

// The painters every animated widget of a row gets.
template <class W> W* animated(OGuiEditor& editor, const OControlDesc& row, W* w)
{
    // Needs a W that is a control, a frame-strip painter and a background painter at once. It
    // hands back the same pointer with its concrete type, so a case can wrap the new expression
    // and still call the widget's own setters.
    editor.applyMouseRect(row, w);
    editor.applyFrameStrip(row, w);
    editor.applyBackBitmap(row, w);
    editor.applyBackColor(row, w);
    return w;
}

} // namespace

// Text is centred vertically in each case; textAlign picks the horizontal part. Any value other
// than 0 and 1, negative ones included, means right-aligned.
int32_t OGuiEditor::rowAlignFlags(int32_t textAlign)
{
    if (textAlign == 0)
        return kOAlignLeft | kOAlignMiddle;
    if (textAlign == 1)
        return kOAlignCentre | kOAlignMiddle;
    return kOAlignRight | kOAlignMiddle;
}

// The index falls as the text grows: 9 pixels or less give 4, 12 gives 2, and 18 or more give 0.
// Zero and negative heights also end up at 4.
int32_t OGuiEditor::stockSizeIndex(int32_t pixels)
{
    if (pixels <= 9)
        return 4;
    if (pixels <= 11)
        return 3;
    if (pixels <= 13)
        return 2;
    if (pixels <= 17)
        return 1;
    return 0;
}

// A null table or a count of zero or less builds nothing. Each row is placed before the next one
// is created, because a kGroupButton row searches controls_ for a group made by an earlier row.
void OGuiEditor::buildControls(const OControlDesc* rows, int32_t count)
{
    if (rows == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
        placeControl(rows[i], createControl(rows[i]));
}

// Kinds outside the table's range give nullptr, as do kinds inside it that createKind has no case
// for. placeControl drops both, so such a row is skipped and the rest of the table still builds.
OControl* OGuiEditor::createControl(const OControlDesc& row)
{
    if (row.kind < 0 || row.kind > OControlDesc::kPicture17)
        return nullptr;
    return createKind(row.kind, row);
}

// The row's placement decides between the meter list and the control list; any value other than
// kAsMeter means an ordinary control.
void OGuiEditor::placeControl(const OControlDesc& row, OControl* control)
{
    if (control == nullptr)
        return;
    if (row.placement == OControlDesc::kAsMeter)
        addMeter(control);
    else
        addControl(control);
}

// Builds the widget for one row and configures it from that row's fields. The result is not yet
// registered with the editor, so the caller has to pass it to placeControl.
OControl* OGuiEditor::createKind(int32_t kind, const OControlDesc& row)
{
    const ORect r = rowRect(row);
    switch (kind) {
    case OControlDesc::kPicture:
    case OControlDesc::kPicture1:
    case OControlDesc::kPicture17: {
        auto* w = new OBitmapPicture(this, r, row.tag);
        applyBitmap(row, w);
        return w;
    }
    // A picture takes no mouse rectangle from the row, which is why this case applies the painters
    // itself instead of going through animated.
    case OControlDesc::kAnimPicture: {
        auto* w = new OAnimPicture(this, r, row.tag);
        applyFrameStrip(row, w);
        applyBackBitmap(row, w);
        applyBackColor(row, w);
        return w;
    }
    case OControlDesc::kClickButton: {
        auto* w = new OClickButton(this, r, row.tag);
        applyMouseRect(row, w);
        w->setMode(1);
        return w;
    }
    case OControlDesc::kAnimClickButton: {
        auto* w = animated(*this, row, new OAnimClickButton(this, r, row.tag));
        w->setMode(1);
        // A strip of a single frame uses preset 1; any other frame count uses preset 2.
        w->useFramePreset(row.frameCount == 1 ? 1 : 2);
        return w;
    }
    case OControlDesc::kAnimOnOffButton: {
        auto* w = animated(*this, row, new OAnimOnOffButton(this, r, row.tag));
        static constexpr int32_t kModes[4] = { 3, 3, 9, 9 };
        // Frame counts 1 to 3 are used as the style directly and anything else becomes style 4,
        // which keeps the table index within 0 to 3. Two frames give style 2 and mode 3; three
        // give style 3 and mode 9; twelve give style 4 and mode 9.
        const int32_t style = row.frameCount >= 1 && row.frameCount <= 3 ? row.frameCount : 4;
        w->setMode(kModes[style - 1]);
        w->useFramePreset(style);
        return w;
    }
    case OControlDesc::kAnimDial: {
        auto* w = animated(*this, row, new OAnimDial(this, r, row.tag));
        applyDialSettings(row, w);
        return w;
    }
    case OControlDesc::kAnimRotarySwitch: {
        auto* w = animated(*this, row, new OAnimRotarySwitch(this, r, row.tag));
        applyDialSettings(row, w);
        return w;
    }
    case OControlDesc::kKnobSlider: {
        auto* w = new OKnobSlider(this, r, row.tag);
        applyMouseRect(row, w);
        applyKnobBitmap(row, w);
        applyBackBitmap(row, w);
        applyBackColor(row, w);
        applySliderSettings(row, w);
        return w;
    }
    case OControlDesc::kAnimSlider: {
        auto* w = animated(*this, row, new OAnimSlider(this, r, row.tag));
        applySliderSettings(row, w);
        return w;
    }
    case OControlDesc::kAnimSlideSwitch: {
        auto* w = animated(*this, row, new OAnimSlideSwitch(this, r, row.tag));
        applySliderSettings(row, w);
        return w;
    }
    case OControlDesc::kAnimToggleSwitch: {
        auto* w = animated(*this, row, new OAnimToggleSwitch(this, r, row.tag));
        applyToggleSettings(row, w);
        return w;
    }
    case OControlDesc::kGroupButton: {
        // Rows with the same tag become buttons of one group. The first such row creates the
        // OMultiButton, later ones find it by tag. The dynamic_cast yields null for another type
        // of control with that tag, so the search goes on past it.
        OMultiButton* group = nullptr;
        for (int32_t i = 0; i < controls_.count() && group == nullptr; ++i)
            if (controls_.at(i)->getTag() == row.tag)
                group = dynamic_cast<OMultiButton*>(controls_.at(i));
        if (group == nullptr)
            group = new OMultiButton(this, row.tag);
        // The button joins the group under the row's groupValue; the group, not the button, is
        // returned for placing.
        group->addChild(row.groupValue, animated(*this, row, new OAnimOnOffButton(this, r, row.tag)));
        return group;
    }
    // Here bitmapName names the glyph bitmap, so the row's background can come only from
    // backBitmapName and the back colour.
    case OControlDesc::kAsciiFontTextEdit: {
        auto* w = new OAsciiFontTextEdit(this, r, row.tag);
        applyMouseRect(row, w);
        applyGlyphFont(row, w);
        applyBackBitmap(row, w);
        applyBackColor(row, w);
        applyTextEditSettings(row, w);
        return w;
    }
    case OControlDesc::kDrawTextEdit: {
        auto* w = new ODrawTextEdit(this, r, row.tag);
        applyMouseRect(row, w);
        applyBackBitmap(row, w);
        applyTextStyle(row, w);
        applyBackColor(row, w);
        applyTextEditSettings(row, w);
        return w;
    }
    case OControlDesc::kAnimMatrixMenu:
        return animated(*this, row, new OAnimMatrixMenu(this, r, row.tag));
    case OControlDesc::kDrawMatrixMenu: {
        auto* w = new ODrawMatrixMenu(this, r, row.tag);
        applyMouseRect(row, w);
        applyBackBitmap(row, w);
        applyTextStyle(row, w);
        applyBackColor(row, w);
        return w;
    }
    default:
        return nullptr;
    }
}

// A zero width or height means the row defines no mouse area, and the control keeps the one it
// has.
void OGuiEditor::applyMouseRect(const OControlDesc& row, OControl* control)
{
    if (row.mouseWidth != 0 && row.mouseHeight != 0)
        control->setMouseRect(
            { row.mouseX, row.mouseY, row.mouseX + row.mouseWidth, row.mouseY + row.mouseHeight });
}

// Uses the row's main bitmap as the background of a plain picture, whereas applyBackBitmap takes
// the separate back bitmap fields.
void OGuiEditor::applyBitmap(const OControlDesc& row, ODrawBack* back)
{
    if (row.bitmapName != nullptr)
        back->setBitmap(getBitmap(row.bitmapName), { row.bitmapOffsetX, row.bitmapOffsetY });
}

// The strip receives the widget's own height together with the frame count, so changing a row's
// height also changes how its strip is set up.
void OGuiEditor::applyFrameStrip(const OControlDesc& row, ODrawAnim* anim)
{
    if (row.bitmapName != nullptr)
        anim->setStrip(
            getBitmap(row.bitmapName), row.frameCount, row.height, { row.bitmapOffsetX, row.bitmapOffsetY });
}

void OGuiEditor::applyKnobBitmap(const OControlDesc& row, ODrawKnob* knob)
{
    if (row.bitmapName != nullptr)
        knob->setKnob(getBitmap(row.bitmapName), { row.bitmapOffsetX, row.bitmapOffsetY });
}

// Without a bitmap name the alignment and glyph size are not applied either, since they travel in
// the same call.
void OGuiEditor::applyGlyphFont(const OControlDesc& row, ODrawAsciiFont* font)
{
    if (row.bitmapName != nullptr)
        font->setFont(getBitmap(row.bitmapName), row.glyphWidth, row.glyphHeight,
            rowAlignFlags(row.textAlign), { row.bitmapOffsetX, row.bitmapOffsetY });
}

void OGuiEditor::applyBackBitmap(const OControlDesc& row, ODrawBack* back)
{
    if (row.backBitmapName != nullptr)
        back->setBitmap(getBitmap(row.backBitmapName), { row.backOffsetX, row.backOffsetY });
}

// textColorSet guards the whole style: when it is 0, alignment and size are left alone too.
// glyphHeight serves as the pixel size here, so 12 selects stock size 2.
void OGuiEditor::applyTextStyle(const OControlDesc& row, ODrawText* text)
{
    if (row.textColorSet != 0)
        text->setStockText({ row.textRed, row.textGreen, row.textBlue }, rowAlignFlags(row.textAlign),
            stockSizeIndex(row.glyphHeight), 0);
}

// The separate flag lets a row ask for black: 0, 0, 0 is a valid colour and cannot stand for "not
// set".
void OGuiEditor::applyBackColor(const OControlDesc& row, ODrawBack* back)
{
    if (row.backColorSet != 0)
        back->setColor({ row.backRed, row.backGreen, row.backBlue });
}

// Applied without a guard, so a dial row must fill in its angles and centre; zeros are passed on
// as they are.
void OGuiEditor::applyDialSettings(const OControlDesc& row, ODial* dial)
{
    dial->setAngles(row.dialStartAngle, row.dialEndAngle);
    dial->setCenter(row.dialCenterX, row.dialCenterY);
    dial->setDirectionFlags(row.dialReversed != 0 ? 8 : 4);
}

void OGuiEditor::applySliderSettings(const OControlDesc& row, OSlider* slider)
{
    // The handle rectangle starts at 0, 0, because the row gives just the handle's size.
    slider->setHandleRect({ 0, 0, row.handleWidth, row.handleHeight });
    slider->setOrientation(rowOrientation(row.sliderStyle));
}

void OGuiEditor::applyToggleSettings(const OControlDesc& row, OToggleSwitch* toggle)
{
    // The zone limits are passed on unchecked and in table order, low before high. The style goes
    // through the same mapping as a slider's, so 1 becomes 9.
    toggle->setZones(row.toggleLow, row.toggleHigh);
    toggle->setMode(rowOrientation(row.toggleStyle));
}

void OGuiEditor::applyTextEditSettings(const OControlDesc& row, OTextEdit* edit)
{
    // Table modes 1 and 2 swap places: 1 becomes 2, 2 becomes 1, and 3 stays 3. The range check
    // sends any other value to 0 and keeps the index inside the array.
    static constexpr int32_t kModes[4] = { 0, 2, 1, 3 };
    edit->setMode(row.editMode >= 1 && row.editMode <= 3 ? kModes[row.editMode] : 0);
    // With a zero width or height the edit field keeps its existing text rectangle.
    if (row.textWidth != 0 && row.textHeight != 0)
        edit->setTextRect({ row.textX, row.textY, row.textX + row.textWidth, row.textY + row.textHeight });
}
