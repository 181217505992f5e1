#pragma once
// Ids the host's service locator answers with objects of interfaces declared elsewhere.

#include "sdk/base/IUpdateHandler.h"

namespace Kolvarden {

// {F5246D56-8654-4D60-B026-AFB57B697B37}: the host's dependency service, an IUpdateHandler
// (its id is that interface's). The extension makes itself a dependent of host objects
// through it.
inline constexpr const int8* kDependencyServiceIid = IUpdateHandler::iid;
// {0E7533ED-80DA-4E2B-9DC3-6529C304A5DF}: a new, empty memory stream per request, answering
// IBStream.
inline constexpr TUID kMemoryStreamKind = QB_TUID(0x0E7533ED, 0x80DA4E2B, 0x9DC36529, 0xC304A5DF);

} // namespace Kolvarden
