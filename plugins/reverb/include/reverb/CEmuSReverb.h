#pragma once
// Model of the device DSP's reverb program: the register file, a circular delay memory of
// single-precision cells (up to 2^20) and the per-frame program, computed in double precision.

#include <array>
#include <cstdint>
#include <memory>

#include "reverb/CLogicalRegs.h"

namespace qb::reverb {

// One instance per reverb core. Construction reserves the delay memory (2^20 cells, 4 MiB of
// zero pages that take no memory until committed or written; std::bad_alloc passes on);
// only sizeMemory maps memory afterwards. Not thread-safe.
class CEmuSReverb : public CLogicalRegs {
public:
    static constexpr int32_t kCoefficientCount = 184;
    static constexpr int32_t kAddressCount = 74;
    static constexpr int32_t kStateCount = 64;
    // The largest delay memory, and the one an emulation starts with.
    static constexpr int32_t kMemoryCells = 1 << 20;
    // The delay lines hold single precision (rounded to nearest on every write): their
    // rounding noise lies far below audibility, and half the bytes per cell lighten the
    // memory traffic the program is bound by. Filter states and arithmetic stay double.
    using Cell = float;

    CEmuSReverb();
    ~CEmuSReverb() override;

    // Zeroes the filter states and every memory cell (memory the program never wrote is zero
    // already and stays untouched; written memory goes back to zero pages, or is written with
    // zeros once committed); the write position stays.
    void clearMemory() override;
    // [main-thread] Makes every page of the delay memory resident, so that the program never
    // faults a page in on the audio thread (until destruction, or a new size). A memory the
    // program wrote before is cleared with it. Call before processing starts.
    void commitMemory();
    // [main-thread] Sizes the delay memory to the power of two above largestAddress (at most
    // kMemoryCells): the program's output is the same as in the largest memory as long as no
    // address register exceeds largestAddress. A new size takes fresh zero memory (the filter
    // states are cleared with it, and it is committed at once if the old one was); the same
    // size keeps the memory as it is. False, with the memory left as it was, when the system
    // cannot map the new one.
    bool sizeMemory(uint32_t largestAddress);
    // Whether commitMemory ran.
    bool isMemoryCommitted() const { return memory_.committed(); }
    // Every coefficient written through a mixed write lands in the real values, which are
    // what the program multiplies with.
    bool isFloatRegister(uint16_t id) const override;
    // [audio-thread, no-alloc] in and out: interleaved stereo (left, right per frame); they
    // may be the same array. Register writes take effect at the next call. Both sides run
    // together, unless a layout puts a cell the left side writes where the right side reads
    // in the same step (then one after the other, as the program runs them).
    void process(const double* in, double* out, int32_t frames) override;
    int32_t getMemorySize() const override;

    // c_i for i < 184, else c_0.
    double getCoefficient(int32_t i) const;
    // Q15 word of c_i for i < 184, else of c_0.
    int16_t getRawCoefficient(int32_t i) const;
    // a_i for i < 74, else a_0.
    uint32_t getAddress(int32_t i) const;
    // The delay memory's moving origin, 0 .. getMemorySize() - 1.
    int32_t getWritePosition() const { return writePosition_; }
    // For tests: moves the origin (masked into the memory).
    void setWritePosition(int32_t position);
    // Whether the program wrote the memory since it was made or last cleared.
    bool isMemoryWritten() const { return memoryWritten_; }

private:
    // The delay memory: anonymous zero pages, given back when cleared.
    class Memory {
    public:
        Memory();
        ~Memory();
        Memory(const Memory&) = delete;
        Memory& operator=(const Memory&) = delete;
        Cell* get() const { return cells_; }
        uint32_t cells() const { return count_; }
        uint32_t mask() const { return count_ - 1; }
        // Fresh, uncommitted zero pages of cells (a power of two); false keeps the old ones.
        bool resize(uint32_t cells);
        void zero();
        void commit(bool written);
        bool committed() const { return committed_; }

    private:
        Cell* cells_;
        uint32_t count_;
        bool committed_ = false;
    };

    void processSerial(const double* in, double* out, int32_t frames);
    void processPaired(const double* in, double* out, int32_t frames);

    std::array<double, kStateCount> states_ {};
    std::array<double, kCoefficientCount> values_ {};
    std::array<uint16_t, kCoefficientCount> raw_ {};
    std::array<uint32_t, kAddressCount> addressRegs_ {};
    int32_t writePosition_ = 0;
    Memory memory_;
    bool memoryWritten_ = false;
    // Anti-denormal noise counters, per instance so that instances on different threads
    // never share state.
    uint32_t noiseStep_ = 0; // 0..127
    uint32_t noiseSequence_ = 0; // 0..126
};

} // namespace qb::reverb
