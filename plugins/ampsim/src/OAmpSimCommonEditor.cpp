/*
 * Builds and runs the common part of an amp editor: a page with knobs, switches, LEDs, meters,
 * value displays and an about box. Opening leads through onOpen to buildEditor, whose build steps
 * a concrete editor fills in by calling the create methods here. Those make a control, dress it
 * with bitmaps, add it to the page or to the value view, and remember it so that it can be found
 * by tag later. Closing forgets these pointers before the base takes the panes down.
 */
#include "ampsim/OAmpSimCommonEditor.h"

#include <algorithm>

#include "ampsim/OAboutDisp.h"
#include "ampsim/OClickOnlyButton.h"
#include "ampsim/OCustomAnimDial.h"
#include "ampsim/OQuelinMultiTextView.h"
#include "framework/OParameterStorageBase.h"
#include "gui/widgets/OButton.h"
#include "gui/widgets/ODial.h"
#include "gui/widgets/OPicture.h"
#include "gui/widgets/OView.h"
#include "gui/widgets/OVuMeter.h"

namespace qb::ampsim {

namespace {

ORect rectAt(int32_t x, int32_t y, int32_t width, int32_t height)
{
    return { x, y, x + width, y + height };
}

// Adds edge by edge, so negative left and top values widen: { 10, 10, 50, 30 } adjusted by { -2,
// -1, 2, 1 } becomes { 8, 9, 52, 31 }.
ORect adjusted(const ORect& r, const ORect& by)
{
    return { r.left + by.left, r.top + by.top, r.right + by.right, r.bottom + by.bottom };
}

ORect united(const ORect& a, const ORect& b)
{
    return { std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
        std::max(a.bottom, b.bottom) };
}

// The text the about display writes its lines in.
constexpr OColor kAboutTextColor { 236, 226, 200 };

} // namespace

OAmpSimCommonEditor::OAmpSimCommonEditor(OEditorWrapper* link, const char* backgroundName, int32_t bypassTag)
    : OOldHoverGuiEditor(link)
    , backgroundName_(backgroundName != nullptr ? backgroundName : "")
    , bypassTag_(bypassTag)
{
}

// Inside a destructor the call to close cannot reach an override in a subclass, whose part is
// already gone; it runs the version of this class.
OAmpSimCommonEditor::~OAmpSimCommonEditor()
{
    // The panes go with the base's close; nothing may point at them meanwhile.
    if (isOpen())
        close();
}

void OAmpSimCommonEditor::onValueChanged(int32_t tag, float value)
{
    // The base handles the value first, for every tag. Only the two about tags go on to change the
    // display and request a redraw.
    OOldHoverGuiEditor::onValueChanged(tag, value);
    if (tag == kAboutButtonTag)
        showAbout(true);
    else if (tag == kAboutTag)
        showAbout(false);
    else
        return;
    setDirty(true);
}

void OAmpSimCommonEditor::showAbout(bool shown)
{
    if (aboutDisplay_ == nullptr)
        return;
    if (shown)
        aboutDisplay_->show();
    else
        aboutDisplay_->hide();
}

void OAmpSimCommonEditor::open(const OPoint& position)
{
    OOldHoverGuiEditor::open(position);
    // The LED is looked up among the controls built during the base's open, so this has to come
    // after it. Without a bypass tag there is nothing to set.
    if (bypassTag_ == kONoTag || !isOpen())
        return;
    OParameterStorageBase* storage = getValueSource();
    // Only an exact 0 in the storage leaves the LED at 0. Any other value, and also a missing
    // storage, sets it to 1.
    const bool bypassOff = storage != nullptr && storage->getNormalized(bypassTag_) == 0.0f;
    if (auto* led = findAmpControl<OAnimOnOffButton>(bypassTag_))
        led->setValue(bypassOff ? 0.0f : 1.0f);
}

void OAmpSimCommonEditor::close()
{
    // The pointers are forgotten before the base closes, and showAbout then does nothing, because
    // it checks aboutDisplay_ for null.
    ampControls_.clear(false);
    valueView_ = nullptr;
    aboutDisplay_ = nullptr;
    OOldHoverGuiEditor::close();
}

void OAmpSimCommonEditor::onOpen()
{
    buildEditor();
}

void OAmpSimCommonEditor::buildEditor()
{
    // The page must come first, since buildPanes reads its size and adds to it. The about box
    // comes last and so ends up above the other controls.
    createPageA(backgroundName_.c_str());
    buildPanes();
    buildAboutBox();
}

void OAmpSimCommonEditor::buildPanes()
{
    ORect page;
    if (getPageAView() != nullptr)
        getPageAView()->getRect(page);
    // The view has to exist before buildValueDisplays, which puts the displays into it. The
    // displays in turn must precede the knobs: createKnob looks for a display with its own tag,
    // and finding none it would set no companion, no exclusion rectangles and no wider mouse area.
    valueView_ = new OQuelinMultiTextView(this, { 0, 0, page.width(), page.height() });
    addPaneToPageAHover(valueView_);
    buildValueDisplays();
    buildKnobs();
    buildTypeSwitch();
    buildLeds();
    buildMeters();
    buildValueText();
}

void OAmpSimCommonEditor::remember(OControl* control)
{
    ampControls_.add(control);
}

// Gives a control the same look whether active or inactive. Callers with an animated control pass
// it twice, as back and as anim; a null anim means there is no strip to set, and the strip
// arguments are then ignored. The point is where in the background bitmap the control's part
// begins.
void OAmpSimCommonEditor::dress(ODrawBack& back, ODrawAnim* anim, const char* background, const OPoint& at,
    const char* strip, int32_t frames, int32_t frameHeight)
{
    // The background's part under the control first: the strips have transparent corners.
    back.setBitmap(getBitmap(background), at);
    back.setInactiveBitmap(getBitmap(background), at);
    if (anim == nullptr)
        return;
    anim->setStrip(getBitmap(strip), frames, frameHeight, {});
    anim->setInactiveStrip(getBitmap(strip), frames, frameHeight, {});
}

OAnimOnOffButton* OAmpSimCommonEditor::createLed(int32_t tag, const char* bitmap, const char* background,
    int32_t x, int32_t y, int32_t width, int32_t height, int32_t frames)
{
    auto* led = new OAnimOnOffButton(this, rectAt(x, y, width, height), tag);
    dress(*led, led, background, { x, y }, bitmap, frames, height);
    // Two frames: dark while off (and while a press turns it off), lit while on.
    led->setFrames(0, 1, 1, 0);
    led->setInactiveFrames(0, 1, 1, 0);
    addControlToPageA(led);
    remember(led);
    return led;
}

OCustomAnimDial* OAmpSimCommonEditor::createKnob(int32_t tag, const char* bitmap, const char* background,
    int32_t x, int32_t y, int32_t width, int32_t height, int32_t frames)
{
    const ORect rect = rectAt(x, y, width, height);
    OCustomAnimDial* knob = OCustomAnimDial::createCustomAnimDial(
        this, rect, tag, getBitmap(bitmap), frames, height, kDialStartAngle, kDialEndAngle, kDialCentre);
    dress(*knob, nullptr, background, { x, y }, nullptr, 0, 0);
    addControlToPageA(knob);
    // A knob and its value display share one tag, and the requested type tells them apart. A knob
    // without a display skips this block and keeps its default mouse area.
    if (auto* display = findAmpControl<OPluginFontTextEditControl>(tag)) {
        knob->setCompanion(display);
        // The display's rectangle in the knob's space (both lie in page A at its origin).
        ORect shown;
        display->getRect(shown);
        OPoint displayOrigin;
        display->getGlobalOrigin(displayOrigin);
        OPoint knobOrigin;
        knob->getGlobalOrigin(knobOrigin);
        shown = shown.moved(displayOrigin - knobOrigin);
        const ORect first = adjusted(shown, kExclusionWiden);
        const ORect second = adjusted(shown, kExclusionNarrow);
        knob->setExclusionRects(first, second);
        // The knob takes the presses on its display too (where it reaches below the knob), to
        // pass them on.
        const ORect reach = united(united(rect, first), second);
        // The reach is moved so that the knob's own corner becomes 0, 0. A knob at { 100, 50, 140,
        // 90 } united with { 95, 85, 145, 100 } reaches { 95, 50, 145, 100 }, which turns into {
        // -5, 0, 45, 50 }.
        knob->setMouseRect(reach.moved({ -x, -y }));
    }
    remember(knob);
    return knob;
}

OAnimRotarySwitch* OAmpSimCommonEditor::createSwitch(int32_t tag, const char* bitmap, const char* background,
    int32_t x, int32_t y, int32_t width, int32_t height, int32_t positions, int32_t startAngle,
    int32_t endAngle, const ORect* clickRects)
{
    auto* rotary = new OAnimRotarySwitch(this, rectAt(x, y, width, height), tag);
    // The strip holds one frame per switch position, so positions also serves as the frame count.
    // The clickRects array must have at least that many entries.
    dress(*rotary, rotary, background, { x, y }, bitmap, positions, height);
    rotary->setAngles(startAngle, endAngle);
    rotary->setCenterPoint(kDialCentre);
    rotary->addPositions(clickRects, positions);
    addControlToPageA(rotary);
    remember(rotary);
    return rotary;
}

OPluginFontTextEditControl* OAmpSimCommonEditor::createValueDisplay(
    OQuelinMultiTextView* view, int32_t tag, const char* box, const ORect& rect, OTextAnalyzer* analyzer)
{
    auto* display = new OPluginFontTextEditControl(this, rect, tag);
    display->setFont(getBitmap(kFont), kGlyphs, kGlyphWidth, kGlyphHeight, kFontSetting, {});
    display->setInactiveFont(getBitmap(kFont), kGlyphs, kGlyphWidth, kGlyphHeight, kFontSetting, {});
    dress(*display, nullptr, box, {}, nullptr, 0, 0);
    display->setTextAnalyzer(analyzer);
    // A double click opens the field; a drag belongs to the knob.
    display->setMode(OTextEdit::kEditOnDoubleClick);
    // The owner is told when an edit begins and ends, so that it can keep this display visible for
    // a while afterwards.
    display->setOwnerView(view);
    addControlTo(view, display);
    remember(display);
    return display;
}

OAnimVuMeter* OAmpSimCommonEditor::createMeter(int32_t index, const char* bitmap, const char* background,
    int32_t x, int32_t y, int32_t width, int32_t height, int32_t frames)
{
    // The index serves both as the control's tag and as the meter's slot on the page, so the two
    // stay in step.
    auto* meter = new OAnimVuMeter(this, rectAt(x, y, width, height), index);
    dress(*meter, meter, background, { x, y }, bitmap, frames, height);
    addMeterToPageA(meter, index);
    remember(meter);
    return meter;
}

OBitmapPicture* OAmpSimCommonEditor::createPicture(
    const char* bitmap, int32_t x, int32_t y, int32_t width, int32_t height)
{
    auto* picture = new OBitmapPicture(this, rectAt(x, y, width, height), kONoTag);
    // The picture is its own background, drawn from its top left corner, and has no strip.
    dress(*picture, nullptr, bitmap, {}, nullptr, 0, 0);
    addControlToPageA(picture);
    remember(picture);
    return picture;
}

OClickOnlyButton* OAmpSimCommonEditor::createAboutButton(const ORect& rect)
{
    auto* button = new OClickOnlyButton(this, rect, kAboutButtonTag);
    addControlToPageA(button);
    remember(button);
    return button;
}

OAmpSimAboutDisp* OAmpSimCommonEditor::createAboutDisplay(const char* bitmap, const ORect& rect,
    const OPoint& line1, const OPoint& line2, const char* shortVersion, const char* legalNotice)
{
    auto* about = new OAmpSimAboutDisp(this, rect, kAboutTag);
    about->setBitmap(getBitmap(bitmap));
    about->setTextStyle("Arial", 9, kAboutTextColor);
    about->setTextPositions(line1, line2);
    about->setTexts(shortVersion, legalNotice);
    // Over everything, until the logo is clicked.
    addControlToPageAHover(about);
    // Starts hidden; onValueChanged shows it for kAboutButtonTag and hides it again for kAboutTag,
    // both through aboutDisplay_.
    about->hide();
    aboutDisplay_ = about;
    remember(about);
    return about;
}

} // namespace qb::ampsim
