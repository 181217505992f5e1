/*
 * Translates the newer callbacks into the older method names, for example onResume() into
 * resume(). The older methods have empty bodies here, and the forwarding methods do not call the
 * base class.
 */
#include "framework/OOldPluginCore.h"

#include "framework/OOldEffect.h"

// oldOwner_ is null if the owner is not an OOldEffect.
OOldPluginCore::OOldPluginCore(OEffect* owner)
    : OPluginCore(owner)
    , oldOwner_(dynamic_cast<OOldEffect*>(owner))
{
}

void OOldPluginCore::onParameter(int32_t index, float plain)
{
    setParameter(index, plain);
}

void OOldPluginCore::setProgram(int32_t index)
{
    changeProgram(index);
}

void OOldPluginCore::onSampleRate(double rate)
{
    setSampleRate(rate);
}

void OOldPluginCore::onBlockSize(int32_t size)
{
    setBlockSize(size);
}

void OOldPluginCore::onResume()
{
    resume();
}

void OOldPluginCore::onSuspend()
{
    suspend();
}

void OOldPluginCore::setParameter(int32_t, float) { }
void OOldPluginCore::changeProgram(int32_t) { }
void OOldPluginCore::setSampleRate(double) { }
void OOldPluginCore::setBlockSize(int32_t) { }
void OOldPluginCore::resume() { }
void OOldPluginCore::suspend() { }
