#pragma once
// What the test host's tests know of the dummy extension module: its class ids and texts.

#include "sdk/base/Types.h"

namespace qb::test::dummyext {

// "Service" class: one object per process while it lives; registers with the host's idle,
// action and dependency services when initialised.
inline constexpr Kolvarden::TUID kServiceClassId = QB_TUID(0x5D0E61A1, 0x7C2B4E10, 0x9A3F0C11, 0x00000001);
inline constexpr char kServiceClassText[] = "5D0E61A17C2B4E109A3F0C1100000001";
// "Private" class: a new idle handler on every creation.
inline constexpr Kolvarden::TUID kWorkerClassId = QB_TUID(0x5D0E61A1, 0x7C2B4E10, 0x9A3F0C11, 0x00000002);
inline constexpr char kWorkerClassText[] = "5D0E61A17C2B4E109A3F0C1100000002";

// The resources its service has the host load at initialisation (the module stores them
// under names of another case), and their bytes.
inline constexpr char16_t kTranslationResource[] = u"Dummy_Strings.xml";
inline constexpr char kTranslationBytes[] = "<Translation/>";
inline constexpr char16_t kSkinResource[] = u"dummy.krf";
inline constexpr char kSkinBytes[] = "dummy skin";

// The idle rounds at which the service adds a worker to the idle service and removes it
// again, both from inside its own onIdle.
inline constexpr int kWorkerAddedAtTick = 1;
inline constexpr int kWorkerRemovedAtTick = 3;

} // namespace qb::test::dummyext
