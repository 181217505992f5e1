/*
 * Wraps an object manager and logs each call before passing it on, with arguments and results
 * unchanged.
 */
#include "testhost/LoggedObjectManager.h"

namespace qb::testhost {

using namespace Kolvarden;

tresult LoggedObjectManager::reservedSlot3()
{
    log_->add("objects.reservedSlot3");
    return objects_->reservedSlot3();
}

tresult LoggedObjectManager::reservedSlot4()
{
    log_->add("objects.reservedSlot4");
    return objects_->reservedSlot4();
}

FUnknown* LoggedObjectManager::createObject(const char8* key, const char8* value)
{
    log_->add(std::string("objects.createObject ") + (key ? key : "null") + " " + (value ? value : "null"));
    FUnknown* made = objects_->createObject(key, value);
    // A second entry, because the new object can be labelled only once it exists.
    log_->add("objects.createObject -> " + log_->label(made));
    return made;
}

tresult LoggedObjectManager::releaseObject(FUnknown* object)
{
    // Labelled before the call, since the object may be gone after it.
    log_->add("objects.releaseObject " + log_->label(object));
    return objects_->releaseObject(object);
}

} // namespace qb::testhost
