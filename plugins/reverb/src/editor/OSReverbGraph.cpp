/*
 * Draws the reverb graph: three decay layers, the reverb time curve, the filter curve and a marker
 * for the selected parameter. parameterChanged stores a step in the shared model, marks the
 * affected shapes as stale and moves the handles; onDraw recomputes the stale shapes before
 * painting. The time window follows the effective zoom step, where a hover zoom takes precedence
 * over the step set by the user or by auto zoom. onIdle selects the parameter from the pane that
 * is captured or under the mouse.
 */
#include "reverb/editor/OSReverbGraph.h"

#include <algorithm>
#include <cmath>

#include "gui/platform/OCanvas.h"
#include "gui/widgets/OGuiEditor.h"
#include "gui/widgets/OView.h"
#include "reverb/OSReverbStorage.h"
#include "reverb/ReverbDisplayModel.h"
#include "reverb/ReverbParameters.h"
#include "reverb/editor/OSReverbKnob.h"

namespace qb::reverb {
namespace {

using Axes = ReverbGraphAxes;

constexpr OColor kLineColors[3] = { { 0, 0, 255 }, { 0, 139, 255 }, { 0, 204, 255 } };
// Fill colours of the three layers by Diffusion step; row 10 is also the hatch colour.
constexpr OColor kDiffusionColors[11][3] = {
    { { 7, 29, 43 }, { 7, 29, 43 }, { 7, 29, 43 } },
    { { 7, 27, 57 }, { 7, 36, 57 }, { 7, 40, 57 } },
    { { 7, 25, 70 }, { 7, 43, 70 }, { 7, 51, 70 } },
    { { 7, 23, 83 }, { 7, 50, 83 }, { 7, 63, 83 } },
    { { 7, 21, 96 }, { 7, 57, 96 }, { 7, 74, 96 } },
    { { 6, 19, 110 }, { 6, 64, 110 }, { 6, 85, 110 } },
    { { 6, 18, 123 }, { 6, 71, 123 }, { 6, 96, 123 } },
    { { 6, 16, 136 }, { 6, 78, 136 }, { 6, 108, 136 } },
    { { 6, 14, 149 }, { 6, 85, 149 }, { 6, 119, 149 } },
    { { 6, 12, 163 }, { 6, 92, 163 }, { 6, 130, 163 } },
    { { 6, 10, 176 }, { 6, 99, 176 }, { 6, 141, 176 } },
};
constexpr OColor kCurveColor { 255, 0, 255 };
constexpr OColor kMarkerColor { 204, 255, 0 };
// The envelope's dB scale against the graph's: the table peaks near 87 dB.
constexpr double kEnvelopeOffsetDb = 96.0;
constexpr double kFloorDb = -96.0;

double clampDb(double db)
{
    return std::clamp(db, OSReverbGraph::kLowestDb, OSReverbGraph::kHighestDb);
}

// Pixels above the floor of a level in -60..0 dB.
int32_t levelHeight(double db)
{
    // The level axis is linear in dB: -60 gives 0, -30 half of kLevelHeight and 0 the full height.
    return int32_t(std::trunc(Axes::kLevelHeight * (clampDb(db) + 60.0) / 60.0));
}

void square(OCanvas& canvas, int32_t u, int32_t v)
{
    canvas.drawRect({ u - 2, v - 2, u + 3, v + 3 });
}

void line(OCanvas& canvas, OPoint from, OPoint to)
{
    canvas.moveTo(from);
    canvas.lineTo(to);
}

void polyline(OCanvas& canvas, std::initializer_list<OPoint> points)
{
    // The list must hold at least one point, as the first is read without a test.
    const OPoint* p = points.begin();
    canvas.moveTo(*p);
    for (++p; p != points.end(); ++p)
        canvas.lineTo(*p);
}

} // namespace

void redrawLayerOf(OPane* pane)
{
    // Starts at the parent on purpose. The graph calls this from its own setDirty, and marking the
    // pane itself would recurse without end.
    for (OPane* v = pane != nullptr ? pane->getParent() : nullptr; v != nullptr; v = v->getParent())
        v->setDirty(true);
}

OSReverbGraph::OSReverbGraph(OGuiEditor* editor, const ORect& rect, ReverbDisplayModel* model)
    : OControl(editor, rect, kONoTag)
    , model_(model)
    , markerColor_(kMarkerColor)
{
    for (size_t i = 0; i < layers_.size(); ++i) {
        layers_[i].origin = kLayerOrigins[i];
        layers_[i].line = kLineColors[i];
        layers_[i].hatch = kDiffusionColors[10][i];
    }
    // The brightest row is used until a Diffusion value arrives.
    setFillRow(10);
    reverbTime_.color = kCurveColor;
    filter_.color = kCurveColor;
    // The model is borrowed and must not be null; it needs a window before the first layer is
    // computed.
    model_->setWindow(kZoomSpanMs[size_t(zoomStep_)]);
}

void OSReverbGraph::setValueSource(OParameterStorageBase* storage)
{
    OControl::setValueSource(storage);
    // Null for any other storage class; parameterChanged then falls back to the descriptor's
    // range.
    storage_ = dynamic_cast<OSReverbStorage*>(storage);
}

void OSReverbGraph::setDirty(bool dirty)
{
    OControl::setDirty(dirty);
    // Everything over the graph (handles, zoom controls, the parameter box) draws again.
    if (dirty)
        redrawLayerOf(this);
}

double OSReverbGraph::curveFrequency(int32_t i)
{
    // Spaces the points evenly on a logarithmic axis over three decades. Index 0 is kLowestHz, the
    // halfway point about 31.6 times that, and the last index stops just short of 1000 times.
    return kLowestHz * std::exp(double(i) * std::log(1000.0) / Axes::kCurvePoints);
}

double OSReverbGraph::windowEndMs() const
{
    return kZoomSpanMs[size_t(effectiveZoomStep())];
}

void OSReverbGraph::setFillRow(int32_t diffusion)
{
    // Clamped because the step indexes the colour table directly.
    const size_t row = size_t(std::clamp(diffusion, 0, 10));
    for (size_t i = 0; i < layers_.size(); ++i) {
        layers_[i].fill = kDiffusionColors[row][i];
        layers_[i].line = kLineColors[i];
        layers_[i].hatch = kDiffusionColors[10][i];
    }
}

void OSReverbGraph::markLayers()
{
    for (Layer& l : layers_)
        l.dirty = true;
    setDirty(true);
}

void OSReverbGraph::parameterChanged(int32_t index, float normalized)
{
    // Bypass and later indices have no place in the graph, and the check also guards the
    // descriptor lookup below.
    if (index < 0 || index >= kParamBypass)
        return;
    float plain = 0.0f;
    if (storage_ != nullptr) {
        plain = storage_->toPlain(index, normalized);
    } else {
        const ParameterDescriptor& d = reverbParameterDescriptors()[size_t(index)];
        // Without a storage the range is taken as linear: for 0 to 127, a value of 0.5 gives 63.5,
        // which rounds to step 64.
        plain = d.min + oClampNormalized(normalized) * (d.max - d.min);
    }
    // Steps travel as normalized floats: the nearest step, so 22.99998 is 23.
    const int32_t step = std::isfinite(plain) ? int32_t(std::lround(std::clamp(plain, -1e6f, 1e6f))) : 0;
    // Has to come before the switch and the calls after it, because fill row, auto zoom and handle
    // positions are all read back from the model.
    model_->setStep(index, step);
    switch (index) {
    case kParamDecay:
    case kParamHpf:
    case kParamLpf:
        // Decay alters the layers but not the filter curve. The old flag is kept, so an earlier
        // filter change still waiting to be drawn is not lost.
        filter_.dirty = filter_.dirty || index != kParamDecay;
        markLayers();
        break;
    case kParamDiffusion:
        setFillRow(model_->getStep(kParamDiffusion));
        markLayers();
        break;
    // The mix changes no layer and no curve, so nothing is marked.
    case kParamMix:
        break;
    default:
        // Any other parameter, such as room size or a ratio, affects the time curve as well as the
        // layers.
        reverbTime_.dirty = true;
        markLayers();
        break;
    }
    // Runs before the handles are placed, because a new zoom step changes the window that time
    // positions depend on.
    autoZoom();
    placeHandles();
}

void OSReverbGraph::applyZoom()
{
    // The window is set first, since layers, time curve and handles are measured against it. The
    // filter curve runs over frequency alone and stays valid.
    model_->setWindow(kZoomSpanMs[size_t(effectiveZoomStep())]);
    reverbTime_.dirty = true;
    markLayers();
    placeHandles();
}

void OSReverbGraph::setZoomStep(int32_t step)
{
    if (step < 0 || step >= kZoomSteps)
        return;
    const bool changed = step != zoomStep_;
    zoomStep_ = step;
    // While a hover zoom is active the step is only stored. setHoverZoom applies it when the hover
    // ends, because the effective step then differs.
    if (changed && hoverZoom_ < 0)
        applyZoom();
    tellZoomListeners();
}

void OSReverbGraph::setHoverZoom(int32_t step)
{
    // Any step out of range means no hover zoom and is stored as -1.
    const int32_t hover = step >= 0 && step < kZoomSteps ? step : -1;
    if (hover == hoverZoom_)
        return;
    const int32_t before = effectiveZoomStep();
    hoverZoom_ = hover;
    // Skips the recalculation when the hover step equals the step already shown.
    if (effectiveZoomStep() != before)
        applyZoom();
    tellZoomListeners();
}

void OSReverbGraph::setAutoZoom(bool on)
{
    autoZoom_ = on;
    for (OSReverbZoomListener* l : zoomListeners_)
        l->autoZoomChanged(on);
    // Picks a fitting step at once when switched on. Switching off returns early there and keeps
    // the current step.
    autoZoom();
}

void OSReverbGraph::autoZoom()
{
    if (!autoZoom_)
        return;
    const double end = model_->endTimeMs();
    int32_t step = kZoomSteps - 1;
    for (int32_t i = 0; i < kZoomSteps; ++i) {
        // Takes the first span that holds the end of the reverb with 5% to spare. A 1000 ms span
        // accepts an end up to 950 ms, so 960 ms moves on to the next. If none fits, the last step
        // is used.
        if (kZoomSpanMs[size_t(i)] * 0.95 >= end) {
            step = i;
            break;
        }
    }
    setZoomStep(step);
}

void OSReverbGraph::tellZoomListeners()
{
    // Listeners hear the effective step, so during a hover zoom they show the temporary one.
    for (OSReverbZoomListener* l : zoomListeners_)
        l->zoomStepChanged(effectiveZoomStep());
}

void OSReverbGraph::selectParameter(int32_t index)
{
    // The tag may belong to any pane, so everything outside the drawn parameters counts as no
    // selection.
    const int32_t selected = index >= 0 && index < kParamBypass ? index : kNoParameter;
    if (selected == selected_)
        return;
    const int32_t before = selected_;
    selected_ = selected;
    // Both the handle that loses the selection and the one that gains it have to change their
    // look.
    for (OSReverbKnob* h : handles_)
        if (h->getTag() == before || h->getTag() == selected)
            h->setDirty(true);
    setDirty(true);
    // Initial Delay is shown at zoom step 0 for as long as it is selected; selecting anything else
    // returns to the normal step.
    setHoverZoom(selected == kParamInitialDelay ? 0 : -1);
}

void OSReverbGraph::addHandle(OSReverbKnob* handle)
{
    // A second entry would be placed and marked twice, so null and known handles are ignored.
    if (handle == nullptr || std::find(handles_.begin(), handles_.end(), handle) != handles_.end())
        return;
    handles_.push_back(handle);
    handle->place();
}

void OSReverbGraph::addZoomListener(OSReverbZoomListener* listener)
{
    if (listener != nullptr)
        zoomListeners_.push_back(listener);
}

OSReverbKnob* OSReverbGraph::handleOf(int32_t index) const
{
    for (OSReverbKnob* h : handles_)
        if (h->geometry().parameter == index)
            return h;
    return nullptr;
}

void OSReverbGraph::placeHandles()
{
    for (OSReverbKnob* h : handles_)
        h->place();
}

void OSReverbGraph::onIdle(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t)
{
    OGuiEditor* editor = getEditor();
    if (editor == nullptr)
        return;
    // The captured pane wins over the hovered one, so a parameter stays selected when a drag
    // leaves its handle.
    OPane* pane = editor->getCapturePane();
    if (pane == nullptr)
        pane = editor->getHoverPane();
    selectParameter(pane != nullptr ? pane->getTag() : kNoParameter);
}

void OSReverbGraph::computeLayer(int32_t i)
{
    Layer& l = layers_[size_t(i)];
    const double spacing = model_->getWindow() / ReverbDisplayModel::kPoints;
    const double attackEnd = model_->attackEndTimeMs();
    // Shifts the samples so that one falls exactly on the end of the attack and the peak is not
    // missed. With a spacing of 10 ms and an attack end of 37 ms the phase is 7, giving samples at
    // 7, 17, 27 and 37.
    const double phase = attackEnd - std::floor(attackEnd / spacing) * spacing;
    const double initial = model_->initialDelayMs();
    const double filter = model_->filterDb(kDecayLayerHz[size_t(i)]);
    // The first and last points lie on the floor and close the outline into an area that can be
    // filled; sample k is therefore stored at k + 1.
    l.points[0] = l.origin;
    for (int32_t k = 0; k < ReverbDisplayModel::kPoints; ++k) {
        const double t = k * spacing + phase;
        // Nothing sounds before the initial delay, and negative envelope levels are cut to 0.
        double value = t < initial ? 0.0 : std::max(model_->level(i, t - initial), 0.0);
        // A peak of 87 becomes -9 dB before the filter is added, which is 51/60 of the full
        // height. Silence becomes -96 dB, well under the -60 dB floor.
        value = value - kEnvelopeOffsetDb + filter;
        l.points[size_t(k) + 1] = { l.origin.x + k, l.origin.y - levelHeight(value) };
    }
    l.points[l.points.size() - 1] = { l.origin.x + ReverbDisplayModel::kPoints, l.origin.y };
    l.dirty = false;
}

void OSReverbGraph::computeReverbTime()
{
    const double t = model_->reverbTimeMs();
    const double initial = model_->initialDelayMs();
    const double window = model_->getWindow();
    for (int32_t i = 0; i < Axes::kCurvePoints; ++i) {
        const double rt = model_->reverbTimeFactor(curveFrequency(i)) * t + initial;
        // Keeps the time in milliseconds as computed, while the point below is limited to the time
        // axis.
        reverbTime_.values[size_t(i)] = rt;
        const double x = std::clamp(Axes::kTimeLeft + rt / window * Axes::kTimeWidth, double(Axes::kTimeLeft),
            double(Axes::kTimeLeft + Axes::kTimeWidth));
        // Frequency runs along the slanted depth axis: point i lies i pixels to the right and i
        // pixels up from the front edge.
        reverbTime_.points[size_t(i)] = { int32_t(x) + i, Axes::kFloorY - i };
    }
    reverbTime_.dirty = false;
}

void OSReverbGraph::computeFilter()
{
    for (int32_t i = 0; i < Axes::kCurvePoints; ++i) {
        const double db = clampDb(std::max(model_->filterDb(curveFrequency(i)), kFloorDb));
        filter_.values[size_t(i)] = db;
        // The level is drawn upward from the same slanted axis, so a point at the lowest level
        // lies on the floor line.
        filter_.points[size_t(i)] = { Axes::kTimeLeft + i, Axes::kFloorY - levelHeight(db) - i };
    }
    filter_.dirty = false;
}

void OSReverbGraph::computeCurves()
{
    // Called just before drawing, so several parameter changes between two draws cost a single
    // calculation.
    for (int32_t i = 2; i >= 0; --i)
        if (layers_[size_t(i)].dirty)
            computeLayer(i);
    if (reverbTime_.dirty)
        computeReverbTime();
    if (filter_.dirty)
        computeFilter();
}

void OSReverbGraph::onDraw(OCanvas& canvas, uint32_t ticks)
{
    computeCurves();
    ORect r;
    getRect(r);
    // The grid frame is chosen by the same step as the time window, so its scale matches the
    // curves.
    drawFrame(canvas, ticks, r, effectiveZoomStep());

    OCanvasStateSt state(&canvas);
    OPoint offset;
    canvas.getOffset(offset);
    // All points are relative to the graph's corner, so that corner is added to the offset already
    // in force.
    canvas.setOffset(offset + OPoint { r.left, r.top });
    canvas.setLineWidth(1);
    // Runs from layer 2 to layer 0, so layer 0 ends up in front. All fills are painted before any
    // hatch or outline; in one combined loop the front fills would cover the lines of the layers
    // behind.
    for (int32_t i = 2; i >= 0; --i) {
        Layer& l = layers_[size_t(i)];
        canvas.setColor(l.fill);
        canvas.fillPolygon(l.points.data(), int32_t(l.points.size()));
    }
    for (int32_t i = 2; i >= 0; --i) {
        const Layer& l = layers_[size_t(i)];
        canvas.setColor(l.hatch);
        // Every third sample gets a vertical line, shifted by one per layer: 1, 4, 7 for layer 0
        // and 2, 5, 8 for layer 1.
        for (int32_t k = i + 1; k < ReverbDisplayModel::kPoints; k += 3)
            line(canvas, { l.points[size_t(k) + 1].x, l.origin.y }, l.points[size_t(k) + 1]);
    }
    for (int32_t i = 2; i >= 0; --i) {
        Layer& l = layers_[size_t(i)];
        canvas.setColor(l.line);
        canvas.drawPolygon(l.points.data(), int32_t(l.points.size()));
    }
    for (const Curve* c : { &reverbTime_, &filter_ }) {
        canvas.setColor(c->color);
        canvas.moveTo(c->points[0]);
        for (size_t i = 1; i < c->points.size(); ++i)
            canvas.lineTo(c->points[i]);
    }
    drawMarker(canvas);
}

void OSReverbGraph::drawMarker(OCanvas& canvas)
{
    const OSReverbKnob* handle = handleOf(selected_);
    // With nothing selected no handle is found, and Diffusion has no marker because it shows in
    // the fill colour.
    if (handle == nullptr || selected_ == kParamDiffusion)
        return;
    const OPoint p = handle->pinPoint();
    const int32_t x = p.x;
    const int32_t y = p.y;
    const int32_t front = Axes::kFloorY;
    const int32_t back = Axes::kFloorY - Axes::kDepth;
    canvas.setColor(markerColor_);
    switch (selected_) {
    case kParamReverbTime:
    case kParamInitialDelay:
    case kParamDecay: {
        // Goes from the handle down to the front edge, then along the floor to the back edge at
        // the same point in time.
        polyline(canvas, { p, { x, front }, { x + Axes::kDepth, back } });
        // Sample under the handle, limited to the stored range because the handle may sit at the
        // very end of the axis.
        const int32_t k = std::clamp(x - Axes::kTimeLeft, 0, ReverbDisplayModel::kPoints - 1);
        for (const Layer& l : layers_) {
            // Moves the mark sideways by the layer's own offset, so it stands at the same time in
            // each layer.
            const int32_t u = x + l.origin.x - Axes::kTimeLeft;
            if (selected_ == kParamDecay) {
                const int32_t v = l.points[size_t(k) + 1].y;
                // Ends 2 pixels below the level, at the edge of the square drawn around it.
                line(canvas, { u, l.origin.y }, { u, v + 2 });
                square(canvas, u, v);
            } else {
                square(canvas, u, l.origin.y);
            }
        }
        break;
    }
    case kParamRoomSize:
        // Outlines the upright plane across the depth of the graph at the handle's x, returning to
        // its starting corner.
        polyline(canvas,
            { p, { x, front }, { x + Axes::kDepth, back }, { x + Axes::kDepth, back - Axes::kLevelHeight },
                { x, front - Axes::kLevelHeight }, { x, front } });
        break;
    case kParamHpf:
    case kParamLpf: {
        const int32_t v
            = filter_.points[size_t(std::clamp(x - Axes::kTimeLeft, 0, Axes::kCurvePoints - 1))].y;
        line(canvas, p, { x, v - 2 });
        square(canvas, x, v);
        break;
    }
    case kParamHighRatio:
        // High frequencies lie at the back of the floor, so the line runs to the back edge.
        line(canvas, p, { x, back - 2 });
        canvas.drawRect({ x - 2, back - 2, x + 3, back + 3 });
        break;
    case kParamLowRatio:
        // Low frequencies lie at the front, so after reaching the back edge the line continues
        // down to the front edge.
        polyline(canvas, { p, { x, back }, { x - 88, front - 2 } });
        canvas.drawRect({ x - 92, front - 2, x - 87, front + 3 });
        break;
    case kParamLowFreq: {
        // Point i of the time curve lies i pixels above the front edge. A handle 30 pixels up
        // therefore meets the curve at point 30, whose x ends the line.
        const int32_t c = reverbTime_.points[size_t(std::clamp(front - y, 0, Axes::kCurvePoints - 1))].x;
        line(canvas, p, { c + 2, y });
        square(canvas, c, y);
        break;
    }
    default:
        break;
    }
}

} // namespace qb::reverb
