#pragma once
// A module's description as one record: a module that links qb_framework_vst3_described
// gives its record to describeModule(), and that library answers every description function
// of sdk/vst/PluginModule.h and framework/vst3/PluginDescription.h from it. The record and its
// texts must stay valid for the module's lifetime. [any-thread]

#include <cstdint>

namespace qb::framework::vst3 {

struct ModuleDescription {
    const char* name;
    const char* version; // the class version
    const char* vendor;
    const char* category;
    const char* vendorUrl;
    const char* vendorEmail;
    uint32_t uniqueId; // four-character code, first character in the most significant byte
    const char* shortName; // null: none
    int32_t meterCount;
    int32_t layout; // 0 mono only, 1 stereo only, 2 either
    bool acceptsMidi;
    // Explicit class-id texts (32 hex digits in any spelling), or null for the compatibility ids.
    const char* componentClassId;
    const char* controllerClassId;
};

// The description answered from now on. A module gives it while it loads, before the host
// asks for its factory; a test or tool may change it only while no component and no
// framework factory of the module is alive.
void describeModule(const ModuleDescription& description);
// The description given last; before any, empty texts, no meters, mono and no ids.
const ModuleDescription& moduleDescription();

} // namespace qb::framework::vst3
