#pragma once
// One timed state history: every MIDI message pushes the complete state after it, framed
// per process block so a core can ask for the state at any sample offset.

#include <cstdint>

// [audio-thread, no-alloc] Fixed ring of N places; at most N - 1 entries are pending.
template <typename T, int N> class OTemplateMidiBufferInfo {
    static_assert(N >= 2, "a ring needs room for one pending entry");

public:
    explicit OTemplateMidiBufferInfo(const T& initial) { reset(&initial); }
    virtual ~OTemplateMidiBufferInfo() = default;

    // All three states = *state; the ring is emptied. Null is ignored.
    virtual void reset(const T* state)
    {
        if (state == nullptr)
            return;
        blockStart_ = latest_ = blockEnd_ = *state;
        read_ = write_ = blockEndIndex_ = 0;
    }
    // Records *state at sampleOffset; it becomes the latest state. Answers false (nothing
    // recorded) when the ring is full, keeping what is pending.
    virtual bool push(const T* state, int32_t sampleOffset)
    {
        const int32_t next = write_ + 1 == N ? 0 : write_ + 1;
        if (state == nullptr || next == read_)
            return false;
        entries_[write_].state = *state;
        entries_[write_].offset = sampleOffset;
        latest_ = *state;
        write_ = next;
        return true;
    }
    virtual void getBlockStart(T* out) const { copy(out, blockStart_); }
    virtual void getLatest(T* out) const { copy(out, latest_); }
    virtual void getBlockEnd(T* out) const { copy(out, blockEnd_); }
    virtual void getAt(T* out, int32_t sampleOffset) const { copy(out, *getAtPtr(sampleOffset)); }
    virtual const T* blockStartPtr() const { return &blockStart_; }
    virtual const T* latestPtr() const { return &latest_; }
    virtual const T* blockEndPtr() const { return &blockEnd_; }
    // State in force at sampleOffset: the block start before the block's first entry, the
    // block end after its last, else the last entry at or before the offset.
    virtual const T* getAtPtr(int32_t sampleOffset) const
    {
        const T* found = nullptr;
        int32_t passed = 0;
        for (int32_t i = read_; i != blockEndIndex_ && entries_[i].offset <= sampleOffset;
             i = (i + 1) % N, ++passed)
            found = &entries_[i].state;
        if (passed == 0)
            return &blockStart_;
        if (passed == getCount())
            return &blockEnd_;
        return found;
    }
    // Entries in the current block.
    virtual int32_t getCount() const
    {
        const int32_t n = blockEndIndex_ - read_;
        return n < 0 ? n + N : n;
    }
    // Offset of the block's first entry later than sampleOffset; -1 when none.
    virtual int32_t getNextOffset(int32_t sampleOffset) const
    {
        for (int32_t i = read_; i != blockEndIndex_; i = (i + 1) % N)
            if (entries_[i].offset > sampleOffset)
                return entries_[i].offset;
        return -1;
    }
    // Entries pushed so far form the block; its start is the previous block's end.
    virtual void beginBlock()
    {
        blockEndIndex_ = write_;
        blockStart_ = blockEnd_;
        if (blockEndIndex_ != read_)
            blockEnd_ = entries_[(blockEndIndex_ + N - 1) % N].state;
    }
    // The block's entries are consumed.
    virtual void endBlock() { read_ = blockEndIndex_; }

private:
    static void copy(T* out, const T& from)
    {
        if (out != nullptr)
            *out = from;
    }

    struct Entry {
        T state;
        int32_t offset;
    };
    Entry entries_[N] = {};
    T blockStart_;
    T latest_;
    T blockEnd_;
    int32_t read_ = 0;
    int32_t write_ = 0;
    int32_t blockEndIndex_ = 0;
};
