#pragma once
// What a plug-in module supplies to the shared registration code, and the module handle.
// The effect's description functions and its two creators are defined once per module.

#include "sdk/base/FUID.h"
#include "sdk/base/FUnknown.h"

// Description texts: narrow, terminated, of static lifetime.
const char* getPluginName();
const char* getPluginVersion();
const char* getPluginVendor();
const char* getPluginCategory();
const char* getPluginVendorUrl();
const char* getPluginVendorEmail();

namespace Kolvarden {

// The module's two classes: ids built at load time and their creators (one reference held
// by the caller, or null).
const FUID& getPluginComponentClassId();
const FUID& getPluginControllerClassId();
FUnknown* createPluginComponent(void* context);
FUnknown* createPluginController(void* context);

// The handle the host loaded the module with; two copies (the toolkit editor's and the
// framework editor adapter's). Null before ModuleEntry.
void* getModuleHandle();
void* getEditorModuleHandle();

} // namespace Kolvarden
