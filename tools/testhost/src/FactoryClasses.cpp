/*
 * Publishes the classes of a plugin factory in an object manager under "UID" plus the id text, and
 * withdraws them again. The returned list is what unregisterFactoryClasses needs later, so keep it
 * until then.
 */
#include "testhost/FactoryClasses.h"

#include <array>

#include "sdk/base/IPtr.h"
#include "testhost/FactoryListing.h"

namespace qb::testhost {

using namespace Kolvarden;

std::vector<RegisteredClass> registerFactoryClasses(ObjectManager& objects, IPluginFactory* factory)
{
    std::vector<RegisteredClass> out;
    if (!factory)
        return out;
    for (int32 i = 0; i < factory->countClasses(); ++i) {
        PClassInfo info {};
        // Classes that give no info are left out, so the result can be shorter than countClasses.
        if (factory->getClassInfo(i, &info) != kResultOk)
            continue;
        std::array<int8, 16> cid;
        std::copy(std::begin(info.cid), std::end(info.cid), cid.begin());
        RegisteredClass entry { idText(info.cid), fieldText(info.category, sizeof info.category),
            fieldText(info.name, sizeof info.name) };
        // The callback outlives this loop, so it owns a copy of the id bytes and its own pointer
        // to the factory instead of referring to info.
        objects.registerClass("UID", entry.uid, [held = IPtr<IPluginFactory>(factory), cid]() -> FUnknown* {
            void* made = nullptr;
            auto id = reinterpret_cast<FIDString>(cid.data());
            if (held->createInstance(id, reinterpret_cast<FIDString>(FUnknown::iid), &made) != kResultOk)
                return nullptr;
            return static_cast<FUnknown*>(made);
        });
        out.push_back(std::move(entry));
    }
    return out;
}

void unregisterFactoryClasses(ObjectManager& objects, const std::vector<RegisteredClass>& classes)
{
    for (const RegisteredClass& c : classes)
        objects.unregisterClass("UID", c.uid);
}

} // namespace qb::testhost
