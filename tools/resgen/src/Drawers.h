#pragma once
// Draws the image a manifest entry names: knobs, faders, sliders, buttons, LEDs, meters,
// panels, glyph strips, ASCII glyph grids and frame-coded test strips (kinds and options:
// tools/resgen/README.md). Frames are stacked vertically, frame 0 at the top. Drawing is
// deterministic for a given set of installed fonts.

#include <optional>
#include <string>

#include "Manifest.h"
#include "sdk/draw/Image.h"

namespace qb::resgen {

// The image, or nullopt with the reason in `error` (unknown kind, bad or missing option).
std::optional<qb::draw::Image> drawEntry(const ManifestEntry& entry, std::string& error);

} // namespace qb::resgen
