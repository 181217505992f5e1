/*
 * Draws the labelled handles on the reverb graph and lets the mouse drag each one along the line
 * its geometry gives. place() turns the model's current values into a label corner, and stepAt()
 * turns a corner back into a parameter step, so a change to one formula needs the matching change
 * in the other. During a drag the corner follows the mouse, new steps are broadcast and place()
 * does nothing; on release the handle snaps to the place of the model's value. Times, window and
 * reverb type come from the graph's shared model, so one parameter's change can move other
 * handles.
 */
#include "reverb/editor/OSReverbKnob.h"

#include <algorithm>
#include <cmath>

#include "gui/widgets/OView.h"
#include "reverb/OSReverbStorage.h"
#include "reverb/ReverbDisplayModel.h"
#include "reverb/ReverbParameters.h"
#include "reverb/ReverbTables.h"
#include "reverb/ReverbTexts.h"
#include "reverb/editor/OSReverbGraph.h"

namespace qb::reverb {
namespace {

// The value rectangle is relative to the label's corner; the last two points are the corner's
// places at the left and right end of its line. The three rows with 3 frames are the ones
// reachable() can turn inactive. The filter lines climb, so their y falls as x grows.
const std::array<ReverbHandleGeometry, kReverbHandleCount> kHandles = { {
    { kParamReverbTime, "ReverbTime.png", 2, 129, 11, { 89, 0, 125, 9 }, { 3, 1 }, { 36, 317 },
        { 316, 317 } },
    { kParamDiffusion, "Diffusion.png", 2, 87, 10, { 71, 0, 83, 9 }, { 3, 7 }, { 126, 122 }, { 406, 122 } },
    { kParamInitialDelay, "InitialDelay.png", 2, 129, 11, { 83, 0, 125, 9 }, { 3, 1 }, { 36, 331 },
        { 316, 331 } },
    { kParamHpf, "HPF.png", 2, 44, 30, { 4, 10, 40, 19 }, { 3, 28 }, { 36, 125 }, { 126, 35 } },
    { kParamLpf, "LPF.png", 2, 44, 30, { 4, 10, 40, 19 }, { 39, 28 }, { 0, 90 }, { 90, 0 } },
    { kParamRoomSize, "RoomSize.png", 3, 91, 11, { 75, 0, 87, 9 }, { 3, 1 }, { 36, 359 }, { 316, 359 } },
    { kParamHighRatio, "HiRatio.png", 3, 83, 10, { 61, 0, 79, 9 }, { 3, 7 }, { 126, 94 }, { 406, 94 } },
    { kParamLowRatio, "LowRatio.png", 3, 95, 10, { 73, 0, 91, 9 }, { 3, 7 }, { 126, 108 }, { 406, 108 } },
    { kParamDecay, "Decay.png", 2, 70, 11, { 54, 0, 66, 9 }, { 3, 1 }, { 36, 345 }, { 316, 345 } },
    { kParamLowFreq, "LowFreq.png", 2, 76, 20, { 30, 10, 66, 19 }, { 0, 0 }, { 319, 293 }, { 409, 203 } },
} };

// Initial Delay is measured on this fixed span and not on the zoomed window, so zooming leaves its
// handle in place. On the line from 36 to 316, 250 ms lies at 36 + 0.5 * 280 = 176.
constexpr double kInitialDelaySpanMs = 500.0;
constexpr int32_t kFrameNormal = 0;
constexpr int32_t kFrameSelected = 1;
constexpr int32_t kFrameInactive = 2;

// Round half away from zero, saturating.
int32_t roundedPixel(double v)
{
    // Only NaN differs from itself. It would pass through clamp, and casting it to an integer is
    // undefined.
    if (!(v == v))
        return 0;
    return int32_t(std::clamp(std::round(v), -1e6, 1e6));
}

// The neutral Room Size of each type (the shown time is the base time there) and the Reverb
// Time step a Room Size place is measured with.
int32_t neutralRoomSize(ReverbType type)
{
    return type == ReverbType::kRoom ? 19 : type == ReverbType::kPlate ? 15 : 30;
}

int32_t roomSizeReferenceStep(ReverbType type)
{
    return type == ReverbType::kRoom ? 2 : type == ReverbType::kPlate ? 25 : 26;
}

// The Room Size factor of reverbTimeSeconds.
double roomFactor(ReverbType type, int32_t roomSize)
{
    const int32_t c = neutralRoomSize(type) - roomSize;
    // With a neutral size of 30, size 31 gives 1.035 and size 28 gives 0.965 squared, about 0.931.
    // The neutral size itself gives 1.
    return c <= 0 ? std::pow(1.035, double(-c)) : std::pow(0.965, double(c));
}

// The Reverb Time step of g seconds (the base time before the Room Size factor).
int32_t reverbTimeStepOf(double g)
{
    // Relies on the base times rising with the step. It stays -1 when g lies below the first
    // entry, which then counts as step 0.
    int32_t k = -1;
    for (int32_t i = 0; i < kReverbTimeSteps && reverbTimeBase(i) <= g; ++i)
        k = i;
    if (k < 0)
        return 0;
    // Moves up when the next step's time is strictly nearer; a tie keeps the lower step. The upper
    // bound on k keeps k + 1 inside the table.
    if (k >= 1 && k <= kReverbTimeSteps - 2 && reverbTimeBase(k + 1) - g < g - reverbTimeBase(k))
        ++k;
    return k;
}

// The unrounded Room Size of a place x ms after the initial delay.
double roomSizeAt(ReverbType type, double x)
{
    // Also catches NaN, and keeps the logarithms below from getting zero or a negative number.
    if (!(x > 0.0))
        return 0.0;
    const double b = 1000.0 * reverbTimeBase(roomSizeReferenceStep(type));
    // Solves x = b * roomFactor for the distance c from the neutral size. With neutral 30, x =
    // 0.965 * b gives c = 1 and size 29, while x = 1.035 * b gives c = -1 and size 31.
    const double c = b > x ? std::log(x / b) / std::log(0.965) : -std::log(x / b) / std::log(1.035);
    return std::clamp(double(neutralRoomSize(type)) - c, 0.0, 31.0);
}

float normalizedOf(int32_t parameter, int32_t step)
{
    const ParameterDescriptor& d = reverbParameterDescriptors()[size_t(parameter)];
    return d.max > d.min ? (float(step) - d.min) / (d.max - d.min) : 0.0f;
}

} // namespace

const std::array<ReverbHandleGeometry, kReverbHandleCount>& reverbHandleGeometry()
{
    return kHandles;
}

OSReverbKnob::OSReverbKnob(
    OGuiEditor* editor, const ORect& rect, const ReverbHandleGeometry& geometry, OSReverbGraph* graph)
    : OControl(editor, rect, geometry.parameter)
    , geometry_(geometry)
    , graph_(graph)
    , corner_(geometry.lineStart)
{
    // corner_ already holds the line's start, so this sets the two rectangles without counting as
    // a move.
    setCorner(corner_);
}

ORect OSReverbKnob::labelRect() const
{
    return { corner_.x, corner_.y, corner_.x + geometry_.width, corner_.y + geometry_.height };
}

// Both drags and place() move the label through here, which keeps the drawing and mouse rectangles
// in step with corner_.
void OSReverbKnob::setCorner(const OPoint& corner)
{
    const OPoint c = limitedCorner(corner);
    const bool moved = !(c == corner_);
    corner_ = c;
    const ORect label = labelRect();
    setDrawRect(label);
    setMouseRect(label);
    if (moved)
        setDirty(true);
}

// Limits to the box around the line, not to the line itself. That pins y on a level line, but a
// filter handle may leave its slanted line during a drag until place() puts it back.
OPoint OSReverbKnob::limitedCorner(const OPoint& corner) const
{
    const auto [x0, x1] = std::minmax(geometry_.lineStart.x, geometry_.lineEnd.x);
    const auto [y0, y1] = std::minmax(geometry_.lineStart.y, geometry_.lineEnd.y);
    return { std::clamp(corner.x, x0, x1), std::clamp(corner.y, y0, y1) };
}

int32_t OSReverbKnob::timeToX(double t, double span) const
{
    const double from = geometry_.lineStart.x;
    const double to = geometry_.lineEnd.x;
    return roundedPixel(from + (span > 0.0 ? t / span : 0.0) * (to - from));
}

// Places are logarithmic in frequency. stepAt() goes back with a fixed factor of 1000, so the
// highest and lowest frequency must keep that ratio for the two to agree.
int32_t OSReverbKnob::frequencyToX(double hz) const
{
    const double from = geometry_.lineStart.x;
    const double to = geometry_.lineEnd.x;
    const double f = std::log(hz / OSReverbGraph::kLowestHz)
        / std::log(OSReverbGraph::kHighestHz / OSReverbGraph::kLowestHz);
    return roundedPixel(from + f * (to - from));
}

double OSReverbKnob::fractionX(const OPoint& corner) const
{
    const double span = geometry_.lineEnd.x - geometry_.lineStart.x;
    return span != 0.0 ? std::clamp((corner.x - geometry_.lineStart.x) / span, 0.0, 1.0) : 0.0;
}

// On a climbing line both differences are negative, so the fraction still runs from 0 to 1: from
// 125 to 35, y = 80 gives -45 / -90 = 0.5. A level line gives 0.
double OSReverbKnob::fractionY(const OPoint& corner) const
{
    const double span = geometry_.lineEnd.y - geometry_.lineStart.y;
    return span != 0.0 ? std::clamp((corner.y - geometry_.lineStart.y) / span, 0.0, 1.0) : 0.0;
}

void OSReverbKnob::place()
{
    // The mouse owns the corner during a drag; a model update would otherwise pull the label away
    // from it.
    if (dragged_ || graph_ == nullptr)
        return;
    const ReverbDisplayModel& m = graph_->model();
    const double window = m.getWindow();
    const double initial = m.initialDelayMs();
    const double t = m.reverbTimeMs();
    const int32_t step = m.getStep(geometry_.parameter);
    OPoint c = geometry_.lineStart;
    switch (geometry_.parameter) {
    case kParamReverbTime:
        c.x = timeToX(m.endTimeMs(), window);
        break;
    case kParamInitialDelay:
        c.x = timeToX(initial, kInitialDelaySpanMs);
        break;
    case kParamDecay: {
        // The handle sits on a multiple of the graph's point spacing, at least three points after
        // the one the initial delay falls in. With a spacing of 10 ms, an attack end of 47 and an
        // initial delay of 25, that is max(4, 2 + 3) * 10 = 50 ms.
        const double spacing = window / ReverbDisplayModel::kPoints;
        const double snapped = std::floor(m.attackEndTimeMs() / spacing);
        const double earliest = std::trunc(initial / spacing) + 3.0;
        c.x = timeToX(std::max(snapped, earliest) * spacing, window);
        break;
    }
    case kParamRoomSize:
        // Measured with a fixed reference step in place of the current Reverb Time, so changing
        // that time does not shift this handle. roomSizeAt() uses the same step on the way back.
        c.x = timeToX(
            initial + 1000.0 * reverbTimeSeconds(m.getType(), step, roomSizeReferenceStep(m.getType())),
            window);
        break;
    case kParamDiffusion:
        c.x = roundedPixel(
            geometry_.lineStart.x + step / 10.0 * (geometry_.lineEnd.x - geometry_.lineStart.x));
        break;
    case kParamHighRatio:
    case kParamLowRatio:
        // Ratio steps are tenths of the reverb time: step 5 at 2000 ms lies 1000 ms after the
        // initial delay.
        c.x = timeToX(initial + step * t * 0.1, window);
        break;
    case kParamHpf:
    case kParamLpf:
    case kParamLowFreq: {
        const double hz = geometry_.parameter == kParamHpf ? m.hpfHz()
            : geometry_.parameter == kParamLpf             ? m.lpfHz()
                                                           : m.lowFreqHz();
        c.x = frequencyToX(hz);
        const double dx = geometry_.lineEnd.x - geometry_.lineStart.x;
        // y is derived from the rounded x to keep the corner on the slanted line. For the HPF
        // line, x = 81 is halfway from 36 to 126, so y is halfway from 125 to 35, which is 80.
        const double along = dx != 0.0 ? (c.x - geometry_.lineStart.x) / dx : 0.0;
        c.y = roundedPixel(geometry_.lineStart.y + along * (geometry_.lineEnd.y - geometry_.lineStart.y));
        break;
    }
    default:
        break;
    }
    // A place beyond the window ends up at the end of the line, because setCorner() limits it.
    setCorner(c);
    setActive(reachable());
}

// Tells whether the window shows enough time after the initial delay for more than the lowest
// setting. With 150 ms left and a reverb time of 2000 ms, a ratio handle gets 0.75, clamped to 1,
// and is inactive; with 400 ms left it gets 2 and can be dragged.
bool OSReverbKnob::reachable() const
{
    if (graph_ == nullptr)
        return true;
    const ReverbDisplayModel& m = graph_->model();
    const double x = m.getWindow() - m.initialDelayMs();
    const double t = m.reverbTimeMs();
    switch (geometry_.parameter) {
    case kParamRoomSize:
        return roomSizeAt(m.getType(), x) > 0.0;
    case kParamHighRatio:
        return std::clamp(x / t * 10.0, 1.0, 10.0) > 1.0;
    case kParamLowRatio:
        return std::clamp(x / t * 10.0, 1.0, 14.0) > 1.0;
    default:
        return true;
    }
}

int32_t OSReverbKnob::stepAt(const OPoint& at) const
{
    if (graph_ == nullptr)
        return 0;
    const ReverbDisplayModel& m = graph_->model();
    const OPoint corner = limitedCorner(at);
    const double u = fractionX(corner);
    const double w = fractionY(corner);
    const double time = u * m.getWindow();
    // Averaging both fractions lets sideways and upward movement count equally, and gives a corner
    // off the slanted line the frequency of the nearest point on it.
    const double hz = OSReverbGraph::kLowestHz * std::pow(1000.0, (u + w) / 2.0);
    const double initial = m.initialDelayMs();
    const double t = m.reverbTimeMs();
    // A place left of the initial delay stands for the shortest setting.
    const double after = time - initial;
    switch (geometry_.parameter) {
    case kParamReverbTime:
        // The shown time is the base time multiplied by the Room Size factor, so the factor is
        // divided out before the table lookup, which works in seconds.
        return reverbTimeStepOf(after / roomFactor(m.getType(), m.getStep(kParamRoomSize)) / 1000.0);
    case kParamInitialDelay:
        return initialDelayStepFromMs(u * kInitialDelaySpanMs);
    case kParamDecay: {
        const double ratio = m.decay().referenceAttackRatio();
        if (!(after > 0.0) || !(t > 0.0))
            return 0;
        // Solves after / t = ratio * exp(law * (d - reference)) for d. The added 0.5 makes the
        // truncation below round to the nearest step, and the check above keeps the logarithm's
        // argument from being zero or negative through after or t.
        const double d
            = std::log(after / t / ratio) / ReverbDecayModel::decayLaw() + m.decay().referenceDecay() + 0.5;
        return int32_t(std::trunc(std::clamp(d, 0.0, 63.0)));
    }
    case kParamRoomSize:
        return int32_t(std::trunc(roomSizeAt(m.getType(), after)));
    case kParamDiffusion:
        return int32_t(std::lround(10.0 * u));
    case kParamHpf:
        return hpfStepFromHz(hz);
    case kParamLpf:
        return lpfStepFromHz(hz);
    case kParamLowFreq:
        return lowFreqStepFromHz(hz);
    case kParamHighRatio:
    case kParamLowRatio: {
        // The same upper limits as in reachable(). Fractions are cut off, so 7.9 gives step 7, and
        // a place before the initial delay gives 1.
        const double top = geometry_.parameter == kParamHighRatio ? 10.0 : 14.0;
        const double r = t > 0.0 ? after / t * 10.0 : 1.0;
        return int32_t(std::trunc(std::clamp(r, 1.0, top)));
    }
    default:
        return 0;
    }
}

// The label lies over the graph, so the graph has to draw again to erase the old place. Clearing
// the flag is not passed on.
void OSReverbKnob::setDirty(bool dirty)
{
    OControl::setDirty(dirty);
    if (dirty && graph_ != nullptr)
        graph_->setDirty(true);
}

void OSReverbKnob::drawLabel(OCanvas& canvas, uint32_t ticks, int32_t frame)
{
    ORect pane;
    getRect(pane);
    const OPoint origin { pane.left, pane.top };
    // corner_ is relative to the pane, so the pane's origin is added for drawing; graphPoint()
    // subtracts it again for the mouse.
    drawFrame(canvas, ticks, labelRect().moved(origin), frame);
    char text[256] = {};
    const int32_t i = geometry_.parameter;
    if (OSReverbStorage* storage = graph_ != nullptr ? graph_->storage() : nullptr)
        storage->getUnitText(i, storage->toPlain(i, getValue()), text, sizeof text - 1);
    drawText(canvas, ticks, geometry_.valueRect.moved(corner_).moved(origin), text);
}

void OSReverbKnob::onDraw(OCanvas& canvas, uint32_t ticks)
{
    const bool selected = graph_ != nullptr && graph_->getSelectedParameter() == geometry_.parameter;
    drawLabel(canvas, ticks, selected ? kFrameSelected : kFrameNormal);
}

void OSReverbKnob::onDrawInactive(OCanvas& canvas, uint32_t ticks)
{
    // Geometries with two frames have no inactive picture and use their last one: min(2, 1) = 1.
    drawLabel(canvas, ticks, std::min(kFrameInactive, geometry_.frames - 1));
}

OPoint OSReverbKnob::graphPoint(const OPoint& point) const
{
    ORect pane;
    getRect(pane);
    return point - OPoint { pane.left, pane.top };
}

bool OSReverbKnob::hitTest(OEvent&, const OPoint& point, OMouseButtons, OModifierKeys, uint32_t)
{
    return isVisible() && labelRect().contains(graphPoint(point));
}

bool OSReverbKnob::onMouseDown(OEvent&, const OPoint& point, OMouseButtons buttons, OModifierKeys, uint32_t)
{
    if ((buttons & kOMousePrimary) == 0 || !isActive())
        return false;
    dragged_ = true;
    // Remembers where in the label the mouse took hold, so the label does not jump to the pointer
    // on the first move.
    grab_ = graphPoint(point) - corner_;
    return true;
}

bool OSReverbKnob::onMouseMoved(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (!dragged_)
        return false;
    // The button went up without onMouseUp() being called here, so the drag ends now.
    if ((buttons & kOMousePrimary) == 0)
        return onMouseUp(event, point, buttons, modifiers, ticks);
    setCorner(graphPoint(point) - grab_);
    const int32_t step = stepAt(corner_);
    // Many pixels can share a step, so a value is broadcast only when it differs from the model's.
    if (graph_ != nullptr && step != graph_->model().getStep(geometry_.parameter))
        broadcastValue(getTag(), normalizedOf(geometry_.parameter, step));
    return true;
}

bool OSReverbKnob::onMouseUp(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t)
{
    if (!dragged_)
        return false;
    // Must be cleared before place(), which returns at once while a drag is on.
    dragged_ = false;
    place();
    return false;
}

} // namespace qb::reverb
