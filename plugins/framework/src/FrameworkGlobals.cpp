/*
 * Counts the users of the framework under a mutex; the first acquire also clears the flag that
 * keeps OEffect::process from running its core.
 */
#include "framework/FrameworkGlobals.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex gMutex;
std::atomic<int32_t> gUseCount { 0 };
std::atomic<bool> gProcessingDisabled { true };

// The framework needs no process-wide set-up of its own; the hooks mark where it goes.
bool startUp()
{
    return true;
}

void shutDown() { }

} // namespace

bool FrameworkGlobals::acquire()
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (gUseCount.load() == 0) {
        if (!startUp())
            return false;
        gUseCount.store(1);
        // Pairs with the acquire load in processingDisabled: a thread that reads false also sees
        // everything startUp wrote.
        gProcessingDisabled.store(false, std::memory_order_release);
        return true;
    }
    gUseCount.fetch_add(1);
    return true;
}

bool FrameworkGlobals::acquireOk()
{
    return acquire();
}

void FrameworkGlobals::release()
{
    std::lock_guard<std::mutex> lock(gMutex);
    // A surplus release must not push the count below zero, or the first-user test in acquire
    // would miss.
    if (gUseCount.load() <= 0)
        return;
    if (gUseCount.fetch_sub(1) == 1)
        shutDown();
}

int32_t FrameworkGlobals::useCount()
{
    return gUseCount.load();
}

bool FrameworkGlobals::processingDisabled()
{
    return gProcessingDisabled.load(std::memory_order_acquire);
}
