// The extension module's exports: its factory with the three classes, the two module calls
// and the finder of its resources.

#include <cstring>
#include <mutex>
#include <type_traits>

#include "extension/ModuleResources.h"
#include "extension/core/ExtensionIds.h"
#include "extension/core/OrvaneDevice.h"
#include "extension/core/OrvaneServiceGetter.h"
#include "extension/core/QB_ZRPX.h"
#include "module/ResourceTable.h"
#include "sdk/vst/CPluginFactory.h"

#define QB_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

using namespace Kolvarden;
using namespace qb::extension;

namespace {

// One bit in gOnce for each record, so that every record's fill is tested and marked on its own.
enum OnceFlag : uint32 {
    kFactoryRecord = 1u << 0,
    kServiceRecord = 1u << 1,
    kGetterRecord = 1u << 2,
    kDeviceRecord = 1u << 3,
};

// Held for the whole of GetPluginFactory. It guards gOnce and the records, which are plain data,
// and keeps two threads from both finding no factory and building one each.
std::mutex gBuildMutex;
uint32 gOnce = 0;
PFactoryInfo gFactoryInfo;
PClassInfo2 gServiceInfo;
PClassInfo2 gGetterInfo;
PClassInfo2 gDeviceInfo;

// Each record is filled once per process, the first time a factory is built.
void fillOnce(OnceFlag bit, PClassInfo2& info, const TUID id, const char* category, const char* name)
{
    // The caller must hold gBuildMutex, because gOnce is tested and set here in separate steps.
    if (gOnce & bit)
        return;
    gOnce |= bit;
    std::memset(&info, 0, sizeof info);
    std::memcpy(info.cid, id, sizeof info.cid);
    info.cardinality = 1;
    copyField(info.category, int32(sizeof info.category), category);
    copyField(info.name, int32(sizeof info.name), name);
}

} // namespace

QB_MODULE_EXPORT IPluginFactory* GetPluginFactory()
{
    std::lock_guard guard(gBuildMutex);
    // An existing factory is returned before any addClass call, so the classes are added only to a
    // newly built one.
    if (CPluginFactory* factory = CPluginFactory::retainCurrent())
        return factory;
    if (!(gOnce & kFactoryRecord)) {
        gOnce |= kFactoryRecord;
        std::memset(&gFactoryInfo, 0, sizeof gFactoryInfo);
        copyField(gFactoryInfo.vendor, int32(sizeof gFactoryInfo.vendor), kFactoryVendor);
        gFactoryInfo.flags = PFactoryInfo::kUnicode;
    }
    // The records outlive this object: when a later call builds another factory, the fills are
    // skipped but every class is added again.
    auto* factory = new CPluginFactory(gFactoryInfo);
    CPluginFactory::setCurrent(factory);
    // Tested here as well as in fillOnce so that the version, too, is copied only once. The copy
    // must follow fillOnce, whose memset would wipe it.
    if (!(gOnce & kServiceRecord)) {
        fillOnce(kServiceRecord, gServiceInfo, kServiceClassId, "Service", kServiceClassName);
        copyField(gServiceInfo.version, int32(sizeof gServiceInfo.version), kServiceClassVersion);
    }
    factory->addClass(&gServiceInfo, &QB_ZRPX::createInstance, nullptr);
    fillOnce(
        kGetterRecord, gGetterInfo, kServiceGetterClassId, kServiceGetterCategory, kServiceGetterClassName);
    factory->addClass(&gGetterInfo, &OrvaneServiceGetter::createInstance, nullptr);
    fillOnce(kDeviceRecord, gDeviceInfo, kHardwareDeviceClassId, "Private", kHardwareDeviceName);
    factory->addClass(&gDeviceInfo, &OrvaneDevice::createInstance, nullptr);
    return factory;
}

QB_MODULE_EXPORT bool InitDll()
{
    return true;
}

QB_MODULE_EXPORT bool ExitDll()
{
    return true;
}

QB_MODULE_EXPORT bool QBRes_Find(const char16* name, const void** data, size_t* size)
{
    // Fails the build when the export's signature drifts from the pointer type through which a
    // host calls it.
    static_assert(std::is_same_v<decltype(&QBRes_Find), ModuleResourceFinder>);
    return qb::extension::findModuleResource(name, data, size);
}
