/*
 * Maps keys to values by spreading pairs over an array of buckets, so a search walks just the list
 * of the key's own bucket. Adding, finding and removing by key get that bucket from bucketOf and
 * append to it or compare keys along it. Removal by index and iteration go through the buckets in
 * order, each from head to tail, so positions follow the hash and not the order of insertion. A
 * bucket's count and the dictionary's total must change together, because removeAt skips whole
 * buckets by their counts.
 */
#pragma once
// Hash dictionary: a fixed number of buckets, each a singly linked list of pairs.

#include <new>

#include "sdk/base/TLinkedList.h"

namespace Kolvarden {

template <class K, class V> class THashDictionary : public TContainer<TAssociation<K, V>> {
public:
    using Pair = TAssociation<K, V>;
    using HashFunction = int32 (*)(const K& key, int32 bucketCount);
    struct Node {
        Node* next;
        Pair pair;
    };
    // Plain record: no virtual operations.
    struct Bucket {
        int32 count = 0;
        Node* head = nullptr;
        Node* tail = nullptr;
        void clear()
        {
            while (Node* n = head) {
                head = n->next;
                delete n;
            }
            tail = nullptr;
            count = 0;
        }
    };

    // At least one bucket is always made.
    THashDictionary(HashFunction hash, int32 bucketCount, const V& nullValue = V {})
        : TContainer<Pair>(Pair { K {}, nullValue })
        , hash_(hash)
        , bucketCount_(bucketCount < 1 ? 1 : bucketCount)
    {
        buckets_ = new Bucket[bucketCount_];
    }
    THashDictionary(const THashDictionary&) = delete;
    THashDictionary& operator=(const THashDictionary&) = delete;
    ~THashDictionary() override
    {
        // Buckets have no destructor, so deleting the array alone would leave the nodes allocated;
        // removeAll must run first.
        removeAll();
        delete[] buckets_;
    }

    TContainer<Pair>* newInstance() const override
    {
        // The new dictionary shares the hash function and null value but gets 10 buckets, whatever
        // this one has.
        return new THashDictionary(hash_, 10, this->nullElement_.value);
    }
    int32 count() const override { return count_; }
    int32 size() const override { return bucketCount_; }
    int32 bucketOf(const K& key) const
    {
        int32 b = hash_(key, bucketCount_);
        // A result outside the range goes to bucket 0: with 8 buckets, both 8 and -3 do. A key
        // must hash the same way each time, or its pair is not found again.
        return b < 0 || b >= bucketCount_ ? 0 : b;
    }
    const Bucket& bucket(int32 index) const { return buckets_[index]; }

    // Appends to the key's bucket, duplicates allowed.
    bool add(const Pair& pair) override
    {
        Bucket& b = buckets_[bucketOf(pair.key)];
        Node* n = new (std::nothrow) Node { nullptr, pair };
        if (!n)
            return false;
        (b.tail ? b.tail->next : b.head) = n;
        b.tail = n;
        ++b.count;
        ++count_;
        return true;
    }
    // Refuses a key that is already present.
    bool add(const K& key, const V& value) { return !containsKey(key) && add(Pair { key, value }); }

    Pair& lookup(const Pair& pair) override
    {
        for (Node* n = buckets_[bucketOf(pair.key)].head; n; n = n->next)
            if (n->pair == pair)
                return n->pair;
        return this->nullElement_;
    }
    // The probe's value plays no part in the comparison. The reference points into the stored
    // node, or into the null element on a miss, where writing through it would change what later
    // misses return.
    V& lookup(const K& key) { return lookup(Pair { key, V {} }).value; }
    // Compares addresses, so a stored pair whose value equals the null value still counts as
    // present.
    bool contains(const Pair& pair) override { return &lookup(pair) != &this->nullElement_; }
    bool containsKey(const K& key) { return contains(Pair { key, V {} }); }

    bool remove(const Pair& pair) override
    {
        Bucket& b = buckets_[bucketOf(pair.key)];
        Node* before = nullptr;
        for (Node* n = b.head; n; before = n, n = n->next)
            if (n->pair == pair) {
                unlink(b, n, before);
                return true;
            }
        return false;
    }
    bool removeAt(int32 index) override
    {
        if (index < 0 || index >= count_)
            return false;
        for (int32 i = 0; i < bucketCount_; ++i) {
            Bucket& b = buckets_[i];
            // With bucket counts 2, 0, 3, index 3 becomes 1 after the first bucket, stays 1 after
            // the empty one and picks the second node of the third.
            if (index >= b.count) {
                index -= b.count;
                continue;
            }
            Node* before = nullptr;
            Node* n = b.head;
            while (index-- > 0)
                before = n, n = n->next;
            unlink(b, n, before);
            return true;
        }
        return false;
    }
    void removeAll() override
    {
        for (int32 i = 0; i < bucketCount_; ++i)
            buckets_[i].clear();
        count_ = 0;
    }
    TIterator<Pair>* newIterator() override { return new Iterator(*this); }

private:
    void unlink(Bucket& b, Node* n, Node* before)
    {
        (before ? before->next : b.head) = n->next;
        // Removing the only node leaves head and tail both null, the state in which add starts a
        // new list.
        if (b.tail == n)
            b.tail = before;
        --b.count;
        --count_;
        delete n;
    }

    // Walks the buckets in order; previous walks back through the same order.
    class Iterator : public TIterator<Pair> {
    public:
        explicit Iterator(THashDictionary& d)
            : d_(d)
        {
            first();
        }
        bool done() const override { return node_ == nullptr; }
        Pair& next() override
        {
            if (!node_)
                return d_.nullElement_;
            Pair& p = node_->pair;
            // Moves on before returning, so the caller may remove the returned pair and continue.
            // Removing the pair the iterator now stands on leaves node_ dangling.
            node_ = node_->next;
            if (!node_)
                seekForward(bucket_ + 1);
            return p;
        }
        Pair& previous() override
        {
            if (!node_)
                return d_.nullElement_;
            Pair& p = node_->pair;
            Node* before = nullptr;
            // Nodes have no back link, so the predecessor is searched from the head. It stays null
            // when the current node is the head, which sends the walk to the tail of the nearest
            // earlier bucket that has nodes.
            for (Node* n = d_.buckets_[bucket_].head; n != node_; n = n->next)
                before = n;
            node_ = before;
            if (!node_)
                seekBackward(bucket_ - 1);
            return p;
        }
        Pair& current() override { return node_ ? node_->pair : d_.nullElement_; }
        void first() override { seekForward(0); }
        void last() override { seekBackward(d_.bucketCount_ - 1); }

    private:
        void seekForward(int32 from)
        {
            node_ = nullptr;
            for (bucket_ = from; bucket_ < d_.bucketCount_; ++bucket_)
                if ((node_ = d_.buckets_[bucket_].head))
                    return;
        }
        void seekBackward(int32 from)
        {
            node_ = nullptr;
            for (bucket_ = from; bucket_ >= 0; --bucket_)
                if ((node_ = d_.buckets_[bucket_].tail))
                    return;
        }
        THashDictionary& d_;
        int32 bucket_ = 0;
        Node* node_ = nullptr;
    };

    HashFunction hash_;
    int32 bucketCount_;
    Bucket* buckets_ = nullptr;
    int32 count_ = 0;
};

} // namespace Kolvarden
