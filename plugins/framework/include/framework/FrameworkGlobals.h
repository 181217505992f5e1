#pragma once
// Process-wide use count of the framework. Until the first component acquires it, every
// effect's process call returns at once.

#include <cstdint>

class FrameworkGlobals {
public:
    // [any-thread] The first acquire runs the framework start-up and enables processing.
    // False when the start-up failed (nothing is counted then).
    static bool acquire();
    static bool acquireOk();
    // [any-thread] Drops one use; the last runs the shut-down. Processing stays enabled.
    // Without a use it does nothing.
    static void release();

    static int32_t useCount();
    // [audio-thread] True until the first successful acquire.
    static bool processingDisabled();
};
