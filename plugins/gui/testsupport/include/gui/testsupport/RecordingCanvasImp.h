#pragma once
// A canvas implementation that draws nothing and writes every call it gets into a log, in
// surface coordinates, one readable line per call, for example
//   "drawBitmapPlain STRIP.PNG 10,20,22,29 <- 0,18"
//   "fillRect 0,0,10,10"        "setColor 255,0,0 a255"     "drawText 'Gain' 0,0,40,12 17"
// Offscreen implementations it makes write into the same log, their lines prefixed with
// "[n] " (n = 1, 2, ... in order of creation); canvases drawn as sources are named "#n"
// (#0 for the first implementation). Saving and restoring the state are not logged.

#include <memory>
#include <string>
#include <vector>

#include "gui/platform/OBitmap.h"
#include "gui/platform/OCanvasImp.h"

namespace qb::test {

// A bitmap with a name and a size but no pixels, for drawing onto the recording canvas.
class NamedBitmapImp final : public OBitmapImp {
public:
    NamedBitmapImp(std::string name, uint32_t width, uint32_t height)
        : name_(std::move(name))
        , width_(width)
        , height_(height)
    {
    }
    const char* getName() const override { return name_.c_str(); }
    uint32_t getWidth() const override { return width_; }
    uint32_t getHeight() const override { return height_; }

private:
    std::string name_;
    uint32_t width_;
    uint32_t height_;
};

class RecordingCanvasImp final : public OCanvasImp {
public:
    RecordingCanvasImp();
    // The log shared by this implementation and the offscreen ones it makes.
    const std::vector<std::string>& log() const { return shared_->lines; }
    void clear() { shared_->lines.clear(); }
    // The lines that start with prefix.
    std::vector<std::string> calls(const std::string& prefix) const;
    int32_t id() const { return id_; }

    OCanvasImp* createOffscreen(const ORect& rect) override;
    void saveState() override { }
    void restoreState() override { }
    void setClipRect(const ORect& rect) override;
    void setClipEllipse(const ORect& rect) override;
    void resetClip() override;
    void clearRect(const ORect& rect) override;
    void setColor(const OColor& color, uint8_t alpha) override;
    void setLineWidth(int32_t width) override;
    void setLineStyle(int32_t style) override;
    void moveTo(const OPoint& point) override;
    void lineTo(const OPoint& point) override;
    void drawRect(const ORect& rect) override;
    void fillRect(const ORect& rect) override;
    void drawPolygon(const OPoint* points, int32_t count) override;
    void fillPolygon(const OPoint* points, int32_t count) override;
    void setFont(const char* name, int32_t size, int32_t style) override;
    void setStockFont(int32_t index, int32_t style) override;
    int32_t getFontSize() override { return fontSize_; }
    // Six pixels a character.
    int32_t getTextWidth(const char* text) override;
    void drawText(const char* text, const ORect& rect, int32_t align) override;
    void drawCanvasPlain(OCanvasImp* source, const ORect& rect, const OPoint& point) override;
    void drawCanvasKeyed(
        OCanvasImp* source, const ORect& rect, const OPoint& point, const OColor& key) override;
    void drawCanvasBlended(
        OCanvasImp* source, const ORect& rect, const OPoint& point, uint8_t alpha) override;
    void drawCanvasRect(OCanvasImp* source, const ORect& rect, const ORect& sourceRect) override;
    void drawBitmapPlain(OBitmapImp* bitmap, const ORect& rect, const OPoint& point) override;
    void drawBitmapKeyed(
        OBitmapImp* bitmap, const ORect& rect, const OPoint& point, const OColor& key) override;
    void drawBitmapBlended(
        OBitmapImp* bitmap, const ORect& rect, const OPoint& point, uint8_t alpha) override;
    void drawBitmapRect(OBitmapImp* bitmap, const ORect& rect, const ORect& sourceRect) override;

private:
    struct Shared {
        std::vector<std::string> lines;
        int32_t made = 0;
    };
    RecordingCanvasImp(std::shared_ptr<Shared> shared, int32_t id);
    void add(const std::string& line);
    static std::string sourceName(OCanvasImp* source);

    std::shared_ptr<Shared> shared_;
    int32_t id_;
    int32_t fontSize_ = 12;
};

// "l,t,r,b" and "x,y", as the log writes them.
std::string str(const ORect& r);
std::string str(const OPoint& p);

} // namespace qb::test
