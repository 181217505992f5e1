#pragma once
// The store of an effect's parameters and programs: converts between normalized values
// (0..1, host, controls, programs), plain values (model, device) and display texts.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/ParameterRecord.h"

// Every operation is virtual so a derived storage (the device-linked one, the effects')
// can replace it. Parameters are addressed by index; a bad index never faults: setters
// ignore it, getters answer the neutral value stated. Value, default and program-name
// operations work on the current program and do nothing (neutral answers) while there
// is none. No lock: the owner orders calls from the host, editor and device threads.
// Text copies into caller buffers copy at most length characters and terminate; the
// buffer holds length + 1 bytes. A null buffer or length < 1 writes nothing.
//
// Threads: values, defaults, ranges, step sizes and the current program are atomic slots,
// so the controller (main thread), the component (audio thread) and device callbacks may
// read and write them at once [any-thread]. Everything else (set-up, kinds, flags, texts,
// formatters, list strings, sizes) is written on the main thread before the storage is
// shared and only read afterwards; the references the record getters hand out are for
// reading (or for set-up before sharing).
class OParameterStorageBase {
public:
    OParameterStorageBase() = default;
    virtual ~OParameterStorageBase() = default;
    OParameterStorageBase(const OParameterStorageBase&) = delete;
    OParameterStorageBase& operator=(const OParameterStorageBase&) = delete;

    // clear, allocate, define every parameter, then every program (its values are also
    // its defaults), select program 0. Null tables define nothing from them.
    virtual void setup(const ParameterDescriptor* paramDescs, const ProgramDescriptor* programDescs,
        int32_t programCount, int32_t parameterCount);
    // Sizes programs and parameters (negative = 0); new records take their defaults.
    virtual void allocate(int32_t programCount, int32_t parameterCount);
    // Current program 0; no parameters, no programs (units stay).
    virtual void clear();
    virtual void defineProgram(const ProgramDescriptor& programDesc);
    virtual void defineParameter(int32_t index, const ParameterDescriptor& paramDesc);
    // Appends units up to the entry with id 0; a null table or name adds nothing more.
    virtual void defineUnits(const UnitDescriptor* unitDescs);
    virtual void copyParameters(std::vector<ParameterRecord>& out) const;
    virtual void copyPrograms(std::vector<ProgramRecord>& out) const;
    // Empty vectors without a current program.
    virtual void copyProgramValues(std::vector<float>& out) const;
    virtual void copyProgramDefaults(std::vector<float>& out) const;
    virtual bool programValuesEqual(const std::vector<float>& values) const;
    virtual bool programDefaultsEqual(const std::vector<float>& defaults) const;
    virtual std::vector<ParameterRecord>& getParameterRecords();
    virtual std::vector<ProgramRecord>& getProgramRecords();
    // The current program's vectors; an empty vector while there is no program.
    virtual std::vector<float>& getProgramValues();
    virtual std::vector<float>& getProgramDefaults();
    virtual int32_t getProgramCount() const;
    virtual int32_t getParameterCount() const;
    virtual int32_t getUnitDefinitionCount() const;
    // Nothing written for a bad index.
    virtual void getUnitDefinition(int32_t i, UnitDefinition& out) const;
    // Ignored unless 0 <= i < program count.
    virtual void selectProgram(int32_t i);
    virtual int32_t getCurrentProgram() const;

    virtual void setKind(int32_t i, int32_t kind);
    virtual int32_t getKind(int32_t i) const; // -1
    // Stored unchanged (no clamping).
    virtual void setNormalized(int32_t i, float v);
    virtual void setDefaultNormalized(int32_t i, float v);
    virtual float getNormalized(int32_t i) const; // 0.0
    virtual float getDefaultNormalized(int32_t i) const; // 0.0
    virtual void setPlain(int32_t i, float plain);
    virtual void setDefaultPlain(int32_t i, float plain);
    virtual float getPlain(int32_t i) const;
    virtual float getDefaultPlain(int32_t i) const;
    virtual void setBool(int32_t i, bool b);
    virtual void setDefaultBool(int32_t i, bool b);
    virtual bool getBool(int32_t i) const; // normalized >= 0.5
    virtual bool getDefaultBool(int32_t i) const;
    // Step k of n stored as k/(n - 1) clamped to 0..1; 0.0 without steps.
    virtual void setStep(int32_t i, int32_t k);
    virtual void setDefaultStep(int32_t i, int32_t k);
    virtual int32_t getStep(int32_t i) const; // 0
    virtual int32_t getDefaultStep(int32_t i) const;
    virtual void setMin(int32_t i, float min);
    virtual void setMax(int32_t i, float max);
    virtual float getMin(int32_t i) const; // 0.0
    virtual float getMax(int32_t i) const; // 1.0
    virtual void setStepSize(int32_t i, float step);
    // 0.01 when the stored step is 0; 0.0 for a bad index.
    virtual float getStepSize(int32_t i) const;
    virtual void setFlags(int32_t i, int32_t flags);
    virtual int32_t getFlags(int32_t i) const; // 0
    virtual void setUnitId(int32_t i, int32_t unitId);
    virtual int32_t getUnitId(int32_t i) const; // 0
    // Texts are copied with at most 255 characters; null is ignored.
    virtual void setProgramName(const char* name);
    virtual void setName(int32_t i, const char* name);
    virtual void setUnits(int32_t i, const char* units);
    virtual void getProgramName(char* buffer, int32_t length) const;
    virtual void getName(int32_t i, char* buffer, int32_t length) const;
    virtual void getValueText(int32_t i, char* buffer, int32_t length) const;
    virtual void getUnits(int32_t i, char* buffer, int32_t length) const;
    // A null set is ignored.
    virtual void setFormatters(int32_t i, const OFormatterSet* set);
    virtual void setTextFormatter(int32_t i, OTextFormatter f);
    virtual void setToPlainFormatter(int32_t i, OToPlainFormatter f);
    virtual void setToNormalizedFormatter(int32_t i, OToNormalizedFormatter f);
    // out is left unchanged for a bad index.
    virtual void getFormatters(int32_t i, OFormatterSet& out) const;
    virtual void getTextFormatter(int32_t i, OTextFormatter& out) const;
    virtual void getToPlainFormatter(int32_t i, OToPlainFormatter& out) const;
    virtual void getToNormalizedFormatter(int32_t i, OToNormalizedFormatter& out) const;
    // Replaces the list (null-terminated array; null is ignored); min 0, max count - 1,
    // step 1/count. The kind is kept.
    virtual void setListStrings(int32_t i, const char* const* strings);
    virtual void getListString(int32_t i, int32_t entry, char* buffer, int32_t length) const;
    virtual int32_t getListStringCount(int32_t i) const; // 0
    virtual void normalizedToText(int32_t i, float v, char* buffer, int32_t length) const;
    // List entry, on/off text or the text formatter's text; nothing otherwise.
    virtual void plainToText(int32_t i, float plain, char* buffer, int32_t length) const;
    // textToPlain, then toNormalized; false for text it refuses, a plain value that is not
    // finite or lies beyond the range, or a normalized one outside 0..1 (v holds it anyway).
    virtual bool textToNormalized(int32_t i, const char* text, float& v) const;
    // A decimal number in the C locale whatever the process locale is; true only when
    // the whole text was read. plain receives the number even when false; null text
    // answers false.
    virtual bool textToPlain(int32_t i, const char* text, float& plain) const;
    // Bad index: v unchanged.
    virtual float toPlain(int32_t i, float v) const;
    virtual float toNormalized(int32_t i, float plain) const;
    // New normalized value steps (times factor) away from v, for keys and the wheel.
    virtual float offsetNormalized(int32_t i, float v, int32_t steps, float factor) const;

    // Step index of normalized for a step size: what getStep computes.
    static int32_t quantizedIndex(float normalized, float step);

protected:
    bool validIndex(int32_t i) const { return i >= 0 && std::size_t(i) < parameters_.size(); }
    // The current program, or null while there is none.
    ProgramRecord* currentProgram();
    const ProgramRecord* currentProgram() const;
    // Steps of parameter i from its step size (0 when it has none).
    int32_t stepCount(int32_t i) const;
    // Copies text into buffer by the storage's text contract.
    static void copyText(const char* text, char* buffer, int32_t length);

private:
    std::atomic<int32_t> currentProgram_ { 0 };
    std::vector<ParameterRecord> parameters_;
    std::vector<ProgramRecord> programs_;
    std::vector<UnitDefinition> units_;
    std::vector<float> noValues_; // handed out while there is no program
};
