// The counting and queries every object of the extension is built on: a query answers the
// listed interfaces with the right part and a reference, refuses the rest without one, and
// the last release deletes the object once.

#include <gtest/gtest.h>

#include <string>

#include "extension/base/RefCounted.h"

namespace {

using namespace Kolvarden;
using qb::extension::Answers;
using qb::extension::Carries;
using qb::extension::RefCounted;
using qb::extension::RefCountedUnknown;

// The ids of the four interfaces differ in their first word only, so a query must compare that
// word correctly to tell them apart.
class IFirstPart : public FUnknown {
public:
    static constexpr TUID iid = QB_TUID(0x5A0C1E01, 0x2B3D4F50, 0x8A9B0C1D, 0x2E3F4051);
    virtual int first() = 0;
};
class ISecondPart : public FUnknown {
public:
    static constexpr TUID iid = QB_TUID(0x5A0C1E02, 0x2B3D4F50, 0x8A9B0C1D, 0x2E3F4051);
    virtual int second() = 0;
};
// The object implements this one but does not list it among its answers, so a query for it must
// fail.
class IRegisteredPart : public FUnknown {
public:
    static constexpr TUID iid = QB_TUID(0x5A0C1E03, 0x2B3D4F50, 0x8A9B0C1D, 0x2E3F4051);
    virtual int registered() = 0;
};
// Implemented by no class here; it stands for an id the object knows nothing about.
class IOtherPart : public FUnknown {
public:
    static constexpr TUID iid = QB_TUID(0x5A0C1E04, 0x2B3D4F50, 0x8A9B0C1D, 0x2E3F4051);
};

// The first interface under Answers also serves queries for FUnknown. Those under Carries become
// bases that can be called and counted through, but not queried for.
class CountedParts final
    : public RefCountedUnknown<Answers<IFirstPart, ISecondPart>, Carries<IRegisteredPart>> {
public:
    explicit CountedParts(int& deleted)
        : deleted_(deleted)
    {
    }
    int first() override { return 1; }
    int second() override { return 2; }
    int registered() override { return 3; }

private:
    // Private, so that release() is the way to end the object. The count lives in the test, where
    // it can still be read after the deletion.
    ~CountedParts() override { ++deleted_; }
    int& deleted_;
};

// The bare counting base, without any interface to query.
class CountedEffect final : public RefCounted {
public:
    explicit CountedEffect(int& deleted)
        : deleted_(deleted)
    {
    }

private:
    ~CountedEffect() override { ++deleted_; }
    int& deleted_;
};

struct PartQueryRow {
    const char* name;
    const TUID& iid;
    int answer; // the part answered: 1 the first (the object), 2 the second; 0 refused
};

class RefCountedQueryTest : public testing::TestWithParam<PartQueryRow> { };

TEST_P(RefCountedQueryTest, AnswersTheListedPartsWithAReference)
{
    const PartQueryRow& row = GetParam();
    int deleted = 0;
    auto* object = new CountedParts(deleted);
    // Starts as a non-null value so that a refused query is seen to clear it.
    void* obj = reinterpret_cast<void*>(1);
    const tresult result = object->queryInterface(row.iid, &obj);
    if (row.answer == 0) {
        EXPECT_EQ(result, kNoInterface);
        EXPECT_EQ(obj, nullptr);
        // A new object holds one reference; reaching 0 at once shows that the refused query added
        // none.
        EXPECT_EQ(object->release(), 0u) << "no reference added";
    } else {
        ASSERT_EQ(result, kResultOk);
        // Each interface base has its own address inside the object, so the second part must be
        // answered with a different pointer than the first.
        void* part = row.answer == 1 ? static_cast<void*>(static_cast<IFirstPart*>(object))
                                     : static_cast<void*>(static_cast<ISecondPart*>(object));
        EXPECT_EQ(obj, part);
        EXPECT_EQ(object->release(), 1u) << "the query's reference";
        // The last reference is given up through the answered pointer, which shows that it leads
        // to the same count.
        EXPECT_EQ(static_cast<FUnknown*>(obj)->release(), 0u);
    }
    EXPECT_EQ(deleted, 1);
}

// FUnknown must be answered with the same part as the first interface, so that the object has one
// identity.
const PartQueryRow kPartQueryRows[] = {
    { "Unknown", FUnknown::iid, 1 },
    { "First", IFirstPart::iid, 1 },
    { "Second", ISecondPart::iid, 2 },
    { "RegisteredOnly", IRegisteredPart::iid, 0 },
    { "Unlisted", IOtherPart::iid, 0 },
};
INSTANTIATE_TEST_SUITE_P(Rows, RefCountedQueryTest, testing::ValuesIn(kPartQueryRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RefCounted, ANullOutputIsRefused)
{
    int deleted = 0;
    auto* object = new CountedParts(deleted);
    // The object is deleted by the following single release, so the refused call left no reference
    // behind.
    EXPECT_EQ(object->queryInterface(IFirstPart::iid, nullptr), kInvalidArgument);
    EXPECT_EQ(object->release(), 0u);
    EXPECT_EQ(deleted, 1);
}

TEST(RefCounted, TheLastReleaseDeletesOnceThroughAnyPart)
{
    int deleted = 0;
    auto* object = new CountedParts(deleted);
    // The count goes from 1 to 2 through one part, back to 1 through another and to 0 through the
    // first.
    IRegisteredPart* registered = object;
    EXPECT_EQ(registered->addRef(), 2u) << "one count for every part";
    EXPECT_EQ(static_cast<ISecondPart*>(object)->release(), 1u);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(registered->release(), 0u);
    EXPECT_EQ(deleted, 1);

    int plainDeleted = 0;
    auto* plain = new CountedEffect(plainDeleted);
    EXPECT_EQ(plain->addRef(), 2u);
    EXPECT_EQ(plain->release(), 1u);
    EXPECT_EQ(plainDeleted, 0);
    EXPECT_EQ(plain->release(), 0u);
    EXPECT_EQ(plainDeleted, 1);
}

} // namespace
