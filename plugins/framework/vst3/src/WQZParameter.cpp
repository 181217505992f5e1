/*
 * Builds the parameter objects shown to the host: effect parameters backed by a storage, meters,
 * VU displays and MIDI inputs. Names, flags and ids are copied into info_ at construction, and
 * again on rebind for effect parameters, while texts and conversions ask the storage on each call.
 * Each kind takes its ids from a base, which the process call uses to tell points apart.
 */
#include "framework/vst3/WQZParameter.h"

#include <cstring>

#include "framework/OJ7QParameterStorage.h"
#include "framework/OParameterStorageBase.h"
#include "framework/vst3/OVst3EffectWrapper.h"
#include "framework/vst3/WQZDQMeterParameter.h"
#include "framework/vst3/WQZMidiParameter.h"
#include "framework/vst3/WQZVuParameter.h"
#include "sdk/base/String.h"

namespace Kolvarden::Vst {

namespace {

constexpr int32 kTextBytes = 256;

// 8-bit storage text -> a 128-unit field, cut and terminated there.
void toField(const char8* text, String128 field)
{
    String s(text);
    // Cleared first, so a failed conversion leaves an empty text and a short one has only zeros
    // behind it.
    std::memset(field, 0, sizeof(String128));
    if (s.toWideString())
        s.copyWideTo(field, 128);
    field[127] = 0;
}

void setTitle(ParameterInfo& info, const char16* title)
{
    std::memset(info.title, 0, sizeof info.title);
    // Stops at 127 units, so the last one stays zero as terminator.
    for (int32 i = 0; i < 127 && title[i] != 0; ++i)
        info.title[i] = title[i];
}

} // namespace

WQZParameter::WQZParameter(int32 index, OParameterStorageBase* storage)
    : index_(index)
    , storage_(storage)
{
    updateInfo();
}

// Refills info_ from the storage and ends by setting the value to the default. Without a storage
// nothing changes.
void WQZParameter::updateInfo()
{
    if (storage_ == nullptr)
        return;
    std::vector<ParameterRecord>& records = storage_->getParameterRecords();
    // An index outside the records leaves title and units as they were; the other fields are still
    // asked for.
    if (index_ >= 0 && size_t(index_) < records.size()) {
        toField(records[size_t(index_)].name.data(), info_.title);
        toField(records[size_t(index_)].units.data(), info_.units);
    }
    info_.flags = ParameterInfo::kCanAutomate;
    info_.stepCount = 0;
    info_.id = ParamID(index_);
    info_.defaultNormalizedValue = storage_->getDefaultNormalized(index_);
    info_.unitId = storage_->getUnitId(index_);
    const int32 flags = storage_->getFlags(index_);
    if (flags & kParameterNotAutomatable)
        info_.flags &= ~ParameterInfo::kCanAutomate;
    if (flags & kParameterIsBypass)
        info_.flags |= ParameterInfo::kIsBypass;
    switch (storage_->getKind(index_)) {
    case kParameterList:
        // Steps are one fewer than states: a list of 5 strings has 4 steps, an on/off parameter 1,
        // and 0 stands for a continuous range.
        info_.stepCount = storage_->getListStringCount(index_) - 1;
        break;
    case kParameterOnOff:
        info_.stepCount = 1;
        break;
    default:
        break;
    }
    setNormalized(info_.defaultNormalizedValue);
}

// Moves the object to another storage or index. A null storage is ignored and the old binding
// stays.
void WQZParameter::rebind(OParameterStorageBase* storage, int32 index)
{
    if (storage == nullptr)
        return;
    storage_ = storage;
    index_ = index;
    updateInfo();
    // Must follow updateInfo, which has just reset the value to the default.
    setNormalized(storage->getNormalized(index));
}

void WQZParameter::toString(ParamValue valueNormalized, String128 string) const
{
    char8 text[kTextBytes] = {};
    // One byte less than the buffer, so the zero at its end survives.
    if (storage_ != nullptr)
        storage_->normalizedToText(index_, float(valueNormalized), text, kTextBytes - 1);
    toField(text, string);
}

bool WQZParameter::fromString(const TChar* string, ParamValue& valueNormalized) const
{
    if (string == nullptr || storage_ == nullptr)
        return false;
    String s(string);
    char8 text[kTextBytes] = {};
    // If the conversion fails, the storage is asked to parse an empty text.
    if (s.toMultiByte())
        s.copyNarrowTo(text, kTextBytes);
    text[kTextBytes - 1] = 0;
    float v = 0.0f;
    const bool ok = storage_->textToNormalized(index_, text, v);
    // Written even when parsing fails, so callers must go by the returned flag.
    valueNormalized = v;
    return ok;
}

ParamValue WQZParameter::toPlain(ParamValue valueNormalized) const
{
    // Without a storage plain and normalized values are the same. Otherwise the value passes
    // through float and loses double precision.
    return storage_ != nullptr ? ParamValue(storage_->toPlain(index_, float(valueNormalized)))
                               : valueNormalized;
}

ParamValue WQZParameter::toNormalized(ParamValue plainValue) const
{
    return storage_ != nullptr ? ParamValue(storage_->toNormalized(index_, float(plainValue))) : plainValue;
}

WQZDQParameter::WQZDQParameter(int32 index, OParameterStorageBase* storage)
    : WQZParameter(index, storage)
{
}

WQZDQMeterParameter::WQZDQMeterParameter(int32 meterIndex, OJ7QParameterStorage* storage)
    : meterIndex_(meterIndex)
    , storage_(storage)
{
    if (storage_ != nullptr) {
        std::vector<ParameterRecord>& meters = storage_->getMeterList();
        if (meterIndex >= 0 && size_t(meterIndex) < meters.size()) {
            toField(meters[size_t(meterIndex)].name.data(), info_.title);
            toField(meters[size_t(meterIndex)].units.data(), info_.units);
        }
    }
    // Replaces all flags, so a meter can't be automated.
    info_.flags = ParameterInfo::kIsReadOnly;
    // Matches the id under which writeOutputParameterChanges reports this meter.
    info_.id = kMeterParamIdBase + ParamID(meterIndex);
    info_.stepCount = 0;
    info_.defaultNormalizedValue = 0.0;
    info_.unitId = -1;
    setNormalized(0.0);
}

void WQZDQMeterParameter::toString(ParamValue valueNormalized, String128 string) const
{
    char8 text[kTextBytes] = {};
    if (storage_ != nullptr)
        storage_->getMeterText(meterIndex_, float(valueNormalized), text, kTextBytes - 1);
    toField(text, string);
}

// Meters only show values, so typed text is refused.
bool WQZDQMeterParameter::fromString(const TChar*, ParamValue& valueNormalized) const
{
    valueNormalized = 0.0;
    return false;
}

WQZVuParameter::WQZVuParameter(int32 index)
{
    setTitle(info_, u"VU");
    info_.flags = ParameterInfo::kIsReadOnly;
    // Shares its base with WQZDQMeterParameter, so the two kinds would collide at the same index.
    info_.id = kMeterParamIdBase + ParamID(index);
}

WQZMidiParameter::WQZMidiParameter(int32 index)
{
    setTitle(info_, u"MIDI");
    info_.flags = ParameterInfo::kIsReadOnly;
    // Index 7 becomes controller 7 again in readInputParameterChanges, provided the id stays below
    // kMidiIgnoredParamId.
    info_.id = kMidiParamIdBase + ParamID(index);
}

} // namespace Kolvarden::Vst
