// Why a call failed, in words for the user, handed from the object that failed to its caller
// across module boundaries, where an interface's result says only that it failed. The object
// sets it on the calling thread just before it returns the failure; the caller takes it right
// after the call, having taken any left over before it. CoCreateInstance and CoGetClassObject
// set the loader's words when a server module does not load.
#pragma once

#include <string>

#include "com/ComApi.h"

// One per thread; a later set replaces it.
QB_COM_API void CoSetErrorReason(const std::string& reason);
// The reason set on this thread since the last take, and "" from now on; "" when none was set.
QB_COM_API std::string CoTakeErrorReason();
