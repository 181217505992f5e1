/*
 * Checks preset files from both sides: what the saver puts on disk, and what the readers accept,
 * refuse or drop. A preset is a 48-byte header, the chunk data and then a list of chunks, whose
 * position the header gives. Stub components and controllers supply the state bytes and record
 * what they are handed, so a test can compare bytes across a save and a load. Hand-built files
 * cover damaged lists, and a separate Python reader cross-checks the written ones. The last groups
 * test which component a chunk fits and the bounded read window over a section of a file.
 */
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "StateComponent.h"
#include "sdk/vst/EditController.h"
#include "sdk/vst/FileStream.h"
#include "sdk/vst/IStateCheck.h"
#include "sdk/vst/PresetFile.h"
#include "sdk/vst/PresetLoader.h"
#include "sdk/vst/ReadOnlyBStream.h"
#include "testsupport/FifoWatch.h"
#include "testsupport/RunProgram.h"
#include "testsupport/TempDir.h"

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using Bytes = std::vector<uint8_t>;

using qb::test::drain;
using qb::test::StateComponent;

namespace {

// goldenFile and standard spell this id out as text, so the three must be changed together.
const FUID kClassId(0xCDB15F26, 0xAE7446E3, 0x9D081696, 0x8F191787);
const FUID kOtherId(0x11111111, 0x22222222, 0x33333333, 0x44444444);

// Keeps what arrives through setComponentState and setState in separate fields, so a test can tell
// the component's chunk from the controller's own. getState writes whatever the test placed in
// state.
class StateController : public EditController {
public:
    Bytes state;
    Bytes componentState;
    Bytes restored;
    tresult setComponentState(IBStream* s) override
    {
        componentState = drain(s);
        return kResultOk;
    }
    tresult setState(IBStream* s) override
    {
        restored = drain(s);
        return kResultOk;
    }
    tresult getState(IBStream* s) override
    {
        int32 n = 0;
        return s->write(state.data(), int32(state.size()), &n);
    }
};

// A file that cannot be opened reads as empty. The stream buffer iterator copies raw bytes, so
// whitespace is not skipped.
Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so it is flushed and closed by the end of the statement and the file
// is complete when the function returns.
void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Writes the low n bytes of v, lowest first, whatever the machine's byte order: putLE(b, 48, 8)
// gives 0x30 and seven zero bytes.
void putLE(Bytes& b, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// The terminating zero is not written, since the tags and the id in the file have fixed lengths.
void putText(Bytes& b, const char* text)
{
    b.insert(b.end(), text, text + std::strlen(text));
}

// Leaves out names that start with a dot, among them "." and "..". A folder that cannot be opened
// gives an empty list, and the order is whatever readdir returns.
std::vector<std::string> folderEntries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.emplace_back(e->d_name);
        closedir(d);
    }
    return names;
}

// The file layout a writer must produce for one "Comp" chunk of the given bytes.
Bytes goldenFile(const Bytes& state)
{
    Bytes b;
    putText(b, "VST3");
    putLE(b, 1, 4);
    putText(b, "CDB15F26AE7446E39D0816968F191787");
    // The list offset. The header is 4 + 4 + 32 + 8 = 48 bytes and the state follows it directly,
    // so five state bytes put the list at 53.
    putLE(b, 48 + state.size(), 8);
    b.insert(b.end(), state.begin(), state.end());
    putText(b, "List");
    putLE(b, 1, 4);
    putText(b, "Comp");
    // The entry holds the chunk's offset from the start of the file and then its size. The list
    // takes 4 + 4 bytes and the entry 20, which makes the whole file 76 bytes plus the state.
    putLE(b, 48, 8);
    putLE(b, state.size(), 8);
    return b;
}

class PresetFileTest : public ::testing::Test {
protected:
    qb::test::TempDir dir_ { "preset" };
    std::string path(const char* name) const { return dir_.file(name); }
};

TEST_F(PresetFileTest, SavedFileHasTheGoldenBytes)
{
    // No state at all still yields a listed chunk of size zero. The second state includes 0x00 and
    // 0xFF, which a writer treating the data as text could damage.
    for (const Bytes& state : { Bytes {}, Bytes { 0x00, 0xFF, 0x10, 0x20, 0x30 } }) {
        StateComponent component;
        component.state = state;
        ASSERT_TRUE(PresetSaver(&component).save(path("a.vstpreset").c_str(), kClassId));
        Bytes golden = goldenFile(state);
        EXPECT_EQ(readFile(path("a.vstpreset")), golden) << state.size() << " state bytes";
        EXPECT_EQ(golden.size(), 76 + state.size());
    }
}

TEST_F(PresetFileTest, SaveLoadAndClassIdCheckRoundTrip)
{
    StateComponent saved;
    saved.state = { 1, 2, 3, 4, 5, 6, 7 };
    const std::string p = path("round.vstpreset");
    ASSERT_TRUE(PresetSaver(&saved).save(p.c_str(), kClassId));
    // Three answers: 1 for the same class, 0 for another class, and -1 when the file cannot be
    // read as a preset.
    EXPECT_EQ(checkPresetClassId(p.c_str(), kClassId), 1);
    EXPECT_EQ(checkPresetClassId(p.c_str(), kOtherId), 0);
    EXPECT_EQ(checkPresetClassId(path("missing.vstpreset").c_str(), kClassId), -1);

    StateComponent loaded;
    EXPECT_TRUE(PresetLoader(&loaded).load(p.c_str(), kClassId));
    EXPECT_EQ(loaded.restored, saved.state);

    StateComponent other;
    EXPECT_FALSE(PresetLoader(&other).load(p.c_str(), kOtherId));
    // The class id is compared before any state is handed over, so a preset of another class
    // leaves the component untouched.
    EXPECT_EQ(other.setCalls, 0);
    // A value the load must overwrite, so that ENOENT below is known to come from this call.
    errno = 123;
    EXPECT_FALSE(PresetLoader(&other).load(path("missing.vstpreset").c_str(), kClassId));
    EXPECT_EQ(errno, ENOENT);

    // A second save replaces the file whole.
    saved.state = { 9 };
    ASSERT_TRUE(PresetSaver(&saved).save(p.c_str(), kClassId));
    // The first file had 83 bytes and this one has 77, so anything left of the old content would
    // break the comparison.
    EXPECT_EQ(readFile(p), goldenFile({ 9 }));
}

// A preset name may stand for a FIFO, or a link to one: reading refuses it and never waits
// for a writer.
TEST_F(PresetFileTest, AFifoIsNoPresetAndIsNeverWaitedOn)
{
    const std::string fifo = path("pipe.vstpreset");
    const std::string link = path("link.vstpreset");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
    // Opening a FIFO for reading normally blocks until a writer opens it. The watch therefore
    // starts before the first open and is asked only after the last one.
    qb::test::FifoWatch watch(fifo);
    for (const std::string& p : { fifo, link }) {
        SCOPED_TRACE(p);
        errno = 0;
        EXPECT_EQ(FileStream::open(p.c_str(), "rb"), nullptr);
        // Refused by the kind of file and not because it is missing; the link must give the same
        // answer as the FIFO it points to.
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(checkPresetClassId(p.c_str(), kClassId), -1);
        EXPECT_FALSE(readPresetChunk(p.c_str(), ChunkType::kComponentState, 100).listed);
        StateComponent component;
        EXPECT_FALSE(PresetLoader(&component).load(p.c_str(), kClassId));
        EXPECT_EQ(component.setCalls, 0);
    }
    EXPECT_FALSE(watch.finish()) << "a read waited on the FIFO";
}

TEST_F(PresetFileTest, FailedSaveLeavesTheOldFileAsItWas)
{
    const std::string p = path("keep.vstpreset");
    StateComponent good;
    good.state = { 42, 43 };
    ASSERT_TRUE(PresetSaver(&good).save(p.c_str(), kClassId));
    const Bytes before = readFile(p);

    StateComponent failing;
    failing.state = { 1, 2, 3 };
    // The component reports failure from getState, so the save breaks down while the content is
    // being produced and not while the file is being opened.
    failing.getResult = kResultFalse;
    // Cleared first, so that a zero afterwards shows the failed save left no error code behind
    // that a caller might report as a disk error.
    errno = 0;
    EXPECT_FALSE(PresetSaver(&failing).save(p.c_str(), kClassId));
    EXPECT_EQ(errno, 0) << "the content failed, not the C library";
    EXPECT_EQ(readFile(p), before);
    // Looks at the folder as well as the file, because a save that writes aside and then renames
    // could leave its partial file there.
    EXPECT_EQ(folderEntries(dir_.path()), std::vector<std::string> { "keep.vstpreset" })
        << "no temporary file left";

    // The folder does not exist and is not created; here the error does come from the system,
    // unlike in the failure above.
    EXPECT_FALSE(PresetSaver(&good).save(path("no/such/folder.vstpreset").c_str(), kClassId));
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(PresetFileTest, ControllerChunksGoToTheControllerOnly)
{
    const std::string p = path("cont.vstpreset");
    StateComponent component;
    component.state = { 7, 7 };
    // Controllers are created on the heap and released at the end of the test, while the
    // components live on the stack.
    auto* controller = new StateController;
    controller->state = { 8, 8, 8 };
    {
        FileStream* s = FileStream::open(p.c_str(), "wb");
        ASSERT_TRUE(s);
        EXPECT_TRUE(PresetFile::savePreset(s, kClassId, &component, controller, "<meta/>"));
        s->release();
    }
    auto* loadedController = new StateController;
    StateComponent loaded;
    FileStream* s = FileStream::open(p.c_str(), "rb");
    ASSERT_TRUE(s);
    EXPECT_TRUE(PresetFile::loadPreset(s, kClassId, &loaded, loadedController));
    EXPECT_EQ(loaded.restored, component.state);
    // The component's bytes go to two places: the component itself and the controller's
    // setComponentState. The controller's own chunk goes only to its setState.
    EXPECT_EQ(loadedController->componentState, component.state);
    EXPECT_EQ(loadedController->restored, controller->state);

    // Without a controller only "Comp" is used; a further accepted class id also loads.
    StateComponent plain;
    std::vector<FUID> further { kClassId };
    // The file carries kClassId, so kOtherId alone would be refused; the further list is what lets
    // it in. The stream was already read by the load above, so loadPreset has to find its own
    // starting position.
    EXPECT_TRUE(PresetFile::loadPreset(s, kOtherId, &plain, nullptr, &further));
    EXPECT_EQ(plain.restored, component.state);
    // The same call without the further list, on the same stream, which shows that the list made
    // the difference.
    EXPECT_FALSE(PresetFile::loadPreset(s, kOtherId, &plain));
    s->release();

    // The windows' saver and loader carry the controller's part the same way.
    const std::string q = path("window.vstpreset");
    ASSERT_TRUE(PresetSaver(&component, controller).save(q.c_str(), kClassId));
    auto* windowController = new StateController;
    StateComponent windowLoaded;
    EXPECT_TRUE(PresetLoader(&windowLoaded, windowController).load(q.c_str(), kClassId));
    EXPECT_EQ(windowLoaded.restored, component.state);
    EXPECT_EQ(windowController->componentState, component.state);
    EXPECT_EQ(windowController->restored, controller->state);
    windowController->release();

    // A chunk read on its own: whole, listed but beyond the limit, or not there.
    const PresetChunk cont = readPresetChunk(q.c_str(), ChunkType::kControllerState, 1 << 20);
    EXPECT_TRUE(cont.listed && cont.complete);
    EXPECT_EQ(cont.bytes, controller->state);
    // The chunk has three bytes and the limit is two. It is reported as listed but not complete,
    // and no partial bytes are returned.
    const PresetChunk big = readPresetChunk(q.c_str(), ChunkType::kControllerState, 2);
    EXPECT_TRUE(big.listed);
    EXPECT_FALSE(big.complete);
    EXPECT_TRUE(big.bytes.empty());
    // The saver was given no info text, so the file is readable but has no such chunk.
    EXPECT_FALSE(readPresetChunk(q.c_str(), ChunkType::kMetaInfo, 100).listed);
    EXPECT_FALSE(readPresetChunk(path("missing.vstpreset").c_str(), ChunkType::kComponentState, 100).listed);
    controller->release();
    loadedController->release();
}

// The independent reader sees exactly what the writer put down, for every shape written.
struct WrittenCase {
    const char* name;
    size_t compSize;
    size_t contSize; // 0: no controller
    // Null means that no info chunk is written.
    const char* meta;
};

class IndependentReaderTest : public PresetFileTest, public ::testing::WithParamInterface<WrittenCase> { };

// Builds the expected text from the entries the C++ reader finds, then compares it with what the
// Python program prints for the same file: the class id on the first line, then one line per chunk
// with its tag, offset, size and bytes in hex.
TEST_P(IndependentReaderTest, AgreesWithTheWriter)
{
    const WrittenCase& c = GetParam();
    StateComponent component;
    // The value wraps at 256, and since 7 is odd, any 256 neighbouring bytes hold each value once.
    // A short shift in the data therefore changes the bytes.
    for (size_t i = 0; i < c.compSize; ++i)
        component.state.push_back(uint8_t(i * 7 + 1));
    StateController* controller = nullptr;
    if (c.contSize) {
        controller = new StateController;
        for (size_t i = 0; i < c.contSize; ++i)
            controller->state.push_back(uint8_t(255 - i));
    }
    const std::string p = path("case.vstpreset");
    FileStream* s = FileStream::open(p.c_str(), "wb");
    ASSERT_TRUE(s);
    ASSERT_TRUE(PresetFile::savePreset(s, kOtherId, &component, controller, c.meta));
    s->release();

    std::ostringstream expected;
    expected << "11111111222222223333333344444444\n";
    // The variable is assigned within the argument, replacing the writing stream released above;
    // the windows below read through this new stream, so it stays held until the loop is done.
    PresetFile file(s = FileStream::open(p.c_str(), "rb"));
    ASSERT_TRUE(file.readChunkList());
    for (int32 i = 0; i < file.entryCount(); ++i) {
        const PresetFile::Entry& e = file.entryAt(i);
        auto* w = new ReadOnlyBStream(s, e.offset, e.size);
        Bytes data = drain(w);
        w->release();
        expected << std::string(e.id, 4) << ' ' << e.offset << ' ' << e.size << ' ';
        // Two lower-case digits per byte, high half first: 0x1f becomes "1f". The Python program
        // has to print the same form.
        for (uint8_t b : data)
            expected << "0123456789abcdef"[b >> 4] << "0123456789abcdef"[b & 15];
        expected << '\n';
    }
    s->release();
    // Starts at a failing value, so the check for 0 passes only if the call reports an exit
    // status.
    int status = -1;
    std::string out = qb::test::runProgram({ QB_PYTHON, QB_PRESET_READER, p }, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, expected.str());
    EXPECT_EQ(file.entryCount(), 1 + (c.contSize ? 1 : 0) + (c.meta ? 1 : 0));
    if (controller)
        controller->release();
}

INSTANTIATE_TEST_SUITE_P(Shapes, IndependentReaderTest,
    ::testing::Values(WrittenCase { "EmptyComponent", 0, 0, nullptr },
        WrittenCase { "OneByte", 1, 0, nullptr }, WrittenCase { "LargeComponent", 70000, 0, nullptr },
        WrittenCase { "WithController", 12, 5, nullptr },
        WrittenCase { "WithControllerAndInfo", 12, 5, "<MetaInfo/>" }),
    [](const auto& info) { return std::string(info.param.name); });

// Hand-made files and what the reader makes of them.
struct ReadCase {
    const char* name;
    // A captureless lambda or function that builds the file when the test runs, so each row makes
    // its own bytes.
    Bytes (*build)();
    // Expected from readChunkList, and also decides whether loadPreset succeeds and whether
    // checkPresetClassId answers anything but -1.
    bool readable;
    int32 entries;
    // The file is readable but its class id text cannot be parsed, which leaves the id at zero.
    bool zeroId;
};

Bytes headerWith(const char* idText, int64_t listOffset)
{
    Bytes b;
    putText(b, "VST3");
    putLE(b, 7, 4); // version is not checked
    // Copies exactly 32 characters by range and not up to a terminator, because one case has a
    // zero byte inside the id.
    Bytes id(idText, idText + 32);
    b.insert(b.end(), id.begin(), id.end());
    putLE(b, uint64_t(listOffset), 8);
    return b;
}

// The count written and the number of entries really appended are separate, so a list can claim
// more than it holds, or a zero or negative number. By default every entry points at the four
// bytes right after the header.
Bytes withList(Bytes b, int32_t count, int realEntries, int64_t offset = 48, int64_t size = 4)
{
    putText(b, "List");
    putLE(b, uint32_t(count), 4);
    for (int i = 0; i < realEntries; ++i) {
        putText(b, "Comp");
        putLE(b, uint64_t(offset), 8);
        putLE(b, uint64_t(size), 8);
    }
    return b;
}

// Header of 48 bytes, then "DATA" at 48 to 51, so the list starts at 52. The default entry, offset
// 48 and size 4, covers exactly that text.
Bytes standard(int32_t count, int real, int64_t offset = 48, int64_t size = 4)
{
    Bytes b = headerWith("CDB15F26AE7446E39D0816968F191787", 52);
    putText(b, "DATA");
    return withList(b, count, real, offset, size);
}

// A bad entry is dropped, and a file whose only entry is dropped counts as unreadable. In
// SizeThatWraps, 48 + (INT64_MAX - 10) does not fit in 64 signed bits, so the bound has to be
// checked without adding the two. HeaderOnly puts its list offset at the very end of the file,
// where no list tag follows.
const ReadCase kReadCases[] = {
    { "Plain", [] { return standard(1, 1); }, true, 1, false },
    { "MoreThan128EntriesKeepsFirst128", [] { return standard(200, 200); }, true, 128, false },
    { "CountZeroIsUnreadable", [] { return standard(0, 1); }, false, 0, false },
    { "NegativeCountIsUnreadable", [] { return standard(-3, 1); }, false, 0, false },
    { "ListEndingEarlyKeepsWholeEntries",
        [] {
            Bytes b = standard(5, 2);
            // The list claims five entries but holds two and seven stray bytes, fewer than the 20
            // an entry needs, so two are kept.
            b.resize(b.size() + 7, 0);
            return b;
        },
        true, 2, false },
    { "LowerCaseClassIdReads",
        [] {
            Bytes b = headerWith("cdb15f26ae7446e39d0816968f191787", 52);
            putText(b, "DATA");
            return withList(b, 1, 1);
        },
        true, 1, false },
    { "ZeroByteInClassIdGivesZeroId",
        [] {
            // The escape ends at the D, which is no octal digit, so the literal is 16 characters,
            // a zero byte and 15 more: 32 in all.
            Bytes b = headerWith("CDB15F26AE7446E3\0D0816968F191787", 52);
            putText(b, "DATA");
            return withList(b, 1, 1);
        },
        true, 1, true },
    { "ListOffsetZeroIsUnreadable",
        [] { return withList(headerWith("CDB15F26AE7446E39D0816968F191787", 0), 1, 1); }, false, 0, false },
    { "WrongMagicIsUnreadable",
        [] {
            Bytes b = standard(1, 1);
            b[0] = 'X';
            return b;
        },
        false, 0, false },
    { "EntryInsideTheHeaderIsDropped", [] { return standard(1, 1, 8, 4); }, false, 0, false },
    { "NegativeOffsetIsDropped", [] { return standard(1, 1, -16, 4); }, false, 0, false },
    { "NegativeSizeIsDropped", [] { return standard(1, 1, 48, -1); }, false, 0, false },
    { "EntryBeyondTheFileIsDropped", [] { return standard(1, 1, 48, 4000); }, false, 0, false },
    { "SizeThatWrapsIsDropped", [] { return standard(1, 1, 48, INT64_MAX - 10); }, false, 0, false },
    { "HeaderOnly", [] { return headerWith("CDB15F26AE7446E39D0816968F191787", 48); }, false, 0, false },
};

class PresetReadTest : public PresetFileTest, public ::testing::WithParamInterface<ReadCase> { };

TEST_P(PresetReadTest, ReadsWhatTheListHolds)
{
    const ReadCase& c = GetParam();
    const std::string p = path("in.vstpreset");
    writeFile(p, c.build());
    FileStream* s = FileStream::open(p.c_str(), "rb");
    ASSERT_TRUE(s);
    PresetFile file(s);
    EXPECT_EQ(file.readChunkList(), c.readable);
    EXPECT_EQ(file.entryCount(), c.entries);
    if (c.readable) {
        EXPECT_EQ(file.classId() == FUID(), c.zeroId);
    }
    StateComponent component;
    // A file whose id came out as zero loads only when asked for with the zero id. The stream has
    // already been read by readChunkList.
    bool loads = PresetFile::loadPreset(s, c.zeroId ? FUID() : kClassId, &component);
    EXPECT_EQ(loads, c.readable);
    if (loads) {
        EXPECT_EQ(component.restored, (Bytes { 'D', 'A', 'T', 'A' }));
    }
    s->release();
    // Asked with kClassId throughout, so a readable file with a zero id gives 0, a mismatch, and
    // not -1.
    EXPECT_EQ(checkPresetClassId(p.c_str(), kClassId), c.readable ? (c.zeroId ? 0 : 1) : -1);
}

INSTANTIATE_TEST_SUITE_P(Files, PresetReadTest, ::testing::ValuesIn(kReadCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PresetFileTest, RefusedComponentStateFailsTheLoad)
{
    StateComponent saved;
    saved.state = { 3 };
    const std::string p = path("r.vstpreset");
    ASSERT_TRUE(PresetSaver(&saved).save(p.c_str(), kClassId));
    StateComponent refusing;
    refusing.setResult = kResultFalse;
    EXPECT_FALSE(PresetLoader(&refusing).load(p.c_str(), kClassId));
    StateComponent notImplemented;
    // Not implementing setState is no refusal, so the load still succeeds; kResultFalse above
    // makes it fail.
    notImplemented.setResult = kNotImplemented;
    EXPECT_TRUE(PresetLoader(&notImplemented).load(p.c_str(), kClassId));
}

// A preset's component chunk is the component's own when the component's own check takes it,
// whatever its layout; without that check only when it is laid out as the component writes
// its state now: as long, with the same first four bytes.
struct LayoutCase {
    const char* name;
    Bytes chunk;
    bool fits;
};

// A four-byte tag and eight bytes of values, twelve in all; the cases below vary the length, the
// tag or the values against this.
const Bytes kOwnLayout = { '0', '0', '0', '0', 1, 2, 3, 4, 5, 6, 7, 8 };

// Only length and tag decide: OtherValues changes all eight bytes after the tag and still fits,
// while Longer differs by a single trailing byte and does not.
const LayoutCase kLayoutCases[] = {
    { "TheSameBytes", kOwnLayout, true },
    { "OtherValues", { '0', '0', '0', '0', 9, 9, 9, 9, 9, 9, 9, 9 }, true },
    { "CutShort", Bytes(kOwnLayout.begin(), kOwnLayout.begin() + 8), false },
    { "Longer", { '0', '0', '0', '0', 1, 2, 3, 4, 5, 6, 7, 8, 0 }, false },
    { "AnotherTag", { '2', '6', '2', '0', 1, 2, 3, 4, 5, 6, 7, 8 }, false },
    { "Empty", {}, false },
};

// A component that judges chunks itself: its check's answer, and the bytes it was shown.
class CheckingComponent : public StateComponent, public IStateCheck {
public:
    tresult answer = kResultOk;
    std::vector<Bytes> checked;

    // Hands out the IStateCheck part of the object and counts the reference; any other id goes on
    // to the base class.
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (iidEqual(iid, IStateCheck::iid)) {
            *obj = static_cast<IStateCheck*>(this);
            ++references;
            return kResultOk;
        }
        return StateComponent::queryInterface(iid, obj);
    }
    // One pair of overrides serves both bases. The count is only recorded and nothing is deleted
    // at zero, since the tests keep this object on the stack.
    uint32 addRef() override { return uint32(++references); }
    uint32 release() override { return uint32(--references); }
    tresult checkState(IBStream* s) override
    {
        checked.push_back(drain(s));
        return answer;
    }
    int references = 1;
};

class ComponentLayoutTest : public PresetFileTest, public ::testing::WithParamInterface<LayoutCase> { };

TEST_P(ComponentLayoutTest, IsTheComponentsOwnStateOnlyWhenLaidOutAsIt)
{
    const LayoutCase& c = GetParam();
    StateComponent component;
    component.state = kOwnLayout;
    // Asked twice, once with the bare bytes and below through a saved file, and both ways must
    // give the same answer.
    EXPECT_EQ(componentReadsChunk(&component, c.chunk), c.fits);

    StateComponent saved;
    saved.state = c.chunk;
    const std::string p = path("layout.vstpreset");
    ASSERT_TRUE(PresetSaver(&saved).save(p.c_str(), kClassId));
    FileStream* s = FileStream::open(p.c_str(), "rb");
    ASSERT_TRUE(s);
    EXPECT_EQ(presetFitsComponent(s, &component), c.fits);
    // Not a valid position, so the zero expected below has to be written by tell.
    int64 at = -1;
    EXPECT_EQ(s->tell(&at), kResultOk);
    EXPECT_EQ(at, 0) << "the stream is left at its start";
    s->release();
    EXPECT_EQ(component.setCalls, 0) << "nothing handed to the component";

    StateComponent stateless;
    EXPECT_FALSE(componentReadsChunk(&stateless, c.chunk)) << "a component without a state has no layout";
}

TEST_P(ComponentLayoutTest, AComponentWithItsOwnCheckDecidesWhateverTheLayout)
{
    const LayoutCase& c = GetParam();
    StateComponent saved;
    saved.state = c.chunk;
    const std::string p = path("checked.vstpreset");
    ASSERT_TRUE(PresetSaver(&saved).save(p.c_str(), kClassId));
    // Both answers are tried on every chunk, so the component's own layout must not count: the
    // Empty chunk is taken on kResultOk, and the chunk with the same bytes is refused on
    // kResultFalse.
    for (const tresult answer : { kResultOk, kResultFalse }) {
        CheckingComponent component;
        component.state = kOwnLayout;
        component.answer = answer;
        EXPECT_EQ(componentReadsChunk(&component, c.chunk), answer == kResultOk);
        FileStream* s = FileStream::open(p.c_str(), "rb");
        ASSERT_TRUE(s);
        EXPECT_EQ(presetFitsComponent(s, &component), answer == kResultOk);
        s->release();
        // Two identical entries, one from componentReadsChunk and one from presetFitsComponent.
        EXPECT_EQ(component.checked, std::vector<Bytes>(2, c.chunk)) << "shown the chunk, all of it";
        EXPECT_EQ(component.setCalls, 0) << "nothing handed to setState";
        EXPECT_EQ(component.references, 1) << "the check's reference given back";
    }
}

INSTANTIATE_TEST_SUITE_P(Chunks, ComponentLayoutTest, ::testing::ValuesIn(kLayoutCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PresetFileTest, AnUnreadableFileFitsNoComponent)
{
    const std::string p = path("junk.vstpreset");
    // The right tag and half of the version field: the file ends after 6 bytes, well inside the
    // 48-byte header.
    writeFile(p, Bytes { 'V', 'S', 'T', '3', 1, 0 });
    FileStream* s = FileStream::open(p.c_str(), "rb");
    ASSERT_TRUE(s);
    StateComponent component;
    component.state = kOwnLayout;
    EXPECT_FALSE(presetFitsComponent(s, &component));
    s->release();
    // A null stream is accepted and simply fits nothing.
    EXPECT_FALSE(presetFitsComponent(nullptr, &component));
}

// The read window never leaves its section, whatever numbers it is given.
struct WindowCase {
    const char* name;
    int64_t offset;
    int64_t size;
    int64_t seekTo;
    int32_t mode;
    // Counted from the start of the section, not of the file.
    int64_t expectedPos;
    size_t expectedRead;
};

class ReadOnlyWindowTest : public PresetFileTest, public ::testing::WithParamInterface<WindowCase> { };

TEST_P(ReadOnlyWindowTest, StaysInsideItsSection)
{
    const WindowCase& c = GetParam();
    const std::string p = path("w.bin");
    writeFile(p, Bytes { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 });
    FileStream* s = FileStream::open(p.c_str(), "rb");
    ASSERT_TRUE(s);
    // The window reads through the file stream, so it is released before that stream at the end of
    // the test.
    auto* w = new ReadOnlyBStream(s, c.offset, c.size);
    int64_t pos = -1;
    EXPECT_EQ(w->seek(c.seekTo, c.mode, &pos), kResultOk);
    EXPECT_EQ(pos, c.expectedPos);
    Bytes got = drain(w);
    EXPECT_EQ(got.size(), c.expectedRead);
    // Each byte of the file equals its own position, so the value shows where it was read. With
    // offset 2 and position 3 the first byte must be 5.
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], uint8_t(c.offset + c.expectedPos + int64_t(i)));
    // Set to -1 so that the refused write has to store the zero itself.
    int32_t n = -1;
    uint8_t b = 0;
    EXPECT_EQ(w->write(&b, 1, &n), kNotImplemented);
    EXPECT_EQ(n, 0);
    w->release();
    s->release();
}

// Positions are clamped to 0 through 5 for the section of five bytes: a step of -4 from the start
// stays at 0, and -2 from the end gives 3 with two bytes left. HugeSeek would overflow if simply
// added to the end, and must stop at 5. SectionPastTheFile claims 50 bytes from position 8 of a
// ten-byte file, so only two can be read. An unknown mode still returns kResultOk and moves
// nothing.
INSTANTIATE_TEST_SUITE_P(Windows, ReadOnlyWindowTest,
    ::testing::Values(WindowCase { "Whole", 2, 5, 0, IBStream::kIBSeekSet, 0, 5 },
        WindowCase { "FromTheMiddle", 2, 5, 3, IBStream::kIBSeekSet, 3, 2 },
        WindowCase { "BeforeTheStart", 2, 5, -4, IBStream::kIBSeekCur, 0, 5 },
        WindowCase { "BeyondTheEnd", 2, 5, 9, IBStream::kIBSeekSet, 5, 0 },
        WindowCase { "FromTheEnd", 2, 5, -2, IBStream::kIBSeekEnd, 3, 2 },
        WindowCase { "SectionPastTheFile", 8, 50, 0, IBStream::kIBSeekSet, 0, 2 },
        WindowCase { "HugeSeek", 2, 5, INT64_MAX, IBStream::kIBSeekEnd, 5, 0 },
        WindowCase { "UnknownModeKeepsPosition", 2, 5, 3, 9, 0, 5 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
