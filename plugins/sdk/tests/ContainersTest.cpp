// Arrays, lists and dictionaries: growth, bounds, ordering, buckets and IPtr ownership.

#include <gtest/gtest.h>

#include <memory>

#include "TestObjects.h"
#include "sdk/base/IPtr.h"
#include "sdk/base/TArray.h"
#include "sdk/base/THashDictionary.h"
#include "sdk/base/TLinkedList.h"

namespace {

using namespace Kolvarden;
using qb::test::TestObject;

// One growth setting and the capacity it must give after each add. The test indexes capacities by
// the add's number, so the list needs at least as many entries as adds.
struct GrowthCase {
    const char* label;
    // A positive value is a fixed step, -1 doubles the capacity and 0 forbids growth.
    int32 growth;
    int adds;
    std::vector<int32> capacities; // capacity after each add; -1 means the add fails
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label instead of the
// raw bytes of the struct.
void PrintTo(const GrowthCase& c, std::ostream* os)
{
    *os << c.label;
}

class ArrayGrowthTest : public ::testing::TestWithParam<GrowthCase> { };

TEST_P(ArrayGrowthTest, GrowsByItsStep)
{
    const GrowthCase& c = GetParam();
    TArray<int> a(0, c.growth);
    for (int i = 0; i < c.adds; ++i) {
        bool added = a.add(i);
        int32 want = c.capacities[size_t(i)];
        if (want < 0) {
            EXPECT_FALSE(added) << "add " << i;
            // Holds only while every earlier add succeeded, so a case may fail at its last add but
            // not before it.
            EXPECT_EQ(a.count(), i);
            continue;
        }
        EXPECT_TRUE(added) << "add " << i;
        EXPECT_EQ(a.size(), want) << "after add " << i;
    }
}

// Expands runs of { repeat, capacity } into one entry per add: { 10, 10 }, { 1, 20 } becomes ten
// times 10 and then 20, which fits eleven adds.
std::vector<int32> capacities(std::initializer_list<std::pair<int, int32>> runs)
{
    std::vector<int32> out;
    for (auto [n, cap] : runs)
        out.insert(out.end(), size_t(n), cap);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Steps, ArrayGrowthTest,
    ::testing::Values(GrowthCase { "StepTen", 10, 11, capacities({ { 10, 10 }, { 1, 20 } }) },
        GrowthCase { "Doubling", -1, 21, capacities({ { 10, 10 }, { 10, 20 }, { 1, 40 } }) },
        GrowthCase { "Refusing", 0, 1, { -1 } }, GrowthCase { "StepHundred", 100, 2, { 100, 100 } }),
    [](const auto& info) { return std::string(info.param.label); });

TEST(TArray, OutOfRangeGivesTheNullElementOrFalse)
{
    TArray<int*> a;
    int x = 1;
    a.add(&x);
    EXPECT_EQ(a.at(-1), nullptr);
    EXPECT_EQ(a.at(1), nullptr);
    EXPECT_EQ(a.at(0), &x);
    EXPECT_FALSE(a.removeAt(1));
    EXPECT_FALSE(a.removeAt(-1));
    EXPECT_FALSE(a.insertAt(2, &x));
    // An index equal to the count is still valid and appends; only index 2, one further, was
    // refused above.
    EXPECT_TRUE(a.insertAt(1, &x));
    EXPECT_EQ(a.countOf(&x), 2);
    // Takes out one of the two equal elements, so the count falls to 1 and not to 0.
    EXPECT_TRUE(a.remove(&x));
    EXPECT_EQ(a.count(), 1);
}

TEST(TArray, ResizeKeepsThePrefixAndZeroFreesEverything)
{
    TArray<int> a(4, 10);
    for (int i = 0; i < 4; ++i)
        a.add(i * 10);
    ASSERT_TRUE(a.resize(2));
    EXPECT_EQ(a.count(), 2);
    EXPECT_EQ(a.size(), 2);
    EXPECT_EQ(a.at(1), 10);
    // After the storage is gone the next add grows by the step again, giving 10 slots rather than
    // the 4 the array was built with.
    ASSERT_TRUE(a.resize(0));
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(a.size(), 0);
    EXPECT_TRUE(a.add(5));
    EXPECT_EQ(a.size(), 10);
}

TEST(TArray, IPtrElementsHoldOneReferenceEach)
{
    auto* a = new TestObject;
    auto* b = new TestObject;
    {
        // The inner scope destroys the array while a and b are still held by the test, so their
        // counts can be read afterwards.
        TArray<IPtr<FObject>> array(0, 10);
        array.add(IPtr<FObject>(a));
        array.add(IPtr<FObject>(b));
        array.add(IPtr<FObject>(a));
        // One reference from new plus one for each of the two slots; the temporaries passed to add
        // have already dropped theirs.
        EXPECT_EQ(a->refCount(), 3);
        EXPECT_EQ(b->refCount(), 2);
        // Assignment must release the old element and take a reference on the new one: a falls
        // from 3 to 2, b rises from 2 to 3.
        array.at(2) = IPtr<FObject>(b); // overwrite
        EXPECT_EQ(a->refCount(), 2);
        EXPECT_EQ(b->refCount(), 3);
        array.removeAt(0);
        EXPECT_EQ(a->refCount(), 1);
        array.removeAll();
        EXPECT_EQ(b->refCount(), 1);
        EXPECT_EQ(array.size(), 10) << "removeAll keeps the storage";
        // Refilled so that the destructor has references to drop; removeAll had left nothing to
        // release.
        array.add(IPtr<FObject>(a));
        array.add(IPtr<FObject>(b));
    }
    EXPECT_EQ(a->refCount(), 1) << "destroying the array drops its references";
    EXPECT_EQ(b->refCount(), 1);
    a->release();
    b->release();
}

TEST(TArray, NewInstanceIsAnEmptyDefaultArray)
{
    TArray<int> a(50, -1);
    a.add(1);
    // The caller owns the returned container. Neither the element nor the 50 slots of the source
    // carry over.
    std::unique_ptr<TContainer<int>> fresh(a.newInstance());
    EXPECT_EQ(fresh->count(), 0);
    EXPECT_EQ(fresh->size(), 0);
    for (int i = 0; i < 11; ++i)
        fresh->add(i);
    EXPECT_EQ(fresh->size(), 20) << "growth 10 whatever the source's settings";
}

TEST(TArray, RemoveAtIteratorRemovesTheCurrentElementByValue)
{
    TArray<int> a;
    for (int v : { 4, 7, 4 })
        a.add(v);
    std::unique_ptr<TIterator<int>> it(a.newIterator());
    // Two steps lead to index 2, the second 4. Only its value is used for the removal, so the 4 at
    // index 0 goes and 7, 4 remain.
    it->next();
    it->next();
    EXPECT_EQ(it->current(), 4);
    EXPECT_TRUE(a.removeAtIterator(*it));
    EXPECT_EQ(a.count(), 2);
    EXPECT_EQ(a.at(0), 7) << "removal by value takes the first equal element";
    it->last();
    it->next();
    EXPECT_FALSE(a.removeAtIterator(*it)) << "an iterator at its end removes nothing";
}

TEST(TArray, IteratorWalksBothWays)
{
    TArray<int> a;
    for (int i = 1; i <= 3; ++i)
        a.add(i);
    std::unique_ptr<TIterator<int>> it(a.newIterator());
    // next returns the current element and then advances, which is why current already gives 2.
    EXPECT_EQ(it->next(), 1);
    EXPECT_EQ(it->current(), 2);
    it->last();
    EXPECT_EQ(it->previous(), 3);
    EXPECT_EQ(it->previous(), 2);
    EXPECT_EQ(it->previous(), 1);
    EXPECT_TRUE(it->done());
    // Once the walk has run off an end, next does not start over; first or last has to place the
    // iterator again.
    EXPECT_EQ(it->next(), 0) << "the null element at an end";
    it->first();
    EXPECT_EQ(it->current(), 1);
}

// Equality looks at key and tag but the ordering at the key alone, so the tag shows where elements
// with equal keys ended up.
struct Keyed {
    int key = 0;
    char tag = 0;
    bool operator==(const Keyed& o) const { return key == o.key && tag == o.tag; }
};
struct KeyLess {
    bool operator()(const Keyed& a, const Keyed& b) const { return a.key < b.key; }
};

TEST(TOrderedArray, EqualKeysKeepInsertionOrderAndIndexOfFindsTheFirst)
{
    TOrderedArray<Keyed, KeyLess> a;
    for (Keyed k : { Keyed { 5, 'a' }, Keyed { 1, 'b' }, Keyed { 3, 'c' }, Keyed { 3, 'd' } })
        a.add(k);
    // The keys stand as 1, 3, 3, 5. An equal key goes behind the existing ones and before the 5,
    // hence index 3.
    EXPECT_EQ(a.addPosition(Keyed { 3, 'e' }), 3);
    a.add(Keyed { 3, 'e' });
    std::string order;
    for (int32 i = 0; i < a.count(); ++i)
        order += a.at(i).tag;
    EXPECT_EQ(order, "bcdea");
    // No stored element has tag 0, so operator== would match nothing; the search must go by the
    // ordering and land on the first key 3.
    EXPECT_EQ(a.indexOf(Keyed { 3, 0 }), 1) << "binary search over more than 3";
    EXPECT_EQ(a.indexOf(Keyed { 4, 0 }), -1);
    TOrderedArray<Keyed, KeyLess> small;
    small.add(Keyed { 2, 'x' });
    small.add(Keyed { 2, 'y' });
    EXPECT_EQ(small.indexOf(Keyed { 2, 0 }), 0) << "linear search up to 3";
}

// Empty fixture that lets the same test body run against both list types.
template <class List> class ListTest : public ::testing::Test {
};
using ListKinds = ::testing::Types<TLinkedList<int>, TDLinkedList<int>>;
TYPED_TEST_SUITE(ListTest, ListKinds);

TYPED_TEST(ListTest, RemovingHeadTailAndMiddleKeepsTheChain)
{
    TypeParam l;
    l.add(7);
    EXPECT_TRUE(l.removeAt(l.count() - 1));
    // Removing the only element has to clear both ends, or the adds below would link to a removed
    // node.
    EXPECT_EQ(l.head(), nullptr);
    EXPECT_EQ(l.tail(), nullptr);
    for (int i = 0; i < 5; ++i)
        l.add(i);
    // From 0 1 2 3 4 the tail, the head and then the middle 2 are removed, which leaves 1 3.
    EXPECT_TRUE(l.removeAt(4));
    EXPECT_EQ(l.tail()->element, 3);
    EXPECT_TRUE(l.removeAt(0));
    EXPECT_EQ(l.head()->element, 1);
    EXPECT_TRUE(l.remove(2));
    EXPECT_FALSE(l.remove(2));
    EXPECT_FALSE(l.removeAt(2));
    EXPECT_EQ(l.count(), 2);
    EXPECT_EQ(l.at(0), 1);
    EXPECT_EQ(l.at(1), 3);
    EXPECT_EQ(l.at(2), 0);
    std::unique_ptr<TIterator<int>> it(l.newIterator());
    it->last();
    EXPECT_EQ(it->previous(), 3);
    EXPECT_EQ(it->previous(), 1);
    EXPECT_TRUE(it->done());
    // Adding after the removals shows that the tail still belongs to the chain: contains must
    // reach the new node from the head.
    l.add(9);
    EXPECT_EQ(l.tail()->element, 9);
    EXPECT_TRUE(l.contains(9));
}

TEST(TDictionary, LooksUpByKeyAndRefusesDuplicates)
{
    // The constructor argument is what lookup returns for a missing key.
    TDictionary<int32, int32> d(-1);
    EXPECT_TRUE(d.add(4, 40));
    EXPECT_TRUE(d.add(2, 20));
    EXPECT_FALSE(d.add(4, 99));
    EXPECT_EQ(d.lookup(4), 40);
    EXPECT_EQ(d.lookup(5), -1);
    // The pair is matched by key alone: its value 0 differs from the stored 40.
    EXPECT_TRUE(d.remove(TAssociation<int32, int32> { 4, 0 }));
    EXPECT_EQ(d.lookup(4), -1);
}

// Hash function for the dictionaries below. The bucket count must be above zero; 13 with 10
// buckets gives bucket 3.
int32 modulo(const uint32& key, int32 buckets)
{
    return int32(key % uint32(buckets));
}

TEST(THashDictionary, KeysGoToTheirBucketAndDuplicatesAreRefused)
{
    THashDictionary<uint32, int32> d(modulo, 10, -1);
    EXPECT_EQ(d.size(), 10);
    EXPECT_TRUE(d.add(13u, 1));
    EXPECT_EQ(d.bucketOf(13), 3);
    EXPECT_EQ(d.bucket(3).count, 1);
    EXPECT_FALSE(d.add(13u, 2));
    EXPECT_EQ(d.lookup(13u), 1);
    EXPECT_EQ(d.lookup(14u), -1);
    EXPECT_TRUE(d.add(TAssociation<uint32, int32> { 13u, 5 })) << "the plain add keeps duplicates";
    d.add(3u, 30);
    d.add(1u, 10);
    // Bucket 1 holds key 1, and bucket 3 holds 13, 13 and 3 in the order they were added, so the
    // indexes run 1, 13, 13, 3.
    EXPECT_EQ(d.count(), 4);
    // at and removeAt walk the buckets in order: bucket 1, then bucket 3.
    EXPECT_EQ(d.at(0).key, 1u);
    EXPECT_EQ(d.at(1).value, 1);
    EXPECT_EQ(d.at(3).value, 30);
    // Index 1 is the first 13. With it gone, lookup reaches the duplicate behind it and returns 5.
    EXPECT_TRUE(d.removeAt(1));
    EXPECT_EQ(d.lookup(13u), 5);
    d.removeAll();
    EXPECT_EQ(d.count(), 0);
    EXPECT_EQ(d.bucket(3).count, 0);
    EXPECT_EQ(d.bucket(3).head, nullptr);
    std::unique_ptr<TContainer<TAssociation<uint32, int32>>> fresh(d.newInstance());
    // Unlike the array, a new hash dictionary takes over a setting of its source, the number of
    // buckets.
    EXPECT_EQ(fresh->size(), 10);
}

TEST(THashDictionary, IteratorVisitsEveryPairInBucketOrder)
{
    THashDictionary<uint32, int32> d(modulo, 4);
    for (uint32 k : { 5u, 2u, 9u, 0u })
        d.add(k, int32(k));
    std::unique_ptr<TIterator<TAssociation<uint32, int32>>> it(d.newIterator());
    std::vector<uint32> keys;
    while (!it->done())
        keys.push_back(it->next().key);
    // Modulo 4 the keys 5, 2, 9, 0 fall into buckets 1, 2, 1, 0. Within bucket 1 the 5 stays ahead
    // of the 9 added later.
    EXPECT_EQ(keys, (std::vector<uint32> { 0, 5, 9, 2 }));
    it->last();
    EXPECT_EQ(it->previous().key, 2u);
    // Walking back has to cross from bucket 2 to the end of bucket 1, not to its start.
    EXPECT_EQ(it->previous().key, 9u);
}

} // namespace
