/*
 * Shows the EQ's response as one curve for the sum and one for each of three bands, with a handle
 * on each band that can be dragged, wheeled or stepped by keys. Input is turned into a parameter's
 * plain value, limited, and broadcast as a normalized value; the curves and handle positions are
 * read back from the core when drawing. Drag, wheel and key edits each keep their own flag and
 * send a begin and an end message. Keys act on the band that the last drag or wheel turn left in
 * pointedBand_.
 */
#include "chstrip/editor/OHXAQ_EqGraph.h"
#include "chstrip/editor/EditMessages.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "chstrip/ChStripParameters.h"
#include "chstrip/Channel_Strip.h"
#include "framework/OJ7QParameterStorage.h"
#include "framework/OParameterStorageBase.h"
#include "gui/platform/OBitmap.h"
#include "gui/platform/OCanvas.h"
#include "gui/widgets/OGuiEditor.h"

namespace qb::chstrip {

namespace {

constexpr double kDecades = 3.0; // log10(20000 / 20)
// Widens the area that catches the mouse by two pixels on each side of a handle.
constexpr int32_t kHitMargin = 2;
// A Shift drag must move more than this many pixels before its axis is chosen.
constexpr int32_t kAxisThreshold = 3;

// A number as the C locale writes it with `decimals` digits after the point, whatever the
// process locale is.
std::string fixed(double v, int decimals)
{
    char text[64];
    // to_chars writes no terminating zero, so the string is built from the returned end pointer.
    const auto r = std::to_chars(text, text + sizeof text - 1, v, std::chars_format::fixed, decimals);
    return std::string(text, r.ptr);
}

} // namespace

OHXAQ_EqGraph::OHXAQ_EqGraph(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OControl(editor, rect, tag)
{
    // Index 0 is the sum, 1 to 3 are the low, mid and high bands.
    styles_[0] = { kOWhite, kOWhite, kOGrey, 255, 2 };
    styles_[1] = { kORed, kORed, kOGrey, 255, 1 };
    styles_[2] = { kOYellow, kOYellow, kOGrey, 255, 1 };
    styles_[3] = { kOBlue, kOBlue, kOGrey, 255, 1 };
}

OHXAQ_EqGraph::BandParameters OHXAQ_EqGraph::parametersOf(int32_t band)
{
    switch (band) {
    case 1:
        // The low and high bands have no Q; the -1 is tested before a Q drag or a key step uses
        // it.
        return { kLowG, -1, kLowF };
    case 2:
        return { kMidG, kMidQ, kMidF };
    case 3:
        return { kHighG, -1, kHighF };
    default:
        return {};
    }
}

void OHXAQ_EqGraph::setValueSource(OParameterStorageBase* storage)
{
    storage_ = storage;
    OControl::setValueSource(storage);
}

void OHXAQ_EqGraph::setValueByTag(int32_t tag, float value)
{
    OControl::setValueByTag(tag, value);
    // Relies on the band parameters lying side by side from kHighF to kLowG in the tag order.
    if (tag >= kHighF && tag <= kLowG)
        setDirty(true);
}

void OHXAQ_EqGraph::setGraphRect(const ORect& rect)
{
    graphRect_ = rect;
    buildFrequencyCache();
    setDirty(true);
}

void OHXAQ_EqGraph::buildFrequencyCache()
{
    // Emptied first, or the new columns would be appended to the old ones. The cache holds one
    // frequency per column of graphRect_, so it must be rebuilt whenever that rectangle changes.
    freeFrequencyCache();
    frequencies_.reserve(size_t(std::max(0, graphRect_.width())));
    for (int32_t i = 0; i < graphRect_.width(); ++i)
        frequencies_.push_back(xToFreq(graphRect_.left + i));
}

void OHXAQ_EqGraph::setBitmaps(OBitmap* active, OBitmap* inactive)
{
    activeBitmap_ = active;
    inactiveBitmap_ = inactive;
}

void OHXAQ_EqGraph::setCurveStyle(int32_t band, int32_t lineWidth, const OColor& normal,
    const OColor& highlight, const OColor& inactive, uint8_t alpha)
{
    if (band < 0 || band > 3)
        return;
    styles_[size_t(band)] = { normal, highlight, inactive, alpha, lineWidth };
}

void OHXAQ_EqGraph::setHandleSize(const ORect& size, int32_t inactiveFrame)
{
    handleSize_ = size;
    inactiveHandleFrame_ = inactiveFrame;
}

void OHXAQ_EqGraph::setHandleBitmaps(OBitmap* low, OBitmap* mid, OBitmap* high)
{
    handleBitmaps_ = { low, mid, high };
}

// --- Axes -------------------------------------------------------------------------------

int32_t OHXAQ_EqGraph::gainToY(double gain) const
{
    // +20 dB lies on the top row and -20 dB on the last one. With top 0 and bottom 201, 0 dB gives
    // 0.5 * -200 + 200 = 100.
    const double bottom = graphRect_.bottom - 1;
    return int32_t(std::lround((gain + 20.0) / 40.0 * (graphRect_.top - bottom) + bottom));
}

double OHXAQ_EqGraph::yToGain(int32_t y) const
{
    // Inverse of gainToY(); the graph must be at least two rows high, or the divisor is zero.
    const double bottom = graphRect_.bottom - 1;
    return (y - bottom) / (graphRect_.top - bottom) * 40.0 - 20.0;
}

int32_t OHXAQ_EqGraph::freqToX(double frequency) const
{
    // Logarithmic axis from 20 Hz to 20 kHz: with left 0 and right 301 the span is 300, so 200 Hz
    // lands on column 100 and 2 kHz on 200.
    const double span = graphRect_.right - 1 - graphRect_.left;
    return int32_t(std::lround(span * std::log10(frequency / 20.0) / kDecades + graphRect_.left));
}

double OHXAQ_EqGraph::xToFreq(int32_t x) const
{
    // Inverse of freqToX(); it needs at least two columns. Positions outside the graph give
    // frequencies outside the range, which xToFreqPlain() limits.
    const double span = graphRect_.right - 1 - graphRect_.left;
    return 20.0 * std::pow(10.0, kDecades * (x - graphRect_.left) / span);
}

float OHXAQ_EqGraph::yToGainPlain(int32_t parameter, int32_t y) const
{
    float plain = currentPlain(parameter);
    // The gain is handed over as text and the storage turns it into the parameter's plain value.
    if (storage_ != nullptr)
        storage_->textToPlain(parameter, fixed(yToGain(y), 6).c_str(), plain);
    return plain;
}

float OHXAQ_EqGraph::xToFreqPlain(int32_t parameter, int32_t x) const
{
    // A drag can leave the graph, so the frequency is limited first. Then 440 becomes "440.0",
    // 1500 becomes "1.50k" and 12345 becomes "12.3k".
    const double f = std::clamp(xToFreq(x), 20.0, 20000.0);
    // The device's own notation: Hz below 1 kHz, kHz with two decimals below 10 kHz.
    const std::string text
        = f < 1000.0 ? fixed(f, 1) : (f < 10000.0 ? fixed(f / 1000.0, 2) + "k" : fixed(f / 1000.0, 1) + "k");
    float plain = currentPlain(parameter);
    if (storage_ != nullptr)
        storage_->textToPlain(parameter, text.c_str(), plain);
    return plain;
}

// --- Storage ----------------------------------------------------------------------------

float OHXAQ_EqGraph::currentPlain(int32_t parameter) const
{
    return storage_ != nullptr ? storage_->getPlain(parameter) : 0.0f;
}

double OHXAQ_EqGraph::deviceNumber(int32_t parameter) const
{
    // The cast of a null storage yields null as well, so that case falls through to currentPlain()
    // and its 0.
    if (auto* linked = dynamic_cast<OJ7QParameterStorage*>(storage_))
        return linked->currentDeviceNumber(parameter);
    return currentPlain(parameter);
}

void OHXAQ_EqGraph::broadcastPlain(int32_t parameter, float plain)
{
    // A parameter of -1 stands for a Q that the band does not have.
    if (storage_ == nullptr || parameter < 0)
        return;
    const float limited = std::clamp(plain, storage_->getMin(parameter), storage_->getMax(parameter));
    const float normalized = storage_->toNormalized(parameter, limited);
    // An unchanged value is not sent, so a wheel turn against the limit stays silent.
    if (normalized != storage_->getNormalized(parameter))
        broadcastValue(parameter, normalized);
}

void OHXAQ_EqGraph::startValues()
{
    // Taken once when a drag starts. Each move is computed from these values and not from the
    // previous move, so rounding does not add up along the way.
    startGain_ = deviceNumber(dragged_.gain);
    startFrequency_ = deviceNumber(dragged_.frequency);
    startQ_ = dragged_.q >= 0 ? currentPlain(dragged_.q) : 0.0f;
}

void OHXAQ_EqGraph::modeFromModifiers(OModifierKeys modifiers, bool hasQ)
{
    // Shift wins over Alt, and Alt on a band without Q gives a free drag.
    if ((modifiers & kOModShift) != 0)
        dragMode_ = DragMode::kAxisPending;
    else if ((modifiers & kOModAlt) != 0 && hasQ)
        dragMode_ = DragMode::kQ;
    else
        dragMode_ = DragMode::kFree;
}

// --- Hover, selection, handles ------------------------------------------------------------

bool OHXAQ_EqGraph::isHighlighted(int32_t band) const
{
    // Selection 0 counts for the sum and all three bands, 1 to 3 for that band alone, and -1 for
    // none.
    return band == selectedBand_ || (selectedBand_ == 0 && band >= 0 && band <= 3);
}

void OHXAQ_EqGraph::setSelectedBand(int32_t band)
{
    if (band == selectedBand_)
        return;
    selectedBand_ = band;
    setDirty(true);
}

void OHXAQ_EqGraph::setHover(OEvent& event, bool on, int32_t band)
{
    // The cursor and the redraw are each touched only on a change, as the idle call comes through
    // here again and again.
    const OCursorKind cursor = on && band > 0 ? kOCursorHand : kOCursorArrow;
    if (cursor != cursor_) {
        cursor_ = cursor;
        event.setCursor(cursor);
    }
    const int32_t hovered = on ? band : -1;
    if (hovered != hoveredBand_) {
        hoveredBand_ = hovered;
        setDirty(true);
    }
}

void OHXAQ_EqGraph::cancelHover()
{
    keyEditing_ = false;
    pointedBand_ = -1;
}

void OHXAQ_EqGraph::endGuide(bool broadcast)
{
    // Read before the flags are cleared, so the end message goes out only if a key or wheel edit
    // was really open.
    const bool running = keyEditing_ || wheelEditing_;
    keyEditing_ = false;
    wheelEditing_ = false;
    pointedBand_ = -1;
    if (running && broadcast)
        broadcastMessage(kMessageEditEnds, messageSender(this));
}

void OHXAQ_EqGraph::getHandleRect(int32_t band, ORect& rect) const
{
    // The rectangle stays empty for an unknown band or without a core; callers recognise this by
    // its zero width.
    rect = {};
    if (band < 1 || band > 3 || core_ == nullptr)
        return;
    const int32_t cx = freqToX(core_->getBandFrequency(band));
    const int32_t cy = gainToY(core_->getBandGain(band));
    const int32_t w = handleSize_.width(), h = handleSize_.height();
    // Adding the full width to the left edge keeps odd sizes intact: width 15 around 100 gives 93
    // to 108.
    rect = { cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h };
}

int32_t OHXAQ_EqGraph::hitTestHandle(const OPoint& point) const
{
    // Tested from 3 down to 1, the reverse of the drawing order, so the handle that lies on top is
    // the one hit.
    for (int32_t band = 3; band >= 1; --band) {
        ORect r;
        getHandleRect(band, r);
        if (r.width() <= 0)
            continue;
        const ORect grown { r.left - kHitMargin, r.top - kHitMargin, r.right + kHitMargin,
            r.bottom + kHitMargin };
        if (grown.contains(point))
            return band;
    }
    return -1;
}

// --- Drawing ------------------------------------------------------------------------------

OColor OHXAQ_EqGraph::getCurveColour(int32_t band) const
{
    const CurveStyle& s = styles_[size_t(std::clamp(band, 0, 3))];
    // The inactive colour takes precedence over hover and selection.
    if (!isActive())
        return s.inactive;
    return isHighlighted(band) || isHovered(band) ? s.highlight : s.normal;
}

// Uses core_ unchecked; drawCurves() has tested it before calling.
void OHXAQ_EqGraph::drawPolyline(OCanvas& canvas, int32_t band)
{
    canvas.setColor(getCurveColour(band));
    canvas.setLineWidth(styles_[size_t(band)].lineWidth);
    for (size_t i = 0; i < frequencies_.size(); ++i) {
        const OPoint p { graphRect_.left + int32_t(i), gainToY(core_->getEqResponse(frequencies_[i], band)) };
        if (i == 0)
            canvas.moveTo(p);
        else
            canvas.lineTo(p);
    }
}

void OHXAQ_EqGraph::drawCurves(OCanvas& canvas)
{
    if (core_ == nullptr || frequencies_.empty())
        return;
    canvas.setClipRect(graphRect_);
    // The sum as a filled area between the curve and the 0 dB line.
    std::vector<OPoint> polygon;
    polygon.reserve(frequencies_.size() + 2);
    const int32_t zero = gainToY(0.0);
    // The polygon starts and ends on the 0 dB line one pixel outside the graph, so its closing
    // sides fall outside the clip rectangle. These two points are the extra 2 in the reserve.
    polygon.push_back({ graphRect_.left - 1, zero });
    for (size_t i = 0; i < frequencies_.size(); ++i)
        polygon.push_back(
            { graphRect_.left + int32_t(i), gainToY(core_->getEqResponse(frequencies_[i], 0)) });
    polygon.push_back({ graphRect_.right + 1, zero });
    canvas.setLineWidth(styles_[0].lineWidth);
    canvas.setColor(styles_[0].highlight, styles_[0].alpha);
    canvas.fillPolygon(polygon.data(), int32_t(polygon.size()));
    // Every band once; the hovered and the selected one last, so they lie on top.
    for (int32_t band = 3; band >= 0; --band) {
        // Counting down puts the sum above the plain bands. With band 2 hovered and band 1
        // selected the order is 3, 0, 2, 1.
        if (band != selectedBand_ && band != hoveredBand_)
            drawPolyline(canvas, band);
    }
    if (hoveredBand_ >= 0 && hoveredBand_ <= 3 && hoveredBand_ != selectedBand_)
        drawPolyline(canvas, hoveredBand_);
    if (selectedBand_ >= 0 && selectedBand_ <= 3)
        drawPolyline(canvas, selectedBand_);
}

void OHXAQ_EqGraph::drawHandles(OCanvas& canvas)
{
    for (int32_t band = 1; band <= 3; ++band) {
        OBitmap* bitmap = handleBitmaps_[size_t(band - 1)];
        ORect r;
        getHandleRect(band, r);
        if (bitmap == nullptr || r.width() <= 0)
            continue;
        int32_t frame = isHighlighted(band) || isHovered(band) ? 1 : 0;
        if (!isActive())
            frame = inactiveHandleFrame_;
        // Frames are stacked from top to bottom, so frame 1 of a handle 15 high starts at row 15.
        canvas.drawBitmap(bitmap, r, { 0, frame * handleSize_.height() });
    }
}

void OHXAQ_EqGraph::drawLook(OCanvas& canvas, OBitmap* bitmap)
{
    ORect r;
    getRect(r);
    if (bitmap != nullptr)
        canvas.drawBitmap(bitmap, r, { 0, 0 });
    drawCurves(canvas);
    drawHandles(canvas);
    // drawCurves() narrowed the clip to the graph; it is set back to the control's drawing area.
    ORect draw;
    getDrawRect(draw);
    canvas.setClipRect(draw);
}

void OHXAQ_EqGraph::onDraw(OCanvas& canvas, uint32_t)
{
    drawLook(canvas, activeBitmap_);
}

void OHXAQ_EqGraph::onDrawInactive(OCanvas& canvas, uint32_t)
{
    drawLook(canvas, inactiveBitmap_);
}

// --- Input ----------------------------------------------------------------------------------

bool OHXAQ_EqGraph::onMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t)
{
    // Refused while a drag or key edit is open, since its end message is still to come.
    if ((buttons & kOMousePrimary) == 0 || dragging_ || keyEditing_)
        return false;
    const int32_t band = hitTestHandle(point);
    if (band < 1)
        return false;
    dragging_ = true;
    setHover(event, true, band);
    // Selected before the message goes out, because the editor's highlightControl() reads the band
    // from the graph.
    setSelectedBand(band);
    broadcastMessage(kMessageEditBegins, messageSender(this));
    // Must be filled before startValues() and modeFromModifiers(), which both read it.
    dragged_ = parametersOf(band);
    startValues();
    pressPoint_ = point;
    lastPoint_ = point;
    modeFromModifiers(modifiers, dragged_.q >= 0);
    return true;
}

bool OHXAQ_EqGraph::onMouseMoved(
    OEvent&, const OPoint& point, OMouseButtons, OModifierKeys modifiers, uint32_t)
{
    if (!dragging_)
        return false;
    // Only the release ends the drag: the idle tick's polled buttons may already be up while
    // the moves before the release still wait in the queue.
    if (dragMode_ == DragMode::kFree && (modifiers & (kOModShift | kOModAlt)) != 0) {
        // A modifier pressed during a free drag starts the constrained drag from here.
        modeFromModifiers(modifiers, dragged_.q >= 0);
        // Start values and press point are taken anew, so the constrained drag goes on from here
        // without a jump. Letting go of the key does not bring the free drag back.
        if (dragMode_ != DragMode::kFree) {
            startValues();
            pressPoint_ = point;
        }
    }
    if (dragMode_ == DragMode::kAxisPending) {
        // A move of 2 across and 4 down passes the threshold and locks to gain; equal distances
        // also go to gain.
        const int32_t dx = std::abs(point.x - pressPoint_.x), dy = std::abs(point.y - pressPoint_.y);
        if (std::max(dx, dy) > kAxisThreshold)
            dragMode_ = dy >= dx ? DragMode::kGainOnly : DragMode::kFrequencyOnly;
    }
    lastPoint_ = point;
    switch (dragMode_) {
    case DragMode::kFree:
    case DragMode::kFrequencyOnly:
        // The distance between the press point and the handle's start is kept, so gripping a
        // handle off centre does not move it: handle at 100, press at 103 and pointer at 113 give
        // 110.
        broadcastPlain(dragged_.frequency,
            xToFreqPlain(dragged_.frequency, point.x + freqToX(startFrequency_) - pressPoint_.x));
        if (dragMode_ == DragMode::kFrequencyOnly)
            break;
        // A free drag sets the frequency and then the gain.
        [[fallthrough]];
    case DragMode::kGainOnly:
        broadcastPlain(
            dragged_.gain, yToGainPlain(dragged_.gain, point.y + gainToY(startGain_) - pressPoint_.y));
        break;
    case DragMode::kQ:
        // Right and up both raise Q by one plain unit per pixel: 5 right and 3 up add 8.
        broadcastPlain(dragged_.q, startQ_ + float(point.x - pressPoint_.x) + float(pressPoint_.y - point.y));
        break;
    case DragMode::kAxisPending:
        break;
    }
    return true;
}

bool OHXAQ_EqGraph::onMouseUp(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t)
{
    if (!dragging_)
        return false;
    // A drag that never chose its axis points at nothing for the keys.
    if (dragMode_ != DragMode::kAxisPending)
        lastDragMode_ = dragMode_;
    pointedBand_ = dragMode_ != DragMode::kAxisPending ? selectedBand_ : -1;
    // Cleared before the message, so a listener that calls endDrag() finds nothing left to end.
    dragging_ = false;
    dragged_ = {};
    broadcastMessage(kMessageEditEnds, messageSender(this));
    return false;
}

void OHXAQ_EqGraph::endDrag()
{
    // Ends a drag without a mouse release and leaves pointedBand_ and lastDragMode_ as they were.
    if (!dragging_)
        return;
    dragging_ = false;
    dragged_ = {};
    broadcastMessage(kMessageEditEnds, messageSender(this));
}

bool OHXAQ_EqGraph::onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t)
{
    if (dragging_ || keyEditing_)
        return false;
    const int32_t band = hitTestHandle(point);
    if (band < 1)
        return false;
    if (!wheelEditing_ || selectedBand_ != band) {
        // Turning the wheel over another handle closes the old edit while its band is still
        // selected, then opens a new one.
        if (wheelEditing_)
            broadcastMessage(kMessageEditEnds, messageSender(this));
        setHover(event, true, band);
        setSelectedBand(band);
        wheelEditing_ = true;
        broadcastMessage(kMessageEditBegins, messageSender(this));
    }
    pointedBand_ = band;
    const int32_t gain = parametersOf(band).gain;
    broadcastPlain(gain, currentPlain(gain) + float(distance));
    return true;
}

bool OHXAQ_EqGraph::onKeyDown(OEvent&, char, OModifierKeys, int32_t keyCode, uint32_t)
{
    // Without an earlier drag or wheel turn on a handle there is no band for the keys to act on.
    if (dragging_ || pointedBand_ < 1)
        return false;
    int32_t steps = 0;
    bool sideways = false;
    switch (keyCode) {
    case kOKeyPageDown:
        steps = -10;
        break;
    case kOKeyPageUp:
        steps = 10;
        break;
    case kOKeyUp:
        steps = 1;
        break;
    case kOKeyDown:
        steps = -1;
        break;
    case kOKeyLeft:
        steps = -1;
        sideways = true;
        break;
    case kOKeyRight:
        steps = 1;
        sideways = true;
        break;
    default:
        return false;
    }
    const BandParameters p = parametersOf(pointedBand_);
    // Left and right follow the last drag: Q after a Q drag, otherwise frequency. If the wheel has
    // since moved on to the low band, Q is -1 and the key is not handled.
    const int32_t parameter = !sideways ? p.gain : (lastDragMode_ == DragMode::kQ ? p.q : p.frequency);
    if (parameter < 0)
        return false;
    // Key repeats come through here too, so the begin message is sent only for the first step.
    if (!keyEditing_) {
        keyEditing_ = true;
        setSelectedBand(pointedBand_);
        broadcastMessage(kMessageEditBegins, messageSender(this));
    }
    broadcastPlain(parameter, currentPlain(parameter) + float(steps));
    return true;
}

bool OHXAQ_EqGraph::onKeyRepeat(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    return onKeyDown(event, character, modifiers, keyCode, ticks);
}

bool OHXAQ_EqGraph::onKeyUp(OEvent&, char, OModifierKeys, int32_t, uint32_t)
{
    if (!keyEditing_)
        return false;
    // The release of whichever key comes first ends the edit.
    keyEditing_ = false;
    broadcastMessage(kMessageEditEnds, messageSender(this));
    return true;
}

void OHXAQ_EqGraph::onIdle(OEvent& event, const OPoint& point, OMouseButtons, OModifierKeys, uint32_t)
{
    ORect r;
    getRect(r);
    OGuiEditor* editor = getEditor();
    const OPane* capture = editor != nullptr ? editor->getCapturePane() : nullptr;
    const auto* owner = dynamic_cast<const OHXAQ_GuideOwner*>(editor);
    // An editor that is no OHXAQ_GuideOwner counts as having no open guide.
    const bool noGuide = owner == nullptr || !owner->isAnyGuideOpen();
    // Hover is tracked only if the mouse is free or captured by this graph; an open guide blocks
    // it unless the graph has the capture.
    if (isVisible() && r.contains(point) && !dragging_
        && (capture == this || (capture == nullptr && noGuide))) {
        const int32_t band = hitTestHandle(point);
        setHover(event, band >= 1, band);
        // A wheel edit has no release event, so it ends when the pointer leaves the handles.
        if (band < 1 && wheelEditing_) {
            wheelEditing_ = false;
            broadcastMessage(kMessageEditEnds, messageSender(this));
        }
        return;
    }
    // Tested first so that an idle graph is not reset on each tick.
    if (hoveredBand_ != -1 || cursor_ == kOCursorHand)
        setHover(event, false, -1);
}

OHXAQ_EqGraph* createEqGraph(OGuiEditor* editor, const ORect& rect, const ORect& graphRect, int32_t tag,
    OBitmap* active, OBitmap* inactive, const ORect& handleSize, int32_t inactiveHandleFrame, OBitmap* low,
    OBitmap* mid, OBitmap* high)
{
    auto* graph = new OHXAQ_EqGraph(editor, rect, tag);
    // Also fills the frequency cache, without which no curve is drawn.
    graph->setGraphRect(graphRect);
    graph->setBitmaps(active, inactive);
    graph->setHandleSize(handleSize, inactiveHandleFrame);
    graph->setHandleBitmaps(low, mid, high);
    return graph;
}

} // namespace qb::chstrip
