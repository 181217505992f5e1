#pragma once
// What a plug-in module describes of its effect beyond the factory's texts (those are in
// sdk/vst/PluginModule.h). Defined once by every module.

#include <cstdint>

// The four-character code, first character in the most significant byte ('cstS').
int32_t getPluginUniqueId();
// Short display name, or null.
const char* getPluginShortName();
// Meter values the effect publishes (0 or more).
int32_t getPluginMeterCount();
// Channel layout: 0 mono only, 1 stereo only, 2 either.
int32_t getPluginIsStereo();
// True when the effect takes MIDI input.
bool getPluginAcceptsMidi();
// Explicit class-id texts (32 hex digits in any spelling) or null; the compatibility id is
// used unless both exist.
const char* getPluginComponentClassIdText();
const char* getPluginControllerClassIdText();
