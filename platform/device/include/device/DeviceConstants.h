// Device constants shared by the memory server, the USB driver stand-in, the host extension
// and the device simulator.
#pragma once

#include <cstdint>

namespace qb::device {

// System-exclusive header. 0x7D is the MIDI manufacturer id reserved for non-commercial use;
// the two model id bytes are this project's own choice (each below 0x80).
inline constexpr uint8_t kSysExManufacturerId = 0x7D;
inline constexpr uint8_t kSysExModelId1 = 0x03;
inline constexpr uint8_t kSysExModelId2 = 0x18;

// USB ids the driver lists the device under. Chosen by this project from a range set aside
// for testing: they belong to no real product.
inline constexpr uint16_t kUsbVendorId = 0x1209;
inline constexpr uint16_t kUsbProductId = 0x0001;

static_assert(kSysExModelId1 < 0x80 && kSysExModelId2 < 0x80, "model id bytes are 7-bit");

} // namespace qb::device
