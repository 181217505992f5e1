#pragma once
// Generic store of a register calculator's inputs: parameter steps and tap values with
// per-index limits, program gating and forwarders to the register file it writes.

#include <array>
#include <cstdint>

#include "reverb/CLogicalRegs.h"

namespace qb::reverb {

// Results of the value operations.
inline constexpr int32_t kCalcOk = 0;
inline constexpr int32_t kCalcUnknownKind = 128;
inline constexpr int32_t kCalcBadIndex = 131;

// Value kinds of setValueByKind / recalculateByKind.
inline constexpr int32_t kCalcKindFilters = 0;
inline constexpr int32_t kCalcKindParameter = 1;
inline constexpr int32_t kCalcKindTap = 2;

// The register file is not owned and must outlive the calculator. Not thread-safe.
class CUpCalc {
public:
    static constexpr int32_t kSlots = 32;
    // Registers are recalculated only while the program number is at most this.
    static constexpr uint8_t kLastCalculatedProgram = 5;

    explicit CUpCalc(CLogicalRegs* registers);
    virtual ~CUpCalc() = default;
    CUpCalc(const CUpCalc&) = delete;
    CUpCalc& operator=(const CUpCalc&) = delete;

    // Kind 1: setValue; kind 2: setTapValue; else kCalcUnknownKind.
    virtual int32_t setValueByKind(int32_t kind, int32_t index, int32_t value);
    // Kind 0: recalculateFilters; 1: recalculateParameter; 2: recalculateTap.
    virtual void recalculateByKind(int32_t kind, int32_t index);
    virtual void recalculateFilters();
    // kCalcBadIndex (nothing stored) when index is outside 0 .. parameterCount() - 1; else
    // stores value clamped to the index's limits, recalculates what depends on it and
    // answers kCalcOk.
    virtual int32_t setValue(int32_t index, int32_t value);
    virtual void recalculateParameter(int32_t index);
    // The same over the tap set and its limits.
    virtual int32_t setTapValue(int32_t index, int32_t value);
    virtual void recalculateTap(int32_t index);

    // A different program number unsettles the program; applyProgram then recalculates
    // the filters once.
    virtual void setProgram(uint8_t program);
    virtual void applyProgram();

    virtual int32_t parameterCount() const;
    virtual int32_t parameterMinimum(int32_t index) const;
    virtual int32_t parameterMaximum(int32_t index) const;
    virtual int32_t tapCount() const;
    virtual int32_t tapMinimum(int32_t index) const;
    virtual int32_t tapMaximum(int32_t index) const;

    // Forwarders to the register file.
    int32_t setSampleRate(int32_t rate) { return registers_->setSampleRate(rate); }
    int32_t getSampleRate() const { return registers_->getSampleRate(); }
    void setDeferred(bool deferred) { registers_->setDeferred(deferred); }
    bool isDeferred() const { return registers_->isDeferred(); }
    void writeAddressRegisters(int32_t count, const uint32_t* values, const uint16_t* ids)
    {
        registers_->writeAddressRegisters(count, values, ids);
    }
    void writeCoefficientRegisters(int32_t count, const int16_t* q15, const uint16_t* ids)
    {
        registers_->writeCoefficientRegisters(count, q15, ids);
    }
    void writeMixedRegisters(int32_t count, const int16_t* q15, const double* values, const uint16_t* ids)
    {
        registers_->writeMixedRegisters(count, q15, values, ids);
    }
    int32_t getMemorySize() const { return registers_->getMemorySize(); }
    // [audio-thread, no-alloc]
    void process(const double* in, double* out, int32_t frames) { registers_->process(in, out, frames); }
    void copyBlock(const void* source, void* target, int32_t n, int32_t channels)
    {
        registers_->copyBlock(source, target, n, channels);
    }

    uint8_t getProgram() const { return program_; }
    // Whether value changes recalculate registers (the program number is at most
    // kLastCalculatedProgram).
    bool programCalculated() const { return program_ <= kLastCalculatedProgram; }
    bool isProgramSettled() const { return programSettled_; }
    // Stored step of index (0 outside the slots).
    uint16_t getValue(int32_t index) const;
    uint16_t getTapValue(int32_t index) const;
    CLogicalRegs* getRegisters() const { return registers_; }

private:
    uint8_t program_ = 0;
    bool programSettled_ = false;
    std::array<uint16_t, kSlots> values_ {};
    std::array<uint16_t, kSlots> taps_ {};
    CLogicalRegs* registers_;
};

} // namespace qb::reverb
