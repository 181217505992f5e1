#pragma once
// Checked-in pictures of editors and how a picture of an editor is held against one. Fonts
// and anti-aliasing may differ by a little between machines and between the offscreen and
// the X11 paths, so a pixel matches when each channel is within the channel tolerance, and a
// picture matches when the share of pixels that do not stays at or below the stated share.

#include <cstdint>
#include <string>

#include "sdk/draw/Image.h"

namespace qb::test {

struct GoldenTolerance {
    int channel = 24; // per channel, 0..255
    double share = 0.005; // of all pixels
};

// The PNG at path; a null image when it is missing or no PNG.
qb::draw::Image readPng(const std::string& path);

// The share of pixels of shot that differ from expected by more than channelTolerance in some
// channel (alpha included); 1 when the sizes differ or either image is null.
double mismatchShare(const qb::draw::Image& shot, const qb::draw::Image& expected, int channelTolerance);

} // namespace qb::test
