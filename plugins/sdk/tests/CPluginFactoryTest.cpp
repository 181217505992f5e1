// The factory on its own: records, growth, argument checks, creation and its lifetime.

#include <gtest/gtest.h>

#include <cstring>

#include "TestObjects.h"
#include "sdk/vst/CPluginFactory.h"

namespace {

using namespace Kolvarden;
using qb::test::TestObject;

// Shared by the objects makeObject creates, which are handed its address; SetUp resets it, so each
// fixture test counts from zero.
std::atomic<int> gDestroyed { 0 };
FUnknown* makeObject(void*)
{
    return (new TestObject(&gDestroyed))->unknown();
}
FUnknown* makeNothing(void*)
{
    return nullptr;
}
// The context is an int that counts the calls, which shows both that this creator ran and that its
// registered context reached it.
FUnknown* makeWithContext(void* context)
{
    ++*static_cast<int*>(context);
    return makeObject(nullptr);
}

// The record is zeroed first, so two calls with the same arguments agree byte for byte and can be
// compared with memcmp. Only the last word of the class id varies: classInfo(1) called twice gives
// two records with one id.
PClassInfo2 classInfo(uint32 last, const char* name = "Thing")
{
    PClassInfo2 info {};
    FUID(0xABCDEF01, 0, 0, last).toBytes(info.cid);
    info.cardinality = PClassInfo::kManyInstances;
    copyField(info.category, sizeof info.category, "Private");
    copyField(info.name, sizeof info.name, name);
    copyField(info.vendor, sizeof info.vendor, "V");
    copyField(info.version, sizeof info.version, "1.0.0");
    copyField(info.sdkVersion, sizeof info.sdkVersion, "VST 3.5.2");
    return info;
}

// Each test gets a fresh factory registered as the module's current one. TearDown expects its
// release to be the last, so a test has to give back every factory reference it takes.
class FactoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PFactoryInfo info {};
        copyField(info.vendor, sizeof info.vendor, "Maker");
        info.flags = PFactoryInfo::kUnicode;
        factory = new CPluginFactory(info);
        // Registration adds no reference: the single release in TearDown still brings the count to
        // 0.
        CPluginFactory::setCurrent(factory);
        gDestroyed = 0;
    }
    void TearDown() override
    {
        if (factory) {
            EXPECT_EQ(factory->release(), 0u);
        }
        EXPECT_EQ(CPluginFactory::current(), nullptr) << "the destructor clears the module's factory";
    }
    CPluginFactory* factory = nullptr;
};

TEST_F(FactoryTest, BadIndexesAndNullRecordsAreInvalidArguments)
{
    PClassInfo2 c = classInfo(1);
    ASSERT_TRUE(factory->addClass(&c, makeObject, nullptr));
    PClassInfo i1;
    PClassInfo2 i2;
    PClassInfoW iw;
    // With one class registered, 1 is the first index past the end and -1 the nearest one below
    // the range.
    for (int32 index : { -1, 1 }) {
        EXPECT_EQ(factory->getClassInfo(index, &i1), kInvalidArgument) << index;
        EXPECT_EQ(factory->getClassInfo2(index, &i2), kInvalidArgument) << index;
        EXPECT_EQ(factory->getClassInfoUnicode(index, &iw), kInvalidArgument) << index;
    }
    EXPECT_EQ(factory->getClassInfo(0, nullptr), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfo2(0, nullptr), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfoUnicode(0, nullptr), kInvalidArgument);
    // Unlike the class queries, a null factory record is accepted and answered with kResultOk.
    EXPECT_EQ(factory->getFactoryInfo(nullptr), kResultOk);
    PFactoryInfo fi;
    EXPECT_EQ(factory->getFactoryInfo(&fi), kResultOk);
    EXPECT_STREQ(fi.vendor, "Maker");
    EXPECT_FALSE(factory->addClass(nullptr, makeObject, nullptr));
    EXPECT_FALSE(factory->addClass(&c, nullptr, nullptr));
    EXPECT_EQ(factory->setHostContext(factory), kNotImplemented);
    EXPECT_EQ(factory->setHostContext(nullptr), kNotImplemented);
}

// The capacity stays at 10 for the first ten classes and doubles when the eleventh, index 10,
// arrives. That record is then read back whole to show that it was stored intact in the grown
// table.
TEST_F(FactoryTest, EleventhClassGrowsTheTableToTwenty)
{
    for (uint32 i = 0; i < 11; ++i) {
        PClassInfo2 c = classInfo(i);
        ASSERT_TRUE(factory->addClass(&c, makeObject, nullptr));
        EXPECT_EQ(factory->capacity(), i < 10 ? 10 : 20);
    }
    EXPECT_EQ(factory->countClasses(), 11);
    PClassInfo2 back;
    ASSERT_EQ(factory->getClassInfo2(10, &back), kResultOk);
    PClassInfo2 want = classInfo(10);
    EXPECT_EQ(std::memcmp(&back, &want, sizeof want), 0);
}

TEST_F(FactoryTest, UnicodeRecordWidensWithoutSignAndStaysInTheField)
{
    std::string name63(63, 'n');
    PClassInfo2 c = classInfo(1, name63.c_str());
    // As a signed char, 0xE9 is -23 and would widen to 0xFFE9; the conversion has to go through an
    // unsigned byte.
    c.name[0] = char(0xE9);
    std::memset(c.vendor, 'v', sizeof c.vendor); // no terminator in the field
    c.classFlags = 1;
    ASSERT_TRUE(factory->addClass(&c, makeObject, nullptr));
    PClassInfoW w;
    // Filled with a non-zero pattern, so that every zero found below must have been written by the
    // query.
    std::memset(&w, 0xAA, sizeof w);
    ASSERT_EQ(factory->getClassInfoUnicode(0, &w), kResultOk);
    EXPECT_EQ(w.name[0], 0x00E9) << "a Latin-1 byte, not 0xFFE9";
    EXPECT_EQ(w.name[62], u'n');
    EXPECT_EQ(w.name[63], 0);
    EXPECT_EQ(w.vendor[62], u'v');
    EXPECT_EQ(w.vendor[63], 0) << "an unterminated field is cut, never overrun";
    // "1.0.0" takes indexes 0 to 4, so 5 is its terminator and 63 the end of the zero fill.
    EXPECT_EQ(w.version[5], 0);
    EXPECT_EQ(w.version[63], 0) << "zero-filled";
    EXPECT_STREQ(w.category, "Private");
    EXPECT_EQ(w.category[31], 0);
    EXPECT_EQ(w.classFlags, 1u);
    EXPECT_EQ(w.cardinality, PClassInfo::kManyInstances);
    EXPECT_EQ(std::memcmp(w.cid, c.cid, 16), 0);
}

TEST_F(FactoryTest, CreateInstanceHandsOverTheOnlyReference)
{
    int calls = 0;
    // Two records share a class id and have different creators, so the call count tells which of
    // them was used.
    PClassInfo2 a = classInfo(1), twin = classInfo(1), none = classInfo(2);
    ASSERT_TRUE(factory->addClass(&a, makeWithContext, &calls));
    ASSERT_TRUE(factory->addClass(&twin, makeObject, nullptr));
    ASSERT_TRUE(factory->addClass(&none, makeNothing, nullptr));

    FUnknown* obj = nullptr;
    ASSERT_EQ(factory->createInstance(reinterpret_cast<const char*>(a.cid),
                  reinterpret_cast<const char*>(IDependent::iid), reinterpret_cast<void**>(&obj)),
        kResultOk);
    EXPECT_EQ(calls, 1) << "only the first matching class, with its context";
    // A count of 1 means the factory dropped the reference it got from the creator after the
    // queried interface took its own. The pointer came back as an IDependent, so the cast goes
    // through that type.
    EXPECT_EQ(static_cast<FObject*>(static_cast<IDependent*>(obj))->refCount(), 1);
    EXPECT_EQ(obj->release(), 0u);
    EXPECT_EQ(gDestroyed.load(), 1);

    struct Row {
        const char* label;
        const int8* cid;
        const int8* iid;
        // A running total, so the order of the rows matters. It begins at 1 from the object
        // released above; an unknown class creates nothing, the unanswered interface creates an
        // object that must be destroyed again, making 2, and the empty creator leaves it at 2.
        int destroyed;
    };
    static constexpr TUID kOther = QB_TUID(1, 2, 3, 4);
    const Row rows[]
        = { { "unknown class", kOther, FUnknown::iid, 1 }, { "unanswered interface", a.cid, kOther, 2 },
              { "creator gives nothing", none.cid, FUnknown::iid, 2 } };
    for (const Row& r : rows) {
        // Starts non-null to prove that a failed call clears it.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(factory->createInstance(
                      reinterpret_cast<const char*>(r.cid), reinterpret_cast<const char*>(r.iid), &out),
            kNoInterface)
            << r.label;
        EXPECT_EQ(out, nullptr) << r.label;
        EXPECT_EQ(gDestroyed.load(), r.destroyed) << r.label;
    }
}

// The count goes from 1 to 2 with the query, to 3 with addRef, and back to 1 through two releases.
// A refused query must clear the pointer and add nothing, or the final release in TearDown would
// not reach 0.
TEST_F(FactoryTest, QueriesAndCountsOneObject)
{
    IPluginFactory3* f3 = nullptr;
    ASSERT_EQ(factory->queryInterface(IPluginFactory3::iid, reinterpret_cast<void**>(&f3)), kResultOk);
    EXPECT_EQ(f3, factory);
    EXPECT_EQ(factory->addRef(), 3u);
    EXPECT_EQ(factory->release(), 2u);
    EXPECT_EQ(f3->release(), 1u);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->queryInterface(IDependent::iid, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
}

TEST(FactoryFields, CopyFieldTruncatesAndZeroFills)
{
    char field[8];
    std::memset(field, 'x', sizeof field);
    copyField(field, sizeof field, "abcdefghijk");
    // The explicit length makes the comparison cover all eight bytes, including the zeros. Seven
    // characters fit before the terminator; the shorter copy that follows must also wipe what is
    // left of the first.
    EXPECT_EQ(std::string(field, 8), std::string("abcdefg\0", 8));
    copyField(field, sizeof field, "ab");
    EXPECT_EQ(std::string(field, 8), std::string("ab\0\0\0\0\0\0", 8));
    copyField(field, sizeof field, nullptr);
    EXPECT_EQ(field[0], 0);
    char16_t wide[4];
    widenField(wide, 4, "\xFFz");
    EXPECT_EQ(wide[0], 0x00FF);
    EXPECT_EQ(wide[1], u'z');
    // Index 2 holds the terminator, so a zero at 3 shows that the rest is filled too.
    EXPECT_EQ(wide[3], 0);
}

} // namespace
