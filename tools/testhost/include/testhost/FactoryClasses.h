#pragma once
// Makes the classes of a loaded module's factory creatable through the host's object manager
// under the key "UID" and the class id's 32-digit text, as the host does for every module it
// loads. [main-thread]

#include <string>
#include <vector>

#include "sdk/vst/IPluginFactory.h"
#include "testhost/ObjectManager.h"

namespace qb::testhost {

struct RegisteredClass {
    std::string uid; // 32 upper-case hex digits
    std::string category;
    std::string name;
};

// Registers every class of the factory; the object manager keeps the factory alive while a
// class stays registered. Returns the classes in factory order.
std::vector<RegisteredClass> registerFactoryClasses(
    ObjectManager& objects, Kolvarden::IPluginFactory* factory);
// Removes the classes again (the factory references go with them).
void unregisterFactoryClasses(ObjectManager& objects, const std::vector<RegisteredClass>& classes);

} // namespace qb::testhost
