#pragma once
// One framework effect behind the generic component adapter, initialized with the test host's
// application and torn down on every path: what the render tools drive offline. The effect is
// the one the linked plug-in description functions and factory make. [main-thread]

#include <functional>
#include <string>
#include <vector>

#include "sdk/base/IPtr.h"
#include "testhost/HostApplication.h"

class OParameterStorageBase;

namespace Kolvarden::Vst {
class OVst3EffectWrapper;
}

namespace qb::testhost {

class HostedEffect {
public:
    // Makes a fresh component; null makes the generic adapter itself.
    using ComponentFactory = std::function<Kolvarden::Vst::OVst3EffectWrapper*()>;

    explicit HostedEffect(const ComponentFactory& make = nullptr);
    ~HostedEffect();
    HostedEffect(const HostedEffect&) = delete;
    HostedEffect& operator=(const HostedEffect&) = delete;

    // Null when the component did not start or has no storage.
    Kolvarden::Vst::OVst3EffectWrapper* component() const { return component_; }
    OParameterStorageBase* storage() const;

    // By name (letter case ignored) or by index; -1 when there is none.
    Kolvarden::int32 find(const std::string& name) const;
    std::string name(Kolvarden::int32 index) const;
    std::string valueText(Kolvarden::int32 index, float plain) const;
    // One line per parameter: index, name, steps, default (the value a fresh effect runs)
    // and range as texts.
    std::string parameterTable() const;

    // The component's state chunk; false when the component refuses it (nothing changes then).
    bool restoreState(const std::vector<Kolvarden::uint8>& bytes) const;
    bool saveState(std::vector<Kolvarden::uint8>& bytes) const;
    // Hands the normalized values to the effect as a host's controller does before processing.
    void setFromHost(Kolvarden::int32 index, float normalized) const;

private:
    Kolvarden::IPtr<HostApplication> host_;
    Kolvarden::Vst::OVst3EffectWrapper* component_ = nullptr;
};

} // namespace qb::testhost
