#pragma once
// The registrations of one host notification, safe against changes from inside a dispatch:
// an entry removed during a round is skipped if its turn has not come, an entry added
// during a round waits for the next one. The list holds no references. Registration may
// come from any thread; dispatch runs on one thread at a time. [any-thread]

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qb::testhost {

template <class Item> class DispatchList {
public:
    // False when the item is already registered.
    bool add(const Item& item)
    {
        std::lock_guard guard(mutex_);
        if (find(item) != entries_.end())
            return false;
        entries_.push_back({ item, ++serial_ });
        return true;
    }
    // False when the item was not registered.
    bool remove(const Item& item)
    {
        std::lock_guard guard(mutex_);
        auto it = find(item);
        if (it == entries_.end())
            return false;
        entries_.erase(it);
        return true;
    }
    bool contains(const Item& item) const
    {
        std::lock_guard guard(mutex_);
        return find(item) != entries_.end();
    }
    size_t size() const
    {
        std::lock_guard guard(mutex_);
        return entries_.size();
    }
    std::vector<Item> items() const
    {
        std::lock_guard guard(mutex_);
        std::vector<Item> out;
        for (const Entry& e : entries_)
            out.push_back(e.item);
        return out;
    }

    // Calls call(item) for each entry registered when the round began and still registered
    // when its turn comes, in registration order, without the lock held; returns the number
    // of calls made.
    template <class Call> int forEach(Call&& call)
    {
        std::vector<Entry> round;
        {
            std::lock_guard guard(mutex_);
            round = entries_;
        }
        int calls = 0;
        for (const Entry& e : round) {
            if (!stillRegistered(e.serial))
                continue;
            call(e.item);
            ++calls;
        }
        return calls;
    }

private:
    struct Entry {
        Item item;
        std::uint64_t serial;
    };
    typename std::vector<Entry>::const_iterator find(const Item& item) const
    {
        return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.item == item; });
    }
    bool stillRegistered(std::uint64_t serial) const
    {
        std::lock_guard guard(mutex_);
        return std::any_of(
            entries_.begin(), entries_.end(), [&](const Entry& e) { return e.serial == serial; });
    }

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::uint64_t serial_ = 0;
};

} // namespace qb::testhost
