#pragma once
// One meter's timed queue: values pushed with a sample offset become current when the
// block end passes them.

#include <atomic>
#include <cstdint>

#include "framework/SampleOffset.h"

// [audio-thread, no-alloc] Fixed ring of N places; at most N - 1 entries are pending.
template <typename T, int N> class OTemplateVuBufferInfo {
    static_assert(N >= 2, "a ring needs room for one pending entry");

public:
    OTemplateVuBufferInfo() = default;
    virtual ~OTemplateVuBufferInfo() = default;

    // current = *value (kept when null); the queue is emptied.
    virtual void reset(const T* value)
    {
        if (value != nullptr)
            setCurrent(*value);
        read_ = write_ = 0;
    }
    // Queues *value at offset + offset base. Answers the new write index, or -1 when the
    // ring is full: the value is refused and the pending entries are kept.
    virtual int32_t push(const T* value, int32_t sampleOffset)
    {
        const int32_t next = write_ + 1 == N ? 0 : write_ + 1;
        if (value == nullptr || next == read_)
            return -1;
        entries_[write_] = { *value, qb::framework::detail::addOffsets(sampleOffset, offsetBase_) };
        write_ = next;
        return write_;
    }
    // [any-thread] The controller side reads current values while the audio thread runs.
    virtual void getCurrent(T* out) const
    {
        if (out != nullptr)
            *out = std::atomic_ref<T>(const_cast<T&>(current_)).load(std::memory_order_relaxed);
    }
    // The value in force at sampleOffset: current, then the last pending entry whose
    // offset is at most sampleOffset. Consumes nothing.
    virtual void getAt(T* out, int32_t sampleOffset) const
    {
        if (out == nullptr)
            return;
        *out = current_;
        for (int32_t i = read_; i != write_ && entries_[i].offset <= sampleOffset; i = (i + 1) % N)
            *out = entries_[i].value;
    }
    virtual void setOffsetBase(int32_t offset) { offsetBase_ = offset; }
    // Moves every pending entry frames samples earlier.
    virtual void shift(int32_t frames)
    {
        for (int32_t i = read_; i != write_; i = (i + 1) % N)
            entries_[i].offset = qb::framework::detail::addOffsets(entries_[i].offset, -int64_t(frames));
    }
    // Entries at or before offset 0 become current, in order.
    virtual void consumeDue()
    {
        while (read_ != write_ && entries_[read_].offset <= 0) {
            setCurrent(entries_[read_].value);
            read_ = read_ + 1 == N ? 0 : read_ + 1;
        }
    }

    // Number of pending entries.
    int32_t pendingCount() const { return (write_ - read_ + N) % N; }

private:
    void setCurrent(const T& value) { std::atomic_ref<T>(current_).store(value, std::memory_order_relaxed); }

    struct Entry {
        T value;
        int32_t offset;
    };
    Entry entries_[N] = {};
    alignas(std::atomic_ref<T>::required_alignment) T current_ = T();
    int32_t offsetBase_ = 0;
    int32_t read_ = 0;
    int32_t write_ = 0;
};
