#pragma once
// Text measuring and drawing with pango. Family names go through fontconfig, so "Arial" is
// drawn with its metric-compatible substitute (Liberation Sans). Glyphs are grey
// anti-aliased with unhinted metrics, so positions do not depend on the pixel grid.
// One engine per thread that draws (the GUI thread). Until the process's first font map is made,
// which takes a thread of pango's, no text is measured (zero) or drawn while no thread can be
// started (stderr says so once); the next call tries again. So for each font the engine has not
// used before, whose matches pango sorts on a thread of its own. [main-thread]

#include <cairo.h>

#include <memory>
#include <string>
#include <string_view>

namespace qb::draw {

struct FontSpec {
    std::string family = "Arial";
    float sizePx = 12.0f; // em size in pixels
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

struct FontMetrics {
    float ascent = 0; // baseline to the top of the cell, pixels, unrounded
    float descent = 0; // baseline to the bottom of the cell, pixels, unrounded
};

struct TextExtent {
    float width = 0; // advance width of the text, pixels
    float height = 0; // height of one line, pixels
};

class TextEngine {
public:
    // The calling thread's engine, made on first use.
    static TextEngine& forThisThread();
    ~TextEngine();

    FontMetrics metrics(const FontSpec& font);
    // Zero for an empty text.
    TextExtent measure(const FontSpec& font, std::string_view utf8);
    // Draws one line whose baseline starts at (x, baseline) in the user space of `cr` with its
    // current source.
    void draw(cairo_t* cr, const FontSpec& font, std::string_view utf8, double x, double baseline);

    // Number of times a font description was built (tests check the cache).
    int fontBuilds() const { return fontBuilds_; }

private:
    TextEngine();
    struct Impl;
    // The font map, context and layout are made; false while they cannot be (see above).
    bool ready();
    // font has been used in the context's state (draw's target) before, or threads can be
    // started for pango to match and sort its fonts.
    bool matchable(const FontSpec& font);
    void select(const FontSpec& font, std::string_view utf8);
    std::unique_ptr<Impl> impl_;
    int fontBuilds_ = 0;
};

} // namespace qb::draw
