/*
 * Runs a plugin's editor window: it owns the panes, routes mouse, key, idle and draw calls to
 * them, and carries values between controls, host and parameter storage. open fetches the host's
 * data, lets onOpen build the panes and shows the stored values; close undoes this and deletes the
 * panes. Four pointers, for the tracking, capturing, hovered and focused pane, decide who gets an
 * event, and must be cleared before their pane goes. A control's change goes to the host and then
 * to all controls, while onIdle picks up changes made elsewhere by comparing copies of the values.
 */
#include "gui/widgets/OGuiEditor.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/OParameterStorageBase.h"
#include "framework/OVuBuffer.h"
#include "gui/platform/OBitmap.h"
#include "gui/platform/OCanvas.h"
#include "gui/widgets/OControl.h"
#include "gui/widgets/ODial.h"
#include "gui/widgets/OEditorWrapper.h"
#include "gui/widgets/OSlider.h"
#include "gui/widgets/OTooltip.h"
#include "gui/widgets/OView.h"

namespace {

// The meters approach the fade target by this share of the remaining distance per tick.
const float kMeterFadeFactor = 1.0f - std::exp(-0.1f);
// Added beyond the step so the level reaches its target exactly instead of creeping.
constexpr float kMeterFadeNudge = 1.2e-7f;

// p is root or lies inside it.
bool isWithin(const OPane* p, const OPane* root)
{
    // A null p skips the loop and gives false, so pane pointers that are not set can be passed
    // straight in.
    for (const OPane* q = p; q != nullptr; q = q->getParent()) {
        if (q == root)
            return true;
    }
    return false;
}

// False for empty and for inverted rectangles, such as a band in draw when the tracking pane
// touches or crosses the edge of the root view.
constexpr bool hasArea(const ORect& r)
{
    return r.right > r.left && r.bottom > r.top;
}

} // namespace

// Marks the editor busy for the length of a mouse handler, so a handler re-entered from
// inside a pane's handler is ignored.
class OGuiEditor::BusyGuard {
public:
    explicit BusyGuard(OGuiEditor& editor)
        : editor_(editor)
        , saved_(editor.isBusy())
    {
        editor.setBusy(true);
    }
    // Puts back the earlier state rather than false, so an inner guard cannot clear the mark of an
    // outer one.
    ~BusyGuard() { editor_.setBusy(saved_); }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    OGuiEditor& editor_;
    bool saved_;
};

OGuiEditor::OGuiEditor(OEditorWrapper* hostLink)
    : hostLink_(hostLink)
{
}

// The tooltip outlives open and close, so it is released here, after close has made its last call
// to it.
OGuiEditor::~OGuiEditor()
{
    if (isOpen())
        close();
    if (tooltip_ != nullptr) {
        tooltip_->release();
        tooltip_ = nullptr;
    }
}

void OGuiEditor::onValueChanged(int32_t tag, float value)
{
    onControlChanged(tag, value);
}

void OGuiEditor::setPosition(const OPoint& point)
{
    if (isOpen())
        rootView_->setPosition(point);
}

void OGuiEditor::getPosition(OPoint& point) const
{
    if (rootView_ != nullptr)
        rootView_->getPosition(point);
}

// While the editor is closed this only stores the numbers, and a later open replaces them with the
// size of the fitted root view.
void OGuiEditor::setSize(int32_t width, int32_t height)
{
    width_ = width;
    height_ = height;
    if (!isOpen())
        return;
    ORect r;
    rootView_->getRect(r);
    rootView_->setRect({ r.left, r.top, r.left + width, r.top + height });
    if (hostLink_ != nullptr)
        hostLink_->resizeEditor(width, height);
}

void OGuiEditor::getSize(int32_t& width, int32_t& height) const
{
    width = width_;
    height = height_;
}

// Builds the editor in a fixed order: data sources, root view, the panes from onOpen, size, values
// and finally the host's settings. Does nothing when already open.
void OGuiEditor::open(const OPoint& position)
{
    if (isOpen())
        return;
    // Fetched before any pane exists, because addControlTo hands valueSource_ to each control as
    // onOpen adds it.
    OParameterStorageBase* storage = nullptr;
    getProperty(kONotifyStorage, &storage);
    valueSource_ = storage;
    OVuBuffer* meters = nullptr;
    getProperty(kONotifyVuBuffer, &meters);
    vuBuffer_ = meters;

    try {
        rootView_ = new OView(this, {});
        // The root view is in the pane list like any other pane, which is how close comes to
        // delete it.
        panes_.add(rootView_);
        onOpen();
        // Can only be done after onOpen has added the children whose extent it measures.
        rootView_->fitToChildren();
        rootView_->setPosition(position);
        ORect r;
        rootView_->getRect(r);
        width_ = r.width();
        height_ = r.height();

        if (valueSource_ != nullptr) {
            // Both copies start out equal, so the first poll in onIdle does not report every
            // parameter as changed.
            valueSource_->copyProgramValues(scratchValues_);
            valueSource_->copyProgramValues(shownValues_);
            for (int32_t i = 0; i < valueSource_->getParameterCount(); ++i)
                setParameter(i, valueSource_->getNormalized(i));
        }

        // The values given here and below are defaults that stay in force when the host does not
        // supply the property.
        double sampleRate = 44100.0;
        getProperty(kONotifySampleRate, &sampleRate);
        setSampleRate(sampleRate);
        int32_t blockSize = 1024;
        getProperty(kONotifyBlockSize, &blockSize);
        setBlockSize(blockSize);
        bool bypass = false;
        getProperty(kONotifyBypass, &bypass);
        setBypass(bypass);
        int32_t meterOffset = 0;
        getProperty(kONotifyMeterOffset, &meterOffset);
        setMeterOffset(meterOffset);
    } catch (...) {
        // Memory that could not be had half-way (a bitmap, say): what was made goes as a close
        // takes it, and the caller learns of the failure.
        isOpen_ = true;
        // isOpen_ had to be set just before, since close returns at once for an editor that is not
        // open.
        close();
        throw;
    }
    isOpen_ = true;
    setDirty(true);
}

void OGuiEditor::close()
{
    if (!isOpen())
        return;
    // Cleared first, so a close called again from one of the handlers below returns at once.
    isOpen_ = false;
    // Has to come while the panes and the host link are still usable, because the capturing pane
    // is sent a mouse release.
    releaseCapture();
    tooltipExit();
    onClose();
    rootView_ = nullptr;
    valueSource_ = nullptr;
    vuBuffer_ = nullptr;
    trackingPane_ = nullptr;
    capturePane_ = nullptr;
    hoverPane_ = nullptr;
    focusPane_ = nullptr;
    // These two lists refer to panes that panes_ owns as well, so they are emptied without
    // deleting. Deleting here too would free each control twice.
    controls_.clear(false);
    meters_.clear(false);
    panes_.clear(true);
    // Bitmaps go after the panes that draw with them.
    bitmaps_.clear(true);
}

// Both conditions matter: during open the root view exists already, but the editor does not count
// as open until everything is built.
bool OGuiEditor::isOpen() const
{
    return rootView_ != nullptr && isOpen_;
}

// Handles two groups of messages. In the first, data is itself the new pointer or is not used, so
// null is accepted; in the second, data points to a value that is read, so null is turned down.
// Returns false for kinds it does not know.
bool OGuiEditor::notify(int32_t kind, void* data)
{
    switch (kind) {
    case kONotifyCore:
        setCore(static_cast<OPluginCore*>(data));
        return true;
    case kONotifyStorage:
        setValueSource(static_cast<OParameterStorageBase*>(data));
        return true;
    case kONotifyVuBuffer:
        setVuBuffer(static_cast<OVuBuffer*>(data));
        return true;
    case kONotifyMidiBuffer:
        setMidiBuffer(static_cast<OMidiEvent*>(data));
        return true;
    case kONotifyCoreSignal7:
        onCoreSignal7();
        return true;
    case kONotifyCoreSignal8:
        onCoreSignal8();
        return true;
    default:
        break;
    }
    if (data == nullptr)
        return false;
    switch (kind) {
    case kONotifySampleRate:
        setSampleRate(*static_cast<double*>(data));
        return true;
    case kONotifyBlockSize:
        setBlockSize(*static_cast<int32_t*>(data));
        return true;
    case kONotifyBypass:
        setBypass(*static_cast<bool*>(data));
        return true;
    case kONotifyMeterOffset:
        setMeterOffset(*static_cast<int32_t*>(data));
        return true;
    case kONotifyParameterChanged:
        parameterChanged(*static_cast<int32_t*>(data));
        return true;
    case kONotifyChannelCount:
        setChannelCount(*static_cast<int32_t*>(data));
        return true;
    default:
        return false;
    }
}

bool OGuiEditor::query(int32_t kind, void* out)
{
    if (kind != kOQueryEditor || out == nullptr)
        return false;
    *static_cast<OGuiEditor**>(out) = this;
    return true;
}

bool OGuiEditor::editorRequest(int32_t kind, void* data)
{
    return hostLink_ != nullptr && hostLink_->editorRequest(kind, data);
}

// Without a host link this returns false and leaves out untouched, which is what lets open rely on
// its preset defaults.
bool OGuiEditor::getProperty(int32_t kind, void* out)
{
    return hostLink_ != nullptr && hostLink_->getProperty(kind, out);
}

void OGuiEditor::releaseCapture()
{
    // A drag cut short by closing ends as a release, so a pane that hid or pinned the pointer
    // gives it back before it is deleted.
    OPane* pane = capturePane_;
    // Cleared before the pane is called, so a nested releaseCapture finds nothing left to release.
    capturePane_ = nullptr;
    if (pane == nullptr || hostLink_ == nullptr)
        return;
    std::unique_ptr<OEventImp> imp(hostLink_->createEventImp());
    if (!imp)
        return;
    OEvent event(imp.get());
    OPoint point;
    imp->getMousePosition(point);
    // The release is made up here, with no buttons and no modifiers, at the pointer's present
    // position.
    pane->dispatchMouseUp(event, point, 0, 0, imp->getTicks());
}

void OGuiEditor::endTracking(bool accept)
{
    // Forgotten before the pane hears of it, so nothing it does in its handler can leave the
    // editor pointing at it.
    OPane* pane = trackingPane_;
    trackingPane_ = nullptr;
    if (pane != nullptr)
        pane->dispatchEndTracking(accept);
    // Cleared once more in case the handler itself started tracking a pane.
    trackingPane_ = nullptr;
}

// The old pane hears of the exit before the new one hears of the entry, and staying on the same
// pane sends neither. A null pane means the pointer is over nothing.
void OGuiEditor::changeHover(OPane* pane, OEvent& event, const OPoint& point, OMouseButtons buttons,
    OModifierKeys modifiers, uint32_t ticks)
{
    if (pane == hoverPane_)
        return;
    if (hoverPane_ != nullptr)
        hoverPane_->dispatchMouseExit(event, point, buttons, modifiers, ticks);
    hoverPane_ = pane;
    if (pane != nullptr)
        pane->dispatchMouseEnter(event, point, buttons, modifiers, ticks);
}

// The editor's regular heartbeat. Polling comes before the parameterSet_ check, so a change it
// finds ends an edit within the same call.
void OGuiEditor::onIdle(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    updateMeters();
    pollValueSource();
    if (parameterSet_) {
        // A value set from outside ends an edit in progress.
        endTracking(false);
        parameterSet_ = false;
    }
    // While a pane tracks or captures the mouse, no pane counts as hovered; the old one gets its
    // exit once and hovering resumes afterwards.
    if (trackingPane_ != nullptr || capturePane_ != nullptr) {
        if (hoverPane_ != nullptr) {
            OPane* old = hoverPane_;
            hoverPane_ = nullptr;
            old->dispatchMouseExit(event, point, buttons, modifiers, ticks);
        }
    } else {
        changeHover(
            findPaneAt(event, point, buttons, modifiers, ticks), event, point, buttons, modifiers, ticks);
    }
    onIdleHook();
    // By index: an idle handler may add panes.
    for (int32_t i = 0; i < panes_.count(); ++i)
        panes_.at(i)->dispatchIdle(event, point, buttons, modifiers, ticks);
}

// Needs a tracking pane. The pane is drawn here outside the tree, so its global origin has to be
// set as the canvas offset by hand.
void OGuiEditor::drawTrackingPane(OCanvas& canvas, uint32_t ticks)
{
    OCanvasStateSt state(&canvas);
    OPoint origin;
    trackingPane_->getGlobalOrigin(origin);
    canvas.setOffset(origin);
    trackingPane_->draw(canvas, ticks);
}

void OGuiEditor::draw(OCanvas& canvas, uint32_t ticks, const ORect& updateRect)
{
    if (rootView_ == nullptr)
        return;
    OCanvasStateSt state(&canvas);
    // The simple case: without a tracking pane the tree draws itself.
    if (trackingPane_ == nullptr) {
        rootView_->update(canvas, ticks, updateRect);
        return;
    }
    if (canvas.isOffscreen()) {
        rootView_->update(canvas, ticks, updateRect);
        drawTrackingPane(canvas, ticks);
        return;
    }
    // On the window: what lies below the tracking pane is composed offscreen and copied
    // around the pane, so the pane's own area is never overdrawn.
    ORect root;
    rootView_->getRect(root);
    OOffscreenCanvas below(&canvas, root);
    rootView_->update(below, ticks, updateRect);
    drawTrackingPane(canvas, ticks);
    // Nothing below the pane was redrawn, so there is nothing to copy.
    if (!below.isModified())
        return;
    ORect track;
    trackingPane_->getDrawRect(track);
    OPoint origin;
    trackingPane_->getGlobalOrigin(origin);
    // The draw rectangle is relative to the pane, while the bands are in the coordinates of the
    // root view.
    track = track.moved(origin);
    // The root area minus the pane, cut into four. With a root of 0, 0, 400, 300 and a pane of
    // 100, 50, 200, 80, these are the full-width strips above 50 and below 80, and between them
    // the parts left of 100 and right of 200.
    const ORect bands[] = {
        { root.left, root.top, root.right, track.top },
        { root.left, track.top, track.left, track.bottom },
        { track.right, track.top, root.right, track.bottom },
        { root.left, track.bottom, root.right, root.bottom },
    };
    for (const ORect& band : bands) {
        if (!hasArea(band))
            continue;
        canvas.setClipRect(band);
        canvas.drawCanvas(&below, band, { band.left, band.top });
    }
}

void OGuiEditor::redrawAll(OCanvas& canvas, uint32_t ticks)
{
    if (rootView_ == nullptr)
        return;
    rootView_->setDirty(true);
    draw(canvas, ticks, {});
}

OPane* OGuiEditor::findPaneAt(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    return rootView_ != nullptr ? rootView_->findPaneAt(event, point, buttons, modifiers, ticks) : nullptr;
}

// Returns true if a pane captured the mouse; moves and the release then go to that pane, wherever
// the pointer is.
bool OGuiEditor::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (isBusy())
        return false;
    BusyGuard busy(*this);
    if (capturePane_ != nullptr) {
        // The release of the last press was missed.
        OPane* old = capturePane_;
        capturePane_ = nullptr;
        old->dispatchMouseUp(event, point, buttons, modifiers, ticks);
    }
    if (rootView_ != nullptr) {
        OPane* p = findPaneAt(event, point, buttons, modifiers, ticks);
        // A press outside the tracking pane ends its edit: the primary button accepts it, another
        // one cancels it.
        if (trackingPane_ != nullptr && trackingPane_ != p)
            endTracking((buttons & kOMousePrimary) != 0);
        if (p != nullptr) {
            // Focus moves to the pressed pane even if it then declines the press, so key events go
            // there.
            focusPane_ = p;
            if (p->dispatchMouseDown(event, point, buttons, modifiers, ticks))
                capturePane_ = p;
        }
    }
    return capturePane_ != nullptr;
}

bool OGuiEditor::onMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (isBusy())
        return false;
    BusyGuard busy(*this);
    // A pane gives up the capture by returning false; no mouse release is sent to it in that case.
    if (capturePane_ != nullptr && !capturePane_->dispatchMouseMoved(event, point, buttons, modifiers, ticks))
        capturePane_ = nullptr;
    return capturePane_ != nullptr;
}

bool OGuiEditor::onMouseUp(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (isBusy())
        return false;
    BusyGuard busy(*this);
    if (capturePane_ != nullptr) {
        OPane* old = capturePane_;
        capturePane_ = nullptr;
        old->dispatchMouseUp(event, point, buttons, modifiers, ticks);
    }
    // Hovering was suspended during the capture, so it is brought up to date at once instead of at
    // the next idle call.
    if (trackingPane_ == nullptr && capturePane_ == nullptr)
        changeHover(
            findPaneAt(event, point, buttons, modifiers, ticks), event, point, buttons, modifiers, ticks);
    return false;
}

// Offered to the tracking pane, then the hovered pane, then the editor's own hook, until one takes
// it. A hovered pane that uses the wheel also gets the focus.
bool OGuiEditor::onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks)
{
    if (trackingPane_ != nullptr && trackingPane_->dispatchWheel(event, point, distance, ticks))
        return true;
    if (hoverPane_ != nullptr && hoverPane_->dispatchWheel(event, point, distance, ticks)) {
        focusPane_ = hoverPane_;
        return true;
    }
    return onEditorWheel(event, point, distance, ticks);
}

// Keys go to the tracking pane, then the focused pane, then the editor's hook. One pane holding
// both roles is asked twice if it declines the first time. Repeats and releases follow the same
// order.
bool OGuiEditor::onKeyDown(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    if (trackingPane_ != nullptr
        && trackingPane_->dispatchKeyDown(event, character, modifiers, keyCode, ticks))
        return true;
    if (focusPane_ != nullptr && focusPane_->dispatchKeyDown(event, character, modifiers, keyCode, ticks))
        return true;
    return onEditorKeyDown(event, character, modifiers, keyCode, ticks);
}

bool OGuiEditor::onKeyRepeat(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    if (trackingPane_ != nullptr
        && trackingPane_->dispatchKeyRepeat(event, character, modifiers, keyCode, ticks))
        return true;
    if (focusPane_ != nullptr && focusPane_->dispatchKeyRepeat(event, character, modifiers, keyCode, ticks))
        return true;
    return onEditorKeyRepeat(event, character, modifiers, keyCode, ticks);
}

bool OGuiEditor::onKeyUp(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    if (trackingPane_ != nullptr && trackingPane_->dispatchKeyUp(event, character, modifiers, keyCode, ticks))
        return true;
    if (focusPane_ != nullptr && focusPane_->dispatchKeyUp(event, character, modifiers, keyCode, ticks))
        return true;
    return onEditorKeyUp(event, character, modifiers, keyCode, ticks);
}

// Gaining the window focus drops an edit in progress, just as losing it does.
void OGuiEditor::onFocusIn()
{
    endTracking(false);
    onFocusInHook();
}

void OGuiEditor::onFocusOut()
{
    endTracking(false);
    onFocusOutHook();
}

// The cast also matches classes derived from ODial, such as the rotary switches. Controls added
// later are not affected.
void OGuiEditor::setDialMode(int32_t mode)
{
    forEachControl([&](OControl* c) {
        if (auto* dial = dynamic_cast<ODial*>(c))
            dial->setMode(mode);
    });
}

void OGuiEditor::setSliderMode(int32_t mode)
{
    forEachControl([&](OControl* c) {
        if (auto* slider = dynamic_cast<OSlider*>(c))
            slider->setMode(mode);
    });
}

// Shows a value on the controls and notes it in shownValues_, so the next poll does not take it
// for a change if the storage holds the same value. An index beyond that list still reaches the
// controls. The flag makes the next onIdle end an edit in progress.
void OGuiEditor::setParameter(int32_t index, float value)
{
    forEachControl([&](OControl* c) { c->setValueByTag(index, value); });
    if (index >= 0 && static_cast<size_t>(index) < shownValues_.size())
        shownValues_[static_cast<size_t>(index)] = value;
    parameterSet_ = true;
}

void OGuiEditor::setDirty(bool dirty)
{
    if (rootView_ != nullptr)
        rootView_->setDirty(dirty);
}

bool OGuiEditor::isDirty() const
{
    if (rootView_ != nullptr && rootView_->isVisible() && rootView_->isDirty())
        return true;
    for (int32_t i = 0; i < panes_.count(); ++i) {
        const OPane* p = panes_.at(i);
        if (p->isVisible() && p->isDirty())
            return true;
    }
    return false;
}

// Unlike setParameter, this leaves shownValues_ and parameterSet_ alone, so it neither affects
// polling nor ends an edit.
void OGuiEditor::setControlValue(int32_t tag, float value)
{
    forEachControl([&](OControl* c) { c->setValueByTag(tag, value); });
}

void OGuiEditor::showControls(int32_t tag)
{
    forEachControl([&](OControl* c) { c->showByTag(tag); });
}

void OGuiEditor::hideControls(int32_t tag)
{
    forEachControl([&](OControl* c) { c->hideByTag(tag); });
}

void OGuiEditor::setControlsDirty(int32_t tag, bool dirty)
{
    forEachControl([&](OControl* c) { c->setDirtyByTag(tag, dirty); });
}

void OGuiEditor::setControlsActive(int32_t tag, bool active)
{
    forEachControl([&](OControl* c) { c->setActiveByTag(tag, active); });
}

void OGuiEditor::setControlsEnabled(int32_t tag, bool enabled)
{
    forEachControl([&](OControl* c) { c->setEnabledByTag(tag, enabled); });
}

// The count is delivered through out; the return value is 0 in every case.
int32_t OGuiEditor::getChannelCount(int32_t& out) const
{
    out = channelCount_;
    return 0;
}

// Creates the tooltip on the first call and keeps it on later ones. Until then tooltipEnter and
// tooltipExit do nothing.
void OGuiEditor::enableTooltip()
{
    if (tooltip_ == nullptr)
        tooltip_ = new OTooltip(this, 1000);
}

void OGuiEditor::tooltipEnter(OPane* pane)
{
    if (tooltip_ != nullptr)
        tooltip_->showFor(pane);
}

void OGuiEditor::tooltipExit()
{
    if (tooltip_ != nullptr)
        tooltip_->leave();
}

void OGuiEditor::setActive(bool active)
{
    // Without this check a repeated setActive(false) would start the fade again from full level.
    if (active == active_)
        return;
    active_ = active;
    if (!isOpen())
        return;
    if (active)
        resetMeterFade();
    else
        startMeterFadeOut();
}

// Moves the level about 9.5 percent of the remaining way on each call: from 1 toward 0 it goes to
// about 0.905, then 0.819. The min and max stop it at the target, which the nudge alone would
// overstep.
void OGuiEditor::stepMeterFade()
{
    if (!meterFading_)
        return;
    const float d = (meterFadeTarget_ - meterFadeLevel_) * kMeterFadeFactor;
    if (d > 0.0f)
        meterFadeLevel_ = std::min(meterFadeTarget_, meterFadeLevel_ + d + kMeterFadeNudge);
    else
        meterFadeLevel_ = std::max(meterFadeTarget_, meterFadeLevel_ + d - kMeterFadeNudge);
}

// An active editor shows its meters at full level whatever the fade state holds, so the level of 0
// left by resetMeterFade does not darken them.
float OGuiEditor::getMeterScale() const
{
    return active_ ? 1.0f : meterFadeLevel_;
}

void OGuiEditor::startMeterFadeOut()
{
    meterFading_ = true;
    meterFadeTarget_ = 0.0f;
    meterFadeLevel_ = 1.0f;
}

void OGuiEditor::resetMeterFade()
{
    meterFading_ = false;
    meterFadeTarget_ = 1.0f;
    meterFadeLevel_ = 0.0f;
}

bool OGuiEditor::onEditorWheel(OEvent&, const OPoint&, int32_t, uint32_t)
{
    return false;
}

bool OGuiEditor::onEditorKeyDown(OEvent&, char, OModifierKeys, int32_t, uint32_t)
{
    return false;
}

bool OGuiEditor::onEditorKeyRepeat(OEvent&, char, OModifierKeys, int32_t, uint32_t)
{
    return false;
}

bool OGuiEditor::onEditorKeyUp(OEvent&, char, OModifierKeys, int32_t, uint32_t)
{
    return false;
}

bool OGuiEditor::isParameter(int32_t index) const
{
    return valueSource_ != nullptr && index >= 0 && index < valueSource_->getParameterCount();
}

// Entry point for changes made by the user on a control. Values of real parameters are clamped and
// sent to the host; other tags skip both steps. Either way setParameter then brings the other
// controls with the same tag into line.
void OGuiEditor::onControlChanged(int32_t index, float value)
{
    if (isParameter(index)) {
        value = oClampNormalized(value);
        if (hostLink_ != nullptr)
            hostLink_->editParameter(index, value);
    }
    setParameter(index, value);
}

void OGuiEditor::commitParameter(int32_t index)
{
    if (hostLink_ != nullptr)
        hostLink_->commitParameter(index);
}

// The control must not be null. Listening to it is what brings its changes to onValueChanged.
void OGuiEditor::addControlTo(OView* parent, OControl* control)
{
    attachPane(parent, control);
    control->setValueSource(valueSource_);
    control->addListener(this);
    controls_.add(control);
}

void OGuiEditor::addControl(OControl* control)
{
    addControlTo(rootView_, control);
}

void OGuiEditor::removeControl(OControl* control, bool deleteIt)
{
    // Taken out of the list without deleting, and before detachPane may delete the control, so
    // controls_ does not keep a dangling pointer.
    controls_.remove(control, false);
    detachPane(control, deleteIt);
}

void OGuiEditor::addPaneTo(OView* parent, OPane* pane)
{
    attachPane(parent, pane);
}

void OGuiEditor::addPane(OPane* pane)
{
    addPaneTo(rootView_, pane);
}

void OGuiEditor::removePane(OPane* pane, bool deleteIt)
{
    detachPane(pane, deleteIt);
}

// Meters are kept apart from controls_, so setParameter and the other calls by tag pass them by.
// Their tag is a channel number, matched in updateMeters.
void OGuiEditor::addMeterTo(OView* parent, OControl* meter)
{
    attachPane(parent, meter);
    meter->setEnabled(false);
    meters_.add(meter);
}

void OGuiEditor::addMeter(OControl* meter)
{
    addMeterTo(rootView_, meter);
}

void OGuiEditor::removeMeter(OControl* meter, bool deleteIt)
{
    meters_.remove(meter, false);
    detachPane(meter, deleteIt);
}

void OGuiEditor::attachPane(OView* parent, OPane* pane)
{
    if (parent != nullptr)
        parent->addChild(pane);
    // Done even without a parent, so such a pane still gets idle calls and is deleted by close.
    panes_.add(pane);
}

// Clears each pointer that refers to the pane or to something inside it, as a view takes its
// children out of the editor with it.
void OGuiEditor::forgetPane(OPane* pane)
{
    for (OPane** p : { &trackingPane_, &capturePane_, &hoverPane_, &focusPane_ }) {
        if (isWithin(*p, pane))
            *p = nullptr;
    }
    if (tooltip_ != nullptr && isWithin(tooltip_->getPane(), pane))
        tooltip_->leave();
}

void OGuiEditor::detachPane(OPane* pane, bool deleteIt)
{
    if (pane == nullptr)
        return;
    // Must precede forgetPane, which would clear capturePane_ and so leave the pane without its
    // mouse release.
    if (isWithin(capturePane_, pane))
        releaseCapture();
    forgetPane(pane);
    if (pane == rootView_ && deleteIt)
        rootView_ = nullptr;
    panes_.remove(pane, deleteIt);
}

// Loads a bitmap once per name and afterwards returns the cached one. bitmaps_ owns it until
// close, so callers must neither delete it nor keep the pointer beyond that. Gives null without a
// name, or if it is not cached and there is no host link.
OBitmap* OGuiEditor::getBitmap(const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (OBitmap* cached = bitmaps_.findByName(name))
        return cached;
    if (hostLink_ == nullptr)
        return nullptr;
    auto* bitmap = new OBitmap(hostLink_->createBitmapImp(name));
    bitmaps_.add(bitmap);
    return bitmap;
}

// Finds changes by comparing a fresh copy of all values with the ones last shown, and passes on
// only those that differ.
void OGuiEditor::pollValueSource()
{
    if (controls_.count() == 0 || valueSource_ == nullptr)
        return;
    valueSource_->copyProgramValues(scratchValues_);
    // Not-a-number never compares equal, so such a value is shown again on every look.
    if (scratchValues_ == shownValues_)
        return;
    for (size_t i = 0; i < scratchValues_.size(); ++i) {
        // The size check covers a storage that now has more values than before; the extra ones
        // count as changed.
        if (i >= shownValues_.size() || scratchValues_[i] != shownValues_[i])
            setParameter(static_cast<int32_t>(i), scratchValues_[i]);
    }
    // setParameter cannot enlarge shownValues_, so the whole copy is needed to take over a new
    // size.
    shownValues_ = scratchValues_;
}

void OGuiEditor::updateMeters()
{
    if (vuBuffer_ == nullptr || meters_.count() == 0)
        return;
    // The fade advances once per idle call, so its speed depends on how often onIdle runs.
    stepMeterFade();
    const float scale = getMeterScale();
    for (int32_t channel = 0; channel < vuBuffer_->getCount(); ++channel) {
        const float value = vuBuffer_->getValue(channel) * scale;
        for (int32_t i = 0; i < meters_.count(); ++i)
            meters_.at(i)->setValueByTag(channel, value);
    }
}

void OGuiEditor::setCore(OPluginCore*) { }

// Controls get the new source at once, but their values change only when the next poll finds a
// difference. A null source stops the polling.
void OGuiEditor::setValueSource(OParameterStorageBase* storage)
{
    valueSource_ = storage;
    forEachControl([&](OControl* c) { c->setValueSource(storage); });
}

void OGuiEditor::setMidiBuffer(OMidiEvent*) { }

void OGuiEditor::setSampleRate(double) { }

void OGuiEditor::setBlockSize(int32_t) { }

void OGuiEditor::setBypass(bool) { }

void OGuiEditor::setMeterOffset(int32_t) { }

void OGuiEditor::parameterChanged(int32_t index)
{
    forEachControl([&](OControl* c) { c->updateFromSource(index); });
    // isParameter also ensures that valueSource_ is set before it is used on the next line.
    if (isParameter(index))
        setParameter(index, valueSource_->getNormalized(index));
}
