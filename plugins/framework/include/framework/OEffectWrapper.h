#pragma once
// The effect's link to its host: notifications and queries for the editor, time
// information and the host's name. Implemented by the host adapters.

#include <cstdint>

#include "framework/TimeInfo.h"

class OEffectWrapper {
public:
    virtual ~OEffectWrapper() = default;
    // An effect notification (kind, data) for the editor; answers the editor's result.
    virtual int32_t notify(int32_t kind, void* data) = 0;
    // A question for the editor.
    virtual int32_t query(int32_t kind, void* data) = 0;
    // Called before the effect notifies kind 12 for a changed parameter.
    virtual void parameterChanged(int32_t index) = 0;
    // Fills the caller's record.
    virtual void getTimeInfo(TimeInfo* record) = 0;
    // Fills the caller's 287-byte buffer with the host's name (terminated).
    virtual void getHostName(char* buffer) = 0;
    // A yes/no query of the link.
    virtual bool queryFlag() = 0;
};
