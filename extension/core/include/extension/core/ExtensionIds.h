#pragma once
// The extension module's classes: their ids, categories and names as its factory publishes
// them, and the names the extension registers with the host.

#include "extension/IOrvaneServiceGetter.h"

namespace qb::extension {

// {FADF2545-5D4C-432D-987B-DA4C654DAC78}: the central object, category "Service".
inline constexpr Kolvarden::TUID kServiceClassId = QB_TUID(0xFADF2545, 0x5D4C432D, 0x987BDA4C, 0x654DAC78);
inline constexpr char kServiceClassName[] = "Kolvarden QB318 Extension";
inline constexpr char kServiceClassVersion[] = "1.0.0.6";
// {32E8AB44-CD56-84DC-645D-FA251D58D21E}: the service getter the effect plug-ins create.
inline constexpr const Kolvarden::int8* kServiceGetterClassId = Kolvarden::kOrvaneServiceGetterClassId;
inline constexpr char kServiceGetterClassName[] = "Orvane Studio Links";
inline constexpr char kServiceGetterCategory[] = "--------";
// {648DCD54-C5D8-D332-C478-739DCB8F8E45}: the hardware device the host lists.
inline constexpr Kolvarden::TUID kHardwareDeviceClassId
    = QB_TUID(0x648DCD54, 0xC5D8D332, 0xC478739D, 0xCB8F8E45);
// 24 characters, four trailing blanks: the class name, the device name registered with the
// host and the name of the hardware-setup action.
inline constexpr char kHardwareDeviceName[] = "Audio Hardware Setup    ";
static_assert(sizeof kHardwareDeviceName == 25);

inline constexpr char kFactoryVendor[] = "Orvane Corporation";

} // namespace qb::extension
