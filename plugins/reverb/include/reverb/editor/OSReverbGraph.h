#pragma once
// The reverb editor's graph: three decay envelopes (100 Hz, 1 kHz, 10 kHz) drawn one behind
// the other along an oblique frequency axis, the frequency-dependent reverb time on the floor
// of that box and the HPF and LPF response on its left wall, over a grid picture with one
// frame per zoom step; the marker of the selected parameter; the zoom of the time axis. It
// computes everything from the display model, lazily: a change marks curves dirty and the
// next paint computes them. Coordinates are relative to the graph's top-left. [main-thread]

#include <array>
#include <cstdint>
#include <vector>

#include "gui/platform/OColor.h"
#include "gui/widgets/OControl.h"
#include "gui/widgets/ODrawAnim.h"

namespace qb::reverb {

class OSReverbKnob;
class OSReverbStorage;
class ReverbDisplayModel;

// Axes of the graph, in its own pixels.
struct ReverbGraphAxes {
    static constexpr int32_t kTimeLeft = 39; // time 0 on the front edge of the floor
    static constexpr int32_t kTimeWidth = 280; // one pixel per curve point
    static constexpr int32_t kFloorY = 293; // -60 dB and the floor's front edge
    static constexpr int32_t kLevelHeight = 84; // -60 dB .. 0 dB
    static constexpr int32_t kDepth = 90; // 20 Hz .. 20 kHz, right and up
    static constexpr int32_t kCurvePoints = 90; // points of the floor and wall curves
};
inline constexpr int32_t kZoomSteps = 9;
// Visible time span per zoom step (ms): 500 ms .. 50 s.
inline constexpr std::array<double, kZoomSteps> kZoomSpanMs
    = { 500.0, 1000.0, 2000.0, 3000.0, 4000.0, 5000.0, 10000.0, 25000.0, 50000.0 };
// Layer origins: 100 Hz, 1 kHz and 10 kHz on the frequency axis.
inline constexpr std::array<OPoint, 3> kLayerOrigins
    = { OPoint { 60, 272 }, OPoint { 90, 242 }, OPoint { 120, 212 } };
inline constexpr int32_t kNoParameter = -2;

// Marks every view that holds pane dirty: the graph, its handles and the parameter box
// overlap, so a change of one draws the whole layer again in order.
void redrawLayerOf(OPane* pane);

// Who hears about the effective zoom step and the auto-zoom flag.
class OSReverbZoomListener {
public:
    virtual ~OSReverbZoomListener() = default;
    virtual void zoomStepChanged(int32_t step) = 0;
    virtual void autoZoomChanged(bool) { }
};

class OSReverbGraph : public OControl, public ODrawAnim {
public:
    struct Layer {
        std::array<OPoint, 2 + 280> points {}; // base corner, 280 curve points, base corner
        OPoint origin;
        OColor line;
        OColor fill;
        OColor hatch;
        bool dirty = true;
    };
    struct Curve {
        std::array<double, ReverbGraphAxes::kCurvePoints> values {};
        std::array<OPoint, ReverbGraphAxes::kCurvePoints> points {};
        OColor color;
        bool dirty = true;
    };

    // model is not owned and must outlive the graph.
    OSReverbGraph(OGuiEditor* editor, const ORect& rect, ReverbDisplayModel* model);

    // Keeps the storage as the reverb's (null for another class).
    void setValueSource(OParameterStorageBase* storage) override;
    // Also redraws what lies over the graph (its parent view).
    void setDirty(bool dirty) override;
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override { onDraw(canvas, ticks); }
    // Selects the parameter of the pane under the mouse (or held by it).
    void onIdle(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;

    // A parameter's new normalized value; indexes 11 and above are ignored.
    void parameterChanged(int32_t index, float normalized);
    // 0..8; ignored outside. The window changes unless a hover zoom is active.
    void setZoomStep(int32_t step);
    int32_t getZoomStep() const { return zoomStep_; }
    // 0..8 shows that step until a value above 8 (or below 0) ends hovering.
    void setHoverZoom(int32_t step);
    int32_t getHoverZoom() const { return hoverZoom_; }
    // The step the window shows.
    int32_t effectiveZoomStep() const { return hoverZoom_ >= 0 ? hoverZoom_ : zoomStep_; }
    void setAutoZoom(bool on);
    bool getAutoZoom() const { return autoZoom_; }
    // 0..10 selects, anything else selects none; Initial Delay shows the 500 ms window while
    // it stays selected.
    void selectParameter(int32_t index);
    int32_t getSelectedParameter() const { return selected_; }

    // Not owned; handles are placed and updated by the graph.
    void addHandle(OSReverbKnob* handle);
    void addZoomListener(OSReverbZoomListener* listener);
    // The handle of parameter index, or null.
    OSReverbKnob* handleOf(int32_t index) const;
    const std::vector<OSReverbKnob*>& handles() const { return handles_; }

    // Axis queries.
    double windowStartMs() const { return 0.0; }
    double windowEndMs() const;
    static constexpr double kLowestHz = 20.0;
    static constexpr double kHighestHz = 20000.0;
    static constexpr double kLowestDb = -60.0;
    static constexpr double kHighestDb = 0.0;
    // Frequency of curve point i of the floor and wall curves: 20 Hz x 1000^(i / 90).
    static double curveFrequency(int32_t i);

    // Computes dirty curves (the paint does it too); for tests and benchmarks.
    void computeCurves();
    const Layer& layer(int32_t i) const { return layers_[size_t(i)]; }
    const Curve& reverbTimeCurve() const { return reverbTime_; }
    const Curve& filterCurve() const { return filter_; }
    OColor markerColor() const { return markerColor_; }
    ReverbDisplayModel& model() const { return *model_; }
    OSReverbStorage* storage() const { return storage_; }

private:
    void applyZoom();
    void autoZoom();
    void markLayers();
    void placeHandles();
    void computeLayer(int32_t i);
    void computeReverbTime();
    void computeFilter();
    void drawMarker(OCanvas& canvas);
    void tellZoomListeners();
    void setFillRow(int32_t diffusion);

    ReverbDisplayModel* model_;
    OSReverbStorage* storage_ = nullptr;
    std::array<Layer, 3> layers_ {};
    Curve reverbTime_;
    Curve filter_;
    OColor markerColor_;
    int32_t selected_ = kNoParameter;
    int32_t zoomStep_ = 0;
    int32_t hoverZoom_ = -1;
    bool autoZoom_ = false;
    std::vector<OSReverbKnob*> handles_;
    std::vector<OSReverbZoomListener*> zoomListeners_;
};

} // namespace qb::reverb
