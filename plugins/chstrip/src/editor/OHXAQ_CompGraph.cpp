/*
 * Draws the compressor's transfer curve over a bitmap, with one bitmap and colour for the active
 * look and one for the inactive. Each pixel column is turned into an input level, the core returns
 * the output level, and that becomes a row. Both axes run from -60 to 0 dB. Parameter changes only
 * mark the control dirty; the curve is computed anew at each draw.
 */
#include "chstrip/editor/OHXAQ_CompGraph.h"

#include "chstrip/ChStripParameters.h"
#include "chstrip/Channel_Strip.h"
#include "gui/platform/OBitmap.h"
#include "gui/platform/OCanvas.h"

namespace qb::chstrip {

OHXAQ_CompGraph::OHXAQ_CompGraph(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OControl(editor, rect, tag)
{
}

void OHXAQ_CompGraph::setBitmaps(OBitmap* active, OBitmap* inactive)
{
    activeBitmap_ = active;
    inactiveBitmap_ = inactive;
}

void OHXAQ_CompGraph::setColours(const OColor& active, const OColor& inactive)
{
    activeColour_ = active;
    inactiveColour_ = inactive;
}

void OHXAQ_CompGraph::setValueByTag(int32_t tag, float value)
{
    OControl::setValueByTag(tag, value);
    // Only the parameters listed here trigger a redraw; the base class has already been given the
    // value for any tag.
    switch (tag) {
    case kDrive:
    case kRatio:
    case kKnee:
    case kThresholdOffset:
    case kMakeupAmount:
        setDirty(true);
        break;
    default:
        break;
    }
}

int32_t OHXAQ_CompGraph::levelToX(double level) const
{
    // Adding 0.5 before the cut rounds to the nearest column: with a width of 121, -60 dB gives 0,
    // -30 dB gives 60 and 0 dB gives 120.
    return int32_t((graphRect_.width() - 1) * (level + 60.0) / 60.0 + 0.5);
}

int32_t OHXAQ_CompGraph::levelToY(double level) const
{
    // Rows count downwards, so 0 dB is row 0 and -60 dB the last row.
    return int32_t((graphRect_.height() - 1) * (1.0 - (level + 60.0) / 60.0) + 0.5);
}

double OHXAQ_CompGraph::xToLevel(int32_t column) const
{
    return column * 60.0 / (graphRect_.width() - 1) - 60.0;
}

double OHXAQ_CompGraph::yToLevel(int32_t row) const
{
    return -row * 60.0 / (graphRect_.height() - 1);
}

void OHXAQ_CompGraph::drawCurve(OCanvas& canvas, const OColor& colour)
{
    // The axis conversions divide by width or height less one, so a graph below two pixels is not
    // drawn.
    if (core_ == nullptr || graphRect_.width() < 2 || graphRect_.height() < 2)
        return;
    canvas.setClipRect(graphRect_);
    canvas.setLineWidth(lineWidth_);
    canvas.setColor(colour);
    for (int32_t i = 0; i < graphRect_.width(); ++i) {
        const double y = core_->getCompressorCurveDb(xToLevel(i));
        const OPoint p { graphRect_.left + i, graphRect_.top + levelToY(y) };
        if (i == 0)
            canvas.moveTo(p);
        else
            canvas.lineTo(p);
    }
}

void OHXAQ_CompGraph::drawLookOf(OCanvas& canvas, OBitmap* bitmap, const OColor& colour)
{
    ORect r;
    getRect(r);
    if (bitmap != nullptr)
        canvas.drawBitmap(bitmap, r, { 0, 0 });
    drawCurve(canvas, colour);
    // What is drawn after the curve is clipped to the control again, not to the graph.
    ORect draw;
    getDrawRect(draw);
    canvas.setClipRect(draw);
}

void OHXAQ_CompGraph::onDraw(OCanvas& canvas, uint32_t)
{
    drawLookOf(canvas, activeBitmap_, activeColour_);
}

void OHXAQ_CompGraph::onDrawInactive(OCanvas& canvas, uint32_t)
{
    drawLookOf(canvas, inactiveBitmap_, inactiveColour_);
}

OHXAQ_CompGraph* createCompGraph(OGuiEditor* editor, const ORect& rect, int32_t tag, const ORect& graphRect,
    OBitmap* active, OBitmap* inactive, const OColor& activeColour, const OColor& inactiveColour,
    int32_t lineWidth)
{
    auto* graph = new OHXAQ_CompGraph(editor, rect, tag);
    graph->setGraphRect(graphRect);
    graph->setBitmaps(active, inactive);
    graph->setColours(activeColour, inactiveColour);
    graph->setLineWidth(lineWidth);
    return graph;
}

} // namespace qb::chstrip
