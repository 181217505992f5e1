#pragma once
// Plates: images drawn from a list of drawing operations, for faceplates, graph grounds,
// overlays and images put together from images drawn earlier in the same manifest (a knob's
// columns side by side, a switch's rows one under the other). The operations and their fields
// are listed in tools/resgen/README.md.

#include <cairo.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sdk/draw/Image.h"

namespace qb::resgen {

// An image drawn earlier in the same manifest, with the height of one of its frames; a null
// image when there is none of that name.
struct EarlierImage {
    const qb::draw::Image* image = nullptr;
    int frameHeight = 0;
};
using EarlierImages = std::function<EarlierImage(const std::string& name)>;

// A colour of a manifest ("#RRGGBB", "#RRGGBBAA", magenta, black, white) as red, green, blue
// and alpha in 0..1; nothing for any other text.
std::optional<std::array<double, 4>> colourFromText(const std::string& text);
// Adds a rectangle with corners of radius r (limited to half the sides) to the path.
void roundedRectPath(cairo_t* cr, double x, double y, double w, double h, double r);

// A refused operation list, with the reason.
struct PlateError {
    std::string why;
};

class PlateOps {
public:
    // Parses "op,field,...;op,...": throws PlateError for an unknown operation, a wrong
    // number of fields, a bad number or colour, or an image that was not drawn before.
    PlateOps(const std::string& text, const EarlierImages& earlier);

    // Draws every operation into one frame (frame decides which frame of an earlier strip an
    // image operation without its own frame takes).
    void paint(cairo_t* cr, int frame) const;

private:
    struct Op {
        std::string name;
        std::vector<double> numbers;
        std::vector<double> color; // r, g, b, a
        std::vector<double> color2;
        std::string word;
        std::string text;
        EarlierImage source;
        int sourceFrame = -1; // -1: this frame; -2: the whole image
    };
    void paintOne(cairo_t* cr, const Op& op, int frame) const;

    std::vector<Op> ops_;
};

} // namespace qb::resgen
