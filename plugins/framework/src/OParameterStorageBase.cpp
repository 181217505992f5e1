/*
 * Stores a plug-in's parameters and programs: range, step, kind, texts and formatters once per
 * parameter, and a normalized value and default per parameter in each program. setup() sizes both
 * tables and fills them from descriptors; value access then works on the program selected by
 * currentProgram_. Plain values and value texts are not stored but converted on request, with
 * toPlain() and toNormalized() branching on the kind. Single float slots are atomic, but the
 * vectors around them are not guarded, so resizing or clearing must not overlap with other access.
 */
#include "framework/OParameterStorageBase.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "CNumber.h"

using qb::framework::detail::truncToInt32;

namespace {

// A null source leaves the old text in place. The copy stops one character short of the array size
// and the rest is zeroed, so the text is terminated and nothing of a longer old text remains.
void setText(OText256& dst, const char* src)
{
    if (src == nullptr)
        return;
    const size_t n = strnlen(src, dst.size() - 1);
    std::memcpy(dst.data(), src, n);
    std::memset(dst.data() + n, 0, dst.size() - n);
}

// Values and ranges are read and written from several threads at once: each is one atomic
// slot (relaxed: a slot carries no other data).
float loadSlot(const float& slot)
{
    return std::atomic_ref<const float>(slot).load(std::memory_order_relaxed);
}
void storeSlot(float& slot, float v)
{
    std::atomic_ref<float>(slot).store(v, std::memory_order_relaxed);
}
// Each slot is read atomically, but the copy as a whole is not: a writer running meanwhile can
// leave a mix of old and new values.
void loadSlots(const std::vector<float>* slots, std::vector<float>& out)
{
    out.clear();
    if (slots == nullptr)
        return;
    out.reserve(slots->size());
    for (const float& slot : *slots)
        out.push_back(loadSlot(slot));
}

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// Index k of n entries for a normalized value: trunc(n v) clamped to 0..n - 1.
int32_t entryOf(float v, int32_t n)
{
    // With n = 4, 0.5 gives entry 2, while 1.0 gives 4 and is clamped to 3. n must be at least 1,
    // or the clamp bounds would cross.
    return std::clamp(truncToInt32(double(float(n) * v)), 0, n - 1);
}

} // namespace

// ---- set-up ---------------------------------------------------------------------------

void OParameterStorageBase::setup(const ParameterDescriptor* paramDescs,
    const ProgramDescriptor* programDescs, int32_t programCount, int32_t parameterCount)
{
    // allocate() only resizes, so without this step records and values from an earlier set-up
    // would survive.
    clear();
    allocate(programCount, parameterCount);
    // Parameters have to come before programs, because defineProgram() converts plain values using
    // the kind, range, step and formatters set here.
    if (paramDescs != nullptr)
        for (int32_t i = 0; i < getParameterCount(); ++i)
            defineParameter(i, paramDescs[i]);
    if (programDescs != nullptr) {
        for (int32_t j = 0; j < getProgramCount(); ++j) {
            // defineProgram() writes to the selected program, so the selection walks through the
            // table and returns to 0 at the end.
            selectProgram(j);
            defineProgram(programDescs[j]);
        }
    }
    selectProgram(0);
}

// Negative counts are taken as zero. Existing values that still fit are kept, and new slots start
// at 0.
void OParameterStorageBase::allocate(int32_t programCount, int32_t parameterCount)
{
    const size_t programs = programCount > 0 ? size_t(programCount) : 0;
    const size_t params = parameterCount > 0 ? size_t(parameterCount) : 0;
    programs_.resize(programs);
    for (ProgramRecord& p : programs_) {
        p.values.resize(params, 0.0f);
        p.defaults.resize(params, 0.0f);
    }
    parameters_.resize(params);
    // Shrinking may have removed the selected program. With no programs left the index is also 0,
    // and currentProgram() returns null.
    if (currentProgram_.load() >= int32_t(programs_.size()))
        currentProgram_.store(0);
}

void OParameterStorageBase::clear()
{
    currentProgram_.store(0);
    parameters_.clear();
    programs_.clear();
}

// The values array holds plain values and needs at least getParameterCount() of them. Each one
// becomes both the value and the default.
void OParameterStorageBase::defineProgram(const ProgramDescriptor& programDesc)
{
    setProgramName(programDesc.name);
    if (programDesc.values == nullptr)
        return;
    for (int32_t i = 0; i < getParameterCount(); ++i) {
        setPlain(i, programDesc.values[i]);
        setDefaultPlain(i, programDesc.values[i]);
    }
}

void OParameterStorageBase::defineParameter(int32_t index, const ParameterDescriptor& d)
{
    setKind(index, d.kind);
    setMin(index, d.min);
    setMax(index, d.max);
    setStepSize(index, d.step);
    setName(index, d.name);
    setUnits(index, d.units);
    setFormatters(index, d.formatters);
    // Has to follow the range and step setters, because a non-null list replaces all three with
    // numbers derived from its length.
    setListStrings(index, d.listStrings);
    setFlags(index, d.flags);
    setUnitId(index, d.unitId);
}

// The array ends at the first entry with id 0 or a null name. Entries are appended to those
// already defined.
void OParameterStorageBase::defineUnits(const UnitDescriptor* unitDescs)
{
    if (unitDescs == nullptr)
        return;
    for (const UnitDescriptor* u = unitDescs; u->id != 0 && u->name != nullptr; ++u) {
        UnitDefinition def;
        def.id = u->id;
        def.parentId = u->parentId;
        setText(def.name, u->name);
        units_.push_back(def);
    }
}

// ---- whole-storage access -------------------------------------------------------------

void OParameterStorageBase::copyParameters(std::vector<ParameterRecord>& out) const
{
    out = parameters_;
}

void OParameterStorageBase::copyPrograms(std::vector<ProgramRecord>& out) const
{
    out = programs_;
}

void OParameterStorageBase::copyProgramValues(std::vector<float>& out) const
{
    const ProgramRecord* p = currentProgram();
    loadSlots(p ? &p->values : nullptr, out);
}

void OParameterStorageBase::copyProgramDefaults(std::vector<float>& out) const
{
    const ProgramRecord* p = currentProgram();
    loadSlots(p ? &p->defaults : nullptr, out);
}

// The comparison is exact and includes the length. A NaN on either side makes it false, and
// without a program only an empty vector matches.
bool OParameterStorageBase::programValuesEqual(const std::vector<float>& values) const
{
    std::vector<float> current;
    copyProgramValues(current);
    return current == values;
}

bool OParameterStorageBase::programDefaultsEqual(const std::vector<float>& defaults) const
{
    std::vector<float> current;
    copyProgramDefaults(current);
    return current == defaults;
}

std::vector<ParameterRecord>& OParameterStorageBase::getParameterRecords()
{
    return parameters_;
}

std::vector<ProgramRecord>& OParameterStorageBase::getProgramRecords()
{
    return programs_;
}

// The reference bypasses the atomic slot access and lasts only until the tables are resized or
// cleared. Without a program it refers to noValues_, which is shared with getProgramDefaults() and
// emptied first so that earlier additions do not show.
std::vector<float>& OParameterStorageBase::getProgramValues()
{
    ProgramRecord* p = currentProgram();
    if (p != nullptr)
        return p->values;
    noValues_.clear();
    return noValues_;
}

std::vector<float>& OParameterStorageBase::getProgramDefaults()
{
    ProgramRecord* p = currentProgram();
    if (p != nullptr)
        return p->defaults;
    noValues_.clear();
    return noValues_;
}

int32_t OParameterStorageBase::getProgramCount() const
{
    return int32_t(programs_.size());
}

int32_t OParameterStorageBase::getParameterCount() const
{
    return int32_t(parameters_.size());
}

int32_t OParameterStorageBase::getUnitDefinitionCount() const
{
    return int32_t(units_.size());
}

// out keeps its content when the index is out of range.
void OParameterStorageBase::getUnitDefinition(int32_t i, UnitDefinition& out) const
{
    if (i >= 0 && size_t(i) < units_.size())
        out = units_[size_t(i)];
}

// An index out of range is ignored and the old selection stays.
void OParameterStorageBase::selectProgram(int32_t i)
{
    if (i >= 0 && i < getProgramCount())
        currentProgram_.store(i);
}

int32_t OParameterStorageBase::getCurrentProgram() const
{
    return currentProgram_.load();
}

// Null means there is no program to work on, so callers must check before using the record.
ProgramRecord* OParameterStorageBase::currentProgram()
{
    const size_t current = size_t(currentProgram_.load());
    return current < programs_.size() ? &programs_[current] : nullptr;
}

const ProgramRecord* OParameterStorageBase::currentProgram() const
{
    const size_t current = size_t(currentProgram_.load());
    return current < programs_.size() ? &programs_[current] : nullptr;
}

// ---- values ---------------------------------------------------------------------------

void OParameterStorageBase::setKind(int32_t i, int32_t kind)
{
    if (validIndex(i))
        parameters_[size_t(i)].kind = kind;
}

int32_t OParameterStorageBase::getKind(int32_t i) const
{
    return validIndex(i) ? parameters_[size_t(i)].kind : kParameterUndefined;
}

// v is stored without clamping. With an invalid index or no program the call does nothing.
void OParameterStorageBase::setNormalized(int32_t i, float v)
{
    ProgramRecord* p = currentProgram();
    if (validIndex(i) && p != nullptr)
        storeSlot(p->values[size_t(i)], v);
}

void OParameterStorageBase::setDefaultNormalized(int32_t i, float v)
{
    ProgramRecord* p = currentProgram();
    if (validIndex(i) && p != nullptr)
        storeSlot(p->defaults[size_t(i)], v);
}

float OParameterStorageBase::getNormalized(int32_t i) const
{
    const ProgramRecord* p = currentProgram();
    return validIndex(i) && p != nullptr ? loadSlot(p->values[size_t(i)]) : 0.0f;
}

float OParameterStorageBase::getDefaultNormalized(int32_t i) const
{
    const ProgramRecord* p = currentProgram();
    return validIndex(i) && p != nullptr ? loadSlot(p->defaults[size_t(i)]) : 0.0f;
}

// Only the normalized result is kept, so a later change of range or formatter can change what
// getPlain() returns.
void OParameterStorageBase::setPlain(int32_t i, float plain)
{
    setNormalized(i, toNormalized(i, plain));
}

void OParameterStorageBase::setDefaultPlain(int32_t i, float plain)
{
    setDefaultNormalized(i, toNormalized(i, plain));
}

float OParameterStorageBase::getPlain(int32_t i) const
{
    return toPlain(i, getNormalized(i));
}

float OParameterStorageBase::getDefaultPlain(int32_t i) const
{
    return toPlain(i, getDefaultNormalized(i));
}

void OParameterStorageBase::setBool(int32_t i, bool b)
{
    setNormalized(i, b ? 1.0f : 0.0f);
}

void OParameterStorageBase::setDefaultBool(int32_t i, bool b)
{
    setDefaultNormalized(i, b ? 1.0f : 0.0f);
}

bool OParameterStorageBase::getBool(int32_t i) const
{
    // The same threshold as for on/off parameters in toPlain(), so both read a stored value alike.
    return getNormalized(i) >= 0.5f;
}

bool OParameterStorageBase::getDefaultBool(int32_t i) const
{
    return getDefaultNormalized(i) >= 0.5f;
}

// Derives the number of entries from the step size. Adding 0.5 before truncating rounds to the
// nearest count: a step of 1/3 gives 3.5 and thus 3. A step stored as 0 arrives here as 0.01 and
// gives 100, while a negative or NaN step gives 0.
int32_t OParameterStorageBase::stepCount(int32_t i) const
{
    const float s = getStepSize(i);
    if (!(s > 0.0f))
        return 0;
    return truncToInt32(double(1.0f / s + 0.5f));
}

// Entry k is placed at k / (n - 1), so the first and last entries lie at 0 and 1. With n = 4,
// entry 1 is stored as 0.333; getStep() multiplies by n, gets 1.33 and truncates to 1 again. Below
// two entries the divisor would be zero or negative, so 0 is stored.
void OParameterStorageBase::setStep(int32_t i, int32_t k)
{
    const int32_t n = stepCount(i);
    setNormalized(i, n >= 2 ? clamp01(float(k) / float(n - 1)) : 0.0f);
}

void OParameterStorageBase::setDefaultStep(int32_t i, int32_t k)
{
    const int32_t n = stepCount(i);
    setDefaultNormalized(i, n >= 2 ? clamp01(float(k) / float(n - 1)) : 0.0f);
}

int32_t OParameterStorageBase::getStep(int32_t i) const
{
    const int32_t n = stepCount(i);
    return n >= 2 ? entryOf(getNormalized(i), n) : 0;
}

int32_t OParameterStorageBase::getDefaultStep(int32_t i) const
{
    const int32_t n = stepCount(i);
    return n >= 2 ? entryOf(getDefaultNormalized(i), n) : 0;
}

// Follows getStep() for a step given by the caller, but a step of 0 is not replaced by 0.01 here
// and gives index 0.
int32_t OParameterStorageBase::quantizedIndex(float normalized, float step)
{
    if (!(step > 0.0f))
        return 0;
    const int32_t n = truncToInt32(double(1.0f / step + 0.5f));
    return n >= 2 ? entryOf(normalized, n) : 0;
}

void OParameterStorageBase::setMin(int32_t i, float min)
{
    if (validIndex(i))
        storeSlot(parameters_[size_t(i)].min, min);
}

void OParameterStorageBase::setMax(int32_t i, float max)
{
    if (validIndex(i))
        storeSlot(parameters_[size_t(i)].max, max);
}

float OParameterStorageBase::getMin(int32_t i) const
{
    // Together with getMax(), an invalid index reports the range 0 to 1.
    return validIndex(i) ? loadSlot(parameters_[size_t(i)].min) : 0.0f;
}

float OParameterStorageBase::getMax(int32_t i) const
{
    return validIndex(i) ? loadSlot(parameters_[size_t(i)].max) : 1.0f;
}

void OParameterStorageBase::setStepSize(int32_t i, float step)
{
    if (validIndex(i))
        storeSlot(parameters_[size_t(i)].step, step);
}

float OParameterStorageBase::getStepSize(int32_t i) const
{
    if (!validIndex(i))
        return 0.0f;
    const float s = loadSlot(parameters_[size_t(i)].step);
    // A stored 0 counts as "not set" and becomes a hundredth of the normalized range.
    return s == 0.0f ? 0.01f : s;
}

void OParameterStorageBase::setFlags(int32_t i, int32_t flags)
{
    if (validIndex(i))
        parameters_[size_t(i)].flags = flags;
}

int32_t OParameterStorageBase::getFlags(int32_t i) const
{
    return validIndex(i) ? parameters_[size_t(i)].flags : 0;
}

void OParameterStorageBase::setUnitId(int32_t i, int32_t unitId)
{
    if (validIndex(i))
        parameters_[size_t(i)].unitId = unitId;
}

int32_t OParameterStorageBase::getUnitId(int32_t i) const
{
    return validIndex(i) ? parameters_[size_t(i)].unitId : 0;
}

// ---- texts ----------------------------------------------------------------------------

void OParameterStorageBase::copyText(const char* text, char* buffer, int32_t length)
{
    if (buffer == nullptr || length < 1 || text == nullptr)
        return;
    const size_t n = strnlen(text, size_t(length));
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

void OParameterStorageBase::setProgramName(const char* name)
{
    if (ProgramRecord* p = currentProgram())
        setText(p->name, name);
}

void OParameterStorageBase::setName(int32_t i, const char* name)
{
    if (validIndex(i))
        setText(parameters_[size_t(i)].name, name);
}

void OParameterStorageBase::setUnits(int32_t i, const char* units)
{
    if (validIndex(i))
        setText(parameters_[size_t(i)].units, units);
}

void OParameterStorageBase::getProgramName(char* buffer, int32_t length) const
{
    if (const ProgramRecord* p = currentProgram())
        copyText(p->name.data(), buffer, length);
}

void OParameterStorageBase::getName(int32_t i, char* buffer, int32_t length) const
{
    if (validIndex(i))
        copyText(parameters_[size_t(i)].name.data(), buffer, length);
}

void OParameterStorageBase::getValueText(int32_t i, char* buffer, int32_t length) const
{
    plainToText(i, getPlain(i), buffer, length);
}

void OParameterStorageBase::getUnits(int32_t i, char* buffer, int32_t length) const
{
    if (validIndex(i))
        copyText(parameters_[size_t(i)].units.data(), buffer, length);
}

// A null set keeps the present formatters, whereas a null member within a set clears that
// formatter.
void OParameterStorageBase::setFormatters(int32_t i, const OFormatterSet* set)
{
    if (set == nullptr)
        return;
    setTextFormatter(i, set->text);
    setToPlainFormatter(i, set->toPlain);
    setToNormalizedFormatter(i, set->toNormalized);
}

void OParameterStorageBase::setTextFormatter(int32_t i, OTextFormatter f)
{
    if (validIndex(i))
        parameters_[size_t(i)].textFormatter = f;
}

void OParameterStorageBase::setToPlainFormatter(int32_t i, OToPlainFormatter f)
{
    if (validIndex(i))
        parameters_[size_t(i)].toPlainFormatter = f;
}

void OParameterStorageBase::setToNormalizedFormatter(int32_t i, OToNormalizedFormatter f)
{
    if (validIndex(i))
        parameters_[size_t(i)].toNormalizedFormatter = f;
}

// For an invalid index the members of out stay as they were.
void OParameterStorageBase::getFormatters(int32_t i, OFormatterSet& out) const
{
    getTextFormatter(i, out.text);
    getToPlainFormatter(i, out.toPlain);
    getToNormalizedFormatter(i, out.toNormalized);
}

void OParameterStorageBase::getTextFormatter(int32_t i, OTextFormatter& out) const
{
    if (validIndex(i))
        out = parameters_[size_t(i)].textFormatter;
}

void OParameterStorageBase::getToPlainFormatter(int32_t i, OToPlainFormatter& out) const
{
    if (validIndex(i))
        out = parameters_[size_t(i)].toPlainFormatter;
}

void OParameterStorageBase::getToNormalizedFormatter(int32_t i, OToNormalizedFormatter& out) const
{
    if (validIndex(i))
        out = parameters_[size_t(i)].toNormalizedFormatter;
}

// The array must end with a null pointer, and its entries replace the old list. Three strings give
// min 0, max 2 and step 1/3, from which stepCount() recovers 3, so plain values serve as entry
// indices.
void OParameterStorageBase::setListStrings(int32_t i, const char* const* strings)
{
    if (strings == nullptr || !validIndex(i))
        return;
    ParameterRecord& r = parameters_[size_t(i)];
    r.listStrings.clear();
    for (const char* const* s = strings; *s != nullptr; ++s) {
        OText256 entry {};
        setText(entry, *s);
        r.listStrings.push_back(entry);
    }
    const size_t count = r.listStrings.size();
    storeSlot(r.min, 0.0f);
    storeSlot(r.max, float(count) - 1.0f);
    // An empty list has an infinite step, so its conversions treat it as stepless.
    storeSlot(r.step, count > 0 ? 1.0f / float(count) : std::numeric_limits<float>::infinity());
}

void OParameterStorageBase::getListString(int32_t i, int32_t entry, char* buffer, int32_t length) const
{
    if (!validIndex(i))
        return;
    const ParameterRecord& r = parameters_[size_t(i)];
    if (entry >= 0 && size_t(entry) < r.listStrings.size())
        copyText(r.listStrings[size_t(entry)].data(), buffer, length);
}

int32_t OParameterStorageBase::getListStringCount(int32_t i) const
{
    return validIndex(i) ? int32_t(parameters_[size_t(i)].listStrings.size()) : 0;
}

void OParameterStorageBase::normalizedToText(int32_t i, float v, char* buffer, int32_t length) const
{
    plainToText(i, toPlain(i, v), buffer, length);
}

// The buffer stays untouched when the list has no matching entry or no text formatter is set, so a
// caller that may meet these cases should fill it beforehand.
void OParameterStorageBase::plainToText(int32_t i, float plain, char* buffer, int32_t length) const
{
    if (buffer == nullptr || length < 1 || !validIndex(i))
        return;
    const ParameterRecord& r = parameters_[size_t(i)];
    switch (r.kind) {
    case kParameterList: {
        // Truncates rather than rounds: 1.9 selects entry 1.
        const int32_t k = truncToInt32(plain);
        if (k >= 0 && size_t(k) < r.listStrings.size())
            copyText(r.listStrings[size_t(k)].data(), buffer, length);
        return;
    }
    case kParameterOnOff: {
        // String 0 is the text for off and string 1 the text for on.
        const size_t k = truncToInt32(plain) != 0 ? 1 : 0;
        if (k < r.listStrings.size())
            copyText(r.listStrings[k].data(), buffer, length);
        return;
    }
    default:
        if (r.textFormatter != nullptr) {
            // The formatter is not told a length, so its text must fit into these 256 bytes.
            // copyText() then applies the caller's limit.
            char work[256] = {};
            r.textFormatter(plain, work);
            work[255] = 0;
            copyText(work, buffer, length);
        }
        return;
    }
}

// v is written even when the result is false, so it should be used only after true.
bool OParameterStorageBase::textToNormalized(int32_t i, const char* text, float& v) const
{
    float plain = 0.0f;
    const bool read = textToPlain(i, text, plain);
    v = toNormalized(i, plain);
    if (!read || !std::isfinite(plain) || !std::isfinite(v) || v < 0.0f || v > 1.0f)
        return false;
    // A value beyond the range is refused rather than taken as its end. (A device range of
    // signed values reads as min above max here and is left to the normalized check.)
    const float min = getMin(i);
    const float max = getMax(i);
    // The normalized check alone would miss list entries beyond the end, because toNormalized()
    // clamps them: with three entries, 5 becomes 1.0 but is above the max of 2.
    return !(min <= max) || (plain >= min && plain <= max);
}

// Characters left over after the number make the result false, though plain has been written by
// then. The index is unused, so a list entry is read as its number and not as its string.
bool OParameterStorageBase::textToPlain(int32_t /*i*/, const char* text, float& plain) const
{
    if (text == nullptr)
        return false;
    char* end = nullptr;
    plain = qb::framework::detail::narrowToFloat(qb::framework::detail::parseDouble(text, &end));
    return end != nullptr && *end == 0;
}

// ---- conversions ----------------------------------------------------------------------

float OParameterStorageBase::toPlain(int32_t i, float v) const
{
    if (!validIndex(i))
        return v;
    const ParameterRecord& r = parameters_[size_t(i)];
    // A list yields the entry index, so 0.5 with four entries gives 2. Other kinds rely on their
    // formatter, and without one the plain value equals the normalized value.
    switch (r.kind) {
    case kParameterList: {
        const int32_t n = stepCount(i);
        return n >= 2 ? float(entryOf(v, n)) : 0.0f;
    }
    case kParameterOnOff:
        return v >= 0.5f ? 1.0f : 0.0f;
    default:
        return r.toPlainFormatter ? r.toPlainFormatter(v, loadSlot(r.min), loadSlot(r.max)) : v;
    }
}

// Reverses toPlain() for whole entries: with four of them, plain 2 becomes 0.667, which converts
// back to 2. Formatter results and values passed through are not clamped and may lie outside 0 to
// 1.
float OParameterStorageBase::toNormalized(int32_t i, float plain) const
{
    if (!validIndex(i))
        return plain;
    const ParameterRecord& r = parameters_[size_t(i)];
    switch (r.kind) {
    case kParameterList: {
        const int32_t n = stepCount(i);
        return n >= 2 ? clamp01(float(truncToInt32(plain)) / float(n - 1)) : 0.0f;
    }
    case kParameterOnOff:
        return truncToInt32(plain) != 0 ? 1.0f : 0.0f;
    default:
        return r.toNormalizedFormatter ? r.toNormalizedFormatter(plain, loadSlot(r.min), loadSlot(r.max))
                                       : plain;
    }
}

// Moves a normalized value by a number of steps and returns the result without storing it. What a
// step means depends on the kind.
float OParameterStorageBase::offsetNormalized(int32_t i, float v, int32_t steps, float factor) const
{
    if (!validIndex(i))
        return clamp01(v);
    switch (parameters_[size_t(i)].kind) {
    case kParameterList: {
        const int32_t n = stepCount(i);
        if (n < 2)
            return 0.0f;
        // Movement is by whole entries: with four entries, 0.5 is entry 2, and one step at factor
        // 1 leads to entry 3, returned as 1.0. At factor 0.5 the offset truncates to 0 and the
        // result is entry 2, or 0.667. The 64-bit sum cannot overflow before the clamp.
        const int64_t k = int64_t(entryOf(v, n)) + truncToInt32(double(float(steps) * factor));
        return clamp01(float(k) / float(n - 1));
    }
    case kParameterOnOff:
        // Only the sign of steps matters here; factor has no influence.
        return steps < 0 ? 0.0f : steps == 0 ? clamp01(v) : 1.0f;
    default:
        // With a step size of 0.01, three steps at factor 1 take 0.5 to 0.53.
        return clamp01(v + float(steps) * factor * getStepSize(i));
    }
}
