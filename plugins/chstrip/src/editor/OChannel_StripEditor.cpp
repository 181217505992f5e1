/*
 * Runs the channel-strip window: opens and closes it, moves values into its controls and sorts
 * input. onOpen fetches the effect, core, storage and morph data manager before the controls are
 * built, because the builders hand them on; onClose drops them again. Polling compares stored
 * values with shown ones and sends the differences through setParameter, which also refreshes
 * whatever depends on them. The browser and the device notification both end in loading a morph
 * block into the effect. Two busy flags keep mouse and keyboard gestures from overlapping.
 */
#include "chstrip/editor/OChannel_StripEditor.h"

#include "chstrip/ChStripParameters.h"
#include "chstrip/Channel_Strip.h"
#include "chstrip/OChannel_StripEffect.h"
#include "chstrip/OChannel_StripStorage.h"
#include "chstrip/PZBX_Manager.h"
#include "chstrip/editor/EditMessages.h"
#include "chstrip/editor/OHXAQ_AnimVuMeter.h"
#include "chstrip/editor/OHXAQ_CompGraph.h"
#include "chstrip/editor/OHXAQ_EditDialImp.h"
#include "chstrip/editor/OHXAQ_FileDialog.h"
#include "chstrip/editor/OHXAQ_FontTextEdit.h"
#include "chstrip/editor/OHXAQ_GuideLowerDial.h"
#include "chstrip/editor/OHXAQ_GuideUpperDial.h"
#include "chstrip/editor/OHXAQ_MorphDial.h"
#include "chstrip/editor/OHXAQ_PZBXTextButton.h"
#include "framework/OPluginCore.h"
#include "gui/widgets/HXAQ_AboutPicture.h"
#include "gui/widgets/OButton.h"
#include "gui/widgets/OEditorWrapper.h"
#include "gui/widgets/OPicture.h"
#include "gui/widgets/OView.h"

namespace qb::chstrip {

OChannel_StripEditor::OChannel_StripEditor(OEditorWrapper* hostLink, bool mono)
    : OOldHoverGuiEditor(hostLink)
    , mono_(mono)
{
    setSize(kEditorWidth, kEditorHeight);
}

const char* OChannel_StripEditor::backgroundName() const
{
    return mono_ ? "MONO_tqbl_bak.png" : "tqbl_bak.png";
}

void OChannel_StripEditor::clearBusyFlags()
{
    // Each flag makes the other input's handlers return false at once, so one left set after a
    // lost button or key release would lock that input out. Opening, closing and both focus hooks
    // therefore clear the pair.
    mouseBusy_ = false;
    keyBusy_ = false;
}

// --- Opening and closing ----------------------------------------------------------------------

void OChannel_StripEditor::onOpen()
{
    // The page comes first because the builders below add their controls to it.
    createPageA(backgroundName());
    clearBusyFlags();
    PZBX_Manager* manager = nullptr;
    getProperty(kPropertyMorphDataManager, &manager);
    setMorphDataManager(manager);
    OEffect* effect = nullptr;
    getProperty(0, &effect);
    // The property hands out a base pointer. If the object is of another type the cast leaves
    // effect_ null, and the methods here test for that before using it; storage_ is treated the
    // same way.
    effect_ = dynamic_cast<OChannel_StripEffect*>(effect);
    OPluginCore* core = nullptr;
    getProperty(1, &core);
    core_ = dynamic_cast<Channel_Strip*>(core);
    storage_ = dynamic_cast<OChannel_StripStorage*>(getValueSource());

    createCompressorBackground();
    createKneeSwitch();
    createCompressorKnobs();
    // Must follow createCompressorKnobs: each field pair is attached to a guide knob found by its
    // tag, and without that knob the pair stays unlinked. The EQ builders have the same order for
    // the same reason.
    createCompressorValueFields();
    createCompressorMeter();
    createEqBackgrounds();
    createEqKnobs();
    createEqValueFields();
    createBandLeds();
    createOutputMeters();
    createBypassSwitches();
    createMorphDial();
    createCompressorGraph();
    createEqGraph();
    createNameButton();
    createBrowser();
    createAboutBox();
    createMorphOverlay();
    createDetachedOverlay();

    updateCompressorSection();
    updateEqSection();
    updateOutputSection();
    // Needs both output meters and the patch picture to exist already, otherwise it returns
    // without arranging anything.
    arrangeOutputMeters();
    syncMorphDataSelection();
    // A window reopened over an effect the device let go of shows it so again.
    if (everLinked_ && !lastDeviceFlag_) {
        lastDeviceFlag_ = true;
        // The direct call is needed because onIdleHook reacts only to a change. With the last flag
        // already false and the device still gone, it would see no difference and the new window
        // would stay without its overlay.
        onDeviceFlagChanged(false);
    }
}

// Clears pointers and lists but deletes nothing. The null tests throughout the class rely on it:
// after closing, a null pointer or an empty list means there is no control to touch. A pane
// pointer added to the class has to be cleared here too, or it would still point at the old
// window's pane.
void OChannel_StripEditor::forgetPanes()
{
    compKnobs_.clear();
    eqKnobs_.clear();
    compGuides_.clear();
    eqGuides_.clear();
    compFields_.clear();
    eqFields_.clear();
    compGuideFields_.clear();
    eqGuideFields_.clear();
    detachedOverlay_ = nullptr;
    eqGraph_ = nullptr;
    driveDial_ = nullptr;
    morphDial_ = nullptr;
    kneeSwitch_ = nullptr;
    compGraph_ = nullptr;
    browser_ = nullptr;
    nameButton_ = nullptr;
    compBypass_ = nullptr;
    eqBypass_ = nullptr;
    compLook_ = nullptr;
    eqLook_ = nullptr;
    totalGainLook_ = nullptr;
    meterPatch_ = nullptr;
    morphOverlay_ = nullptr;
    leds_ = {};
    meterControls_ = {};
    aboutOpen_ = nullptr;
    aboutClose_ = nullptr;
    aboutPicture_ = nullptr;
    polled_.clear();
}

void OChannel_StripEditor::onClose()
{
    forgetPanes();
    clearBusyFlags();
    // The effect may go before the editor does: a closed editor keeps nothing of it.
    setMorphDataManager(nullptr);
    effect_ = nullptr;
    core_ = nullptr;
    storage_ = nullptr;
}

// --- Values, messages and notifications -----------------------------------------------------------

void OChannel_StripEditor::onValueChanged(int32_t tag, float value)
{
    // The base class handles the change first; the switch then adds window actions for the few
    // tags that are not parameters.
    OOldHoverGuiEditor::onValueChanged(tag, value);
    switch (tag) {
    case kTagAboutClose:
        showAbout(false);
        break;
    case kTagAboutOpen:
        showAbout(true);
        break;
    case kTagNameButton:
        openBrowser();
        break;
    // The dialog reports through this one tag, and closeBrowser tells an accepted choice from a
    // dismissed one by asking isAccepted.
    case kTagBrowser:
        closeBrowser();
        break;
    default:
        break;
    }
}

void OChannel_StripEditor::onMessage(int32_t message, intptr_t control)
{
    OControl* sender = messageControl(control);
    switch (message) {
    case kMessageEditEnds:
    case kMessageEditBegins:
        // The comparison gives true for kMessageEditBegins and false for kMessageEditEnds, so one
        // call switches the highlight both ways.
        highlightControl(sender, message != kMessageEditEnds);
        break;
    case kMessageFieldBegins:
    case kMessageFieldContinues:
    case kMessageFieldEnds:
        onValueFieldMessage(dynamic_cast<OHXAQ_FontTextEdit*>(sender), message);
        break;
    default:
        break;
    }
}

bool OChannel_StripEditor::notify(int32_t code, void* data)
{
    // The range test takes in every code from kNotifySaveBegin to kNotifyLoadEnd, so it depends on
    // their numeric order. All of them count as handled, but only the end of a load redraws the
    // name.
    if (code >= kNotifySaveBegin && code <= kNotifyLoadEnd) {
        if (code == kNotifyLoadEnd && nameButton_ != nullptr)
            nameButton_->setDirty(true);
        return true;
    }
    if (code == kNotifyDeviceMemory) {
        // The data is read as a 16-bit device address. Only a write to the morph name's address
        // can change which block is selected; other addresses, and null data, are still reported
        // as handled.
        if (data != nullptr && *static_cast<const uint16_t*>(data) == kMorphNameAddress) {
            syncMorphDataSelection();
            setDirty(true);
        }
        return true;
    }
    return OOldHoverGuiEditor::notify(code, data);
}

void OChannel_StripEditor::setSampleRate(double rate)
{
    OOldHoverGuiEditor::setSampleRate(rate);
    // The graph is null while the window is closed, and a new rate then reaches only the base
    // class.
    if (eqGraph_ != nullptr)
        eqGraph_->setDirty(true);
}

void OChannel_StripEditor::setParameter(int32_t tag, float value)
{
    OOldHoverGuiEditor::setParameter(tag, value);
    // Relies on the numeric order of the parameter tags. The two bypass tags must stay outside
    // kAttack to kTotalGain, or their branches below would not be reached.
    if (tag >= kAttack && tag <= kTotalGain) {
        // A value the morph wrote keeps the Morph knob's look; any other asks the device.
        if (effect_ == nullptr || !effect_->getMorphingFlag())
            updateMorphEdited();
        if (effect_ != nullptr)
            effect_->setMorphingFlag(false);
    } else if (tag == kEqBypass) {
        updateEqSection();
        // The output section is refreshed after a change of either bypass, not only the EQ's.
        updateOutputSection();
    } else if (tag == kCompBypass) {
        updateCompressorSection();
        updateOutputSection();
    }
}

// Brings the controls in line with the storage by taking a snapshot, comparing it with the shown
// values and passing on the differences. A value that has not changed is not sent again, apart
// from Morph, which is handled separately.
void OChannel_StripEditor::pollValueSource()
{
    OParameterStorageBase* storage = getValueSource();
    if (storage == nullptr || getControls().count() == 0)
        return;
    storage->copyProgramValues(polled_);
    // Values are indexed by parameter tag, so a snapshot too short to contain kMorph must be
    // dropped before polled_[kMorph] is read.
    if (polled_.size() <= size_t(kMorph))
        return;
    // What the controls show now (edits of the window's own included).
    shown_ = getShownValues();
    // Morph first, on every look: the knob glides from where it is, and a morph's values
    // then find the morphing flag set. Shown without a change it ends no edit in progress.
    if (shown_.size() > size_t(kMorph) && polled_[kMorph] == shown_[kMorph])
        setControlValue(kMorph, polled_[kMorph]);
    else
        setParameter(kMorph, polled_[kMorph]);
    for (size_t i = 0; i < polled_.size(); ++i) {
        // An index past the end of shown_ has nothing to compare with and counts as changed. The
        // comparison is exact, with no tolerance, so even the smallest difference is passed on.
        if (i != size_t(kMorph) && (i >= shown_.size() || polled_[i] != shown_[i]))
            setParameter(int32_t(i), polled_[i]);
    }
}

// --- Input ----------------------------------------------------------------------------------------

bool OChannel_StripEditor::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (keyBusy_)
        return false;
    event.setDoubleClickTime(500);
    // The focus is read before the base class handles the press, since the press may move it;
    // onFocusControlChanged needs both the old and the new control.
    auto* before = dynamic_cast<OControl*>(getFocusPane());
    // The null test matters: with no focused control and no graph both pointers would be null,
    // compare equal, and lead to a call on a null graph.
    if (before != nullptr && before == eqGraph_)
        eqGraph_->endGuide(true);
    mouseBusy_ = OOldHoverGuiEditor::onMouseDown(event, point, buttons, modifiers, ticks);
    onFocusControlChanged(dynamic_cast<OControl*>(getCapturePane()), before);
    return mouseBusy_;
}

bool OChannel_StripEditor::onMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (keyBusy_)
        return false;
    // The flag follows each move's result, so a move that nothing takes clears it and lets the
    // keyboard in again.
    mouseBusy_ = OOldHoverGuiEditor::onMouseMoved(event, point, buttons, modifiers, ticks);
    return mouseBusy_;
}

bool OChannel_StripEditor::onMouseUp(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (keyBusy_)
        return false;
    const bool taken = OOldHoverGuiEditor::onMouseUp(event, point, buttons, modifiers, ticks);
    // The release ends the gesture even if no control took it; otherwise keys would stay blocked.
    mouseBusy_ = false;
    return taken;
}

bool OChannel_StripEditor::onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks)
{
    if (keyBusy_)
        return false;
    auto* before = dynamic_cast<OControl*>(getFocusPane());
    const bool taken = OOldHoverGuiEditor::onWheel(event, point, distance, ticks);
    // The control under the pointer stands in for the captured one used in onMouseDown. The wheel
    // leaves mouseBusy_ alone, so it does not block the keyboard.
    onFocusControlChanged(dynamic_cast<OControl*>(getHoverPane()), before);
    return taken;
}

bool OChannel_StripEditor::onKeyDown(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    if (mouseBusy_)
        return false;
    // Before the key is passed on, focus is matched to what is on screen: an open browser takes it
    // from the name button, and a closed one gives it back. Without this the key would go to the
    // wrong one of the two.
    if (browser_ != nullptr && nameButton_ != nullptr) {
        if (getFocusPane() == nameButton_ && browser_->isVisible())
            setFocusPane(browser_);
        else if (getFocusPane() == browser_ && !browser_->isVisible())
            setFocusPane(nameButton_);
    }
    // A key that was taken blocks the mouse until onKeyUp clears the flag; a key nobody took
    // blocks nothing.
    keyBusy_ = OOldHoverGuiEditor::onKeyDown(event, character, modifiers, keyCode, ticks);
    return keyBusy_;
}

bool OChannel_StripEditor::onKeyRepeat(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    if (mouseBusy_)
        return false;
    return OOldHoverGuiEditor::onKeyRepeat(event, character, modifiers, keyCode, ticks);
}

bool OChannel_StripEditor::onKeyUp(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    if (mouseBusy_)
        return false;
    const bool taken = OOldHoverGuiEditor::onKeyUp(event, character, modifiers, keyCode, ticks);
    keyBusy_ = false;
    return taken;
}

void OChannel_StripEditor::onFocusInHook()
{
    clearBusyFlags();
}

void OChannel_StripEditor::onFocusOutHook()
{
    clearBusyFlags();
    auto* focus = dynamic_cast<OControl*>(getFocusPane());
    if (focus == nullptr)
        return;
    // A dial closes its own guide and returns here, so it does not get the edit-end message sent
    // below.
    if (auto* dial = dynamic_cast<OHXAQ_EditDialImp*>(focus)) {
        dial->endGuideIfShowing(true);
        return;
    }
    // Sends the same message a control sends when its edit ends, so the highlight goes off through
    // the usual path in onMessage.
    onMessage(kMessageEditEnds, messageSender(focus));
    if (focus == eqGraph_)
        eqGraph_->endGuide(false);
    else if (auto* field = dynamic_cast<OHXAQ_FontTextEdit*>(focus))
        field->clearEditing();
}

// --- Browser, about box, morph data --------------------------------------------------------------

void OChannel_StripEditor::openBrowser()
{
    if (browser_ == nullptr || browser_->isVisible())
        return;
    // Controls are disabled before the dialog shows, and closeBrowser enables them again. The name
    // button is switched separately in both places and stays lit while the list is open.
    setControlsEnabled(false);
    if (nameButton_ != nullptr) {
        nameButton_->setEnabled(false);
        nameButton_->setOn(true);
    }
    browser_->show();
    setFocusPane(browser_);
}

void OChannel_StripEditor::closeBrowser()
{
    if (browser_ == nullptr || !browser_->isVisible())
        return;
    // The window is restored before any of the early returns below, so a dismissed dialog, a
    // chosen folder or a failed send still leaves the controls usable.
    setControlsEnabled(true);
    if (nameButton_ != nullptr) {
        nameButton_->setEnabled(true);
        nameButton_->setOn(false);
    }
    browser_->hide();
    setDirty(true);
    if (!browser_->isAccepted() || manager_ == nullptr)
        return;
    PZBX_Data* chosen = manager_->getSelection();
    if (chosen == nullptr || chosen->isCollection())
        return;
    // The device first: a block it did not take is not loaded (and not shown as loaded).
    if (manager_->sendSelection() != 0 || effect_ == nullptr)
        return;
    effect_->loadMorphBlock(chosen->getHandle(), chosen->getSize());
    effect_->setProgramName(chosen->getName());
    // The new block is applied at the knob's stored position, so the parameters follow the new
    // data without the knob having to move.
    if (storage_ != nullptr)
        effect_->applyMorph(kMorph, storage_->getNormalized(kMorph));
    if (morphDial_ != nullptr)
        morphDial_->clearEdited();
    if (nameButton_ != nullptr)
        nameButton_->setDirty(true);
    if (getHostLink() != nullptr)
        getHostLink()->commitParameter(-1);
}

// Makes the manager's selection follow the device, the reverse of closeBrowser, so nothing is sent
// back. If the device matches no known block, an existing selection is cleared and the folders are
// collapsed.
void OChannel_StripEditor::syncMorphDataSelection()
{
    if (manager_ == nullptr)
        return;
    PZBX_Data* match = manager_->findDeviceSelection();
    bool refresh = true;
    if (match != manager_->getSelection()) {
        if (match == nullptr) {
            manager_->setSelection(nullptr);
            manager_->collapseAll();
            manager_->refreshRows();
            refresh = false;
        } else {
            manager_->setSelection(match);
            manager_->refreshRows();
        }
    }
    // This also runs when the selection already matched, so the effect receives the block and its
    // name again. A collection has no block to load and is skipped.
    if (refresh && match != nullptr && !match->isCollection() && effect_ != nullptr) {
        effect_->loadMorphBlock(match->getHandle(), match->getSize());
        effect_->setProgramName(match->getName());
    }
    if (browser_ != nullptr && browser_->isVisible()) {
        browser_->refreshFromManager();
        browser_->setDirty(true);
    }
}

void OChannel_StripEditor::showAbout(bool show)
{
    setControlsEnabled(!show);
    if (aboutPicture_ != nullptr && aboutClose_ != nullptr) {
        // Picture and close button are switched together: both cover the whole window, so a press
        // anywhere can close the box.
        if (show) {
            aboutPicture_->show();
            aboutClose_->show();
        } else {
            aboutPicture_->hide();
            aboutClose_->hide();
        }
    }
    setDirty(true);
}

void OChannel_StripEditor::onIdleHook()
{
    if (storage_ == nullptr)
        return;
    // The flag is polled, and only a change is acted on, so the overlay and the root view are not
    // touched on each idle call.
    const bool flag = storage_->getDeviceFlag();
    if (flag != lastDeviceFlag_)
        onDeviceFlagChanged(flag);
}

void OChannel_StripEditor::onDeviceFlagChanged(bool flag)
{
    if (detachedOverlay_ != nullptr) {
        if (flag)
            detachedOverlay_->hide();
        else
            detachedOverlay_->show();
    }
    // Disabling the root view for mouse, wheel and keys keeps the controls from being edited while
    // the overlay is up.
    if (OView* root = getRootView()) {
        root->setEnabled(flag);
        root->setWheelEnabled(flag);
        root->setKeyEnabled(flag);
    }
    lastDeviceFlag_ = flag;
    // Once true it stays true, even after closing. onOpen uses it to tell a device that went away
    // from one that was not yet linked.
    everLinked_ = everLinked_ || flag;
    setDirty(true);
}

void OChannel_StripEditor::arrangeOutputMeters()
{
    OHXAQ_AnimVuMeter* first = meterControls_[OHXAQ_AnimVuMeter::kLeft];
    OHXAQ_AnimVuMeter* second = meterControls_[OHXAQ_AnimVuMeter::kRight];
    if (storage_ == nullptr || first == nullptr || second == nullptr || meterPatch_ == nullptr)
        return;
    if (mono_) {
        // In mono the one visible meter takes the second meter's place, moving from x 504..509 to
        // 512..517, and the patch covers the gap it leaves.
        first->setRect({ 512, 59, 517, 131 });
        second->hide();
        meterPatch_->show();
    } else {
        first->setRect({ 504, 59, 509, 131 });
        second->show();
        meterPatch_->hide();
    }
    setDirty(true);
}

bool OChannel_StripEditor::isAnyGuideOpen() const
{
    for (const auto* list : { &compGuides_, &eqGuides_ })
        for (const OHXAQ_GuideUpperDial* guide : *list)
            if (!guide->isClosed())
                return true;
    return false;
}

// --- Lookups --------------------------------------------------------------------------------------

OHXAQ_GuideLowerDial* OChannel_StripEditor::findPanelKnob(int32_t tag) const
{
    // Tags are unique across the two lists, so the first match is the only one. Before the knobs
    // are built, or after closing, the lists are empty and the result is null.
    for (const auto* list : { &compKnobs_, &eqKnobs_ })
        for (OHXAQ_GuideLowerDial* knob : *list)
            if (knob->getTag() == tag)
                return knob;
    return nullptr;
}

OHXAQ_GuideUpperDial* OChannel_StripEditor::findGuideKnob(int32_t tag) const
{
    for (const auto* list : { &compGuides_, &eqGuides_ })
        for (OHXAQ_GuideUpperDial* guide : *list)
            if (guide->getTag() == tag)
                return guide;
    return nullptr;
}

OHXAQ_FontTextEdit* OChannel_StripEditor::findValueField(int32_t tag, bool guide) const
{
    // Panel and guide fields share their tags, so the flag has to choose the lists before the
    // search.
    const std::vector<OHXAQ_FontTextEdit*>* lists[]
        = { guide ? &compGuideFields_ : &compFields_, guide ? &eqGuideFields_ : &eqFields_ };
    for (const auto* list : lists)
        for (OHXAQ_FontTextEdit* field : *list)
            if (field->getTag() == tag)
                return field;
    return nullptr;
}

OAnimPicture* OChannel_StripEditor::getBandLed(int32_t band) const
{
    // Bands count from 1 but the array from 0: band 3 reads leds_[2], while 0 and 4 give null.
    return band >= 1 && band <= 3 ? leds_[size_t(band - 1)] : nullptr;
}

OHXAQ_AnimVuMeter* OChannel_StripEditor::getMeter(int32_t type) const
{
    return type >= 0 && type <= 2 ? meterControls_[size_t(type)] : nullptr;
}

bool OChannel_StripEditor::compressorBypassed() const
{
    // Without a storage the section counts as not bypassed.
    return storage_ != nullptr && storage_->getBool(kCompBypass);
}

bool OChannel_StripEditor::eqBypassed() const
{
    return storage_ != nullptr && storage_->getBool(kEqBypass);
}

bool OChannel_StripEditor::browserVisible() const
{
    return browser_ != nullptr && browser_->isVisible();
}

} // namespace qb::chstrip
