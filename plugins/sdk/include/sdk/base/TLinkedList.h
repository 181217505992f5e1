/*
 * Keeps elements in insertion order in separately allocated nodes, and builds a key/value
 * dictionary on top by searching the list linearly. Adding links a node at the tail; removing
 * finds a node together with its predecessor and leaves relinking and deletion to unlink. The
 * dictionary wraps a key in a pair with a default value and passes it to the pair-based methods,
 * which compare keys alone. Nodes never move, so a reference to an element holds until its node is
 * removed.
 */
#pragma once
// Singly and doubly linked lists and the dictionary built on the doubly linked one.

#include <new>

#include "sdk/base/TContainer.h"

namespace Kolvarden {

// Node chain shared by both list kinds; Doubly says whether previous links are kept.
template <class T, bool Doubly> class TListBase : public TContainer<T> {
public:
    // add and unlink set prev in both list kinds; Doubly decides just whether removeAt and the
    // iterator read it.
    struct Node {
        Node* next = nullptr;
        T element;
        Node* prev = nullptr;
    };

    TListBase() = default;
    explicit TListBase(const T& nullElement)
        : TContainer<T>(nullElement)
    {
    }
    TListBase(const TListBase&) = delete;
    TListBase& operator=(const TListBase&) = delete;
    ~TListBase() override { removeAll(); }

    int32 count() const override { return count_; }
    int32 size() const override { return count_; }
    // Appends at the tail; false when no node can be allocated.
    bool add(const T& element) override
    {
        Node* n = new (std::nothrow) Node { nullptr, element, tail_ };
        if (!n)
            return false;
        (tail_ ? tail_->next : head_) = n;
        tail_ = n;
        ++count_;
        return true;
    }
    bool remove(const T& element) override
    {
        Node* before = nullptr;
        for (Node* n = head_; n; before = n, n = n->next)
            if (n->element == element) {
                unlink(n, before);
                return true;
            }
        return false;
    }
    bool removeAt(int32 index) override
    {
        if (index < 0 || index >= count_)
            return false;
        Node* before = nullptr;
        Node* n = head_;
        // The last element of a doubly linked list is reached without a walk. Otherwise index 2
        // takes two steps and ends with before on node 1.
        if (Doubly && index == count_ - 1) {
            n = tail_;
            before = n->prev;
        } else {
            for (int32 i = 0; i < index; ++i)
                before = n, n = n->next;
        }
        unlink(n, before);
        return true;
    }
    void removeAll() override
    {
        while (Node* n = head_) {
            head_ = n->next;
            delete n;
        }
        tail_ = nullptr;
        count_ = 0;
    }
    TIterator<T>* newIterator() override { return new Iterator(*this); }
    Node* head() const { return head_; }
    Node* tail() const { return tail_; }

protected:
    // before must be the direct predecessor of n, and null exactly when n is the head. Removing
    // the only node sets head_ and tail_ to null, which add takes as an empty list.
    void unlink(Node* n, Node* before)
    {
        (before ? before->next : head_) = n->next;
        if (n->next)
            n->next->prev = before;
        if (tail_ == n)
            tail_ = before;
        --count_;
        delete n;
    }

    class Iterator : public TIterator<T> {
    public:
        explicit Iterator(TListBase& l)
            : l_(l)
            , pos_(l.head_)
        {
        }
        bool done() const override { return pos_ == nullptr; }
        T& next() override
        {
            if (!pos_)
                return l_.nullElement_;
            T& e = pos_->element;
            // Moves on before returning, so the caller may remove the returned element and
            // continue; removing the node now at pos_ leaves the iterator dangling.
            pos_ = pos_->next;
            return e;
        }
        T& previous() override
        {
            if (!pos_)
                return l_.nullElement_;
            T& e = pos_->element;
            pos_ = before(pos_);
            return e;
        }
        T& current() override { return pos_ ? pos_->element : l_.nullElement_; }
        void first() override { pos_ = l_.head_; }
        void last() override { pos_ = l_.tail_; }

    private:
        Node* before(Node* n) const
        {
            if (Doubly)
                return n->prev;
            // A singly linked list searches from the head for each step back, so a full backward
            // walk takes quadratic time. The result is null for the head, which ends the walk.
            Node* b = nullptr;
            for (Node* p = l_.head_; p != n; p = p->next)
                b = p;
            return b;
        }
        TListBase& l_;
        Node* pos_;
    };

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    int32 count_ = 0;
};

template <class T> class TLinkedList : public TListBase<T, false> {
public:
    using TListBase<T, false>::TListBase;
    TContainer<T>* newInstance() const override { return new TLinkedList<T>; }
};

template <class T> class TDLinkedList : public TListBase<T, true> {
public:
    using TListBase<T, true>::TListBase;
    TContainer<T>* newInstance() const override { return new TDLinkedList<T>; }
};

// Key/value pair; pairs are equal when their keys are.
template <class K, class V> struct TAssociation {
    K key {};
    V value {};
    // Leaving value out lets a probe such as Pair { key, V {} } match the stored pair whatever its
    // value.
    bool operator==(const TAssociation& other) const { return key == other.key; }
};

// The using declarations keep the pair-based overloads visible beside the key-based ones. add with
// a pair accepts a duplicate key, and lookup then finds the oldest.
template <class K, class V> class TDictionary : public TDLinkedList<TAssociation<K, V>> {
public:
    using Pair = TAssociation<K, V>;
    TDictionary() = default;
    explicit TDictionary(const V& nullValue)
        : TDLinkedList<Pair>(Pair { K {}, nullValue })
    {
    }
    TContainer<Pair>* newInstance() const override { return new TDictionary; }
    using TDLinkedList<Pair>::add;
    using TDLinkedList<Pair>::lookup;
    // Refuses a key that is already present.
    bool add(const K& key, const V& value) { return !containsKey(key) && this->add(Pair { key, value }); }
    // The value stored under key, or the null element's value.
    V& lookup(const K& key) { return this->lookup(Pair { key, V {} }).value; }
    // contains compares the address of the found pair with the null element's, so a stored value
    // equal to the null value still counts as present.
    bool containsKey(const K& key) { return this->contains(Pair { key, V {} }); }
};

} // namespace Kolvarden
