// Widget tables and editor pages: rows become configured widgets placed by the editor kind
// (the base editor, the paged editor and the hover editor), and the page operations.
#include <gtest/gtest.h>

#include <vector>

#include "gui/platform/OCanvas.h"
#include "gui/testsupport/HarnessEditor.h"
#include "gui/testsupport/TestHostLink.h"
#include "gui/widgets/OButton.h"
#include "gui/widgets/OControlDesc.h"
#include "gui/widgets/OHoverView.h"
#include "gui/widgets/OMatrixMenu.h"
#include "gui/widgets/OMultiButton.h"
#include "gui/widgets/OMultiTextView.h"
#include "gui/widgets/OOldGuiEditor.h"
#include "gui/widgets/OPicture.h"
#include "gui/widgets/OTextEdit.h"
#include "gui/widgets/OView.h"

namespace qb::test {
namespace {

// Turns a left, top, right, bottom rectangle into the row's position and size: 10, 10, 60, 30
// becomes x 10, y 10, width 50, height 20. Fields not set here keep the defaults of OControlDesc,
// and tests change them afterwards.
OControlDesc row(int32_t kind, int32_t tag, ORect r)
{
    OControlDesc d;
    d.kind = kind;
    d.tag = tag;
    d.x = r.left;
    d.y = r.top;
    d.width = r.width();
    d.height = r.height();
    return d;
}

// A hover editor built from the rows it is given, recording the effect's notifications.
class TableEditor : public OOldHoverGuiEditor {
public:
    explicit TableEditor(OEditorWrapper* link)
        : OOldHoverGuiEditor(link)
    {
    }
    void onOpen() override
    {
        createPageA("HARNESS_BACK.png");
        // Page A is created first so that the rows have a page to be placed on. Only the sign of
        // count matters: a negative one is passed on unchanged, while zero or more is replaced by
        // the number of rows.
        buildControls(rows.data(), count < 0 ? count : int32_t(rows.size()));
    }
    void onUnhandledNotify(int32_t code, void* data) override { notified.push_back({ code, data }); }

    // onOpen reads rows and count, so both must be set before open is called.
    std::vector<OControlDesc> rows;
    int32_t count = 0; // negative: passed as it is
    // Each entry is a code and the caller's pointer as received; the data is neither copied nor
    // owned.
    std::vector<std::pair<int32_t, void*>> notified;
};

struct TableFixture : testing::Test {
    // The link is declared before the editor that points to it, so it is constructed first and
    // destroyed last.
    TestHostLink link { &harnessResources() };
    TableEditor editor { &link };

    // The default count of 0 builds all the rows given.
    void open(std::vector<OControlDesc> rows, int32_t count = 0)
    {
        editor.rows = std::move(rows);
        editor.count = count;
        editor.open({});
    }
    // Collects the controls in the editor's order. The cast also accepts classes derived from W,
    // so a count for a base class includes its subclasses.
    template <class W> std::vector<W*> controlsOf() const
    {
        std::vector<W*> found;
        for (int32_t i = 0; i < editor.getControls().count(); ++i)
            if (auto* w = dynamic_cast<W*>(editor.getControls().at(i)))
                found.push_back(w);
        return found;
    }
};

TEST_F(TableFixture, ANegativeCountBuildsNothing)
{
    // The row itself is valid and would make a text edit, so only the count can be the reason that
    // nothing is built.
    open({ row(OControlDesc::kDrawTextEdit, 0, { 10, 10, 60, 30 }) }, -1);
    // Only the page background.
    EXPECT_EQ(editor.getControls().count(), 1);
}

TEST_F(TableFixture, KindsOutsideTheTableMakeNothing)
{
    // The two bad rows come before a good one, which shows that they are skipped without ending
    // the build. The total of 2 is the page background and the button.
    open({ row(18, 0, { 10, 10, 60, 30 }), row(-1, 0, { 10, 10, 60, 30 }),
        row(OControlDesc::kClickButton, 1, { 10, 10, 60, 30 }) });
    EXPECT_EQ(editor.getControls().count(), 2);
    EXPECT_EQ(controlsOf<OClickButton>().size(), 1u);
}

TEST_F(TableFixture, TwoGroupRowsWithOneTagMakeOneGroupPlacedOnce)
{
    OControlDesc first = row(OControlDesc::kGroupButton, 3, { 10, 10, 30, 30 });
    OControlDesc second = row(OControlDesc::kGroupButton, 3, { 40, 10, 60, 30 });
    // The rows share tag 3 and differ in position and group value; the second joins the group made
    // by the first.
    second.groupValue = 1;
    open({ first, second });
    ASSERT_EQ(controlsOf<OMultiButton>().size(), 1u);
    // The cast relies on the hover editor making page A an OHoverView. Its children are counted
    // separately from the editor's controls, because one group could still be placed in the layer
    // twice.
    OView* layer = static_cast<OHoverView*>(editor.getPageAView())->getFirstLayer();
    int32_t groups = 0;
    for (int32_t i = 0; i < layer->getChildCount(); ++i)
        groups += dynamic_cast<OMultiButton*>(layer->getChildAt(i)) != nullptr ? 1 : 0;
    EXPECT_EQ(groups, 1);
}

TEST_F(TableFixture, TheMouseRectIsTheRowsOnlyWhenItHasASize)
{
    // This row has a mouse height but no width, so its mouse offset and height are ignored and the
    // whole widget takes the mouse.
    OControlDesc whole = row(OControlDesc::kClickButton, 1, { 10, 10, 60, 30 });
    whole.mouseX = 2;
    whole.mouseHeight = 5;
    // The mouse rectangle is relative to the row's corner: 70 + 2 = 72 and 10 + 3 = 13, then 10
    // wide and 5 high, ending at 82, 18.
    OControlDesc part = row(OControlDesc::kClickButton, 2, { 70, 10, 120, 30 });
    part.mouseX = 2;
    part.mouseY = 3;
    part.mouseWidth = 10;
    part.mouseHeight = 5;
    open({ whole, part });
    const auto buttons = controlsOf<OClickButton>();
    ASSERT_EQ(buttons.size(), 2u);
    ORect r;
    buttons[0]->getMouseRect(r);
    EXPECT_EQ(r, (ORect { 10, 10, 60, 30 }));
    buttons[1]->getMouseRect(r);
    EXPECT_EQ(r, (ORect { 72, 13, 82, 18 }));
}

// The first two fields go into the row; the last two are what the widget's text description must
// then hold.
struct TextStyleCase {
    int32_t textAlign;
    int32_t glyphHeight;
    int32_t align;
    int32_t stockSize;
};

class TextStyleTest : public TableFixture, public testing::WithParamInterface<TextStyleCase> { };

TEST_P(TextStyleTest, AlignmentAndSizeComeFromTheRow)
{
    const TextStyleCase& c = GetParam();
    OControlDesc d = row(OControlDesc::kDrawMatrixMenu, 1, { 10, 10, 90, 30 });
    // Only red is given, so green and blue stay at 0 and the expected colour is 200, 0, 0.
    d.textColorSet = 1;
    d.textRed = 200;
    d.textAlign = c.textAlign;
    d.glyphHeight = c.glyphHeight;
    open({ d });
    const auto menus = controlsOf<ODrawMatrixMenu>();
    ASSERT_EQ(menus.size(), 1u);
    OTextDesc text;
    menus[0]->getTextDesc(text);
    EXPECT_EQ(text.kind, OTextDesc::kStockFont);
    EXPECT_EQ(text.color, (OColor { 200, 0, 0 }));
    EXPECT_EQ(text.align, c.align);
    EXPECT_EQ(text.stockSize, c.stockSize);
}

// Alignment 0 is left, 1 is centre, and both 2 and 5 come out as right. The stock size falls as
// the glyph height rises: 9 gives 4, 10 and 11 give 3, 12 and 13 give 2, 17 gives 1 and 18 gives
// 0. The neighbouring heights pin down where the steps lie.
INSTANTIATE_TEST_SUITE_P(Rows, TextStyleTest,
    testing::Values(TextStyleCase { 1, 12, kOAlignCentre | kOAlignMiddle, 2 },
        TextStyleCase { 0, 9, kOAlignLeft | kOAlignMiddle, 4 },
        TextStyleCase { 5, 10, kOAlignRight | kOAlignMiddle, 3 },
        TextStyleCase { 2, 11, kOAlignRight | kOAlignMiddle, 3 },
        TextStyleCase { 0, 13, kOAlignLeft | kOAlignMiddle, 2 },
        TextStyleCase { 0, 17, kOAlignLeft | kOAlignMiddle, 1 },
        TextStyleCase { 0, 18, kOAlignLeft | kOAlignMiddle, 0 }));

struct EditModeCase {
    int32_t rowMode;
    int32_t mode;
};

class EditModeTest : public TableFixture, public testing::WithParamInterface<EditModeCase> { };

TEST_P(EditModeTest, TheRowsEditModeMapsToTheTextEdits)
{
    OControlDesc d = row(OControlDesc::kDrawTextEdit, 1, { 10, 10, 90, 30 });
    // The text rectangle is relative to the widget, not the page: x 4 and width 50 give 4 to 54,
    // with no 10 added from the row. The row's text y is left unset, hence the top of 0.
    d.editMode = GetParam().rowMode;
    d.textX = 4;
    d.textWidth = 50;
    d.textHeight = 12;
    open({ d });
    const auto edits = controlsOf<ODrawTextEdit>();
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0]->getMode(), GetParam().mode);
    ORect r;
    edits[0]->getTextRect(r);
    EXPECT_EQ(r, (ORect { 4, 0, 54, 12 }));
}

// Row modes 1 and 2 are swapped in the widget, 3 stays 3, and both 0 and the out-of-range 4 give
// 0.
INSTANTIATE_TEST_SUITE_P(Rows, EditModeTest,
    testing::Values(EditModeCase { 1, 2 }, EditModeCase { 2, 1 }, EditModeCase { 3, 3 },
        EditModeCase { 0, 0 }, EditModeCase { 4, 0 }));

TEST_F(TableFixture, AKindZeroRowMakesPageAAndNoWidget)
{
    TestHostLink otherLink { &harnessResources() };
    // The fixture's editor is a hover editor, so this test needs a class derived directly from
    // OOldGuiEditor, with a link of its own. Its onOpen does not create page A; the picture row
    // has to do it.
    class Paged : public OOldGuiEditor {
    public:
        using OOldGuiEditor::OOldGuiEditor;
        void onOpen() override
        {
            OControlDesc d;
            d.kind = OControlDesc::kPicture;
            d.bitmapName = "HARNESS_ABOUT.png";
            buildControls(&d, 1);
        }
    } paged(&otherLink);
    paged.open({});
    ASSERT_NE(paged.getPageAView(), nullptr);
    ORect r;
    paged.getPageAView()->getRect(r);
    // The row has no size of its own; the page takes the 150 x 44 of its bitmap.
    EXPECT_EQ(r, (ORect { 0, 0, 150, 44 }));
    // The background is the only control.
    EXPECT_EQ(paged.getControls().count(), 1);
    EXPECT_EQ(paged.getControls().at(0), paged.getPageABackground());
}

TEST_F(TableFixture, SettingABitmapMakesAMissingPageAndResizesAnExistingOne)
{
    open({});
    ASSERT_EQ(editor.getPageBView(), nullptr);
    // The same call has two effects: with no page B it makes the page, and the second call below
    // keeps the page and gives its background the new bitmap's size.
    editor.setPageBBitmap("HARNESS_ABOUT.png");
    ASSERT_NE(editor.getPageBView(), nullptr);
    ORect r;
    editor.getPageBBackground()->getRect(r);
    EXPECT_EQ(r, (ORect { 0, 0, 150, 44 }));
    editor.setPageBBitmap("HARNESS_LAMP.png");
    editor.getPageBBackground()->getRect(r);
    // A strip of two 40 x 20 frames.
    EXPECT_EQ(r, (ORect { 0, 0, 40, 40 }));
}

TEST_F(TableFixture, ShowingAPageHidesTheOtherAndKeepsBothInTheRoot)
{
    open({});
    editor.createPageB("HARNESS_BACK.png");
    editor.showPageB();
    EXPECT_FALSE(editor.getPageAView()->isVisible());
    EXPECT_TRUE(editor.getPageBView()->isVisible());
    // Showing one page only changes visibility; the hidden one stays a child of the root, so it
    // can be shown again without being rebuilt.
    EXPECT_EQ(editor.getRootView()->getChildCount(), 2);
    editor.showPageA();
    EXPECT_TRUE(editor.getPageAView()->isVisible());
    EXPECT_FALSE(editor.getPageBView()->isVisible());
}

TEST_F(TableFixture, TheHardwareNotificationArrivesByItsCode)
{
    open({});
    int record = 0;
    // The code sent is 20000 and the handler sees 10000, with the data pointer passed through
    // unchanged. notify answers false even though the handler ran.
    EXPECT_FALSE(editor.notify(20000, &record));
    ASSERT_EQ(editor.notified.size(), 1u);
    EXPECT_EQ(editor.notified[0].first, 10000);
    EXPECT_EQ(editor.notified[0].second, &record);
}

TEST_F(TableFixture, HoverTextRowsShareOneMultiTextView)
{
    OControlDesc a = row(OControlDesc::kDrawTextEdit, 0, { 10, 10, 90, 30 });
    a.placement = OControlDesc::kInHoverText;
    OControlDesc b = row(OControlDesc::kDrawTextEdit, 1, { 10, 40, 90, 60 });
    b.placement = OControlDesc::kInHoverText;
    open({ a, b });
    OMultiTextView* texts = editor.getHoverTextView();
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(texts->getChildCount(), 2);
    // The two rows add a single child to the second layer, the shared text view, and the text
    // edits are children of that view instead of the layer.
    OView* second = static_cast<OHoverView*>(editor.getPageAView())->getSecondLayer();
    EXPECT_EQ(second->getChildCount(), 1);
    EXPECT_EQ(second->getChildAt(0), texts);
}

} // namespace
} // namespace qb::test
