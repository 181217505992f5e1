#pragma once
// Draws the image a manifest entry names: knobs, faders, sliders, buttons, LEDs, meters,
// panels, glyph strips, ASCII glyph grids and frame-coded test strips (kinds and options:
// tools/resgen/README.md). Frames are stacked vertically, frame 0 at the top. Drawing is
// deterministic for a given set of installed fonts.

#include <optional>
#include <string>

#include "Manifest.h"
#include "Plates.h"
#include "sdk/draw/Image.h"

namespace qb::resgen {

// The image, or nullopt with the reason in `error` (unknown kind, bad or missing option).
std::optional<qb::draw::Image> drawEntry(const ManifestEntry& entry, std::string& error);
// The same, where a plate may use the images drawn before it.
std::optional<qb::draw::Image> drawEntry(
    const ManifestEntry& entry, const EarlierImages& earlier, std::string& error);
// The height of one frame of an entry's image (its size's height, or the image's height).
int frameHeightOf(const ManifestEntry& entry, const qb::draw::Image& image);

} // namespace qb::resgen
