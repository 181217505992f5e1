#pragma once
// What the host and the framework's plug-in factory learn about the two channel-strip
// modules (QB318-ChStrip_s, QB318-ChStrip_m): names, code, version, vendor, category,
// channel layout, meter count and class ids. Constant data; any thread.

#include <cstdint>

#include "com/com.h"

namespace qb::chstrip {

struct ChStripClassData {
    const char* pluginName; // the controller's name adds " Controller"
    uint32_t uniqueId; // four-character code, first character in the high byte
    const char* version;
    const char* vendor;
    const char* category;
    const char* shortName;
    int32_t isStereo; // 1: buses "Stereo In" / "Stereo Out"; 0: "Mono In" / "Mono Out"
    int32_t meterCount;
    const char* vendorUrl;
    const char* vendorEmail;
    GUID processorId;
    GUID controllerId;
};

const ChStripClassData& chStripClassData(bool mono);

} // namespace qb::chstrip
