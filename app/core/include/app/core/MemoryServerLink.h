// Creating the memory server in process through COM.
#pragma once

#include "com/com.h"
#include "memapi/IQBMemAPI.h"

#include <string>

namespace qb::app {

// An in-process object (server or handler, no outer object) of class clsid, asked for iid; null
// when creation fails. The caller releases it.
void* createComObject(REFIID iid, REFCLSID clsid);

// The memory server's two interfaces: creates the object, asks it for IQBMemAPI, initializes
// it (its result is not examined) and asks it for IModelService. True when both were obtained;
// whatever was obtained is stored (the caller releases each). [main-thread]
bool createMemoryServer(IQBMemAPI*& api, IModelService*& model);

// Why the last failed createComObject failed, as the registry put it (a hive or its folder
// refused for its owner or mode, a damaged hive), or the module's loader or factory did (see
// CoTakeErrorReason): empty when none said anything or none failed.
// [main-thread]
std::string lastCreationProblem();

} // namespace qb::app
