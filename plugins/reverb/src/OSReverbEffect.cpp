/*
 * Gives the reverb effect direct access to its own storage class and a way to send each parameter
 * again at its present value.
 */
#include "reverb/OSReverbEffect.h"

#include "reverb/OSReverbStorage.h"
#include "reverb/ReverbParameters.h"

namespace qb::reverb {

OSReverbEffect::OSReverbEffect(OEffectWrapper* link)
    : OOldEffect(link)
{
}

void OSReverbEffect::setParameterStorage(OParameterStorageBase* storage)
{
    OOldEffect::setParameterStorage(storage);
    // Null if the storage is of another class.
    reverbStorage_ = dynamic_cast<OSReverbStorage*>(getStorage());
}

void OSReverbEffect::sendAllParameters()
{
    for (int32_t i = 0; i < kReverbParameterCount; ++i)
        setNormalized(i, getNormalized(i));
}

} // namespace qb::reverb
