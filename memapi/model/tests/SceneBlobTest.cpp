/*
 * Pins down the stored form of a scene from both ends. The writer tests fix sizes and exact bytes,
 * the round trips export an image, load the blob into a fresh one and export again, and the
 * accepted and refused tables alter a valid blob and state whether it must still load. Hand-made
 * sections then show how single format items consume data bytes and which values get stored. The
 * last group covers the rules that run during a load, where the order in which parameters are
 * applied decides the result.
 */
#include "memapi/model/ParamMemoryImage.h"
#include "memapi/model/SceneChunk.h"
#include "memapi/model/SceneChunkReader.h"
#include "memapi/model/SceneChunkWriter.h"
#include "support/ModelTestSupport.h"
#include "support/SceneBlobSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qb::mem {
}
namespace qb::test {

using namespace qb::mem;
namespace {

// Takes a copy of the whole image, so it can serve as a snapshot to compare with after a load.
Blob bytesOf(const ParamMemoryImage& image)
{
    return Blob(image.bytes().begin(), image.bytes().end());
}

// --- writer ---------------------------------------------------------------------------------

struct SizeRow {
    const char* name;
    SceneList list;
    bool omitMaster;
    // Whole size: two 32-byte headers plus both bodies. For the full scene that is 64 + 648 + 2176
    // = 2888.
    std::uint32_t blob;
    std::uint32_t format;
    std::uint32_t data;
};

class SceneBlobSize : public ::testing::TestWithParam<SizeRow> { };

// The size is computed from the list alone, before anything is written, and callers allocate by
// it, so it has to match the written blob to the byte.
TEST_P(SceneBlobSize, WriterFillsExactlyTheComputedSize)
{
    const SizeRow& row = GetParam();
    ParamMemoryImage image;
    makeRichScene(image);
    EXPECT_EQ(SceneChunkWriter::blobSize(sceneList(row.list), row.omitMaster), row.blob);
    const Blob blob = sceneBlob(image, row.list, kSectionCurrentScene, row.omitMaster);
    // Asserted, because the layout is read from the blob next and makes no sense if the size is
    // wrong.
    ASSERT_EQ(blob.size(), row.blob);
    const WrittenSection s = layoutOf(blob);
    EXPECT_EQ(s.formatLength, row.format);
    EXPECT_EQ(s.dataLength, row.data);
    // Building the string stops at the first zero byte, so this also checks that the name is
    // terminated within its header.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.data() + s.dataHeader)), "D_CurrentScene");
    EXPECT_GE(SceneChunkReader::check(blob, kSectionCurrentScene), 0);
}

// Leaving out the master level and balance saves 8 format bytes, an address and a kind word for
// each, and 2 data bytes, one for each value. Adding a parameter to a list changes these numbers.
const SizeRow kSizes[] = {
    { "FullScene", SceneList::Full, false, 2888, 648, 2176 },
    { "WithoutMasterLevelAndBalance", SceneList::Full, true, 2878, 640, 2174 },
    { "ReducedScene", SceneList::Reduced, false, 2698, 512, 2122 },
    { "MorphingData", SceneList::Morphing, false, 2056, 88, 1904 },
};
INSTANTIATE_TEST_SUITE_P(Lists, SceneBlobSize, ::testing::ValuesIn(kSizes), RowName());

TEST(SceneChunkWriter, FullSceneStartsWithTheDocumentedBytes)
{
    ParamMemoryImage image;
    // The phase switches become 1, 0, 1, 1. The odd one out at channel 1 shows in the data bytes
    // that channels are stored in ascending order.
    for (std::uint16_t ch = 0; ch < 4; ++ch)
        poke(image, ChPhaseOnf, ch, ch == 1 ? 0 : 1);
    const Blob blob = sceneBlob(image);
    // The header numbers are low byte first: 0x88, 0x02 is 0x0288 = 648, the format length. The
    // format words after it are high byte first: marker 0x8001, count 4, then address 0 with kind
    // 0x0101 and address 1 with the same kind. One marker covers the items that follow it, so the
    // four channels are not spelled out again.
    const Blob head = { 'F', '_', 'C', 'u', 'r', 'r', 'e', 'n', 't', 'S', 'c', 'e', 'n', 'e', 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0x74, 0x27, 0, 0, 0x88, 0x02, 0, 0, 0x80, 0x01, 0x00, 0x04, 0x00, 0x00, 0x01, 0x01,
        0x00, 0x01, 0x01, 0x01 };
    ASSERT_GE(blob.size(), head.size());
    EXPECT_EQ(Blob(blob.begin(), blob.begin() + head.size()), head);

    // The search is confined to the 648 bytes of the format body, so a chance match in a header or
    // in the data does not count.
    auto contains = [&blob](const Blob& item) {
        return std::search(blob.begin() + 32, blob.begin() + 32 + 648, item.begin(), item.end())
            != blob.begin() + 32 + 648;
    };
    EXPECT_TRUE(contains({ 0x00, 0x41, 0x40, 0x01, 0x01, 0x00 }))
        << "MorphSystemName: signed byte array of 256";
    EXPECT_TRUE(contains({ 0x00, 0x1E, 0x01, 0x02 })) << "FxCompAttack: unsigned 16-bit";

    const std::size_t d = 32 + 648;
    // The data has no addresses of its own; it follows the format order. All four channels of one
    // parameter come first, then all four of the next. The length bytes 0x80, 0x08 are 0x0880 =
    // 2176.
    const Blob dataHead = { 'D', '_', 'C', 'u', 'r', 'r', 'e', 'n', 't', 'S', 'c', 'e', 'n', 'e', 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0x74, 0x27, 0, 0, 0x80, 0x08, 0, 0, 0, 0, 0, 0, // ChPairOnf of channels 0-3
        1, 1, 1, 1, // ChFaderLinkOnf
        1, 0, 1, 1 }; // ChPhaseOnf
    EXPECT_EQ(Blob(blob.begin() + d, blob.begin() + d + dataHead.size()), dataHead);
}

TEST(SceneChunkWriter, RefusesANameTooLongOrABufferOfAnotherSize)
{
    const ParamMemoryImage image;
    const auto list = sceneList(SceneList::Morphing);
    Blob buffer(SceneChunkWriter::blobSize(list));
    // Thirteen letters are the longest name accepted. The two-letter chunk prefix makes that 15
    // bytes, and 14 letters would make 16.
    EXPECT_EQ(SceneChunkWriter::write(image.model(), buffer, "FourteenLetter", list), SceneBadArgument);
    EXPECT_GE(SceneChunkWriter::write(image.model(), buffer, "ThirteenChars", list), 0);
    // One spare byte is enough for a refusal: the buffer has to have exactly the computed size,
    // not merely enough room.
    buffer.push_back(0);
    EXPECT_EQ(SceneChunkWriter::write(image.model(), buffer, kSectionMorphingTable, list), SceneBadArgument);
}

// --- round trips ----------------------------------------------------------------------------

TEST(SceneRoundTrip, ExportImportExportIsIdenticalAndLeavesTheImageAlone)
{
    ParamMemoryImage image;
    makeRichScene(image);
    // Taken before the load, so the comparison covers all bytes of the image and not just the
    // parameters a scene carries.
    const Blob image0 = bytesOf(image);
    const Blob first = sceneBlob(image);

    ASSERT_EQ(SceneChunkReader::read(image.model(), first, kSectionCurrentScene), 0);
    EXPECT_EQ(bytesOf(image), image0);
    // This also relies on makeRichScene leaving no notify bits behind, since the marks are not
    // cleared here.
    EXPECT_EQ(image.model().notifyMask(), 0u) << "reloading the same scene changes nothing";
    EXPECT_EQ(sceneBlob(image), first);
}

// Variants of a valid blob that must load the same values as the blob itself.
struct AcceptedRow {
    const char* name;
    std::function<Blob(const Blob&)> variant;
};

class SceneBlobAccepted : public ::testing::TestWithParam<AcceptedRow> { };

// The target starts from a fresh image that differs from the source. Its export is compared with
// the unaltered blob, so a variant passes when it yields the same values, whatever its encoding.
TEST_P(SceneBlobAccepted, LoadsTheSameScene)
{
    ParamMemoryImage source;
    makeRichScene(source);
    const Blob blob = sceneBlob(source);

    ParamMemoryImage target;
    ASSERT_EQ(SceneChunkReader::read(target.model(), GetParam().variant(blob), kSectionCurrentScene), 0);
    EXPECT_EQ(sceneBlob(target), blob);
    EXPECT_NE(target.model().notifyMask(), 0u);
    EXPECT_TRUE(isMarked(target, FxRevTime, 0));
    // Slot 4 differs from the fresh image in the source scene and slot 5 does not, so the pair
    // shows that marks follow changed values and not merely loaded ones.
    EXPECT_TRUE(isMarked(target, MorphCompAttack, 4));
    EXPECT_FALSE(isMarked(target, MorphCompAttack, 5)) << "unchanged values are not reported";
}

const AcceptedRow kAccepted[] = {
    { "AsWritten", [](const Blob& b) { return b; } },
    { "BigEndian", [](const Blob& b) { return toBigEndian(b); } },
    { "OlderTagBareAddresses", [](const Blob& b) { return toBareTag(b); } },
    { "ForeignChunkFirst",
        [](const Blob& b) {
            return concat({ chunk("X_Foreign", 100), b });
        } },
    { "ForeignEmptyChunkFirst",
        [](const Blob& b) {
            // With an empty body the reader must still advance by the header size; advancing by
            // the length alone would leave it on the same chunk.
            return concat({ chunk("Notes", 0), b });
        } },
    { "EndChunkAfterSection",
        [](const Blob& b) {
            return concat({ b, chunk("END_CHUNK", 0) });
        } },
    { "OtherSectionFirst",
        [](const Blob& b) {
            // The chunks in front have a valid form but another section name, so the reader has to
            // compare names and not take the first format chunk it meets.
            return concat({ sceneBlob(ParamMemoryImage(), SceneList::Morphing, "MorphingTable"), b });
        } },
    { "DataChunkBeforeFormatChunk",
        [](const Blob& b) {
            // The two chunks are found by name, so their order in the blob does not matter.
            const WrittenSection s = layoutOf(b);
            return concat(
                { Blob(b.begin() + s.dataHeader, b.end()), Blob(b.begin(), b.begin() + s.dataHeader) });
        } },
    { "ShortTailAfterSection",
        [](const Blob& b) {
            // 31 bytes are one short of a header, so the rest cannot hold a chunk and is ignored
            // once the section has been found.
            return concat({ b, Blob(31, 0xEE) });
        } },
};
INSTANTIATE_TEST_SUITE_P(Variants, SceneBlobAccepted, ::testing::ValuesIn(kAccepted), RowName());

// --- refusals -------------------------------------------------------------------------------

struct RefusedRow {
    const char* name;
    std::function<Blob(const Blob&)> variant;
    // The exact status matters: a missing section, a chunk past the end, too little data and a bad
    // format are told apart.
    int status;
};

class SceneBlobRefused : public ::testing::TestWithParam<RefusedRow> { };

// A blob is refused before the first value is stored. Storing while parsing would leave a
// half-loaded scene when an error turns up late, which the comparison of the whole image would
// reveal.
TEST_P(SceneBlobRefused, ChangesNothing)
{
    ParamMemoryImage source;
    makeRichScene(source);
    const Blob bad = GetParam().variant(sceneBlob(source));

    ParamMemoryImage target;
    const Blob before = bytesOf(target);
    // check and read have to agree, so that a caller can test a blob first and rely on the answer.
    EXPECT_EQ(SceneChunkReader::check(bad, kSectionCurrentScene), GetParam().status);
    EXPECT_EQ(SceneChunkReader::read(target.model(), bad, kSectionCurrentScene), GetParam().status);
    EXPECT_EQ(bytesOf(target), before);
    EXPECT_EQ(target.model().notifyMask(), 0u);
    EXPECT_FALSE(isMarked(target, FxRevTime, 0));
}

// Writes the length low byte first, so it suits blobs in the writer's own order and not the
// big-endian variant.
Blob withLength(Blob b, std::size_t header, std::uint32_t length)
{
    store32(b.data() + header + kChunkLengthOffset, length, false);
    return b;
}

// The index counts 16-bit words from the start of the format body. In a full scene word 0 is the
// marker, 1 the count, 2 the first address and 3 its kind. The format chunk has to be the first
// one in the blob.
Blob withFormatWord(Blob b, std::size_t wordIndex, std::uint16_t word)
{
    b[kChunkHeaderSize + 2 * wordIndex] = static_cast<std::uint8_t>(word >> 8);
    b[kChunkHeaderSize + 2 * wordIndex + 1] = static_cast<std::uint8_t>(word);
    return b;
}

const RefusedRow kRefused[] = {
    { "EndChunkBeforeFormatChunk",
        [](const Blob& b) {
            return concat({ chunk("END_CHUNK", 0), b });
        },
        SceneSectionMissing },
    { "EndChunkBetweenFormatAndData",
        [](const Blob& b) {
            // The end chunk sits between the halves, so the format is found but the search stops
            // before the data, and the section counts as missing.
            const WrittenSection s = layoutOf(b);
            return concat({ Blob(b.begin(), b.begin() + s.dataHeader), chunk("END_CHUNK", 0),
                Blob(b.begin() + s.dataHeader, b.end()) });
        },
        SceneSectionMissing },
    { "NoDataChunk", [](const Blob& b) { return Blob(b.begin(), b.begin() + layoutOf(b).dataHeader); },
        SceneSectionMissing },
    { "OtherSectionOnly",
        [](const Blob&) { return sceneBlob(ParamMemoryImage(), SceneList::Morphing, "MorphingTable"); },
        SceneSectionMissing },
    { "NameLongerThanWanted",
        [](Blob b) {
            // F_CurrentScene fills bytes 0 to 13. Overwriting the terminator at 14 makes the name
            // one letter longer, so a comparison by prefix alone would wrongly accept it.
            b[14] = 'X';
            return b;
        },
        SceneSectionMissing },
    { "EmptyBlob", [](const Blob&) { return Blob(); }, SceneSectionMissing },
    { "HeaderCutShort", [](const Blob& b) { return Blob(b.begin(), b.begin() + 31); }, SceneSectionMissing },
    { "DataHeaderCutShort",
        [](const Blob& b) { return Blob(b.begin(), b.begin() + layoutOf(b).dataHeader + 20); },
        SceneSectionMissing },
    { "FormatLengthPastTheBlob", [](const Blob& b) { return withLength(b, 0, 0xFFFFFFF0u); },
        SceneChunkBounds },
    { "DataLengthPastTheBlob", [](const Blob& b) { return withLength(b, layoutOf(b).dataHeader, 2177); },
        SceneChunkBounds },
    { "ForeignChunkPastTheBlob",
        [](const Blob& b) {
            // The header announces 4000 body bytes that are not supplied, and the 2888 bytes of
            // the scene behind it do not reach that far. A chunk must fit the blob even if its
            // content is of no interest.
            return concat({ chunk("X_Foreign", 4000, false), b });
        },
        SceneChunkBounds },
    { "DataBodyOneByteShort",
        [](const Blob& b) {
            // The last byte and the length are reduced together, so the chunk fits the blob at
            // 2175 bytes. The error appears only when the format's need of 2176 is compared with
            // it, hence a different status from the bounds cases.
            const WrittenSection s = layoutOf(b);
            return withLength(
                Blob(b.begin(), b.end() - 1), s.dataHeader, static_cast<std::uint32_t>(s.dataLength - 1));
        },
        SceneDataShort },
    { "UnknownMarker", [](const Blob& b) { return withFormatWord(b, 0, 0x8002); }, SceneFormatError },
    { "MarkerWithoutCount",
        [](const Blob& b) {
            // The format body ends right after the final marker word.
            Blob f = chunk("F_CurrentScene", 2, false);
            // This marker is the entire body, so the word after it, the count, would have to be
            // read past the end.
            f.push_back(0x80);
            f.push_back(0x01);
            const WrittenSection s = layoutOf(b);
            return concat({ f, Blob(b.begin() + s.dataHeader, b.end()) });
        },
        SceneFormatError },
    { "ValueSizeThree", [](const Blob& b) { return withFormatWord(b, 3, 0x0103); }, SceneFormatError },
    { "FormatBodyEndsInsideAnItem",
        [](const Blob& b) {
            Blob f = chunk("F_CurrentScene", 6, false);
            f.insert(f.end(), b.begin() + 32, b.begin() + 38); // marker, then an address without its kind
            const WrittenSection s = layoutOf(b);
            return concat({ f, Blob(b.begin() + s.dataHeader, b.end()) });
        },
        SceneFormatError },
    { "OlderTagUnknownAddress", [](const Blob& b) { return withFormatWord(toBareTag(b), 2, 200); },
        SceneFormatError },
};
INSTANTIATE_TEST_SUITE_P(Variants, SceneBlobRefused, ::testing::ValuesIn(kRefused), RowName());

// --- hand-made sections: what the reader stores ---------------------------------------------

// A current-tag "CurrentScene" section from format words and data bytes.
Blob section(const std::vector<std::uint16_t>& words, const Blob& data)
{
    Blob format;
    for (const std::uint16_t w : words) {
        format.push_back(static_cast<std::uint8_t>(w >> 8));
        format.push_back(static_cast<std::uint8_t>(w));
    }
    // Both lengths are taken from the actual sizes, so the chunk structure is right in every row
    // and the outcome depends on the words and data given.
    return concat({ chunk("F_CurrentScene", static_cast<std::uint32_t>(format.size()), false), format,
        chunk("D_CurrentScene", static_cast<std::uint32_t>(data.size()), false), data });
}

struct StoreRow {
    const char* name;
    // Starts with a marker and count when items repeat; without one an item stands for a single
    // instance.
    std::vector<std::uint16_t> format;
    // Values wider than one byte are low byte first, so 0x2C, 0x01 is 300.
    Blob data;
    std::vector<Val> expected;
};

class SceneBlobStores : public ::testing::TestWithParam<StoreRow> { };

TEST_P(SceneBlobStores, StoresWhatTheFormatNames)
{
    // A fresh image, so an expected value that the data does not supply is an initial one, such as
    // 2 for ChHpfFreq.
    ParamMemoryImage image;
    ASSERT_EQ(SceneChunkReader::read(
                  image.model(), section(GetParam().format, GetParam().data), kSectionCurrentScene),
        0);
    for (const Val& v : GetParam().expected)
        EXPECT_EQ(valueOf(image, v.address, v.channel, v.index), v.value)
            << paramDescriptor(v.address)->name << "[" << v.channel << "][" << v.index << "]";
}

// The value after a skipped item shows that its bytes were consumed: with the unknown address 200,
// the 7 is dropped and 42 still reaches the level. A count of 9 on a four-channel block takes 4
// bytes per parameter, not 9, so the second parameter starts at the 10. An array of 6 for a
// four-character id stores a to d, passes over e and f, and the next item gets its 3. 0xF9 in a
// signed item is 249 - 256 = -7, and 300 in a byte parameter is clamped to 127.
const StoreRow kStores[] = {
    { "UnknownAddressConsumesItsBytes", { 200, 0x0101, ChSendMixBus1Level, 0x0101 }, { 7, 42 },
        { { ChSendMixBus1Level, 0, 42 } } },
    { "SignednessMismatchConsumesItsBytes", { ChSendMixBus1Pan, 0x0101, ChSendMixBus1Level, 0x0101 },
        { 0xF9, 42 }, { { ChSendMixBus1Pan, 0, 0 }, { ChSendMixBus1Level, 0, 42 } } },
    { "SignedValueSignExtended", { ChSendMixBus1Pan, 0x0001 }, { 0xF9 }, { { ChSendMixBus1Pan, 0, -7 } } },
    { "OutOfRangeValueClamped", { 0x8001, 2, ChSendMixBus1Level, 0x0101 }, { 200, 3 },
        { { ChSendMixBus1Level, 0, 127 }, { ChSendMixBus1Level, 1, 3 } } },
    { "WideValueOfAByteParameter", { ChSendMixBus1Level, 0x0102 }, { 0x2C, 0x01 },
        { { ChSendMixBus1Level, 0, 127 } } },
    { "MarkerReplacedByTheNextMarker", { 0x8005, 0x8001, 2, ChHpfFreq, 0x0101 }, { 3, 1 },
        { { ChHpfFreq, 0, 3 }, { ChHpfFreq, 1, 1 }, { ChHpfFreq, 2, 2 } } },
    { "NoBytesForInstancesTheBlockLacks", { 0x8001, 9, ChHpfFreq, 0x0101, ChSendMixBus1Level, 0x0101 },
        { 1, 2, 3, 4, 10, 11, 12, 13 },
        { { ChHpfFreq, 3, 4 }, { ChSendMixBus1Level, 0, 10 }, { ChSendMixBus1Level, 3, 13 } } },
    { "ArrayCountZeroCountsAsOne", { MorphSystemId, 0x4001, 0, ChHpfFreq, 0x0101 }, { 'X', 3 },
        { { MorphSystemId, 0, 'X', 0 }, { MorphSystemId, 0, '0', 1 }, { ChHpfFreq, 0, 3 } } },
    { "ArrayLongerThanTheParameter", { MorphSystemId, 0x4001, 6, ChHpfFreq, 0x0101 },
        { 'a', 'b', 'c', 'd', 'e', 'f', 3 }, { { MorphSystemId, 0, 'd', 3 }, { ChHpfFreq, 0, 3 } } },
    { "HighNameBytesKept", { MorphSystemName, 0x4001, 2 }, { 0xE9, 'x' },
        { { MorphSystemName, 0, -23, 0 }, { MorphSystemName, 0, 'x', 1 } } },
    { "EmptyRepetitionReadsNothing", { 0x8001, 0, ChHpfFreq, 0x0101, 0x8001, 1, ChSendMixBus1Level, 0x0101 },
        { 42 }, { { ChHpfFreq, 0, 2 }, { ChSendMixBus1Level, 0, 42 } } },
};
INSTANTIATE_TEST_SUITE_P(Items, SceneBlobStores, ::testing::ValuesIn(kStores), RowName());

TEST(SceneChunkReader, BigEndianDataValuesAreSwapped)
{
    // 200 lies inside the range of the parameter. Read low byte first, the bytes would give 0xC800
    // = 51200, so a missing swap cannot pass unnoticed.
    Blob blob = section({ FxCompAttack, 0x0102 }, { 0x00, 0xC8 });
    // The format body is two words, 4 bytes, so the data header starts at 32 + 4. Tag and length
    // are stored again below because the flag applies to them as well.
    blob[32 + 4 + kChunkFlagByte] = 1; // D_ header
    store32(blob.data() + 32 + 4 + kChunkTagOffset, kSceneTag, true);
    store32(blob.data() + 32 + 4 + kChunkLengthOffset, 2, true);
    ParamMemoryImage image;
    ASSERT_EQ(SceneChunkReader::read(image.model(), blob, kSectionCurrentScene), 0);
    EXPECT_EQ(valueOf(image, FxCompAttack, 0), 200);
}

// --- rules while loading --------------------------------------------------------------------

TEST(SceneLoad, ReverbTypeAppliesBeforeTheReverbValues)
{
    ParamMemoryImage source;
    write(source, { FxRevType, 0, 1 }); // room defaults
    write(source, { FxRevTime, 0, 40 });
    write(source, { FxRevRoomSize, 0, 20 });
    ParamMemoryImage target; // hall
    // Loading a type sets the reverb values to its defaults. Applied after them, it would replace
    // the 40 and 20 from the scene.
    ASSERT_EQ(SceneChunkReader::read(target.model(), sceneBlob(source), kSectionCurrentScene), 0);
    EXPECT_EQ(valueOf(target, FxRevType, 0), 1);
    EXPECT_EQ(valueOf(target, FxRevTime, 0), 40);
    EXPECT_EQ(valueOf(target, FxRevRoomSize, 0), 20);
    EXPECT_EQ(valueOf(target, FxRevDiff, 0), 8) << "room default, set by the type";
}

TEST(SceneLoad, MorphPositionAppliesBeforeTheStripValues)
{
    ParamMemoryImage source;
    write(source, { FxMorphValue, 2, 60 });
    // Moving the morph position recalculates the strip, so 99 survives in the source because it is
    // written second, and in the target because the load keeps the same order.
    write(source, { FxCompRatio, 2, 99 }); // edited by hand after the position
    ParamMemoryImage target;
    ASSERT_EQ(SceneChunkReader::read(target.model(), sceneBlob(source), kSectionCurrentScene), 0);
    EXPECT_EQ(valueOf(target, FxMorphValue, 2), 60);
    EXPECT_EQ(valueOf(target, FxCompRatio, 2), 99);
    EXPECT_EQ(valueOf(target, FxCompAttack, 2), valueOf(source, FxCompAttack, 2));
}

struct RateRow {
    const char* name;
    std::uint8_t rateCode;
    // Whether the inserted effects survive the load at this rate.
    bool effectsStay;
};

class SceneLoadAtRate : public ::testing::TestWithParam<RateRow> { };

TEST_P(SceneLoadAtRate, HighRatesLeaveNoEffectInserted)
{
    ParamMemoryImage source;
    makeRichScene(source); // channel strip on channel 0, guitar effect on channel 1
    // Checks the starting point: if the source had no effect inserted, the high-rate rows would
    // pass without testing anything.
    ASSERT_EQ(valueOf(source, ChFxInsPrePatch, 0), 1);
    ASSERT_EQ(valueOf(source, ChGtrFxInsPostPatch, 1), 1);

    ParamMemoryImage target;
    // The rate is poked into the target before the load, since the rule that removes effects
    // depends on the rate of the receiving image.
    poke(target, SysFsCode, 0, GetParam().rateCode);
    ASSERT_EQ(SceneChunkReader::read(target.model(), sceneBlob(source), kSectionCurrentScene), 0);
    const int expected = GetParam().effectsStay ? 1 : 0;
    EXPECT_EQ(valueOf(target, ChFxInsPrePatch, 0), expected);
    EXPECT_EQ(valueOf(target, ChGtrFxInsPostPatch, 1), expected);
    // The patch points the source does not use have to stay empty at every rate, so an effect may
    // not be moved to the other position instead of being removed.
    for (std::uint16_t ch = 0; ch < 4; ++ch) {
        EXPECT_EQ(valueOf(target, ChFxInsPostPatch, ch), 0);
        EXPECT_EQ(valueOf(target, ChGtrFxInsPrePatch, ch), 0);
    }
    // Holds in the high-rate rows too, although the value ends at 0 there.
    EXPECT_TRUE(isMarked(target, ChFxInsPrePatch, 0));
    EXPECT_EQ(valueOf(target, SysFsCode, 0), GetParam().rateCode) << "scenes do not carry the rate";
}

// The boundary lies between codes 3 and 4, and there is a row on either side of it.
const RateRow kRates[] = {
    { "At48k", 1, true },
    { "At96k", 3, true },
    { "At176k", 4, false },
    { "At192k", 5, false },
};
INSTANTIATE_TEST_SUITE_P(Rates, SceneLoadAtRate, ::testing::ValuesIn(kRates), RowName());

TEST(SceneLoad, PartialSceneKeepsWhatItDoesNotCarry)
{
    ParamMemoryImage source;
    makeRichScene(source);
    ParamMemoryImage target;
    // 12 is written to the target alone; a load that reset parameters missing from the blob, or
    // took the source's level, would lose it.
    write(target, { MasterMixBus1Level, 0, 12 });
    ASSERT_EQ(
        SceneChunkReader::read(target.model(), sceneBlob(source, SceneList::Reduced), kSectionCurrentScene),
        0);
    EXPECT_EQ(valueOf(target, MasterMixBus1Level, 0), 12);
    EXPECT_EQ(valueOf(target, ChSendMixBus1Level, 0), 103);
    EXPECT_EQ(valueOf(target, ChSendFxBusLevel, 2), 55);
    // This one does come from the source, which shows that the reduced list still carries the
    // morph data.
    EXPECT_EQ(valueOf(target, MorphCompAttack, 4), 200);
}

} // namespace
} // namespace qb::test
