// Collections: no duplicates or nulls, deleting only on request, lookups by tag from a start
// index and by exact bitmap name.
#include <gtest/gtest.h>

#include "RecordingPane.h"
#include "gui/platform/OBitmap.h"
#include "gui/testsupport/RecordingCanvasImp.h"
#include "gui/widgets/OTemplateBitmapCollection.h"
#include "gui/widgets/OTemplatePaneCollection.h"
#include "gui/widgets/OView.h"

namespace qb::test {
namespace {

// Counts its destructions.
struct CountedPane : RecordingPane {
    CountedPane(int32_t tag, int* deaths)
        : RecordingPane(nullptr, {}, tag)
        , deaths_(deaths)
    {
    }
    // The tally goes through a pointer because the pane is gone by the time the test reads it. The
    // int must outlive the pane, so the tests declare it first.
    ~CountedPane() override { ++*deaths_; }
    int* deaths_;
};

TEST(CollectionTest, AddRefusesNullAndDuplicates)
{
    OTemplatePaneCollection<OPane> c;
    RecordingPane a(nullptr, {});
    EXPECT_TRUE(c.add(&a));
    EXPECT_FALSE(c.add(&a));
    EXPECT_FALSE(c.add(nullptr));
    EXPECT_EQ(c.count(), 1);
    EXPECT_EQ(c.indexOf(&a), 0);
    EXPECT_EQ(c.indexOf(nullptr), -1);
    // The only valid index is 0 here, so 1 is the first one past the end. Both out-of-range reads
    // must give null.
    EXPECT_EQ(c.getAt(1), nullptr);
    EXPECT_EQ(c.getAt(-1), nullptr);
    EXPECT_TRUE(c.contains(&a));
    EXPECT_FALSE(c.contains(nullptr));
}

TEST(CollectionTest, RemoveDeletesOnlyWhenAskedAndTheDeletedPaneLeavesItsView)
{
    int deaths = 0;
    OView view(nullptr, { 0, 0, 100, 100 });
    auto* kept = new CountedPane(1, &deaths);
    auto* dropped = new CountedPane(2, &deaths);
    view.addChild(kept);
    view.addChild(dropped);
    OTemplatePaneCollection<OPane> c;
    c.add(kept);
    c.add(dropped);
    EXPECT_TRUE(c.remove(kept, false));
    EXPECT_EQ(deaths, 0);
    // kept has already left the collection, so the delete flag has nothing to act on. The count of
    // 1 after the next removal shows that kept was not deleted here.
    EXPECT_FALSE(c.remove(kept, true));
    EXPECT_TRUE(c.remove(dropped, true));
    EXPECT_EQ(deaths, 1);
    // The deleted pane has to be out of the view's child list by now, or the view would hold a
    // dangling child.
    EXPECT_FALSE(view.hasChild(dropped));
    EXPECT_TRUE(view.hasChild(kept));
    delete kept;
}

TEST(CollectionTest, ClearEmptiesFromTheBackAndTheDestructorDeletesNothing)
{
    int deaths = 0;
    CountedPane a(1, &deaths), b(2, &deaths);
    {
        OTemplatePaneCollection<OPane> c;
        c.add(&a);
        c.add(&b);
        c.clear(false);
        EXPECT_EQ(c.count(), 0);
        // One pane is put back so that the collection is not empty when its scope ends. It lives
        // on the stack, so a destructor that deleted its content would destroy it twice.
        c.add(&a);
    }
    EXPECT_EQ(deaths, 0);

    OTemplatePaneCollection<OPane> owning;
    owning.add(new CountedPane(3, &deaths));
    owning.add(new CountedPane(4, &deaths));
    owning.clear(true);
    EXPECT_EQ(deaths, 2);
}

TEST(CollectionTest, FindByTagStartsAtTheGivenIndex)
{
    RecordingPane a(nullptr, {}, 5), b(nullptr, {}, 7), d(nullptr, {}, 5);
    OTemplatePaneCollection<OPane> c;
    for (OPane* p : { static_cast<OPane*>(&a), static_cast<OPane*>(&b), static_cast<OPane*>(&d) })
        c.add(p);
    EXPECT_EQ(c.findByTag(5, 0), &a);
    // Starting one past the last hit steps through equal tags: a is at 0, the search resumes at 1,
    // passes b with tag 7 and finds d at 2.
    EXPECT_EQ(c.findByTag(5, c.indexOf(&a) + 1), &d);
    EXPECT_EQ(c.findByTag(5, 3), nullptr);
    // A negative start is refused, not treated as 0, which would have found a.
    EXPECT_EQ(c.findByTag(5, -1), nullptr);
    EXPECT_EQ(c.findByTag(9, 0), nullptr);
}

TEST(CollectionTest, FindByNameIsExact)
{
    OTemplateBitmapCollection<OBitmap> c;
    OBitmap knob(new NamedBitmapImp("knob", 1, 1));
    OBitmap back(new NamedBitmapImp("BACK.PNG", 1, 1));
    c.add(&knob);
    c.add(&back);
    EXPECT_EQ(c.findByName("knob"), &knob);
    EXPECT_EQ(c.findByName("Knob"), nullptr);
    EXPECT_EQ(c.findByName("back.png"), nullptr);
    EXPECT_EQ(c.findByName(nullptr), nullptr);
    // The bitmaps are declared after the collection and so destroyed before it. Emptying it first
    // keeps it from holding pointers to dead bitmaps, and false leaves the stack objects alone.
    c.clear(false);
}

} // namespace
} // namespace qb::test
