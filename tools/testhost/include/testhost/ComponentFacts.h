#pragma once
// What tests read off a component: its buses and its state.

#include <string>
#include <vector>

#include "sdk/vst/IComponent.h"

namespace qb::testhost {

// The component's buses of one media type and direction, "Name/channels" each.
std::vector<std::string> busNames(
    Kolvarden::Vst::IComponent* component, Kolvarden::Vst::MediaType type, Kolvarden::Vst::BusDirection dir);
// The bytes getState writes; empty when the component refuses.
std::vector<Kolvarden::uint8> componentState(Kolvarden::Vst::IComponent* component);

} // namespace qb::testhost
