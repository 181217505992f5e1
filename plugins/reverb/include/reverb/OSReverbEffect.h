#pragma once
// The reverb's effect object: the framework's hardware-linked effect with a typed view of
// its storage.

#include "framework/OOldEffect.h"

namespace qb::reverb {

class OSReverbStorage;

class OSReverbEffect : public OOldEffect {
public:
    explicit OSReverbEffect(OEffectWrapper* link);

    // The base replacement, then keeps the storage as the reverb's (null for a storage of
    // another class).
    void setParameterStorage(OParameterStorageBase* storage) override;
    OSReverbStorage* getReverbStorage() const { return reverbStorage_; }
    // Sets every parameter's current normalized value again, in index order, so that the
    // storage and the core receive all twelve.
    void sendAllParameters();

private:
    OSReverbStorage* reverbStorage_ = nullptr;
};

} // namespace qb::reverb
