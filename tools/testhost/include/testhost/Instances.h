#pragma once
// Creating and releasing class instances through a factory.

#include <string>

#include "sdk/vst/IPluginFactory.h"

namespace qb::testhost {

struct InstanceReport {
    bool created = false;
    bool hasPluginBase = false;
    Kolvarden::uint32 finalCount = 0; // what the last release answered (0: destroyed)
    std::string error;
};

// Creates one instance of class `index` as FUnknown, asks it for IPluginBase, and releases
// every reference again.
InstanceReport createAndRelease(Kolvarden::IPluginFactory* factory, Kolvarden::int32 index);

} // namespace qb::testhost
