#pragma once
// What an effect plug-in creates through the host by the class id of the extension's second
// class: it leads to the central object's service. [main-thread]

#include "extension/IOrvaneServiceGetter.h"
#include "extension/base/RefCounted.h"
#include "sdk/vst/IPluginBase.h"

namespace qb::extension {

class OrvaneServiceGetter final
    : public RefCountedUnknown<Answers<Kolvarden::IPluginBase, Kolvarden::IOrvaneServiceGetter>> {
public:
    // A new getter, one reference for the caller.
    static Kolvarden::FUnknown* createInstance(void* context);

    // Nothing to do: kResultOk.
    Kolvarden::tresult initialize(Kolvarden::FUnknown*) override { return Kolvarden::kResultOk; }
    Kolvarden::tresult terminate() override { return Kolvarden::kResultOk; }
    // The central object's service, no reference added; null while there is none.
    Kolvarden::IOrvaneService* getService() override;

private:
    OrvaneServiceGetter() = default;
    ~OrvaneServiceGetter() = default;
};

} // namespace qb::extension
