/*
 * Stands in for a real drawing backend by writing each drawing call as one line of text instead of
 * painting. Every canvas made through createOffscreen shares the log of the canvas that made it,
 * so the lines stay in call order across all of them. Lines from canvas 0 are bare, while the
 * others carry their number in front, as in "[1] fillRect 0,0,10,10". Tests read the log through
 * calls, which filters by the start of the line, so the wording and spacing built here are what
 * they match against.
 */
#include "gui/testsupport/RecordingCanvasImp.h"

#include <cstring>

#include "gui/platform/OBitmap.h"
#include "gui/platform/OCanvas.h"

namespace qb::test {

namespace {

std::string colorText(const OColor& c)
{
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

std::string bitmapName(OBitmapImp* bitmap)
{
    // A null bitmap is logged as "(null)" instead of being dereferenced, so drawing without an
    // image still leaves a line.
    return bitmap != nullptr ? bitmap->getName() : "(null)";
}

std::string pointsText(const OPoint* points, int32_t count)
{
    std::string s;
    for (int32_t i = 0; i < count; ++i) {
        // The separator goes before each point but the first, so two points read "1,2 3,4" with no
        // trailing space; a count of zero gives an empty string.
        if (i)
            s += ' ';
        s += str(points[i]);
    }
    return s;
}

} // namespace

std::string str(const ORect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + ","
        + std::to_string(r.bottom);
}

std::string str(const OPoint& p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// The public constructor starts a fresh log and takes number 0, the one whose lines get no prefix.
RecordingCanvasImp::RecordingCanvasImp()
    : RecordingCanvasImp(std::make_shared<Shared>(), 0)
{
}

RecordingCanvasImp::RecordingCanvasImp(std::shared_ptr<Shared> shared, int32_t id)
    : shared_(std::move(shared))
    , id_(id)
{
}

std::vector<std::string> RecordingCanvasImp::calls(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const std::string& line : shared_->lines) {
        // The match runs on the stored line, canvas number included: "fillRect" finds canvas 0
        // only, and "[2] fillRect" finds canvas 2. "drawCanvas" catches the plain, keyed, blended
        // and rect forms alike. An empty prefix returns the whole log, and a line shorter than the
        // prefix does not match.
        if (line.compare(0, prefix.size(), prefix) == 0)
            out.push_back(line);
    }
    return out;
}

void RecordingCanvasImp::add(const std::string& line)
{
    if (id_ == 0) {
        shared_->lines.push_back(line);
        return;
    }
    std::string prefixed = "[";
    prefixed += std::to_string(id_);
    prefixed += "] ";
    prefixed += line;
    shared_->lines.push_back(std::move(prefixed));
}

std::string RecordingCanvasImp::sourceName(OCanvasImp* source)
{
    // A source of another class, or a null one, has no number to show and is logged as
    // "(foreign)"; the cast yields null for both.
    auto* r = dynamic_cast<RecordingCanvasImp*>(source);
    if (r == nullptr)
        return "(foreign)";
    std::string name = "#";
    name += std::to_string(r->id_);
    return name;
}

OCanvasImp* RecordingCanvasImp::createOffscreen(const ORect& rect)
{
    // The counter lives in the shared state, so numbers stay unique even when an offscreen canvas
    // creates a further one.
    const int32_t id = ++shared_->made;
    std::string line = "createOffscreen " + str(rect);
    line += " -> #";
    line += std::to_string(id);
    // Logged on the creating canvas, under its own prefix, which ties the new number to its
    // parent: "[1] createOffscreen 0,0,8,8 -> #2".
    add(line);
    // The new canvas holds its own reference to the log, so the lines outlive whichever canvas is
    // destroyed first. No pointer to it is kept here.
    return new RecordingCanvasImp(shared_, id);
}

void RecordingCanvasImp::setClipRect(const ORect& rect)
{
    add("setClipRect " + str(rect));
}

void RecordingCanvasImp::setClipEllipse(const ORect& rect)
{
    add("setClipEllipse " + str(rect));
}

void RecordingCanvasImp::resetClip()
{
    add("resetClip");
}

void RecordingCanvasImp::clearRect(const ORect& rect)
{
    add("clearRect " + str(rect));
}

void RecordingCanvasImp::setColor(const OColor& color, uint8_t alpha)
{
    add("setColor " + colorText(color) + " a" + std::to_string(alpha));
}

void RecordingCanvasImp::setLineWidth(int32_t width)
{
    add("setLineWidth " + std::to_string(width));
}

void RecordingCanvasImp::setLineStyle(int32_t style)
{
    add("setLineStyle " + std::to_string(style));
}

void RecordingCanvasImp::moveTo(const OPoint& point)
{
    add("moveTo " + str(point));
}

void RecordingCanvasImp::lineTo(const OPoint& point)
{
    add("lineTo " + str(point));
}

void RecordingCanvasImp::drawRect(const ORect& rect)
{
    add("drawRect " + str(rect));
}

void RecordingCanvasImp::fillRect(const ORect& rect)
{
    add("fillRect " + str(rect));
}

void RecordingCanvasImp::drawPolygon(const OPoint* points, int32_t count)
{
    add("drawPolygon " + pointsText(points, count));
}

void RecordingCanvasImp::fillPolygon(const OPoint* points, int32_t count)
{
    add("fillPolygon " + pointsText(points, count));
}

void RecordingCanvasImp::setFont(const char* name, int32_t size, int32_t style)
{
    fontSize_ = size;
    add("setFont " + std::string(name != nullptr ? name : "") + " " + std::to_string(size) + " "
        + std::to_string(style));
}

void RecordingCanvasImp::setStockFont(int32_t index, int32_t style)
{
    // The size is looked up only for indexes 0 to 4; any other falls back to 12, which keeps the
    // table read in bounds. The log line still shows the index as it was passed.
    fontSize_ = index >= 0 && index < 5 ? kOStockFontSizes[index] : 12;
    add("setStockFont " + std::to_string(index) + " " + std::to_string(style));
}

int32_t RecordingCanvasImp::getTextWidth(const char* text)
{
    // Every byte counts as 6 pixels whatever the font, so layout that depends on text width is the
    // same on every machine: "Gain" is 24 wide. A character of several UTF-8 bytes counts once per
    // byte. Measuring leaves no line in the log.
    return text != nullptr ? static_cast<int32_t>(std::strlen(text)) * 6 : 0;
}

void RecordingCanvasImp::drawText(const char* text, const ORect& rect, int32_t align)
{
    // The quotes make empty text and outer spaces visible; null text is logged like empty text.
    // The align flags appear as their combined number.
    add("drawText '" + std::string(text != nullptr ? text : "") + "' " + str(rect) + " "
        + std::to_string(align));
}

void RecordingCanvasImp::drawCanvasPlain(OCanvasImp* source, const ORect& rect, const OPoint& point)
{
    // The destination rectangle stands left of the arrow and the source point right of it.
    add("drawCanvasPlain " + sourceName(source) + " " + str(rect) + " <- " + str(point));
}

void RecordingCanvasImp::drawCanvasKeyed(
    OCanvasImp* source, const ORect& rect, const OPoint& point, const OColor& key)
{
    add("drawCanvasKeyed " + sourceName(source) + " " + str(rect) + " <- " + str(point) + " key "
        + colorText(key));
}

void RecordingCanvasImp::drawCanvasBlended(
    OCanvasImp* source, const ORect& rect, const OPoint& point, uint8_t alpha)
{
    add("drawCanvasBlended " + sourceName(source) + " " + str(rect) + " <- " + str(point) + " a"
        + std::to_string(alpha));
}

void RecordingCanvasImp::drawCanvasRect(OCanvasImp* source, const ORect& rect, const ORect& sourceRect)
{
    // Here both sides of the arrow are full rectangles, as the source area may differ in size from
    // the target.
    add("drawCanvasRect " + sourceName(source) + " " + str(rect) + " <- " + str(sourceRect));
}

void RecordingCanvasImp::drawBitmapPlain(OBitmapImp* bitmap, const ORect& rect, const OPoint& point)
{
    add("drawBitmapPlain " + bitmapName(bitmap) + " " + str(rect) + " <- " + str(point));
}

void RecordingCanvasImp::drawBitmapKeyed(
    OBitmapImp* bitmap, const ORect& rect, const OPoint& point, const OColor& key)
{
    add("drawBitmapKeyed " + bitmapName(bitmap) + " " + str(rect) + " <- " + str(point) + " key "
        + colorText(key));
}

void RecordingCanvasImp::drawBitmapBlended(
    OBitmapImp* bitmap, const ORect& rect, const OPoint& point, uint8_t alpha)
{
    add("drawBitmapBlended " + bitmapName(bitmap) + " " + str(rect) + " <- " + str(point) + " a"
        + std::to_string(alpha));
}

void RecordingCanvasImp::drawBitmapRect(OBitmapImp* bitmap, const ORect& rect, const ORect& sourceRect)
{
    add("drawBitmapRect " + bitmapName(bitmap) + " " + str(rect) + " <- " + str(sourceRect));
}

} // namespace qb::test
