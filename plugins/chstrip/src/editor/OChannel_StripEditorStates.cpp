// The channel-strip editor's reactions: highlights of what the user works, the hand-over of a
// highlight to the next control, the sections that follow the two bypass switches, the whole
// window enabled or disabled, and the Morph knob's edited mark.

#include "chstrip/ChStripParameters.h"
#include "chstrip/OChannel_StripStorage.h"
#include "chstrip/editor/EditMessages.h"
#include "chstrip/editor/OChannel_StripEditor.h"
#include "chstrip/editor/OHXAQ_AnimOnOffButton.h"
#include "chstrip/editor/OHXAQ_AnimVuMeter.h"
#include "chstrip/editor/OHXAQ_CompGraph.h"
#include "chstrip/editor/OHXAQ_EditDialImp.h"
#include "chstrip/editor/OHXAQ_FontTextEdit.h"
#include "chstrip/editor/OHXAQ_GuideLowerDial.h"
#include "chstrip/editor/OHXAQ_GuideUpperDial.h"
#include "chstrip/editor/OHXAQ_KneeSwitch.h"
#include "chstrip/editor/OHXAQ_MorphDial.h"
#include "gui/widgets/OButton.h"
#include "gui/widgets/OPicture.h"

namespace qb::chstrip {

namespace {

// Enabled and active, or active only.
void setState(OControl* control, bool enabled, bool active)
{
    // Callers pass the result of lookups such as findPanelKnob() straight in, so a missing control
    // is skipped here instead of at each call.
    if (control == nullptr)
        return;
    control->setEnabled(enabled);
    control->setActive(active);
}

} // namespace

// Maps a parameter tag to the graph's band number: 1 low, 2 mid, 3 high. The result 0 means that
// the tag belongs to no band, and highlightEqGroup() tests for it before it touches an LED.
int32_t OChannel_StripEditor::bandOf(int32_t tag)
{
    switch (tag) {
    case kHighF:
    case kHighG:
        return 3;
    case kMidF:
    case kMidG:
    case kMidQ:
        return 2;
    case kLowF:
    case kLowG:
        return 1;
    default:
        return 0;
    }
}

// --- Highlights ---------------------------------------------------------------------------------

void OChannel_StripEditor::highlightControl(OControl* control, bool on)
{
    if (control == nullptr)
        return;
    // The graph stands for several parameters at once, so its selected band decides which tags are
    // lit. With band 0 or -1 nothing happens, so the selection must be in place before this call.
    if (control != eqGraph_) {
        highlightParameter(control->getTag(), on);
        return;
    }
    // The band is read once, before the loops: switching a tag off ends in setSelectedBand(-1), so
    // a second read would find no band.
    switch (eqGraph_->getSelectedBand()) {
    case 1:
        for (int32_t tag : { kLowF, kLowG })
            highlightParameter(tag, on);
        break;
    case 2:
        for (int32_t tag : { kMidF, kMidG, kMidQ })
            highlightParameter(tag, on);
        break;
    case 3:
        for (int32_t tag : { kHighF, kHighG })
            highlightParameter(tag, on);
        break;
    default:
        break;
    }
}

void OChannel_StripEditor::onValueFieldMessage(OHXAQ_FontTextEdit* field, int32_t message)
{
    if (field == nullptr)
        return;
    if (field->getTag() != kDrive) {
        // A message other than kMessageFieldEnds switches the highlight on, so repeated messages
        // during an edit merely light the same tag again.
        highlightParameter(field->getTag(), message != kMessageFieldEnds);
        return;
    }
    // The Drive knob's own guide timing ends the highlight of its field's edits.
    if (driveDial_ != nullptr)
        driveDial_->beginGuide(field->getLastInputTime());
}

void OChannel_StripEditor::highlightParameter(int32_t tag, bool on)
{
    // Morph has a dial and an overlay of its own and then also runs through both groups below,
    // where its tag matches every field.
    if (tag == kMorph) {
        if (morphDial_ != nullptr)
            morphDial_->setHighlight(on, true);
        if (morphOverlay_ != nullptr) {
            if (on)
                morphOverlay_->show();
            else
                morphOverlay_->hide();
            setDirty(true);
        }
    }
    highlightCompressorGroup(tag, on);
    highlightEqGroup(tag, on);
}

// Walks the value fields and finds each knob through its field's tag, so a knob is reached here
// only if compFields_ holds a field with the same tag.
void OChannel_StripEditor::highlightCompressorGroup(int32_t tag, bool on)
{
    // While the section is bypassed the new state is still stored, but no redraw is asked for.
    const bool redraw = !compressorBypassed();
    const bool morph = tag == kMorph;
    for (OHXAQ_FontTextEdit* field : compFields_) {
        const int32_t fieldTag = field->getTag();
        if (fieldTag != tag && !morph)
            continue;
        // Morph lights the section's fields except Drive's, which is forced off together with its
        // knob. With tag kDrive both follow `on`.
        field->setHighlight(morph && fieldTag == kDrive ? false : on, redraw);
        if (fieldTag == kDrive) {
            // Redraw is passed as true here because the Drive knob stays in use while the section
            // is bypassed.
            if (driveDial_ != nullptr)
                driveDial_->setHighlight(morph ? false : on, true);
        } else if (OHXAQ_GuideLowerDial* knob = findPanelKnob(fieldTag)) {
            knob->setHighlight(on, redraw);
        }
    }
    // In this method only Morph reaches the knee switch; its state is left alone for other tags.
    if (morph && kneeSwitch_ != nullptr)
        kneeSwitch_->setHighlight(on, redraw);
}

void OChannel_StripEditor::highlightEqGroup(int32_t tag, bool on)
{
    const bool morph = tag == kMorph;
    const bool eqActive = !eqBypassed();
    int32_t band = -1;
    for (OHXAQ_FontTextEdit* field : eqFields_) {
        const int32_t fieldTag = field->getTag();
        if (fieldTag != tag && !morph)
            continue;
        // Total gain goes inactive only when both sections are bypassed. With the EQ bypassed and
        // the compressor running, its field still redraws while the band fields do not.
        const bool redraw = eqActive || (fieldTag == kTotalGain && !compressorBypassed());
        field->setHighlight(on, redraw);
        if (OHXAQ_GuideLowerDial* knob = findPanelKnob(fieldTag))
            knob->setHighlight(on, redraw);
        if (eqActive) {
            if (const int32_t b = bandOf(fieldTag); b != 0) {
                if (OAnimPicture* led = getBandLed(b))
                    led->setOn(on);
                band = b;
            }
        }
    }
    if (eqGraph_ == nullptr)
        return;
    // Switching off clears the selection. Morph selects 0, which the graph treats as all bands.
    // Otherwise the band found above is selected, and it is still -1 for total gain, for a
    // compressor tag or while the EQ is bypassed.
    if (!on)
        eqGraph_->setSelectedBand(-1);
    else if (morph && eqActive)
        eqGraph_->setSelectedBand(0);
    else
        eqGraph_->setSelectedBand(band);
}

void OChannel_StripEditor::onFocusControlChanged(OControl* now, OControl* before)
{
    if (now == nullptr || before == nullptr || now->getTag() == before->getTag())
        return;
    const int32_t oldTag = before->getTag();
    const int32_t newTag = now->getTag();
    const bool toGraph = now == eqGraph_;
    // Saved up front, because highlightControl(guide, false) below ends in setSelectedBand(-1) and
    // would lose the band that has to be lit at the end.
    const int32_t graphBand = eqGraph_ != nullptr ? eqGraph_->getSelectedBand() : -1;
    if (oldTag == kDrive && driveDial_ != nullptr) {
        driveDial_->endGuideIfShowing(newTag != kMorph);
    } else if (OHXAQ_GuideUpperDial* guide = findGuideKnob(oldTag)) {
        if (toGraph) {
            guide->closeIfOpen(false);
            highlightControl(guide, false);
        } else {
            // Towards the Morph knob the old highlight stays: the Morph highlight covers it.
            guide->closeIfOpen(newTag != kMorph);
        }
    } else if (oldTag == kMorph && morphDial_ != nullptr) {
        // The Morph guide ends before the new tag is lit, since Morph covers the same fields and
        // knobs and its end must not follow the new highlight.
        morphDial_->endGuideIfShowing(true);
        if (!toGraph) {
            highlightParameter(newTag, true);
            return;
        }
    } else {
        return;
    }
    // The saved band goes back in first, because highlightControl() picks its tags from the
    // graph's selection.
    if (toGraph) {
        eqGraph_->setSelectedBand(graphBand);
        highlightControl(eqGraph_, true);
    }
}

// --- Sections ---------------------------------------------------------------------------------

void OChannel_StripEditor::updateCompressorSection()
{
    const bool bypassed = compressorBypassed();
    // Bypass changes both flags, an open browser only the enabled one: with the browser open and
    // the compressor running, a knob gets enabled false but stays active and keeps its normal
    // look.
    const bool enabled = !bypassed && !browserVisible();
    if (compLook_ != nullptr) {
        if (bypassed)
            compLook_->show();
        else
            compLook_->hide();
    }
    for (OHXAQ_GuideLowerDial* knob : compKnobs_)
        setState(knob, enabled, !bypassed);
    setState(kneeSwitch_, enabled, !bypassed);
    for (OHXAQ_FontTextEdit* field : compFields_)
        setState(field, enabled, !bypassed);
    for (OHXAQ_FontTextEdit* field : compGuideFields_)
        field->setActive(!bypassed);
    if (OHXAQ_AnimVuMeter* meter = getMeter(OHXAQ_AnimVuMeter::kGainReduction))
        meter->setActive(!bypassed);
    if (compGraph_ != nullptr)
        compGraph_->setActive(!bypassed);
    // The guide knobs are disabled and inactive after each update, whichever way the switch went.
    for (OHXAQ_GuideUpperDial* guide : compGuides_)
        setState(guide, false, false);
    if (driveDial_ != nullptr) {
        // The Drive knob works in either state; its ground follows the section's look.
        ORect r;
        driveDial_->getRect(r);
        // The offset is the knob's own position, less 27 and 57 for the section picture. A knob at
        // 127, 157 takes 100, 100 there, but 127, 157 in the full background.
        if (bypassed)
            driveDial_->setBitmap(getBitmap("tqbl_bak_cmp.png"), { r.left - 27, r.top - 57 });
        else
            driveDial_->setBitmap(getBitmap(backgroundName()), { r.left, r.top });
    }
    setDirty(true);
}

void OChannel_StripEditor::updateEqSection()
{
    const bool bypassed = eqBypassed();
    const bool enabled = !bypassed && !browserVisible();
    if (eqLook_ != nullptr) {
        if (bypassed)
            eqLook_->show();
        else
            eqLook_->hide();
    }
    // Total gain is left out in these loops because it depends on both bypass switches;
    // updateOutputSection() sets it.
    for (OHXAQ_GuideLowerDial* knob : eqKnobs_)
        if (knob->getTag() != kTotalGain)
            setState(knob, enabled, !bypassed);
    for (OHXAQ_FontTextEdit* field : eqFields_)
        if (field->getTag() != kTotalGain)
            setState(field, enabled, !bypassed);
    for (OHXAQ_FontTextEdit* field : eqGuideFields_)
        if (field->getTag() != kTotalGain)
            field->setActive(!bypassed);
    for (OHXAQ_GuideUpperDial* guide : eqGuides_)
        if (guide->getTag() != kTotalGain)
            setState(guide, false, false);
    for (OAnimPicture* led : leds_) {
        if (led == nullptr)
            continue;
        // LEDs and graph selection are reset together, so a band highlight does not outlast a
        // change of the section.
        led->setOn(false);
        led->setActive(!bypassed);
    }
    if (eqGraph_ != nullptr) {
        eqGraph_->setSelectedBand(-1);
        setState(eqGraph_, enabled, !bypassed);
    }
    setDirty(true);
}

void OChannel_StripEditor::updateOutputSection()
{
    // The output goes inactive only if both sections are bypassed; with one of them running, total
    // gain and the level meters stay active.
    const bool both = compressorBypassed() && eqBypassed();
    const bool enabled = !both && !browserVisible();
    if (totalGainLook_ != nullptr) {
        if (both)
            totalGainLook_->show();
        else
            totalGainLook_->hide();
    }
    setState(findPanelKnob(kTotalGain), enabled, !both);
    setState(findValueField(kTotalGain, false), enabled, !both);
    if (OHXAQ_FontTextEdit* guideField = findValueField(kTotalGain, true))
        guideField->setActive(!both);
    for (int32_t type : { OHXAQ_AnimVuMeter::kLeft, OHXAQ_AnimVuMeter::kRight })
        if (OHXAQ_AnimVuMeter* meter = getMeter(type))
            meter->setActive(!both);
    setState(findGuideKnob(kTotalGain), false, false);
    setDirty(true);
}

void OChannel_StripEditor::setControlsEnabled(bool enabled)
{
    // Only the enabled flag changes here. The active look stays with the update methods.
    const auto set = [enabled](OControl* control) {
        if (control != nullptr)
            control->setEnabled(enabled);
    };
    const bool compActive = !compressorBypassed();
    const bool eqActive = !eqBypassed();
    set(compBypass_);
    // The controls of a bypassed section are left out, so enabling the window again does not wake
    // them. Drive is the exception, as it works in either state.
    if (!compActive) {
        set(driveDial_);
    } else {
        for (OHXAQ_GuideLowerDial* knob : compKnobs_)
            set(knob);
        set(driveDial_);
        set(kneeSwitch_);
        for (OHXAQ_FontTextEdit* field : compFields_)
            set(field);
    }
    set(eqBypass_);
    // With the EQ running, total gain is covered by the EQ lists. With only the compressor running
    // it has to be set by itself, and with both bypassed it is left alone.
    if (eqActive) {
        for (OHXAQ_GuideLowerDial* knob : eqKnobs_)
            set(knob);
        for (OHXAQ_FontTextEdit* field : eqFields_)
            set(field);
        if (eqGraph_ != nullptr) {
            eqGraph_->setSelectedBand(-1);
            set(eqGraph_);
        }
    } else if (compActive) {
        set(findPanelKnob(kTotalGain));
        set(findValueField(kTotalGain, false));
    }
    set(morphDial_);
    set(aboutOpen_);
}

void OChannel_StripEditor::updateMorphEdited()
{
    // Without a storage the knob shows no edited mark.
    setMorphEdited(storage_ != nullptr && storage_->isMorphEdited());
}

void OChannel_StripEditor::setMorphEdited(bool edited)
{
    if (morphDial_ != nullptr)
        morphDial_->setEdited(edited);
}

} // namespace qb::chstrip
