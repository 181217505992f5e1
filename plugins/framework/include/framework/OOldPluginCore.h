#pragma once
// The DSP-core base of the shipped effects: maps the base hooks onto six operations.

#include "framework/OPluginCore.h"

class OOldEffect;

class OOldPluginCore : public OPluginCore {
public:
    // oldOwner is the owner when it is an OOldEffect, else null.
    explicit OOldPluginCore(OEffect* owner);

    void onParameter(int32_t index, float plain) override;
    void setProgram(int32_t index) override;
    void onSampleRate(double rate) override;
    void onBlockSize(int32_t size) override;
    void onResume() override;
    void onSuspend() override;

    virtual void setParameter(int32_t index, float plain);
    virtual void changeProgram(int32_t index);
    virtual void setSampleRate(double rate);
    virtual void setBlockSize(int32_t size);
    virtual void resume();
    virtual void suspend();

    OOldEffect* getOldOwner() const { return oldOwner_; }

private:
    OOldEffect* oldOwner_;
};
