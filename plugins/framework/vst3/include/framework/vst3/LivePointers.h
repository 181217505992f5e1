#pragma once
// The objects of this module that are alive now, by kind. Connection messages between a
// component and its controller carry raw pointers; a pointer taken from a message is used only
// when it names a live object of the expected kind, so a stray or forged message cannot make
// the module touch an arbitrary address. [any-thread]

namespace qb::framework::vst3 {

enum class LiveKind { Effect, Editor, Component, Controller, OrvanePlugin, OrvanePluginController, Count };

// Registered at creation, unregistered before destruction. Null is ignored.
void registerLive(LiveKind kind, const void* pointer);
void unregisterLive(LiveKind kind, const void* pointer);
bool isLive(LiveKind kind, const void* pointer);

// Registers for the lifetime of the holder.
class LiveRegistration {
public:
    LiveRegistration() = default;
    LiveRegistration(LiveKind kind, const void* pointer) { reset(kind, pointer); }
    ~LiveRegistration() { reset(kind_, nullptr); }
    LiveRegistration(const LiveRegistration&) = delete;
    LiveRegistration& operator=(const LiveRegistration&) = delete;
    void reset(LiveKind kind, const void* pointer)
    {
        unregisterLive(kind_, pointer_);
        kind_ = kind;
        pointer_ = pointer;
        registerLive(kind_, pointer_);
    }

private:
    LiveKind kind_ = LiveKind::Effect;
    const void* pointer_ = nullptr;
};

} // namespace qb::framework::vst3
