// The skin container: packed and read back, its directory as the skin's entries give it, and
// damaged containers refused.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "extension/resources/KrfContainer.h"

namespace {

namespace krf = qb::extension::krf;
using Bytes = std::vector<std::uint8_t>;

// Exactly 32 characters, the one length that pack accepts.
constexpr char kId[] = "0123456789ABCDEF0123456789ABCDEF";

// Repeats five characters, so zlib shrinks it and pack chooses kKindZlib.
Bytes compressible(size_t size)
{
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = std::uint8_t("skin "[i % 5]);
    return b;
}

// Noise that zlib cannot shrink, so pack stores it as it is. A given seed yields the same bytes on
// every run.
Bytes random(size_t size, unsigned seed)
{
    std::mt19937 gen(seed);
    Bytes b(size);
    for (auto& byte : b)
        byte = std::uint8_t(gen());
    return b;
}

// The skin's eleven entries: the three that compression would make larger stored as they are.
std::vector<krf::Entry> skinEntries()
{
    std::vector<krf::Entry> e;
    for (const char* name :
        { "audioplugback2u.bmp", "box_2.png", "input-hardware-morph.png", "input-hardware_4.png",
            "knob50cw.png", "pluginheaderback2.bmp", "pluginheadermock.bmp", "skin.xml" })
        e.push_back({ name, compressible(2000) });
    unsigned seed = 1;
    for (const char* name : { "e.png", "pluginheaderback2.png", "reset_btn.png" })
        e.push_back({ name, random(300, seed++) });
    return e;
}

TEST(KrfContainer, PackedEntriesReadBackSortedWithTheirKinds)
{
    const auto entries = skinEntries();
    const auto packed = krf::pack(entries, kId);
    ASSERT_TRUE(packed);
    EXPECT_EQ(std::string(packed->begin(), packed->begin() + 25), "Kolvarden Resource File\r\n");
    EXPECT_EQ(std::string(packed->end() - 4, packed->end()), "KRF2");
    EXPECT_EQ(std::string(packed->end() - 48, packed->end() - 16), kId);
    // Eight zlib records take 16 bytes each and three stored ones 12 each, which makes 164. The
    // names add 172 characters and 11 zero bytes: 347 in all.
    EXPECT_EQ(krf::directoryLength(packed->data(), packed->size()), 347u) << "the eleven names of the skin";

    std::string error;
    const auto records = krf::readDirectory(packed->data(), packed->size(), &error);
    ASSERT_TRUE(records) << error;
    ASSERT_EQ(records->size(), 11u);
    std::vector<std::string> names;
    for (const krf::DirectoryRecord& r : *records) {
        names.push_back(r.name);
        const bool stored
            = r.name == "e.png" || r.name == "pluginheaderback2.png" || r.name == "reset_btn.png";
        EXPECT_EQ(r.kind, stored ? krf::kKindStored : krf::kKindZlib) << r.name;
        const auto bytes = krf::readEntry(packed->data(), packed->size(), r);
        ASSERT_TRUE(bytes) << r.name;
        EXPECT_EQ(bytes->size(), r.size) << "inflates to exactly its size";
        for (const krf::Entry& e : entries) {
            if (e.name == r.name) {
                EXPECT_EQ(*bytes, e.bytes) << r.name;
            }
        }
    }
    // In ASCII '-' is 0x2D and '_' is 0x5F, so "input-hardware-morph.png" comes before
    // "input-hardware_4.png".
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "'-' before '_'";
    EXPECT_EQ(names[3], "input-hardware-morph.png");
    EXPECT_EQ(names[4], "input-hardware_4.png");
}

TEST(KrfContainer, RepeatedOrEmptyNamesAreNotPacked)
{
    EXPECT_FALSE(krf::pack({ { "a", { 1 } }, { "a", { 2 } } }, kId));
    EXPECT_FALSE(krf::pack({ { "", { 1 } } }, kId));
    // Nine characters instead of 32, so the id alone makes pack refuse.
    EXPECT_FALSE(krf::pack({ { "a", { 1 } } }, "short id"));
    EXPECT_TRUE(krf::pack({}, kId)) << "an empty container is one";
}

// One changed byte in an otherwise valid container: delta is added to the byte at that place.
struct DamageRow {
    const char* name;
    size_t at; // byte offset from the start, or from the end with fromEnd
    int delta;
    bool fromEnd;
};

class DamagedContainerTest : public testing::TestWithParam<DamageRow> { };

TEST_P(DamagedContainerTest, IsRefusedWithAReason)
{
    const DamageRow& row = GetParam();
    auto packed = *krf::pack(skinEntries(), kId);
    // From the end, 1 is the last byte of the file, so at must be at least 1 when fromEnd is set.
    const size_t at = row.fromEnd ? packed.size() - row.at : row.at;
    packed[at] = std::uint8_t(packed[at] + row.delta);
    std::string error;
    EXPECT_FALSE(krf::readDirectory(packed.data(), packed.size(), &error));
    EXPECT_FALSE(error.empty());
}

// Counted from the end, 8 is the low byte of the trailer size (48 becomes 49), 12 that of the
// entry count and 16 that of the directory length. A count of 12 finds no bytes for a twelfth
// record. A length of 447 instead of 347 makes reading start 100 bytes early, inside the entry
// data. 48 + 347 is the directory's first byte, where kind 6 becomes the unknown 7.
const DamageRow kDamageRows[] = {
    { "HeadLine", 0, 1, false },
    { "Magic", 1, 1, true },
    { "TrailerLength", 8, 1, true },
    { "DirectoryLongerThanTheFile", 16, 100, true },
    { "EntryCount", 12, 1, true },
    { "FirstKind", 48 + 347, 1, true },
};
INSTANTIATE_TEST_SUITE_P(Rows, DamagedContainerTest, testing::ValuesIn(kDamageRows),
    [](const auto& info) { return std::string(info.param.name); });

// The directory holds no checksum of the entry bytes, so this damage shows only when the entry is
// inflated.
TEST(KrfContainer, AnEntryWhoseStreamIsDamagedDoesNotRead)
{
    auto packed = *krf::pack(skinEntries(), kId);
    const auto records = *krf::readDirectory(packed.data(), packed.size());
    const krf::DirectoryRecord& first = records.front();
    ASSERT_EQ(first.kind, krf::kKindZlib);
    // Five bytes in lies past the two-byte zlib header, within the compressed data.
    packed[first.offset + 5] ^= 0x55;
    EXPECT_FALSE(krf::readEntry(packed.data(), packed.size(), first));
    // 60 bytes is less than the 73 that the head line and the trailer need together.
    EXPECT_FALSE(krf::readDirectory(packed.data(), 60)) << "cut short";
}

} // namespace
