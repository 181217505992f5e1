// qb318-guipages: runs the GUI framework's harness editor headless, as a host window would
// run it, and saves what its window shows at a few moments as PNGs, for a person to judge:
// page A (offscreen page: knobs, meters, lamp, edit field, about display), page A while the
// edit field is being edited (the field is drawn over everything), and page B (hover page)
// with the pointer over a knob, whose value text then shows over the controls; then the
// widgets editor (dials, switches, faders, buttons, a radio group, a menu, text edits) at
// rest, while its button and radio group are held, and with its edit field open.
//
//   qb318-guipages OUTDIR

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "framework/OParameterStorageBase.h"
#include "framework/OVuBuffer.h"
#include "gui/testsupport/EditorHarness.h"
#include "gui/testsupport/HarnessEditor.h"
#include "gui/testsupport/TestHostLink.h"
#include "gui/widgets/OTextEdit.h"
#include "osal/FileSizeLimit.h"

#include "DemoEditor.h"
#include "WidgetsEditor.h"
#include "version/Version.h"

namespace {

using qb::test::EditorHarness;
using qb::test::HarnessEditor;

bool save(const EditorHarness& harness, const std::string& dir, const char* name)
{
    const std::string path = dir + "/" + name;
    std::string error;
    if (!harness.savePng(path, &error)) {
        std::fprintf(stderr, "qb318-guipages: %s\n", error.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

OPoint centre(const ORect& r)
{
    return { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
}

bool saveWidgets(const std::string& dir)
{
    using qb::test::WidgetsEditor;
    qb::test::TestHostLink link(&qb::test::demoResources());
    WidgetsEditor editor(&link);
    EditorHarness harness(editor);
    harness.open();
    editor.showSampleValues();
    harness.tick(2);
    if (!save(harness, dir, "widgets.png"))
        return false;

    // The solo button held down; a press on the third button of the radio group selects it.
    harness.click({ 360, 214 });
    harness.input.advance(1000);
    harness.press({ 154, 214 });
    harness.tick();
    if (!save(harness, dir, "widgets-pressed.png"))
        return false;
    harness.release({ 154, 214 });
    harness.input.advance(1000);

    // A double click opens the edit field; typing replaces its selected text.
    const OPoint field = centre(WidgetsEditor::kEditRect);
    harness.click(field);
    harness.input.advance(100);
    harness.click(field);
    for (char c : std::string("1.5k"))
        harness.keyDown(0, c);
    harness.tick();
    if (!save(harness, dir, "widgets-editing.png"))
        return false;
    harness.keyDown(kOKeyReturn);
    harness.close();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    qb::osal::failWritesPastSizeLimit();
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: qb318-guipages OUTDIR\n"
                    "Runs the GUI framework's harness editor headless and saves its window as\n"
                    "OUTDIR/page-a.png, OUTDIR/page-a-editing.png and OUTDIR/page-b-hover.png;\n"
                    "then the widgets editor as OUTDIR/widgets.png, OUTDIR/widgets-pressed.png\n"
                    "and OUTDIR/widgets-editing.png.\n");
        return 0;
    }
    // An option it does not know is no file name.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: qb318-guipages OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];

    auto storage = qb::test::makeHarnessStorage();
    OVuBuffer meters(2, 0.0f);
    meters.resetValue(0, 0.72f);
    meters.resetValue(1, 0.41f);
    qb::test::TestHostLink link(&qb::test::harnessResources());
    link.storage = storage.get();
    link.vuBuffer = &meters;
    HarnessEditor editor(&link, qb::test::HarnessArt::kPictures);
    EditorHarness harness(editor);
    harness.open();
    // The switch on, so the lamp is lit.
    storage->setNormalized(qb::test::kHarnessSwitch, 1.0f);
    harness.tick(2);
    if (!save(harness, dir, "page-a.png"))
        return 1;

    // A double click on the edit field starts editing it.
    const OPoint field = centre(HarnessEditor::kFieldRect);
    harness.click(field);
    harness.input.advance(100);
    harness.click(field);
    harness.tick();
    if (!save(harness, dir, "page-a-editing.png"))
        return 1;
    // A focus change ends the edit.
    editor.onFocusOut();

    editor.showPage(1);
    harness.input.setPointer(centre(HarnessEditor::kHoverKnobRects[0]));
    harness.tick(3);
    if (!save(harness, dir, "page-b-hover.png"))
        return 1;
    harness.close();
    return saveWidgets(dir) ? 0 : 1;
}
