// Reference counting, interface queries, class-name identity and the smart pointer.

#include <gtest/gtest.h>

#include "TestObjects.h"
#include "sdk/base/IPtr.h"
#include "sdk/base/IUpdateHandler.h"
#include "sdk/base/UpdateHandler.h"

namespace {

using namespace Kolvarden;
using qb::test::TestObject;

// The id comes from a function, so classId() and the iid constants are looked up when the test
// body runs and not while the static table is being built.
struct QueryCase {
    const char* label;
    const int8* (*iid)();
    bool answers;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label for a failing
// row instead of the raw bytes of the struct.
void PrintTo(const QueryCase& c, std::ostream* os)
{
    *os << c.label;
}

constexpr TUID kForeignIid = QB_TUID(0x11111111, 0x22222222, 0x33333333, 0x44444444);

const QueryCase kQueries[] = {
    { "FUnknown", [] { return static_cast<const int8*>(FUnknown::iid); }, true },
    { "IDependent", [] { return static_cast<const int8*>(IDependent::iid); }, true },
    { "FObjectClassId", [] { return FObject::classId().bytes(); }, true },
    { "IUpdateHandler", [] { return static_cast<const int8*>(IUpdateHandler::iid); }, false },
    { "Foreign", [] { return static_cast<const int8*>(kForeignIid); }, false },
    { "Null", [] { return static_cast<const int8*>(nullptr); }, false },
};

class FObjectQueryTest : public ::testing::TestWithParam<QueryCase> { };

TEST_P(FObjectQueryTest, AnswersItselfWithOneReferenceOrNothing)
{
    auto* object = new TestObject;
    // A junk non-null value, so that the null check for a refused id proves the query cleared the
    // pointer itself.
    void* out = reinterpret_cast<void*>(1);
    tresult r = object->queryInterface(GetParam().iid(), &out);
    if (GetParam().answers) {
        EXPECT_EQ(r, kResultOk);
        // Each accepted id must give the same address as unknown(), which is what lets callers
        // compare two interface pointers for identity.
        EXPECT_EQ(out, static_cast<void*>(object->unknown()));
        EXPECT_EQ(object->refCount(), 2);
        // Gives back the reference the query added, 2 to 1, so both branches reach the last
        // release with a count of one.
        object->release();
    } else {
        EXPECT_EQ(r, kNoInterface);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(object->refCount(), 1);
    }
    EXPECT_EQ(object->release(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ids, FObjectQueryTest, ::testing::ValuesIn(kQueries),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FObject, LastReleaseDestroysOnceEvenWhenTheDestructorReleasesAgain)
{
    // The destructor reports through references to the test's locals, because the object's own
    // fields are gone by the time they are checked.
    struct SelfReleasing : FObject {
        explicit SelfReleasing(int& destroyed, int32& seen)
            : destroyed_(destroyed)
            , seen_(seen)
        {
        }
        ~SelfReleasing() override
        {
            ++destroyed_;
            // Read before the nested release. The test expects -1000 here, far enough below zero
            // that one more decrement cannot arrive at zero again and start a second destruction.
            seen_ = refCount();
            release(); // must not destroy a second time
        }
        int& destroyed_;
        int32& seen_;
    };
    int destroyed = 0;
    int32 seen = 0;
    auto* object = new SelfReleasing(destroyed, seen);
    EXPECT_EQ(object->addRef(), 2u);
    EXPECT_EQ(object->release(), 1u);
    EXPECT_EQ(object->release(), 0u);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(seen, -1000);
}

TEST(FObject, UnknownToObjectReachesTheObjectWithoutKeepingAReference)
{
    // This object lives on the stack, so its count must stay at one; a release down to zero would
    // try to delete it.
    TestObject object;
    EXPECT_EQ(FObject::unknownToObject(object.unknown()), &object);
    EXPECT_EQ(object.refCount(), 1);
    EXPECT_EQ(FObject::unknownToObject(nullptr), nullptr);
}

TEST(FObject, ClassIdIsRandomAndStableWithinTheModule)
{
    EXPECT_TRUE(FObject::classId().isSet());
    // Compares addresses, so both calls must return a reference to one stored id; an equal copy
    // would not do.
    EXPECT_EQ(&FObject::classId(), &FObject::classId());
}

// Class-name identity as the SDK classes declare it.
struct TParameter : FObject {
    QB_FOBJECT_NAME("Parameter", FObject)
};
struct TComponentBase : FObject {
    QB_FOBJECT_NAME("ComponentBase", FObject)
};
struct TComponent : TComponentBase {
    QB_FOBJECT_NAME("Component", TComponentBase)
};
// The longest chain here: AudioEffect, Component, ComponentBase, FObject. Each macro names its
// direct base, which is the link isKindOf follows.
struct TAudioEffect : TComponent {
    QB_FOBJECT_NAME("AudioEffect", TComponent)
};
struct TBus : FObject {
    QB_FOBJECT_NAME("Vst::Bus", FObject)
};
struct TAudioBus : TBus {
    QB_FOBJECT_NAME("Vst::AudioBus", TBus)
};

struct KindCase {
    const char* label;
    const FObject* object;
    const char* name;
    bool askBase;
    bool expected;
};

void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.label;
}

// The table below stores the addresses of these objects, so they live at namespace scope and are
// not reference counted by the tests.
const TParameter kParameter;
const TAudioEffect kEffect;
const TAudioBus kAudioBus;
const FObject kPlain;

// With askBase false only the object's own name may match, so "Component" fails for the effect
// although it is its direct base. With askBase true the search climbs: "ComponentBase" is found
// two steps up. Names must match whole, in case and prefix, and a null name matches nothing.
const KindCase kKinds[] = {
    { "ParameterOwnName", &kParameter, "Parameter", false, true },
    { "ParameterBaseWithoutAsking", &kParameter, "FObject", false, false },
    { "ParameterBaseAsked", &kParameter, "FObject", true, true },
    { "NullName", &kParameter, nullptr, true, false },
    { "CaseMatters", &kParameter, "parameter", true, false },
    { "PrefixIsNotAMatch", &kParameter, "Param", true, false },
    { "EffectGrandBase", &kEffect, "ComponentBase", true, true },
    { "EffectBaseNotAsked", &kEffect, "Component", false, false },
    { "EffectUnrelated", &kEffect, "Vst::Bus", true, false },
    { "AudioBusBase", &kAudioBus, "Vst::Bus", true, true },
    { "AudioBusPlainName", &kAudioBus, "AudioBus", true, false },
    { "PlainFObject", &kPlain, "FObject", false, true },
};

class FObjectKindTest : public ::testing::TestWithParam<KindCase> { };

TEST_P(FObjectKindTest, MatchesOwnNameThenBasesWhenAsked)
{
    const KindCase& c = GetParam();
    EXPECT_EQ(c.object->isKindOf(c.name, c.askBase), c.expected);
    // isClass takes no flag for bases, so it can agree with isKindOf only in the rows that do not
    // ask for them.
    if (!c.askBase) {
        EXPECT_EQ(c.object->isClass(c.name), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, FObjectKindTest, ::testing::ValuesIn(kKinds),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FObject, ClassNamesAreTheDeclaredLiterals)
{
    EXPECT_STREQ(kPlain.className(), "FObject");
    EXPECT_STREQ(kAudioBus.className(), "Vst::AudioBus");
    EXPECT_STREQ(kEffect.className(), "AudioEffect");
}

TEST(FObject, NotifyWithoutHandlerCallsChangeDeliveredDirectly)
{
    // The direct delivery checked below depends on no handler being installed in this process, so
    // the test stops here if there is one.
    ASSERT_EQ(FObject::getUpdateHandler(), nullptr);
    TestObject object;
    object.notifyChanged(1);
    object.notifyChangedLater(7);
    // Both values are already there, in call order: without a handler the later notification is
    // not put off.
    EXPECT_EQ(object.delivered, (std::vector<int32> { 1, 7 }));
    object.detachDependent(nullptr); // harmless without a handler
}

TEST(FObject, InterlockedAddReturnsTheNewValue)
{
    int32 counter = 5;
    EXPECT_EQ(interlockedAdd(counter, 3), 8);
    // 8 - 8 gives 0; returning the old value would give 8.
    EXPECT_EQ(atomicAdd(counter, -8), 0);
    EXPECT_EQ(counter, 0);
}

// Every store, overwrite, removal and destruction moves the count by exactly one.
TEST(IPtr, HoldsExactlyOneReference)
{
    auto* a = new TestObject;
    auto* b = new TestObject;
    {
        IPtr<FObject> p(a);
        EXPECT_EQ(a->refCount(), 2);
        IPtr<FObject> q = p;
        EXPECT_EQ(a->refCount(), 3);
        // The assignment drops a, 3 to 2, and takes b, 1 to 2.
        q = b;
        EXPECT_EQ(a->refCount(), 2);
        EXPECT_EQ(b->refCount(), 2);
        q = b; // same pointer: no change
        EXPECT_EQ(b->refCount(), 2);
        // A move hands the reference over, so the count of b stays at 2 and q ends up empty.
        IPtr<FObject> moved = std::move(q);
        EXPECT_EQ(b->refCount(), 2);
        EXPECT_FALSE(q);
        moved.reset();
        EXPECT_EQ(b->refCount(), 1);
        // Adopting takes over a reference that already exists. This addRef supplies it, 1 to 2,
        // and adopt must leave the count at 2.
        b->addRef();
        IPtr<FObject> adopted = IPtr<FObject>::adopt(b);
        EXPECT_EQ(b->refCount(), 2);
    }
    // Leaving the block destroyed p and adopted, so only the references from creation remain.
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(b->refCount(), 1);
    a->release();
    b->release();
}

} // namespace
