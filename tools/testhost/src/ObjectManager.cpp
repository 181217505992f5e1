#include "testhost/ObjectManager.h"

namespace qb::testhost {

using namespace Kolvarden;

void ObjectManager::registerClass(const std::string& key, const std::string& value, Creator create)
{
    std::lock_guard guard(mutex_);
    for (Entry& e : classes_)
        if (e.key == key && e.value == value) {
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
    std::string line = std::string("create ") + (key ? key : "null") + " " + (value ? value : "null");
    {
        std::lock_guard guard(mutex_);
        if (key != nullptr && value != nullptr)
            for (const Entry& e : classes_)
                if (e.key == key && e.value == value)
                    create = e.create;
    }
    FUnknown* made = create ? create() : nullptr;
    std::lock_guard guard(mutex_);
    if (made == nullptr)
        line += " -> null";
    else
        ++outstanding_;
    calls_.push_back(line);
    return made;
}

tresult ObjectManager::releaseObject(FUnknown* object)
{
    if (object == nullptr)
        return kInvalidArgument;
    {
        std::lock_guard guard(mutex_);
        calls_.push_back("release");
        --outstanding_;
    }
    object->release();
    return kResultOk;
}

std::vector<std::string> ObjectManager::calls() const
{
    std::lock_guard guard(mutex_);
    return calls_;
}

int ObjectManager::outstanding() const
{
    std::lock_guard guard(mutex_);
    return outstanding_;
}

} // namespace qb::testhost
