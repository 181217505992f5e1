// Drops on a frame with a fake data object: the items a view reads, the effect offered to the
// source (copy or nothing), and a drop that no view takes being refused. And the reading of a
// dropped file list.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "DropView.h"
#include "sdk/gui/CDropTarget.h"
#include "sdk/gui/CFrame.h"
#include "sdk/gui/OffscreenFrameWindow.h"
#include "sdk/gui/UriList.h"
#include "sdk/gui/VSTGUIEditorInterface.h"

namespace Kolvarden {
namespace {

// Answers from its two public fields, so a test shapes the drag by setting them before dragEnter.
// Left alone, there is no text and the file list is empty.
class FakeData : public DragData {
public:
    std::optional<std::string> text() override { return text_; }
    std::vector<std::string> files() override { return files_; }
    std::optional<std::string> text_;
    std::vector<std::string> files_;
};

class DropTargetTest : public testing::Test {
protected:
    // The view covers the whole 50 by 50 frame, so the motion injected at 10,10 puts the pointer
    // over it before a drag starts.
    DropTargetTest()
    {
        // The parent handle just has to be non-null: a frame with a null parent gets no platform
        // window, and so no drop target.
        frame_ = new CFrame(CRect(0, 0, 50, 50), reinterpret_cast<void*>(1), &editor_, &platform_);
        view_ = new DropView(CRect(0, 0, 50, 50));
        frame_->addChild(view_);
        platform_.lastWindow()->inject({ PointerEvent::kMotion, 10, 10, 0, 0, 0 });
        target_ = platform_.lastWindow()->dropTarget();
    }
    // The body runs before the members are destroyed, so the frame goes while the editor and
    // platform it was given still exist.
    ~DropTargetTest() override { frame_->release(); }

    VSTGUIEditorInterface editor_;
    OffscreenFramePlatform platform_;
    CFrame* frame_ = nullptr;
    DropView* view_ = nullptr;
    CDropTarget* target_ = nullptr;
    FakeData data_;
};

TEST_F(DropTargetTest, TheFrameRegistersItsTargetWithTheWindow)
{
    ASSERT_NE(target_, nullptr);
    EXPECT_TRUE(frame_->isDropTargetEnabled());
    EXPECT_TRUE(frame_->enableDropTarget(false));
    EXPECT_EQ(platform_.lastWindow()->dropTarget(), nullptr);
    EXPECT_TRUE(frame_->enableDropTarget(false));
}

// The explicit length 3 keeps the NUL inside the string; the literal alone would give just "a". A
// file is set as well, yet one item is counted: text hides the files.
TEST_F(DropTargetTest, TextComesFirstAsOneItemOfItsOwnLength)
{
    data_.text_ = std::string("a\0b", 3); // no terminator is relied on
    data_.files_ = { "/tmp/x.wav" };
    uint32 effect = kDropCopy | kDropMove;
    target_->dragEnter(&data_, effect);
    EXPECT_EQ(effect, kDropCopy);
    EXPECT_EQ(view_->enteredCount, 1);
    EXPECT_EQ(view_->enteredType, kDragText);
    ASSERT_NE(CDropTarget::currentDrag(), nullptr);
    EXPECT_TRUE(target_->drop(effect));
    EXPECT_EQ(effect, kDropCopy);
    EXPECT_EQ(view_->items, (std::vector<std::string> { "2:" + std::string("a\0b", 3) }));
    EXPECT_EQ(CDropTarget::currentDrag(), nullptr);
}

TEST_F(DropTargetTest, FilesComeOneByOne)
{
    data_.files_ = { "/tmp/a b.wav", "/home/u/c.txt" };
    uint32 effect = kDropCopy;
    target_->dragEnter(&data_, effect);
    EXPECT_EQ(view_->enteredCount, 2);
    EXPECT_EQ(view_->enteredType, kDragFilePath);
    target_->dragOver(effect);
    EXPECT_TRUE(target_->drop(effect));
    // The prefix is the item's type, 0 for a file path and 2 for text. The order of the source's
    // list is kept.
    EXPECT_EQ(view_->items, (std::vector<std::string> { "0:/tmp/a b.wav", "0:/home/u/c.txt" }));
}

// allowed is what the source permits, offered is what enter and over must answer, and afterDrop is
// what the drop must leave.
struct EffectRow {
    const char* name;
    uint32 allowed;
    bool viewTakes;
    uint32 offered;
    uint32 afterDrop;
};

class Effects : public DropTargetTest, public testing::WithParamInterface<EffectRow> { };

TEST_P(Effects, OnlyACopyThatAViewTakesIsAccepted)
{
    const EffectRow& r = GetParam();
    data_.text_ = "hello";
    view_->takes = r.viewTakes;
    uint32 effect = r.allowed;
    target_->dragEnter(&data_, effect);
    EXPECT_EQ(effect, r.offered);
    // effect is both input and output, so each call starts again from the allowed set and not from
    // the previous answer.
    effect = r.allowed;
    target_->dragOver(effect);
    EXPECT_EQ(effect, r.offered);
    effect = r.allowed;
    EXPECT_EQ(target_->drop(effect), r.afterDrop == kDropCopy);
    EXPECT_EQ(effect, r.afterDrop);
    // A move the target did not offer never reaches a view.
    EXPECT_EQ(view_->drops, r.offered == kDropCopy ? 1 : 0);
}

// In the last row a copy is still offered on enter and over, because the view's refusal shows only
// at the drop: handleDrop runs once, returns false, and the effect becomes none.
const EffectRow kEffectRows[] = {
    { "copy", kDropCopy, true, kDropCopy, kDropCopy },
    { "copy or move", kDropCopy | kDropMove | kDropLink, true, kDropCopy, kDropCopy },
    { "move only", kDropMove, true, kDropNone, kDropNone },
    { "link only", kDropLink, true, kDropNone, kDropNone },
    { "nobody takes it", kDropCopy | kDropMove, false, kDropCopy, kDropNone },
};
// googletest accepts letters, digits and underscores in these names, so "move only" becomes
// "move_only".
INSTANTIATE_TEST_SUITE_P(Rows, Effects, testing::ValuesIn(kEffectRows), [](const auto& info) {
    std::string n = info.param.name;
    std::replace(n.begin(), n.end(), ' ', '_');
    return n;
});

TEST_F(DropTargetTest, ALeaveEndsTheDragAndADragWithoutDataOffersNothing)
{
    data_.text_ = "x";
    uint32 effect = kDropCopy;
    target_->dragEnter(&data_, effect);
    target_->dragLeave();
    EXPECT_EQ(view_->leaves, 1);
    EXPECT_EQ(CDropTarget::currentDrag(), nullptr);
    target_->dragOver(effect);
    EXPECT_EQ(effect, kDropNone);
    // dragOver has just written kDropNone, so copy is set again; the kDropNone checked next must
    // then come from dragEnter.
    effect = kDropCopy;
    target_->dragEnter(nullptr, effect);
    EXPECT_EQ(effect, kDropNone);
    EXPECT_FALSE(target_->drop(effect));
}

// A null source and an empty one both count 0 items but differ in type: kDragNoData for the first,
// kDragUnknown for the second.
TEST(DragDataContainerTest, WithoutADataObjectThereIsNothing)
{
    DragDataContainer none(nullptr);
    int32 size = 7, type = 0;
    EXPECT_EQ(none.getFirst(size, type), nullptr);
    EXPECT_EQ(type, kDragNoData);
    EXPECT_EQ(none.getCount(), 0);
    EXPECT_EQ(none.getType(0), kDragNoData);
    FakeData empty;
    DragDataContainer nothing(&empty);
    EXPECT_EQ(nothing.getCount(), 0);
    EXPECT_EQ(nothing.getFirst(size, type), nullptr);
    EXPECT_EQ(type, kDragUnknown);
    EXPECT_EQ(size, 0);
}

struct UriRow {
    const char* name;
    const char* list;
    std::vector<std::string> files;
};

class UriLists : public testing::TestWithParam<UriRow> { };

TEST_P(UriLists, OnlyLocalFilesAreRead)
{
    EXPECT_EQ(filesOfUriList(GetParam().list), GetParam().files);
}

// The escapes row shows that a last line needs no line end, and that %C3%A9 becomes two bytes. A
// broken escape drops the whole entry instead of giving a shortened path.
const UriRow kUriRows[] = {
    { "two files", "file:///tmp/a.wav\r\nfile:///tmp/b.wav\r\n", { "/tmp/a.wav", "/tmp/b.wav" } },
    { "escapes", "file:///tmp/a%20b%C3%A9.wav", { "/tmp/a b\xC3\xA9.wav" } },
    { "localhost", "file://localhost/etc/x\n", { "/etc/x" } },
    { "comment and other schemes", "# list\r\nhttp://x/y\r\nfile:///ok\r\n", { "/ok" } },
    { "other host", "file://server/share/x", {} },
    { "cut escape", "file:///tmp/a%2", {} },
    { "bad escape", "file:///tmp/a%zz", {} },
    { "NUL escape", "file:///tmp/a%00b", {} },
    { "empty", "", {} },
};
INSTANTIATE_TEST_SUITE_P(Rows, UriLists, testing::ValuesIn(kUriRows), [](const auto& info) {
    std::string n = info.param.name;
    std::replace(n.begin(), n.end(), ' ', '_');
    return n;
});

} // namespace
} // namespace Kolvarden
