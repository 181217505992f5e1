/*
 * Shares one reference-counted factory, created on demand by instance() and deleted by the
 * release() that drops the last reference.
 */
#include "framework/OWqzFactory.h"

#include <mutex>

namespace {

std::mutex gFactoryMutex;
OWqzFactory* gFactory = nullptr;

} // namespace

OWqzFactory::~OWqzFactory()
{
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    if (gFactory == this)
        gFactory = nullptr;
}

OWqzFactory* OWqzFactory::instance()
{
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    if (gFactory == nullptr) {
        // No retain() follows here, so the count a new factory starts with has to cover this
        // caller.
        gFactory = newPluginFactory();
        return gFactory;
    }
    gFactory->retain();
    return gFactory;
}

void OWqzFactory::retain()
{
    count_.fetch_add(1);
}

void OWqzFactory::release()
{
    {
        // Under the lock so that instance() never hands out a factory being deleted.
        std::lock_guard<std::mutex> lock(gFactoryMutex);
        if (count_.fetch_sub(1) != 1)
            return;
        if (gFactory == this)
            gFactory = nullptr;
    }
    // Runs after the lock is gone: the destructor takes the same non-recursive mutex and would
    // otherwise deadlock.
    delete this;
}
