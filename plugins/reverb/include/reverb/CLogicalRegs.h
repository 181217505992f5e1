#pragma once
// Register file of the device DSP's reverb program: coefficient registers (as real numbers
// and as the device's Q15 words) and address registers (delay-memory offsets).

#include <cstdint>

namespace qb::reverb {

// Abstract: a derived class owns the register arrays and sets the pointers and counts.
// Writes to a register id beyond the file's count are ignored. Not thread-safe: the owner
// orders register writes and processing.
class CLogicalRegs {
public:
    CLogicalRegs() = default;
    virtual ~CLogicalRegs() = default;
    CLogicalRegs(const CLogicalRegs&) = delete;
    CLogicalRegs& operator=(const CLogicalRegs&) = delete;

    // Silences the program's memory; nothing here.
    virtual void clearMemory();
    // Stores the rate (Hz) and clears the memory. Answers 0.
    virtual int32_t setSampleRate(int32_t rate);
    virtual int32_t getSampleRate() const;
    // Selects which per-register hook a write calls (B when deferred, else A).
    virtual void setDeferred(bool deferred);
    virtual bool isDeferred() const;

    // a[ids[i]] := values[i] for i < count, each followed by the address hook. Nothing
    // when ids or values is null.
    virtual void writeAddressRegisters(int32_t count, const uint32_t* values, const uint16_t* ids);
    // Raw (Q15) words only, each followed by the coefficient hook.
    virtual void writeCoefficientRegisters(int32_t count, const int16_t* q15, const uint16_t* ids);
    // Real values from single precision; no hook.
    virtual void writeFloatRegisters(int32_t count, const float* values, const uint16_t* ids);
    // Per register: the real value where isFloatRegister(id), else the Q15 word and the
    // coefficient hook.
    virtual void writeMixedRegisters(
        int32_t count, const int16_t* q15, const double* values, const uint16_t* ids);
    // Whether a mixed write of register id lands in the real values.
    virtual bool isFloatRegister(uint16_t id) const;

    // [audio-thread, no-alloc] Runs frames frames of interleaved stereo doubles; here a
    // plain copy of the 2 x frames input values.
    virtual void process(const double* in, double* out, int32_t frames);
    // Copies n x channels 32-bit values.
    virtual void copyBlock(const void* source, void* target, int32_t n, int32_t channels);
    // Cells of the delay memory; 0 here.
    virtual int32_t getMemorySize() const;

protected:
    virtual void onAddressWritten(uint16_t id, uint32_t value);
    virtual void onAddressWrittenDeferred(uint16_t id, uint32_t value);
    virtual void onCoefficientWritten(uint16_t id, int16_t q15);
    virtual void onCoefficientWrittenDeferred(uint16_t id, int16_t q15);

    // Set by the derived class to its own arrays.
    void bindRegisters(
        double* values, uint16_t* raw, int32_t coefficientCount, uint32_t* addresses, int32_t addressCount);

    // The raw word of a coefficient, then the hook the deferred flag selects.
    void storeCoefficient(uint16_t id, int16_t q15);

    int32_t sampleRate_ = 44100;
    double* coefficients_ = nullptr;
    uint16_t* rawCoefficients_ = nullptr;
    uint32_t* addresses_ = nullptr;
    int32_t coefficientCount_ = 0;
    int32_t addressCount_ = 0;
    bool deferred_ = false;
};

} // namespace qb::reverb
