// The drawing back-end underneath both layers: PNG decoding, resource lookup and the keyed
// copy cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/draw/Painter.h"
#include "sdk/draw/ResourceTable.h"

namespace qb::draw {
namespace {

// Checks images by writing pixels or painting, passing them through PNG or the keyed copy, and
// comparing raw 32-bit values. Decoding reports failure through a null image, so callers test
// isNull() before using the result. The resource table is searched by type and name together, and
// a hit is a pointer into the caller's own entry array.
TEST(ImageTest, PngRoundTripKeepsEveryPixel)
{
    Image original(7, 5);
    // Red is at most 180 and blue at most 200, so neither spills into another channel. Each
    // position gets its own colour, for instance red 60 and blue 150 at (2, 3), which exposes
    // swapped or shifted pixels.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            original.setPixel(
                x, y, 0xFF000000u | static_cast<uint32_t>(x * 30) << 16 | static_cast<uint32_t>(y * 50));
    // Half-transparent pixels come back premultiplied as they went in.
    original.setPixel(3, 3, 0x80400000u);
    const std::string png = original.encodePng();
    ASSERT_FALSE(png.empty());
    const Image decoded = Image::decodePng({ reinterpret_cast<const uint8_t*>(png.data()), png.size() });
    ASSERT_FALSE(decoded.isNull());
    ASSERT_EQ(decoded.width(), 7);
    ASSERT_EQ(decoded.height(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(decoded.pixel(x, y), original.pixel(x, y)) << x << "," << y;
}

TEST(ImageTest, BytesThatAreNoPngGiveANullImage)
{
    const std::vector<uint8_t> junk = { 0x89, 'P', 'N', 'G', 1, 2, 3 };
    EXPECT_TRUE(Image::decodePng(junk).isNull());
    EXPECT_TRUE(Image::decodePng({}).isNull());
    Image valid(2, 2);
    std::string png = valid.encodePng();
    // Keeps the valid start and drops the rest, so the decoder has to notice the early end of the
    // data.
    png.resize(png.size() / 2);
    EXPECT_TRUE(Image::decodePng({ reinterpret_cast<const uint8_t*>(png.data()), png.size() }).isNull());
}

TEST(ResourceTableTest, FindsByTypeAndNameIgnoringCase)
{
    static const uint8_t bytes[] = { 1, 2, 3 };
    static const ResourceEntry entries[]
        = { { "PNG", "TQBL_BAK.PNG", bytes, 3 }, { "DATA", "RAW.BIN", bytes, 2 } };
    const ResourceTable table(entries, 2);
    EXPECT_EQ(table.find("PNG", "tqbl_bak.png"), &entries[0]);
    EXPECT_EQ(table.find("png", "Tqbl_Bak.Png"), &entries[0]);
    EXPECT_EQ(table.find("DATA", "tqbl_bak.png"), nullptr);
    // The extension is part of the name, so a match on the stem alone does not count.
    EXPECT_EQ(table.find("PNG", "tqbl_bak"), nullptr);
    EXPECT_EQ(table.find("data", "raw.bin"), &entries[1]);
}

TEST(ImageTest, KeyedCopyFollowsLaterDrawing)
{
    Image src(4, 1);
    {
        Painter p(src);
        p.setBrush({ 255, 0, 255, 255 });
        p.fillRect({ 0, 0, 4, 1 });
    }
    // Pixels of the key colour turn fully transparent. This first call also makes the copy that
    // the next drawing has to outdate.
    EXPECT_EQ(src.keyed(0xFF00FF).pixel(1, 0), 0u);
    {
        Painter p(src);
        p.setBrush({ 0, 255, 0, 255 });
        p.fillRect({ 0, 0, 2, 1 });
    }
    // Only pixels 0 and 1 were painted green, so pixel 1 is now opaque while pixel 3 still has the
    // key colour.
    const Image& keyed = src.keyed(0xFF00FF);
    EXPECT_EQ(keyed.pixel(1, 0), 0xFF00FF00u);
    EXPECT_EQ(keyed.pixel(3, 0), 0u);
}

} // namespace
} // namespace qb::draw
