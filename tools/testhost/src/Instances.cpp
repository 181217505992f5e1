/*
 * Creates one class of a factory, asks it for IPluginBase and releases it again, then reports how
 * far that got and the last reference count.
 */
#include "testhost/Instances.h"

#include "sdk/vst/IPluginBase.h"

namespace qb::testhost {

using namespace Kolvarden;

InstanceReport createAndRelease(IPluginFactory* factory, int32 index)
{
    InstanceReport report;
    PClassInfo info {};
    if (!factory || factory->getClassInfo(index, &info) != kResultOk) {
        report.error = "no class " + std::to_string(index);
        return report;
    }
    FUnknown* instance = nullptr;
    tresult r = factory->createInstance(reinterpret_cast<const char*>(info.cid),
        reinterpret_cast<const char*>(FUnknown::iid), reinterpret_cast<void**>(&instance));
    if (r != kResultOk || !instance) {
        report.error = "createInstance failed for class " + std::to_string(index) + " (result "
            + std::to_string(r) + ")";
        return report;
    }
    // Stays true if an error follows, so an object that outlives its release can be told from a
    // failed creation.
    report.created = true;
    IPluginBase* base = nullptr;
    if (instance->queryInterface(IPluginBase::iid, reinterpret_cast<void**>(&base)) == kResultOk && base) {
        report.hasPluginBase = true;
        // The query added a reference; unless it is given back here, the final count could not
        // reach 0.
        base->release();
    }
    report.finalCount = instance->release();
    if (report.finalCount != 0)
        report.error = "instance still referenced after its last release";
    return report;
}

} // namespace qb::testhost
