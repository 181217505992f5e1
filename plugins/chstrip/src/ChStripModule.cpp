/*
 * Answers the plug-in framework's questions about this module: its factory, names, version, ids
 * and meter count. One atomic flag selects the mono or the other build, and each getter looks it
 * up at the time of the call. setModuleBuild therefore has to run before the factory is made or
 * the descriptions are read, or they describe the wrong build.
 */
#include "chstrip/ChStripModule.h"

#include <atomic>
#include <cstdio>

#include "chstrip/ChStripClassData.h"
#include "chstrip/OChannel_StripFactory.h"
#include "framework/vst3/PluginDescription.h"
#include "sdk/vst/PluginModule.h"

namespace qb::chstrip {
namespace {

std::atomic<bool> gMono { false };

const ChStripClassData& described()
{
    return chStripClassData(gMono.load());
}

std::string formatGuid(const GUID& g)
{
    // The text is 36 characters, 8-4-4-4-12 digits with four hyphens, so 40 bytes leave room for
    // the terminator.
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", unsigned(g.Data1),
        unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
        g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

// The four id texts, made once; they must stay valid for the module's lifetime.
const std::string& idText(bool mono, bool controller)
{
    // Both builds' texts are made together on the first call, so a later change of the flag
    // selects another string and leaves pointers already handed out valid.
    static const std::string texts[2][2] = {
        { formatGuid(chStripClassData(false).processorId), formatGuid(chStripClassData(false).controllerId) },
        { formatGuid(chStripClassData(true).processorId), formatGuid(chStripClassData(true).controllerId) },
    };
    return texts[mono ? 1 : 0][controller ? 1 : 0];
}

} // namespace

void setModuleBuild(bool mono)
{
    gMono.store(mono);
}

bool moduleBuildIsMono()
{
    return gMono.load();
}

// Returns a copy for whichever build is asked for, without regard to the module flag.
std::string classIdText(bool mono, bool controller)
{
    return idText(mono, controller);
}

} // namespace qb::chstrip

using qb::chstrip::described;

OWqzFactory* newPluginFactory()
{
    // The factory is given the flag as it stands now; a later setModuleBuild does not alter the
    // argument it received.
    return new qb::chstrip::OChannel_StripFactory(qb::chstrip::moduleBuildIsMono());
}

const char* getPluginName()
{
    return described().pluginName;
}
const char* getPluginVersion()
{
    return described().version;
}
const char* getPluginVendor()
{
    return described().vendor;
}
const char* getPluginCategory()
{
    return described().category;
}
const char* getPluginVendorUrl()
{
    return described().vendorUrl;
}
const char* getPluginVendorEmail()
{
    return described().vendorEmail;
}
int32_t getPluginUniqueId()
{
    return int32_t(described().uniqueId);
}
const char* getPluginShortName()
{
    return described().shortName;
}
int32_t getPluginMeterCount()
{
    return described().meterCount;
}
int32_t getPluginIsStereo()
{
    return described().isStereo;
}
bool getPluginAcceptsMidi()
{
    return false;
}
const char* getPluginComponentClassIdText()
{
    // The pointer stays valid because idText returns a reference to a static string; a string made
    // here would be gone on return.
    return qb::chstrip::idText(qb::chstrip::moduleBuildIsMono(), false).c_str();
}
const char* getPluginControllerClassIdText()
{
    return qb::chstrip::idText(qb::chstrip::moduleBuildIsMono(), true).c_str();
}
