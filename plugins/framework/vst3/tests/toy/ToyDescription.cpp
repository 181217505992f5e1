// The toy effect's plug-in description, read from the toy's configuration so that one test
// binary can build every variant; the toy modules set the configuration when they load.

#include "framework/testsupport/ToyEffect.h"
#include "framework/vst3/PluginDescription.h"
#include "sdk/vst/PluginModule.h"

const char* getPluginName()
{
    return "Toy Delay";
}
const char* getPluginVersion()
{
    return "1.0.0";
}
const char* getPluginVendor()
{
    return "QB318 Test Bench";
}
const char* getPluginCategory()
{
    return "Fx|Delay";
}
const char* getPluginVendorUrl()
{
    return "https://qb318.invalid/toy";
}
const char* getPluginVendorEmail()
{
    return "mailto:toy@qb318.invalid";
}
int32_t getPluginUniqueId()
{
    return 0x61626364; // 'abcd'
}
const char* getPluginShortName()
{
    return "Delay";
}
int32_t getPluginMeterCount()
{
    return toyConfig().meterCount;
}
int32_t getPluginIsStereo()
{
    return toyConfig().layout;
}
bool getPluginAcceptsMidi()
{
    return toyConfig().midi;
}
const char* getPluginComponentClassIdText()
{
    return nullptr;
}
const char* getPluginControllerClassIdText()
{
    return nullptr;
}
