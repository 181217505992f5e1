/*
 * Loads reference pictures and measures how many pixels differ from them beyond a per-channel
 * tolerance.
 */
#include "gui/testsupport/GoldenImage.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace qb::test {

namespace {

// Compares the four 8-bit channels one at a time. A difference equal to the tolerance still
// matches: with 24, the values 100 and 124 agree, 100 and 125 do not.
bool near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

} // namespace

qb::draw::Image readPng(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes(
        (std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return qb::draw::Image::decodePng(bytes);
}

double mismatchShare(const qb::draw::Image& shot, const qb::draw::Image& expected, int channelTolerance)
{
    if (shot.isNull() || expected.isNull() || shot.width() != expected.width()
        || shot.height() != expected.height())
        return 1.0;
    int64_t mismatches = 0;
    for (int32_t y = 0; y < shot.height(); ++y)
        for (int32_t x = 0; x < shot.width(); ++x)
            mismatches += near(shot.pixel(x, y), expected.pixel(x, y), channelTolerance) ? 0 : 1;
    // For 360 x 240 pixels, 432 mismatches give 432 / 86400 = 0.005.
    return double(mismatches) / (double(shot.width()) * double(shot.height()));
}

} // namespace qb::test
