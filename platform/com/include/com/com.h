// The COM subset: result codes, GUIDs, IUnknown/IClassFactory and the runtime functions.
#pragma once

#include "com/ClassFactory.h"
#include "com/ComApi.h"
#include "com/ComTestHooks.h"
#include "com/Guid.h"
#include "com/HResult.h"
#include "com/InprocServer.h"
#include "com/Unknown.h"
