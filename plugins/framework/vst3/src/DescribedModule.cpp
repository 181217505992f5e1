// The description functions of a module, answered from its description record.

#include <atomic>

#include "framework/vst3/ModuleDescription.h"
#include "framework/vst3/PluginDescription.h"
#include "sdk/vst/PluginModule.h"

namespace qb::framework::vst3 {
namespace {

// Answers the getters until describeModule runs: the six leading texts are empty rather than null,
// the optional ones null.
constexpr ModuleDescription kNone { "", "", "", "", "", "", 0, nullptr, 0, 0, false, nullptr, nullptr };
// Never null, because only addresses of real records are stored; moduleDescription can therefore
// dereference it unchecked.
std::atomic<const ModuleDescription*> gDescription { &kNone };

} // namespace

void describeModule(const ModuleDescription& description)
{
    // Keeps the address, not a copy: the record must outlive every later getter call, so a
    // temporary would dangle.
    gDescription.store(&description);
}

const ModuleDescription& moduleDescription()
{
    return *gDescription.load();
}

} // namespace qb::framework::vst3

using qb::framework::vst3::moduleDescription;

const char* getPluginName()
{
    return moduleDescription().name;
}
const char* getPluginVersion()
{
    return moduleDescription().version;
}
const char* getPluginVendor()
{
    return moduleDescription().vendor;
}
const char* getPluginCategory()
{
    return moduleDescription().category;
}
const char* getPluginVendorUrl()
{
    return moduleDescription().vendorUrl;
}
const char* getPluginVendorEmail()
{
    return moduleDescription().vendorEmail;
}
int32_t getPluginUniqueId()
{
    // The code 'cstS' is 0x63737453, which stays positive as a signed value.
    return int32_t(moduleDescription().uniqueId);
}
const char* getPluginShortName()
{
    return moduleDescription().shortName;
}
int32_t getPluginMeterCount()
{
    return moduleDescription().meterCount;
}
int32_t getPluginIsStereo()
{
    // Not a yes/no answer: 2 means either layout, so testing for nonzero would mistake it for
    // stereo only.
    return moduleDescription().layout;
}
bool getPluginAcceptsMidi()
{
    return moduleDescription().acceptsMidi;
}
const char* getPluginComponentClassIdText()
{
    return moduleDescription().componentClassId;
}
const char* getPluginControllerClassIdText()
{
    return moduleDescription().controllerClassId;
}
