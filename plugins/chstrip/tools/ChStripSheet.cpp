// qb318-chstrip-sheet: the channel strip's editor run headless in the states a person meets,
// put together on one sheet for a person to judge: at rest (stereo and mono, meters moving), a
// guide knob opened by a press, the Morph knob turned (every morphable control highlighted),
// an EQ band dragged in the graph, a value being typed, the compressor and both sections
// bypassed, the morph-data browser over a small tree, the about box and a window the device
// let go of.
//
//   qb318-chstrip-sheet OUT.png

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chstrip/ChStripParameters.h"
#include "chstrip/MorphBlock.h"
#include "chstrip/testsupport/ChStripEditorRig.h"
#include "osal/FileSizeLimit.h"
#include "osal/OutputFile.h"
#include "sdk/draw/Image.h"
#include "sdk/draw/Painter.h"
#include "sdk/draw/TextEngine.h"
#include "version/Version.h"

namespace {

namespace fs = std::filesystem;
using qb::test::ChStripEditorRig;
using namespace qb::chstrip;

// Size of one editor picture on the sheet, in pixels; the caption band and the gaps come on top of
// it.
constexpr int kCell = 560;
constexpr int kCellHeight = 315;
constexpr int kCaption = 22;
constexpr int kGap = 12;
constexpr int kColumns = 2;

// A small morph-data tree in a folder of its own: one data set at the top and two collections.
// None after a message when it cannot be written whole.
std::optional<fs::path> writeTree()
{
    // mkdtemp replaces the six X characters in place, so folder holds the real name only after the
    // call.
    std::string folder = (fs::temp_directory_path() / "qb318-chstrip-sheet-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::fprintf(
            stderr, "qb318-chstrip-sheet: could not make %s: %s.\n", folder.c_str(), std::strerror(errno));
        return std::nullopt;
    }
    const fs::path root = folder;
    // A freshly made effect supplies the block, and every file of the tree gets these same bytes.
    // The view in bytes points into block, which must therefore not be resized while put is in
    // use.
    ChStripEditorRig maker;
    std::vector<uint8_t> block(kMorphBlockSize);
    maker.effect().storeMorphBlock(block.data(), int64_t(block.size()));
    const std::string_view bytes(reinterpret_cast<const char*>(block.data()), block.size());
    const auto put = [&](const fs::path& path) {
        std::error_code ec;
        // The error code is not looked at here: without the folder the write below fails, and that
        // message is printed.
        fs::create_directories(path.parent_path(), ec);
        const std::string error = qb::osal::writeOutputFile(path.string(), bytes);
        if (!error.empty())
            std::fprintf(stderr, "qb318-chstrip-sheet: %s\n", error.c_str());
        return error.empty();
    };
    // From here on written stops the work at the first failure, because && no longer calls put
    // once it is false.
    bool written = put(root / "01 Basic.pzqx");
    for (const char* name : { "Warm Vocal", "Bright Vocal", "Whisper", "Spoken Word" })
        written = written && put(root / "Vocals" / (std::string(name) + ".pzqx"));
    for (const char* name : { "Punchy Kick", "Room Snare", "Overheads" })
        written = written && put(root / "Drums" / (std::string(name) + ".pzqx"));
    if (!written) {
        // Removes the files already written, so a partly built tree is not left behind.
        fs::remove_all(root);
        return std::nullopt;
    }
    return root;
}

// Holds its own picture, since the rig that painted it is gone by the time the sheet is put
// together.
struct Shot {
    std::string caption;
    qb::draw::Image image;
};

// Redraws the source into a new image of the same size. The flush comes before the return, so the
// drawing is finished when the caller gets the copy.
qb::draw::Image copyOf(const qb::draw::Image& source)
{
    qb::draw::Image copy(source.width(), source.height());
    qb::draw::Painter p(copy);
    p.drawImage(source, copy.bounds(), { 0, 0 });
    p.flush();
    return copy;
}

// A rig in its first look, then the steps that bring it into the state shown.
Shot take(const std::string& caption, const std::function<void(ChStripEditorRig&)>& steps, bool mono = false,
    const std::string& root = "/nonexistent/PZBX")
{
    // Each shot has a rig of its own, so no edit, open window or pressed button carries over into
    // the next one.
    ChStripEditorRig rig(mono, root);
    // The levels are set before the editor opens, so they are already there for its first paint.
    rig.setMeter(0, 0.93f);
    rig.setMeter(1, 0.86f);
    rig.setMeter(2, 0.83f);
    rig.open();
    // The last pixel of a 560 by 315 picture, at the bottom right, is where the pointer rests
    // unless the steps move it.
    rig.harness().input.setPointer({ 559, 314 });
    rig.harness().tick(2);
    if (steps)
        steps(rig);
    // Input and ticks alone do not give the final picture; this paint brings the image up to date
    // before it is copied.
    rig.harness().paint();
    return { caption, copyOf(rig.harness().window()->image()) };
}

} // namespace

// Returns 0 when the sheet, the help or the version was given, 1 when the tree or the sheet could
// not be written, and 2 for a wrong command line.
int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    qb::osal::failWritesPastSizeLimit();
    // Tested before the check below, which would refuse --help for its leading dash.
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::printf(
            "usage: qb318-chstrip-sheet OUT.png\nSaves the channel strip's editor in its states on one "
            "sheet.\n");
        return 0;
    }
    // An option it does not know is no file name.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: qb318-chstrip-sheet OUT.png\n");
        return 2;
    }
    const std::optional<fs::path> written = writeTree();
    if (!written)
        return 1;
    // Refers into written, which lives until main returns.
    const fs::path& tree = *written;
    std::vector<Shot> shots;
    shots.push_back(take("Stereo at rest: Init1, meters moving", nullptr));
    shots.push_back(take("Mono: one output meter", nullptr, true));
    shots.push_back(take("Attack pressed: its guide knob open, knob and field lit", [](ChStripEditorRig& r) {
        // The press is not released: the picture needs the button held, and the rig's destructor
        // ends the drag when it closes the editor.
        r.harness().press({ 89, 71 });
        r.harness().tick(10, 30);
    }));
    shots.push_back(take("Morph turned: every morphable control lit", [](ChStripEditorRig& r) {
        // The pointer goes to the knob and a tick runs before the first of the 40 wheel steps.
        r.harness().input.setPointer({ 280, 254 });
        r.harness().tick();
        for (int i = 0; i < 40; ++i)
            r.harness().wheel(1);
        r.harness().tick(12, 30);
    }));
    shots.push_back(take("EQ mid band dragged in the graph", [](ChStripEditorRig& r) {
        // The gain is set and ticked first, so the handle's rectangle is read after the graph
        // could follow the new value.
        r.setPlain(kMidG, 240);
        r.harness().tick(2);
        ORect handle;
        r.editor().getEqGraph()->getHandleRect(2, handle);
        // The middle of the handle: a rectangle from 100 to 110 across and 50 to 60 down gives
        // 105, 55, and the drag then ends at 125, 69.
        const OPoint at { (handle.left + handle.right) / 2, (handle.top + handle.bottom) / 2 };
        r.harness().press(at);
        r.harness().move({ at.x + 20, at.y + 14 });
        r.harness().tick(2);
    }));
    shots.push_back(take("Mid F typed into its field", [](ChStripEditorRig& r) {
        r.harness().click({ 418, 177 });
        // Only 100 passes on the input clock between two clicks on the same spot, against 1000 in
        // the browser shot. No closing key follows the text, so the field is caught while still
        // being typed in.
        r.harness().input.advance(100);
        r.harness().click({ 418, 177 });
        for (char c : std::string("1.25k"))
            r.harness().keyDown(0, c);
        r.harness().tick();
    }));
    shots.push_back(take("Compressor bypassed", [](ChStripEditorRig& r) {
        // The change goes into the effect and not through a click; the ticks give the editor time
        // to show it.
        r.setPlain(kCompBypass, 1);
        r.harness().tick(2);
    }));
    shots.push_back(take("Both sections bypassed", [](ChStripEditorRig& r) {
        r.setPlain(kCompBypass, 1);
        r.setPlain(kEqBypass, 1);
        r.harness().tick(2);
    }));
    shots.push_back(take(
        "Morph-data browser over a small tree",
        [](ChStripEditorRig& r) {
            r.harness().click({ 420, 16 });
            r.harness().tick();
            // The long pauses keep the click before and the one after from counting as a pair.
            r.harness().input.advance(1000);
            r.harness().click({ 330, 74 });
            r.harness().input.advance(1000);
            r.harness().keyDown(kOKeyDown);
            r.harness().keyUp(kOKeyDown);
            r.harness().tick();
        },
        false, tree.string()));
    shots.push_back(take("About box", [](ChStripEditorRig& r) {
        r.harness().click({ 100, 18 });
        r.harness().tick();
    }));
    shots.push_back(take("The device let the effect go", [](ChStripEditorRig& r) {
        // The flag has to be seen set before it falls. Without the tick in between it would be
        // back at false before the editor ran once.
        r.storage().setDeviceFlag(true);
        r.harness().tick();
        r.storage().setDeviceFlag(false);
        r.harness().tick();
    }));
    shots.push_back(take("Morph edited since its position, EQ bypassed", [](ChStripEditorRig& r) {
        // Set on the editor directly, so the shot needs no memory server to report an edit.
        r.editor().setMorphEdited(true);
        r.setPlain(kEqBypass, 1);
        r.harness().tick(2);
    }));

    // Rounds up, so an odd number of shots still gets a row for the last one. The 12 shots here
    // give 13 / 2 = 6 rows and a sheet of 1156 by 2106 pixels.
    const int rows = int(shots.size() + kColumns - 1) / kColumns;
    qb::draw::Image sheet(kGap + kColumns * (kCell + kGap), kGap + rows * (kCaption + kCellHeight + kGap));
    qb::draw::Painter p(sheet);
    p.setBrush({ 40, 42, 46, 255 });
    p.fillRect(sheet.bounds());
    qb::draw::FontSpec font { "DejaVu Sans", 13.0f, true, false, false };
    for (size_t i = 0; i < shots.size(); ++i) {
        // Shots fill the sheet row by row. Shot 5 is in column 1 of row 2, so x is 12 + 572 = 584
        // and y is 12 + 2 * 349 = 710, with its picture starting 22 lower.
        const int x = kGap + int(i % kColumns) * (kCell + kGap);
        const int y = kGap + int(i / kColumns) * (kCaption + kCellHeight + kGap);
        p.setBrush({ 225, 228, 232, 255 });
        // The last rectangle is the caption's band, one cell wide, which keeps it apart from the
        // picture below.
        p.drawText(font, shots[i].caption, float(x), float(y), float(kCell), qb::draw::TextHAlign::kNear,
            { x, y, x + kCell, y + kCaption });
        p.drawImage(shots[i].image, { x, y + kCaption, x + kCell, y + kCaption + kCellHeight }, { 0, 0 });
    }
    p.flush();
    // Removed before the sheet is saved, so the temporary folder is gone on the failing path too.
    // The browser shot, the one user of the tree, was taken long before.
    fs::remove_all(tree);
    std::string error;
    if (!sheet.writePng(argv[1], &error)) {
        std::fprintf(stderr, "qb318-chstrip-sheet: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s %dx%d\n", argv[1], int(sheet.width()), int(sheet.height()));
    return 0;
}
