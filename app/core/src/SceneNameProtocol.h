#pragma once
// What both ends of the scene-name exchange agree on.

#include <QLatin1StringView>

namespace qb::app::detail {

inline constexpr QLatin1StringView kSceneServerFile("tarnQuil_QB318");
// The running instance's answer; the second instance ignores its content.
inline constexpr QLatin1StringView kSceneReply("tarnQuil_QB318");

// Milliseconds.
inline constexpr int kSenderGuardMs = 10000;
inline constexpr int kConnectMs = 1000;
inline constexpr int kWriteMs = 30000;
inline constexpr int kReplyWaitMs = 5000;
inline constexpr int kPathWaitMs = 5000;

} // namespace qb::app::detail
