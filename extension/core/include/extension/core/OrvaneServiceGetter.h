#pragma once
// What an effect plug-in creates through the host by the class id of the extension's second
// class: it leads to the central object's service. [main-thread]

#include <atomic>

#include "extension/IOrvaneServiceGetter.h"
#include "sdk/vst/IPluginBase.h"

namespace qb::extension {

class OrvaneServiceGetter final : public Kolvarden::IPluginBase, public Kolvarden::IOrvaneServiceGetter {
public:
    // A new getter, one reference for the caller.
    static Kolvarden::FUnknown* createInstance(void* context);

    // FUnknown and IPluginBase: the object; IOrvaneServiceGetter: its second part.
    Kolvarden::tresult queryInterface(const Kolvarden::TUID iid, void** obj) override;
    Kolvarden::uint32 addRef() override { return ++count_; }
    Kolvarden::uint32 release() override;
    // Nothing to do: kResultOk.
    Kolvarden::tresult initialize(Kolvarden::FUnknown*) override { return Kolvarden::kResultOk; }
    Kolvarden::tresult terminate() override { return Kolvarden::kResultOk; }
    // The central object's service, no reference added; null while there is none.
    Kolvarden::IOrvaneService* getService() override;

private:
    OrvaneServiceGetter() = default;
    ~OrvaneServiceGetter() = default;
    std::atomic<Kolvarden::uint32> count_ { 1 };
};

} // namespace qb::extension
