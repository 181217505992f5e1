// GetPluginFactory: builds the module's one factory with its component and controller
// classes from the effect's description functions.

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "sdk/vst/CPluginFactory.h"
#include "sdk/vst/PluginModule.h"

// C linkage keeps the symbol name unmangled, and default visibility exports it even when the
// module hides its symbols.
#define QB_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

using namespace Kolvarden;

namespace {

// Each bit records that one of the static info structures below has received its fixed defaults,
// so a later factory build does not write them again.
enum OnceFlag : uint32 {
    kFactoryDefaults = 1u << 0,
    kComponentDefaults = 1u << 1,
    kControllerDefaults = 1u << 2
};

// Hosts may scan from several threads: the first build must happen once.
std::mutex gBuildMutex;
// This and the info structures are touched only while gBuildMutex is held.
uint32 gOnceFlags = 0;
PFactoryInfo gFactoryInfo;
PClassInfo2 gComponentInfo;
PClassInfo2 gControllerInfo;

template <size_t N> void setField(char8 (&field)[N], const std::string& text)
{
    // N is deduced from the array itself, so the size passed along cannot drift from the field's
    // declaration.
    copyField(field, int32(N), text.c_str());
}

std::string text(const char* s)
{
    // Building a std::string from null is undefined, so a missing text becomes an empty one.
    return s ? s : "";
}

void writeClassDefaults(PClassInfo2& info, const FUID& cid, const char* category, const char* name,
    uint32 flags, const char* subCategories)
{
    // Cleared first so that fields not set below read as zero or empty.
    std::memset(&info, 0, sizeof info);
    cid.toBytes(info.cid);
    info.cardinality = PClassInfo::kManyInstances;
    setField(info.category, category);
    setField(info.name, name);
    info.classFlags = flags;
    setField(info.subCategories, subCategories);
    setField(info.version, "1.0.0");
    setField(info.sdkVersion, "VST 3.5.2");
}

// Runs on every factory build and replaces the placeholder name, version and subcategories; class
// id, category and flags stay as the defaults set them.
void writeClassTexts(PClassInfo2& info, const std::string& name)
{
    setField(info.name, name);
    setField(info.version, text(getPluginVersion()));
    setField(info.subCategories, text(getPluginCategory()));
}

} // namespace

QB_MODULE_EXPORT IPluginFactory* GetPluginFactory()
{
    std::lock_guard guard(gBuildMutex);
    // While a current factory exists it is handed out again, and nothing below runs.
    if (CPluginFactory* factory = CPluginFactory::retainCurrent())
        return factory;
    if (!(gOnceFlags & kFactoryDefaults)) {
        gOnceFlags |= kFactoryDefaults;
        std::memset(&gFactoryInfo, 0, sizeof gFactoryInfo);
        setField(gFactoryInfo.vendor, "Orvane Corporation");
        gFactoryInfo.flags = PFactoryInfo::kUnicode;
    }
    setField(gFactoryInfo.vendor, text(getPluginVendor()));
    setField(gFactoryInfo.url, text(getPluginVendorUrl()));
    setField(gFactoryInfo.email, text(getPluginVendorEmail()));
    auto* factory = new CPluginFactory(gFactoryInfo);
    // Made current before its classes are added; other callers of this function wait on the mutex,
    // so they do not get it half filled.
    CPluginFactory::setCurrent(factory);

    if (!(gOnceFlags & kComponentDefaults)) {
        gOnceFlags |= kComponentDefaults;
        writeClassDefaults(
            gComponentInfo, getPluginComponentClassId(), "Private", "Effect Name", 1, "Fx|HXAQ");
    }
    writeClassTexts(gComponentInfo, text(getPluginName()));
    factory->addClass(&gComponentInfo, createPluginComponent, nullptr);

    if (!(gOnceFlags & kControllerDefaults)) {
        gOnceFlags |= kControllerDefaults;
        writeClassDefaults(gControllerInfo, getPluginControllerClassId(), "Component Controller Class",
            "Controller Name", 0, "");
    }
    // The controller's name is derived from the effect's: "Echo" becomes "Echo Controller".
    writeClassTexts(gControllerInfo, text(getPluginName()) + " Controller");
    factory->addClass(&gControllerInfo, createPluginController, nullptr);
    return factory;
}
