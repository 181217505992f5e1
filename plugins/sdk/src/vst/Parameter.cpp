/*
 * Holds a parameter's normalized value and converts it to and from text. A ParameterSet owns its
 * parameters in an array and finds them by id through a hash map that stores array indexes.
 */
#include "sdk/vst/Parameter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "TextCodec.h"
#include "sdk/base/String.h"

namespace Kolvarden::Vst {

Parameter::Parameter()
{
    std::memset(&info_, 0, sizeof info_);
}

bool Parameter::setNormalized(ParamValue value)
{
    // NaN fails every comparison, so it would slip through both clamps below and be stored.
    if (std::isnan(value))
        return false;
    if (value > 1.0)
        value = 1.0;
    if (value < 0.0)
        value = 0.0;
    // Compared after clamping: with 1.0 stored, setting 1.7 becomes 1.0, returns false and
    // notifies nobody.
    if (value == valueNormalized_)
        return false;
    valueNormalized_ = value;
    notifyChanged(kChanged);
    return true;
}

void Parameter::toString(ParamValue valueNormalized, String128 string) const
{
    char8 text[128];
    if (info_.stepCount == 1) {
        // Exactly 0.5 reads "Off".
        std::strcpy(text, valueNormalized > 0.5 ? "On" : "Off");
    } else {
        // Bounded and in the C locale: a host may run with a comma-decimal locale.
        text::CLocaleScope cLocale;
        std::snprintf(text, sizeof text, "%.*f", precision_, valueNormalized);
    }
    int32 i = 0;
    // Stops at 127 to leave room for the terminator; the unsigned cast keeps bytes above 127 from
    // being sign-extended.
    for (; i < 127 && text[i]; ++i)
        string[i] = char16(static_cast<unsigned char>(text[i]));
    string[i] = 0;
}

bool Parameter::fromString(const TChar* string, ParamValue& valueNormalized) const
{
    if (!string)
        return false;
    // Values out of range are refused, not clamped.
    return String(string).parseDouble(valueNormalized, 0, true) && valueNormalized >= 0.0
        && valueNormalized <= 1.0;
}

namespace {
int32 hashId(const ParamID& id, int32 buckets)
{
    // The unsigned remainder keeps large ids from giving a negative bucket: id 27 with 10 buckets
    // gives 7.
    return int32(id % uint32(buckets));
}
} // namespace

ParameterSet::ParameterSet()
    : indexMap_(hashId, 10, -1)
{
}

ParameterSet::~ParameterSet()
{
    delete params_;
}

Parameter* ParameterSet::insert(Parameter* p)
{
    if (!p)
        return nullptr;
    if (!params_)
        params_ = new TArray<IPtr<Parameter>>(10, 100);
    ParamID id = p->getInfo().id;
    bool mapped = false;
    // The first parameter with an id keeps the mapping. A later one with the same id is still
    // appended, but lookup does not reach it.
    if (!indexMap_.containsKey(id))
        mapped = indexMap_.add(id, params_->count());
    if (!params_->add(IPtr<Parameter>::adopt(p))) { // the temporary released p
        // Undone only if this call made the mapping; otherwise a failed duplicate would unmap the
        // earlier parameter.
        if (mapped)
            indexMap_.remove({ id, 0 });
        return nullptr;
    }
    return p;
}

Parameter* ParameterSet::lookup(ParamID id)
{
    if (!params_)
        return nullptr;
    int32 index = indexMap_.lookup(id);
    return index < 0 ? nullptr : params_->at(index).get();
}

Parameter* ParameterSet::at(int32 index)
{
    return params_ ? params_->at(index).get() : nullptr;
}

int32 ParameterSet::count() const
{
    return params_ ? params_->count() : 0;
}

void ParameterSet::removeAll()
{
    if (params_)
        params_->removeAll();
    indexMap_.removeAll();
}

} // namespace Kolvarden::Vst
