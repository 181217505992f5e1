// Stored blobs that must keep loading, and a seeded mutation loop over valid blobs: damaged
// blobs are refused whole or load within every parameter's range, never more.
#include "memapi/model/ParamMemoryImage.h"
#include "support/ModelTestSupport.h"
#include "support/SceneBlobSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

namespace qb::mem {
}
namespace qb::test {

using namespace qb::mem;
namespace {

// --- stored blobs ---------------------------------------------------------------------------

struct CorpusRow {
    // Also serves as the test name, so a renamed row needs its blob file renamed with it.
    const char* name; // file testdata/scenes/<name>.blob
    std::string_view section;
    SceneList list;
    // Passed to the writer both for the stored file and for the export it is compared with, so the
    // master values are left out on both sides.
    bool omitMaster;
    // Applied just when the file is rewritten. A check compares with the plain form, because a
    // variant changes the encoding and not the values.
    std::function<Blob(const Blob&)> variant;
};

Blob same(const Blob& b)
{
    return b;
}

const CorpusRow kCorpus[] = {
    { "CurrentScene_full", kSectionCurrentScene, SceneList::Full, false, same },
    { "CurrentScene_withoutMaster", kSectionCurrentScene, SceneList::Full, true, same },
    { "CurrentScene_partial", kSectionCurrentScene, SceneList::Reduced, false, same },
    { "CurrentScene_bigEndian", kSectionCurrentScene, SceneList::Full, false,
        [](const Blob& b) { return toBigEndian(b); } },
    { "CurrentScene_olderTag", kSectionCurrentScene, SceneList::Full, false,
        [](const Blob& b) { return toBareTag(b); } },
    { "CurrentScene_foreignChunk", kSectionCurrentScene, SceneList::Full, false,
        [](const Blob& b) {
            // The reader has to step over the unknown chunk in front to reach the section. The end
            // chunk has to come last, since one placed before the section ends the search.
            return concat({ chunk("X_Foreign", 100), b, chunk("END_CHUNK", 0) });
        } },
    { "MorphingTable", kSectionMorphingTable, SceneList::Morphing, false, same },
    { "All", kSectionAll, SceneList::Full, false, same },
};

// Binary mode keeps the bytes unaltered on platforms that translate line ends. A file that cannot
// be opened gives an empty blob, which the caller turns into a failure naming the path.
Blob readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Blob(std::istreambuf_iterator<char>(in), {});
}

class StoredBlob : public ::testing::TestWithParam<CorpusRow> { };

// QB318_WRITE_SCENE_CORPUS=1 rewrites the files from the writer instead of checking them.
TEST_P(StoredBlob, StillLoadsTheSceneItWasMadeFrom)
{
    const CorpusRow& row = GetParam();
    ParamMemoryImage source;
    makeRichScene(source);
    // The scene as the writer produces it now. A change to makeRichScene or to a parameter list
    // changes this and makes the stored files fail until they are rewritten.
    const Blob expected = sceneBlob(source, row.list, row.section, row.omitMaster);
    const std::string path = testDataPath("scenes/") + row.name + ".blob";
    // Being set is what counts, whatever the value. After rewriting, the test goes on to load the
    // file it just wrote.
    if (std::getenv("QB318_WRITE_SCENE_CORPUS")) {
        const Blob stored = row.variant(expected);
        // The stream is a temporary, destroyed at the end of this statement, so the file is closed
        // before it is read back below. The target directory has to exist already.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(stored.data()), static_cast<std::streamsize>(stored.size()));
    }
    const Blob stored = readFile(path);
    ASSERT_FALSE(stored.empty()) << path;
    ParamMemoryImage target;
    ASSERT_EQ(SceneChunkReader::read(target.model(), stored, row.section), 0);
    // Exporting the loaded image again compares values regardless of byte order, tag or extra
    // chunks in the file. With a reduced list, just the listed parameters are compared.
    EXPECT_EQ(sceneBlob(target, row.list, row.section, row.omitMaster), expected);
}

INSTANTIATE_TEST_SUITE_P(Corpus, StoredBlob, ::testing::ValuesIn(kCorpus), RowName());

// --- mutation loop --------------------------------------------------------------------------

class Mutator {
public:
    explicit Mutator(std::uint32_t seed)
        : rng_(seed)
    {
    }

    // Applies one to three steps, each on the result of the last. The loop stops once the blob is
    // empty, because a step indexes into it and needs at least one byte.
    Blob mutate(const Blob& valid)
    {
        Blob b = valid;
        const unsigned steps = 1 + pick(3);
        for (unsigned s = 0; s < steps && !b.empty(); ++s)
            step(b, valid);
        return b;
    }

private:
    // Gives an index from 0 to n - 1. The check for zero matters because n - 1 would wrap to the
    // largest size_t and the caller would get an index far outside its data.
    std::size_t pick(std::size_t n)
    {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }
    std::uint8_t byte() { return static_cast<std::uint8_t>(pick(256)); }

    void step(Blob& b, const Blob& valid)
    {
        const std::size_t at = pick(b.size());
        switch (pick(8)) {
        case 0: // a few bit flips
            // The same bit may be drawn twice, which undoes the flip, so a step can leave the blob
            // unchanged.
            for (unsigned i = 0, n = 1 + pick(4); i < n; ++i)
                b[pick(b.size())] ^= static_cast<std::uint8_t>(1u << pick(8));
            break;
        case 1: { // a byte the parser treats specially
            constexpr std::uint8_t special[] = { 0x00, 0xFF, 0x80, 0x7F, 0x01, 0x40, 0x02, 0x04 };
            b[at] = special[pick(std::size(special))];
            break;
        }
        case 2: { // a chunk length off by a little or by a lot
            // The layout comes from the valid blob, since b may already be damaged by an earlier
            // step and no longer parse. After an insertion or removal the offset can therefore hit
            // other bytes, which is just more damage.
            const std::size_t header = pick(2) ? 0 : layoutOf(valid).dataHeader;
            if (header + kChunkHeaderSize > b.size())
                break;
            // Reading and writing in the byte order the header declares keeps the small offsets
            // small: 2176 becomes 2177 or 2175, not a number with its bytes reversed.
            const bool bigEndian = b[header + kChunkFlagByte] != 0;
            const std::uint32_t old = load32(b.data() + header + kChunkLengthOffset, bigEndian);
            const std::uint32_t deltas[]
                = { old + 1, old - 1, old + 2, old / 2, 0, 0xFFFFFFFFu, static_cast<std::uint32_t>(rng_()) };
            store32(b.data() + header + kChunkLengthOffset, deltas[pick(std::size(deltas))], bigEndian);
            break;
        }
        case 3: // cut short
            // A cut at 0 leaves an empty blob and ends the mutation.
            b.resize(at);
            break;
        case 4: { // bytes inserted
            Blob extra(1 + pick(8));
            for (auto& x : extra)
                x = byte();
            b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), extra.begin(), extra.end());
            break;
        }
        case 5: // a range removed
            // Removes 1 to 16 bytes, capped at the end of the blob; since at lies inside it, at
            // least one byte goes.
            b.erase(b.begin() + static_cast<std::ptrdiff_t>(at),
                b.begin() + static_cast<std::ptrdiff_t>(std::min(b.size(), at + 1 + pick(16))));
            break;
        case 6: { // a format word replaced: marker, address, kind or count
            const WrittenSection s = layoutOf(valid);
            // Twice a word index keeps the replacement aligned to the 16-bit words of the format
            // body, so the reader sees a whole wrong word and gets past the simpler checks.
            const std::size_t word = s.formatStart + 2 * pick(s.formatLength / 2);
            if (word + 2 > b.size())
                break;
            const std::uint16_t words[] = { kRepeatMarker, 0x8000, 0x8002, 0, 1, 36, 0x7FFF, 0x0101, 0x0001,
                0x0103, 0x4001, 0x4101, 162, 163, 0xFFFF, static_cast<std::uint16_t>(rng_()) };
            const std::uint16_t w = words[pick(std::size(words))];
            // Format words are stored high byte first.
            b[word] = static_cast<std::uint8_t>(w >> 8);
            b[word + 1] = static_cast<std::uint8_t>(w);
            break;
        }
        default: { // a range copied over another place
            const std::size_t from = pick(b.size());
            // The length is limited by what remains after both positions, so neither the read nor
            // the write passes the end, and the blob keeps its size.
            const std::size_t n = std::min({ 1 + pick(64), b.size() - from, b.size() - at });
            // The source is copied into a temporary first because the two ranges may overlap,
            // which copy_n does not handle in general.
            std::copy_n(Blob(b.begin() + static_cast<std::ptrdiff_t>(from), b.end()).begin(), n,
                b.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        }
        }
    }

    std::mt19937 rng_;
};

struct MutationRow {
    // The name seeds the mutator, so renaming a row gives it a different sequence of damage.
    const char* name;
    SceneList list;
    std::string_view section;
    std::function<Blob(const Blob&)> variant;
};

class SceneBlobMutation : public ::testing::TestWithParam<MutationRow> { };

TEST_P(SceneBlobMutation, DamagedBlobsAreRefusedWholeOrLoadInRange)
{
    constexpr unsigned kRounds = 700;
    ParamMemoryImage source;
    makeRichScene(source);
    const Blob valid = GetParam().variant(sceneBlob(source, GetParam().list, GetParam().section));
    // A fixed name gives the same seed on every run, so a failing round can be repeated. std::hash
    // and the distribution differ between standard libraries, so the sequence is tied to the one
    // in use.
    Mutator mutator(static_cast<std::uint32_t>(std::hash<std::string>()(GetParam().name)));
    // Counted once per round from check on the row's own section, so the two counters add up to
    // kRounds.
    unsigned loaded = 0;
    unsigned refused = 0;
    for (unsigned round = 0; round < kRounds; ++round) {
        const Blob damaged = mutator.mutate(valid);
        // A new image per round ties a violation to a single damaged blob. Within the round the
        // three section names are loaded into it in turn, so a later load meets what an earlier
        // one stored.
        ParamMemoryImage target;
        poke(target, SysFsCode, 0, round % 2 ? 5 : 1); // half at 192 kHz
        for (const std::string_view name : { kSectionCurrentScene, kSectionMorphingTable, kSectionAll }) {
            const std::string broken = sceneLoadViolation(target, damaged.data(), damaged.size(), name);
            ASSERT_EQ(broken, "") << "round " << round << ", section " << name;
        }
        (SceneChunkReader::check(damaged, GetParam().section) >= 0 ? loaded : refused)++;
    }
    // Both outcomes must be common, or the loop tests only one path.
    EXPECT_GT(loaded, kRounds / 10);
    // kRounds / 10 is 70, so at least 71 rounds are needed on each side. A new kind of damage that
    // is nearly always refused can tip this balance.
    EXPECT_GT(refused, kRounds / 10);
}

const MutationRow kMutations[] = {
    { "FullScene", SceneList::Full, kSectionCurrentScene, same },
    { "BigEndianScene", SceneList::Full, kSectionCurrentScene, [](const Blob& b) { return toBigEndian(b); } },
    { "OlderTagScene", SceneList::Full, kSectionCurrentScene, [](const Blob& b) { return toBareTag(b); } },
    { "ReducedScene", SceneList::Reduced, kSectionCurrentScene, same },
    { "MorphingData", SceneList::Morphing, kSectionMorphingTable, same },
    { "AllData", SceneList::Full, kSectionAll, same },
};
INSTANTIATE_TEST_SUITE_P(Bases, SceneBlobMutation, ::testing::ValuesIn(kMutations), RowName());

} // namespace
} // namespace qb::test
