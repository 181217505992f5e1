/*
 * Creates objects through creators registered for a key and value pair, and tracks which objects
 * have not come back. Objects are recorded by identity, so one returned through another of its
 * interface pointers is still found. The mutex covers the lists and the count, while creators and
 * releases run outside it.
 */
#include "testhost/ObjectManager.h"

#include <algorithm>

namespace qb::testhost {

using namespace Kolvarden;

void ObjectManager::registerClass(const std::string& key, const std::string& value, Creator create)
{
    std::lock_guard guard(mutex_);
    for (Entry& e : classes_)
        if (e.key == key && e.value == value) {
            // Registering a pair again swaps the creator in place, so a pair has one entry.
            e.create = std::move(create);
            return;
        }
    classes_.push_back({ key, value, std::move(create) });
}

void ObjectManager::unregisterClass(const std::string& key, const std::string& value)
{
    std::lock_guard guard(mutex_);
    std::erase_if(classes_, [&](const Entry& e) { return e.key == key && e.value == value; });
}

tresult ObjectManager::getInterface(const TUID id, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (!iidEqual(id, IZRPXObjectManager::iid))
        return kNoInterface;
    *obj = static_cast<IZRPXObjectManager*>(this);
    addRef();
    return kResultOk;
}

FUnknown* ObjectManager::createObject(const char8* key, const char8* value)
{
    Creator create;
    {
        std::lock_guard guard(mutex_);
        if (key != nullptr && value != nullptr)
            for (const Entry& e : classes_)
                if (e.key == key && e.value == value)
                    create = e.create;
    }
    // Runs unlocked, so a creator can call this manager itself. An unknown pair or a null argument
    // leaves create empty and the result null.
    FUnknown* made = create ? create() : nullptr;
    FUnknown* self = identity(made);
    std::lock_guard guard(mutex_);
    if (made != nullptr) {
        ++outstanding_;
        // key and value cannot be null here, since a creator is found only when both are given.
        live_.push_back({ self, key, value });
    }
    return made;
}

tresult ObjectManager::releaseObject(FUnknown* object)
{
    if (object == nullptr)
        return kInvalidArgument;
    // Must come before the release, which may destroy the object.
    FUnknown* self = identity(object);
    {
        std::lock_guard guard(mutex_);
        // Falls for objects missing from live_ too, so the count turns negative when more come
        // back than were made.
        --outstanding_;
        auto it = std::find_if(live_.begin(), live_.end(), [&](const Live& l) { return l.object == self; });
        if (it != live_.end())
            live_.erase(it);
    }
    // Outside the lock, because a destructor may call back into this manager.
    object->release();
    return kResultOk;
}

std::vector<FUnknown*> ObjectManager::liveObjects(const std::string& key, const std::string& value) const
{
    std::lock_guard guard(mutex_);
    std::vector<FUnknown*> out;
    for (const Live& l : live_)
        if (l.key == key && l.value == value)
            out.push_back(l.object);
    return out;
}

int ObjectManager::outstanding() const
{
    std::lock_guard guard(mutex_);
    return outstanding_;
}

} // namespace qb::testhost
