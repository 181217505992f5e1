/*
 * Holds the address and coefficient registers that a reverb program runs on, in arrays supplied
 * through bindRegisters. A write skips ids outside the bound range, stores the value and then
 * calls one of two hooks, chosen by the deferred flag; here the hooks do nothing, and process only
 * copies its input.
 */
#include "reverb/CLogicalRegs.h"

#include <cstring>

namespace qb::reverb {

void CLogicalRegs::clearMemory() { }

int32_t CLogicalRegs::setSampleRate(int32_t rate)
{
    sampleRate_ = rate;
    // The rate is stored first, so that anything clearing the memory can already ask for the new
    // one. Register values are left as they are.
    clearMemory();
    return 0;
}

int32_t CLogicalRegs::getSampleRate() const
{
    return sampleRate_;
}

void CLogicalRegs::setDeferred(bool deferred)
{
    deferred_ = deferred;
}

bool CLogicalRegs::isDeferred() const
{
    return deferred_;
}

void CLogicalRegs::writeAddressRegisters(int32_t count, const uint32_t* values, const uint16_t* ids)
{
    if (ids == nullptr || values == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i) {
        // A bad id drops only its own entry; the rest of the list is still written.
        if (ids[i] >= addressCount_)
            continue;
        // Stored before the hook runs, so a hook that reads the register back sees the new value.
        addresses_[ids[i]] = values[i];
        if (deferred_)
            onAddressWrittenDeferred(ids[i], values[i]);
        else
            onAddressWritten(ids[i], values[i]);
    }
}

void CLogicalRegs::writeCoefficientRegisters(int32_t count, const int16_t* q15, const uint16_t* ids)
{
    if (ids == nullptr || q15 == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i) {
        if (ids[i] >= coefficientCount_)
            continue;
        storeCoefficient(ids[i], q15[i]);
    }
}

void CLogicalRegs::writeFloatRegisters(int32_t count, const float* values, const uint16_t* ids)
{
    if (ids == nullptr || values == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
        if (ids[i] < coefficientCount_)
            coefficients_[ids[i]] = double(values[i]);
}

void CLogicalRegs::writeMixedRegisters(
    int32_t count, const int16_t* q15, const double* values, const uint16_t* ids)
{
    if (ids == nullptr || q15 == nullptr || values == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i) {
        if (ids[i] >= coefficientCount_)
            continue;
        // Each id takes just one of its two values: the real one without a hook, or the Q15 word
        // with one.
        if (isFloatRegister(ids[i]))
            coefficients_[ids[i]] = values[i];
        else
            storeCoefficient(ids[i], q15[i]);
    }
}

void CLogicalRegs::storeCoefficient(uint16_t id, int16_t q15)
{
    // Keeps the bit pattern, so -1 is stored as 0xFFFF. The real-valued array is not touched here.
    rawCoefficients_[id] = uint16_t(q15);
    if (deferred_)
        onCoefficientWrittenDeferred(id, q15);
    else
        onCoefficientWritten(id, q15);
}

bool CLogicalRegs::isFloatRegister(uint16_t) const
{
    return false;
}

void CLogicalRegs::process(const double* in, double* out, int32_t frames)
{
    if (in == nullptr || out == nullptr || frames <= 0)
        return;
    // Two interleaved doubles per frame; memmove allows both buffers to be the same or to overlap.
    std::memmove(out, in, sizeof(double) * 2 * size_t(frames));
}

void CLogicalRegs::copyBlock(const void* source, void* target, int32_t n, int32_t channels)
{
    if (source == nullptr || target == nullptr || n <= 0 || channels <= 0)
        return;
    std::memmove(target, source, sizeof(uint32_t) * size_t(n) * size_t(channels));
}

int32_t CLogicalRegs::getMemorySize() const
{
    return 0;
}

void CLogicalRegs::onAddressWritten(uint16_t, uint32_t) { }
void CLogicalRegs::onAddressWrittenDeferred(uint16_t, uint32_t) { }
void CLogicalRegs::onCoefficientWritten(uint16_t, int16_t) { }
void CLogicalRegs::onCoefficientWrittenDeferred(uint16_t, int16_t) { }

void CLogicalRegs::bindRegisters(
    double* values, uint16_t* raw, int32_t coefficientCount, uint32_t* addresses, int32_t addressCount)
{
    // The arrays are neither copied nor freed here, so they must outlive their use. One count
    // covers both coefficient arrays, so each needs that many entries.
    coefficients_ = values;
    rawCoefficients_ = raw;
    coefficientCount_ = coefficientCount;
    addresses_ = addresses;
    addressCount_ = addressCount;
}

} // namespace qb::reverb
